// A simulator installation of our own for the build tests: a Wine drive C:
// that holds the simulator folder and its scenery, simulator keys
// in the test's settings, and a program folder whose "system" folder takes
// "MAGVAR.DB".
#pragma once
#include "navengine.h"
#include "scenerygen.h"
#include "settings.h"
#include "shell/programpaths.h"
#include "testsupport.h"
#include "winedrive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace buildtest {

using namespace krvtest;

constexpr const char* kFs2000Key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Microsoft Games\\Flight Simulator\\7.0";
constexpr const char* kFs2002Key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Microsoft Games\\Flight Simulator\\8.0";
constexpr const char* kFs98Key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Microsoft Games\\Flight Simulator\\6.1";

// A scenery file holding one NDB whose ident names it.
inline Bytes ndbFile(const std::string& ident, double lat = 10, double lon = 20) {
    NdbRecord n;
    ndbFrequency(300 + (std::hash<std::string>{}(ident) % 400), n);
    n.lat = rawLatitude(lat);
    n.lon = rawLongitude(lon);
    n.ident = ident;
    n.name = ident + " NDB";
    SceneryBuilder b;
    b.ndbs = {n};
    return b.build();
}

// The idents of the records of a database file, in file order.
inline std::vector<std::string> fileIdents(const std::string& path) {
    const auto bytes = readFile(path);
    std::vector<std::string> ids;
    for (size_t at = 128; at + 80 <= bytes.size(); at += 80)
        ids.emplace_back(reinterpret_cast<const char*>(bytes.data() + at + 20),
                         strnlen(reinterpret_cast<const char*>(bytes.data() + at + 20), 6));
    return ids;
}

class Installation : public ::testing::Test {
protected:
    WineDrive drive;
    const fs::path& driveC = drive.root();
    TempDir program;

    void SetUp() override {
        fs::create_directories(program.path() / "system");
        fs::create_directories(program.path() / "Database");
        SetProgramFolder(program.path().string());
        auto& reg = krv::Settings::Instance();
        for (const char* key : {kFs2000Key, kFs2002Key, kFs98Key}) reg.deleteKey(key);
        InitBglArray(100);
        ClearBglArray();
        InitSubArray();
        SetDuplicateMode(0);
        ClearMvItems();
    }
    void TearDown() override { SetProgramFolder(""); }

    void setKey(const char* key, const char* name, const std::string& value) {
        ASSERT_TRUE(krv::Settings::Instance().writeString(key, name, value));
    }
    std::string output(const std::string& name = "new.kvd") const { return (program.path() / "Database" / name).string(); }
};

}  // namespace buildtest
