// The aircraft a plan file carries, with the aircraft library and an
// aircraft file of the test's own: opening a plan makes the plan's record the
// active aircraft (the settings the plan computation reads) and leaves
// "AIRCRAFT.KVN" alone; saving stores that record again until another
// aircraft is chosen.
#include "planfile.h"

#include "settings.h"
#include "settingskey.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// An aircraft as the tests describe it.
struct Craft {
    std::string name;
    int32_t cruiseSpeed = 0, cruiseFuel = 0, maxAltitude = 0;
    int32_t climbRate = 1000, climbSpeed = 150, climbFuel = 30;
    int32_t descentRate = 900, descentSpeed = 200, descentFuel = 12;
    int32_t v1 = 0;
};

Craft craft(const std::string& name, int32_t cruiseSpeed) {
    Craft c{name};
    c.cruiseSpeed = cruiseSpeed;
    c.cruiseFuel = cruiseSpeed / 10;
    c.maxAltitude = 100 * cruiseSpeed;
    return c;
}

// Its 149-byte record.
AircraftSpec specOf(const Craft& c) {
    AircraftSpec s;
    std::memset(&s, 0, sizeof s);
    s.InUse = 1;
    s.ClimbRate = c.climbRate;
    s.ClimbFuel = c.climbFuel;
    s.ClimbSpeed = c.climbSpeed;
    s.MaxAltitude = c.maxAltitude;
    s.CruiseFuel = c.cruiseFuel;
    s.CruiseSpeed = c.cruiseSpeed;
    s.DescentSpeed = c.descentSpeed;
    s.DescentFuel = c.descentFuel;
    s.DescentRate = c.descentRate;
    std::snprintf(s.CraftName, sizeof s.CraftName, "%s", c.name.c_str());
    s.CraftType = 1;
    s.V1Speed = c.v1;
    return s;
}

Bytes bytesOf(const AircraftSpec& s) {
    const auto* p = reinterpret_cast<const uint8_t*>(&s);
    return Bytes(p, p + sizeof s);
}

// A current aircraft file: the 48-byte header (signature 135046, the index
// of the active aircraft at 32), then the records.
Bytes aircraftFile(const std::vector<Craft>& crafts, int32_t active) {
    Bytes b(48, 0);
    const int32_t signature = 135046;
    std::memcpy(b.data(), &signature, 4);
    std::memcpy(b.data() + 32, &active, 4);
    for (const Craft& c : crafts) {
        const Bytes record = bytesOf(specOf(c));
        b.insert(b.end(), record.begin(), record.end());
    }
    return b;
}

using Values = std::map<std::string, std::string>;

// The settings an aircraft record gives the plan computation, from the
// test's own description of the record.
Values settingsOf(const Craft& r) {
    return {{"CraftName", r.name},
            {"CruiseAlt", std::to_string(r.maxAltitude)},
            {"CruiseFuel", std::to_string(r.cruiseFuel)},
            {"CruiseSpeed", std::to_string(r.cruiseSpeed)},
            {"DescentFuel", std::to_string(r.descentFuel)},
            {"DescentRate", std::to_string(r.descentRate)},
            {"DescentSpeed", std::to_string(r.descentSpeed)},
            {"ClimbRate", std::to_string(r.climbRate)},
            {"ClimbSpeed", std::to_string(r.climbSpeed)},
            {"ClimbFuel", std::to_string(r.climbFuel)}};
}

// Hands the plan writer a given aircraft, as the library would.
struct GivenAircraft final : AircraftExchange {
    AircraftSpec spec;
    explicit GivenAircraft(const AircraftSpec& s) : spec(s) {}
    bool activeAircraft(AircraftSpec& out) override {
        out = spec;
        return true;
    }
    void setActiveAircraft(const AircraftSpec&) override {}
};

class PlanAircraft : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(program_.path() / "system");
        aircraftFile_ = (program_.path() / "system" / "AIRCRAFT.KVN").string();
        ASSERT_TRUE(store().writeString(krv::SettingsKey, "ProgramPath",
                                        (program_.path() / "system").string()));
        // The user's Alpha is active; the file also holds the user's Bravo.
        useAircraft(alpha_, 0);
        krvtest::writeFile(aircraftFile_, aircraftFile({alpha_, bravo_}, 0));
        PlanClear();
    }
    void TearDown() override { PlanClear(); }

    static krv::Settings& store() { return krv::Settings::Instance(); }

    // The settings as the aircraft dialog leaves them after choosing R.
    void useAircraft(const Craft& r, int index) {
        for (const auto& [name, value] : settingsOf(r))
            ASSERT_TRUE(store().writeString(krv::SettingsKey, name, value)) << name;
        ASSERT_TRUE(store().writeString(krv::SettingsKey, "ActiveCraft", std::to_string(index)));
    }

    Values activeSettings() {
        Values v;
        for (const auto& entry : settingsOf(alpha_))
            v[entry.first] = store().readString(krv::SettingsKey, entry.first, "<none>");
        return v;
    }
    std::string setting(const char* name) { return store().readString(krv::SettingsKey, name, "<none>"); }

    // A one-item plan saved with AIRCRAFT.
    void savePlan(const AircraftSpec& aircraft) {
        PlanClear();
        PlanItem p;
        std::memset(&p, 0, sizeof p);
        p.Type = NAV_VOR;
        std::strcpy(p.Id, "SEA");
        std::strcpy(p.Name, "Seattle");
        p.Lat = 47.4;
        p.Lon = -122.3;
        ASSERT_EQ(PlanAddItem(&p), 1);
        GivenAircraft given(aircraft);
        ASSERT_EQ(WritePlanFile(plan_.c_str(), PlanGetItem, &given), 0);
        PlanClear();
    }

    // The aircraft record stored in the plan file.
    Bytes storedAircraft() {
        const Bytes file = krvtest::readFile(plan_);
        PlanFileContents contents;
        EXPECT_TRUE(DecodePlanFile(file.data(), file.size(), PlanFileKeysFromSettings(), contents));
        EXPECT_TRUE(contents.hasAircraft);
        return bytesOf(contents.aircraft);
    }

    krvtest::TempDir program_;
    std::string aircraftFile_;
    std::string plan_ = program_.file("TRIP.PLN");
    const Craft alpha_ = craft("Alpha", 120);
    const Craft bravo_ = craft("Bravo", 300);
};

TEST_F(PlanAircraft, OpeningMakesThePlansRecordActiveAndLeavesTheAircraftFile) {
    // The plan was computed for an older Bravo than the one in the file, and
    // for a Cub that the file does not know.
    struct Case {
        const char* what;
        Craft inPlan;
        const char* activeIndex;  // "ActiveCraft" afterwards
    };
    Craft oldBravo = craft("Bravo", 280);
    oldBravo.climbRate = 700;
    oldBravo.v1 = 95;
    const Case cases[] = {
        {"same name, other values", oldBravo, "1"},
        {"unknown to the file", craft("Piper Cub", 70), "0"},
    };
    const Bytes file = krvtest::readFile(aircraftFile_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        useAircraft(alpha_, 0);
        savePlan(specOf(c.inPlan));
        ASSERT_EQ(ReadPlanFile(plan_.c_str()), kPlanFileRead);
        EXPECT_EQ(PlanGetCount(), 1);
        EXPECT_EQ(activeSettings(), settingsOf(c.inPlan));
        EXPECT_EQ(setting("ActiveCraft"), c.activeIndex);
        EXPECT_EQ(krvtest::readFile(aircraftFile_), file);

        // Saved again, the plan keeps the aircraft it was opened with.
        ASSERT_EQ(WritePlanFile(plan_.c_str()), 0);
        EXPECT_EQ(storedAircraft(), bytesOf(specOf(c.inPlan)));
        EXPECT_EQ(krvtest::readFile(aircraftFile_), file);
    }
}

TEST_F(PlanAircraft, AnotherAircraftChosenAfterOpeningIsTheOneSaved) {
    savePlan(specOf(craft("Bravo", 280)));
    ASSERT_EQ(ReadPlanFile(plan_.c_str()), kPlanFileRead);
    ASSERT_EQ(setting("CruiseSpeed"), "280");
    // The aircraft dialog makes the file's active aircraft (Alpha) active.
    useAircraft(alpha_, 0);
    ASSERT_EQ(WritePlanFile(plan_.c_str()), 0);
    EXPECT_EQ(storedAircraft(), bytesOf(specOf(alpha_)));
}

TEST_F(PlanAircraft, APlanWithoutAircraftChangesNothing) {
    AircraftSpec none;
    std::memset(&none, 0, sizeof none);
    savePlan(none);
    const Values before = activeSettings();
    const Bytes file = krvtest::readFile(aircraftFile_);
    ASSERT_EQ(ReadPlanFile(plan_.c_str()), kPlanFileRead);
    EXPECT_EQ(activeSettings(), before);
    EXPECT_EQ(setting("ActiveCraft"), "0");
    EXPECT_EQ(krvtest::readFile(aircraftFile_), file);
}

}  // namespace
