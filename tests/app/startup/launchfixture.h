// A clean start for start-up tests: an empty settings folder, a program
// folder of the test's own (laid out like an installation), and a Wine prefix
// of its own, so nothing of the machine's real setup is read.
#pragma once
#include "shell/programpaths.h"

#include "settings.h"
#include "settingskey.h"
#include "testsupport.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace krvtest {

// One application object for the whole program, never destroyed.
inline void needApp() {
    static int argc = 1;
    static char name[] = "krvtest";
    static char* argv[] = {name, nullptr};
    if (!qApp) new QApplication(argc, argv);
}

class LaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        needApp();
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(settingsDir(), ec)) fs::remove_all(entry.path(), ec);
        for (const char* sub : {"system", "Plans", "PLUGIN", "DATABASE", "WAV", "FPLEXP"})
            fs::create_directories(program.path() / sub);
        SetProgramFolder(program.path().string());
        fs::create_directories(wine.path() / "drive_c");
        setenv("WINEPREFIX", wine.path().c_str(), 1);
    }
    void TearDown() override { SetProgramFolder({}); }

    std::string programFile(const std::string& name) const { return (program.path() / name).string(); }
    std::string systemFile(const std::string& name) const { return (program.path() / "system" / name).string(); }
    krv::Settings& store() { return krv::Settings::Instance(); }
    void writeRegistry(const std::string& text) { writeText((settingsDir() / "registry.reg").string(), text); }
    std::string registryText() { return readText((settingsDir() / "registry.reg").string()); }

    TempDir program;
    TempDir wine;
};

}  // namespace krvtest
