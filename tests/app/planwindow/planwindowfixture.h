// What the plan window tests share besides the plan dialog tests' application
// object and engine stores: the aircraft and plan settings, a program folder
// of the test's own, and record builders.
#pragma once
#include "navengine.h"
#include "navitems.h"
#include "plandialogsfixture.h"
#include "settings.h"
#include "settingskey.h"
#include "testsupport.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace planwintest {

inline void writeSetting(const char* name, int value) {
    ASSERT_TRUE(krv::Settings::Instance().writeInt(krv::SettingsKey, name, value)) << name;
}

inline int readSetting(const char* name) {
    return krv::Settings::Instance().readInt(krv::SettingsKey, name, -12345);
}

// A small aircraft and plain plan settings: no top of climb, automatic
// altitude from the aircraft, no manual speed.
inline void plainSettings() {
    const std::pair<const char*, int> values[] = {
        {"ClimbSpeed", 100},   {"ClimbRate", 500},    {"ClimbFuel", 10},    {"CruiseSpeed", 120},
        {"CruiseFuel", 9},     {"DescentSpeed", 120}, {"DescentRate", 500}, {"DescentFuel", 6},
        {"CruiseAlt", 9000},   {"AltitudeMode", 0},   {"UseTocBod", 0},     {"SpeedMode", 0},
        {"ManualSpeed", 250},  {"ManualAltitude", 9000}};
    for (const auto& [name, value] : values) writeSetting(name, value);
}

// Records in the argument order of these tests, with a frequency.
inline BglItem navaid(int type, double lat, double lon, const char* id, const char* name, double freq = 0) {
    BglItem b = krvtest::navaid(type, id, lat, lon, name);
    b.Freq = freq;
    return b;
}

inline PlanItem planItem(int type, double lat, double lon, const char* id, const char* name, double freq = 0) {
    PlanItem p = krvtest::planItem(type, id, lat, lon, 0, name);
    p.Freq = freq;
    return p;
}

inline void addPlan(const std::vector<PlanItem>& items) {
    for (const PlanItem& p : items) ASSERT_EQ(PlanAddItem(&p), 1);
}

inline std::vector<std::string> planIds() {
    std::vector<std::string> out;
    for (int i = 0; i < PlanGetCount(); ++i) {
        PlanItem p;
        PlanGetItem(&p, i);
        out.emplace_back(p.Id, strnlen(p.Id, sizeof p.Id));
    }
    return out;
}

inline PlanItem itemAt(int index) {
    PlanItem p;
    PlanGetItem(&p, index);
    return p;
}

// The engine's stores empty, plain settings, US number format, and a program
// folder of the test's own.
class WindowTest : public plandlgtest::EngineTest {
protected:
    void SetUp() override {
        plandlgtest::needApp();
        plandlgtest::EngineTest::SetUp();
        plainSettings();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override { PlanClear(); }

    // Copies the named test modules into the program folder's FOLDER.
    void installModules(const char* folder, const std::vector<std::string>& modules) {
        namespace fs = std::filesystem;
        fs::create_directories(program.path() / folder);
        for (const auto& m : modules)
            fs::copy_file(fs::path(KRV_TESTMOD_DIR) / (m + ".so"), program.path() / folder / (m + ".so"));
    }
    std::string programFolder() const { return program.path().string() + "/"; }

    krvtest::TempDir program;
};

}  // namespace planwintest
