// The real program asked to end by a termination signal while it waits in a
// dialog of the launch or sits in its message loop: it ends within seconds,
// by its own hand, and keeps what Exit keeps.
#include "settingskey.h"
#include "testsupport.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>

namespace {

using namespace krvtest;

// A program folder of the test's own: the program and its libraries copied
// from the build, so that first-run steps write nowhere else.
void layOutProgram(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(distDir())) {
        const std::string name = entry.path().filename().string();
        if (name == "korvane" || (name.rfind("lib", 0) == 0 && entry.path().extension() == ".so"))
            fs::copy_file(entry.path(), folder / name);
    }
    for (const char* sub : {"system", "Plans", "PLUGIN", "DATABASE", "WAV", "fplexp"})
        fs::create_directories(folder / sub);
}

// True once PID has a handler for SIGTERM (the launch installs it first).
bool catchesSigterm(qint64 pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) != 0) continue;
        const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
        return (mask >> (SIGTERM - 1)) & 1;
    }
    return false;
}

struct EndCase {
    const char* name;
    const char* registry;  // settings before the launch ("" for a first run)
    bool voiceArchive;     // WAV/VARUZADI.ZIP present (a box during the first-run steps)
    bool windowSaved;      // the main window existed, so its placement is kept
};

const std::string kKeyLine = std::string("[") + krv::SettingsKey + "]\r\n";

const EndCase kEndCases[] = {
    // First run: the information box of the installation steps is open.
    {"first run, installation box", "", true, false},
    // Settings exist but name no simulator: the main window's creation
    // stops in the error box about the simulator folder.
    {"simulator box", "\"SplashScreen\"=dword:00000000\r\n\"CraftName\"=\"Piper Cub\"\r\n", false, true},
    // Everything set up: the main window waits in its message loop.
    {"message loop",
     "\"SplashScreen\"=dword:00000000\r\n\"CraftName\"=\"Piper Cub\"\r\n\"FsPath\"=\"/games/fs2002/\"\r\n"
     "\"ShowTips\"=dword:00000000\r\n",
     false, true},
};

TEST(Termination, EndsWithinSecondsInEveryStateAndKeepsWhatExitKeeps) {
    for (const EndCase& c : kEndCases) {
        SCOPED_TRACE(c.name);
        TempDir program, settings, wine;
        layOutProgram(program.path());
        if (c.voiceArchive) writeText((program.path() / "WAV" / "VARUZADI.ZIP").string(), "archive");
        if (*c.registry) {
            writeText((settings.path() / "registry.reg").string(),
                      "REGEDIT4\r\n\r\n" + kKeyLine + "\"PlanPath\"=\"" + (program.path() / "Plans").string() +
                          "/\"\r\n" + c.registry);
        }
        fs::create_directories(wine.path() / "drive_c");

        QProcess korvane;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("KORVANE_TEST");  // real dialogs, waiting for a user
        env.insert("KORVANE_SETTINGS", QString::fromStdString(settings.path().string()));
        env.insert("WINEPREFIX", QString::fromStdString(wine.path().string()));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        korvane.setProcessEnvironment(env);
        korvane.setProcessChannelMode(QProcess::MergedChannels);
        korvane.start(QString::fromStdString((program.path() / "korvane").string()), {});
        ASSERT_TRUE(korvane.waitForStarted(10000));

        // Wait for the handler, then give the launch time to reach its dialog
        // or its loop. Whichever state the signal finds, the end must be the same.
        for (int i = 0; i < 200 && !catchesSigterm(korvane.processId()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(catchesSigterm(korvane.processId()));
        korvane.waitForFinished(1500);
        ASSERT_EQ(korvane.state(), QProcess::Running) << korvane.readAll().toStdString();

        korvane.terminate();
        const bool ended = korvane.waitForFinished(15000);
        if (!ended) korvane.kill(), korvane.waitForFinished(5000);
        ASSERT_TRUE(ended);
        const std::string output = korvane.readAll().toStdString();
        EXPECT_EQ(korvane.exitStatus(), QProcess::NormalExit) << output;
        EXPECT_EQ(korvane.exitCode(), 0) << output;

        const std::string registry = readText((settings.path() / "registry.reg").string());
        EXPECT_NE(registry.find("\"InstalledTo\""), std::string::npos);
        EXPECT_EQ(fs::exists(settings.path() / "KORVANE.INI"), c.windowSaved);
        if (c.windowSaved) {
            // The routing options are written at the window's end.
            EXPECT_NE(registry.find("\"AverageDistance\""), std::string::npos);
        }
    }
}

}  // namespace
