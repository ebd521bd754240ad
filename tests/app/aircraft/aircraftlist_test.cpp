// The aircraft dialog's data: validation, the edit session, delete rules,
// saving in name order and the settings written for the plan computation.
#include <gtest/gtest.h>

#include "aircraftgen.h"
#include "aircraftlist.h"
#include "settings.h"
#include "settingskey.h"
#include "testsupport.h"

using namespace krv::aircraft;
using krvtest::namesOf;

namespace {

AircraftForm form(const std::string& name, int typeIndex = 2) {
    AircraftForm f;
    f.name = name;
    f.typeIndex = typeIndex;
    return f;
}

// A list holding NAMES, added in that order; the last one added is active.
AircraftList listOf(const std::vector<std::string>& names) {
    AircraftList list;
    for (const auto& n : names) {
        list.beginNew();
        int selected = -1;
        EXPECT_FALSE(list.update(form(n), selected));
    }
    return list;
}

}  // namespace

TEST(AircraftList, TakeoffSpeedRules) {
    struct Case {
        double v1, vr, v2;
        const char* message;  // null: accepted
        FormField field;
    } cases[] = {
        {0, 0, 0, nullptr, FormField::V1},
        {70, 80, 90, nullptr, FormField::V1},
        {70, 79, 90, kTxtBadVr, FormField::Vr},
        {69, 80, 90, kTxtBadV1, FormField::V1},
        {70, 80, 89, kTxtBadV2, FormField::V2},
        {0, 0, 120, kTxtBadV1, FormField::V1},
        {69.5, 79.5, 89.5, nullptr, FormField::V1},  // rounded to 70/80/90 (halves to even)
        {71.5, 81, 91, kTxtBadVr, FormField::Vr},    // V1 rounds to 72
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.v1 << "/" << c.vr << "/" << c.v2);
        AircraftForm f = form("Jet", 0);
        f.v1 = c.v1, f.vr = c.vr, f.v2 = c.v2;
        const auto error = ValidateForm(f);
        if (!c.message) {
            EXPECT_FALSE(error);
            continue;
        }
        ASSERT_TRUE(error);
        EXPECT_STREQ(error->message, c.message);
        EXPECT_EQ(error->field, c.field);
    }
}

TEST(AircraftList, UpdateChecksNameAndTypeAndKeepsSessionOpen) {
    AircraftList list;
    list.beginNew();
    int selected = -1;
    auto error = list.update(form("   "), selected);
    ASSERT_TRUE(error);
    EXPECT_STREQ(error->message, "Plane Name field may not be empty");
    error = list.update(form("Cub", -1), selected);
    ASSERT_TRUE(error);
    EXPECT_STREQ(error->message, "You must specify an Aircraft type!");
    EXPECT_EQ(error->field, FormField::Type);
    EXPECT_EQ(list.mode(), AircraftList::Mode::New);
    EXPECT_EQ(list.count(), 0);
    EXPECT_FALSE(list.modified());
}

TEST(AircraftList, RecordFromFormAppliesFieldRules) {
    AircraftForm f = form(std::string(85, 'n') + "  ", 2);  // Prop
    f.heavy = true;
    f.copilot = true;
    f.reliability = 55;
    AircraftSpec s = RecordFromForm(f);
    EXPECT_EQ(s.CraftType, CraftTypeProp);
    EXPECT_EQ(s.CraftFlags, CraftCopilotTakeoff) << "heavy is for jets only";
    EXPECT_EQ(CraftNameOf(s), std::string(79, 'n'));
    EXPECT_EQ(s.CraftName[79], '\0');
    EXPECT_EQ(s.Reliability, 55);
    f.typeIndex = 0;  // Jet
    EXPECT_EQ(RecordFromForm(f).CraftFlags, CraftHeavy | CraftCopilotTakeoff);
}

TEST(AircraftList, SeventyNineCharacterNameSurvivesSaveAndLoad) {
    krvtest::TempDir dir;
    const std::string name(79, 'Q');
    AircraftList list = listOf({name});
    ASSERT_FALSE(list.save(dir.file("a.kvn"), nullptr));
    AircraftList again;
    ASSERT_FALSE(again.load(dir.file("a.kvn")));
    EXPECT_EQ(again.nameAt(0), name);
}

TEST(AircraftList, DeleteKeepsActiveByNameOrFallsBackToFirst) {
    // Sorted: Alpha, Bravo, Charlie, Delta; Delta was added last and is active.
    AircraftList list = listOf({"Charlie", "Alpha", "Bravo", "Delta"});
    ASSERT_EQ(namesOf(list), (std::vector<std::string>{"Alpha", "Bravo", "Charlie", "Delta"}));
    ASSERT_EQ(list.active(), 3);

    int selected = 0;  // another entry: Delta stays active at its new position
    ASSERT_FALSE(list.remove(selected));
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(list.nameAt(list.active()), "Delta");
    EXPECT_EQ(list.active(), 2);
    EXPECT_TRUE(list.modified());

    selected = 2;  // the active one, last in the list: the first becomes active
    ASSERT_FALSE(list.remove(selected));
    EXPECT_EQ(selected, 1) << "the selection moves to the new last entry";
    EXPECT_EQ(list.active(), 0);

    selected = -1;
    EXPECT_EQ(list.remove(selected), std::optional<std::string>(kTxtSelectEntry));
    selected = 0;
    ASSERT_FALSE(list.remove(selected));
    EXPECT_EQ(list.remove(selected),
              std::optional<std::string>("At least one aircraft must be defined, KRV may not work otherwise!"));
    EXPECT_EQ(list.count(), 1);
}

TEST(AircraftList, EditMovesEntryAndActiveFollowsIt) {
    AircraftList list = listOf({"Bravo", "Alpha"});  // Alpha active
    std::string message;
    auto edited = list.beginEdit(0, &message);  // Alpha
    ASSERT_TRUE(edited);
    EXPECT_EQ(list.mode(), AircraftList::Mode::Edit);
    edited->name = "Zulu";
    int selected = -1;
    ASSERT_FALSE(list.update(*edited, selected));
    EXPECT_EQ(namesOf(list), (std::vector<std::string>{"Bravo", "Zulu"}));
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(list.active(), 1);
    EXPECT_EQ(list.mode(), AircraftList::Mode::View);

    // An edit that changes nothing leaves the modified flag alone.
    AircraftList clean;
    krvtest::TempDir dir;
    ASSERT_FALSE(list.save(dir.file("x.kvn"), nullptr));
    ASSERT_FALSE(clean.load(dir.file("x.kvn")));
    auto same = clean.beginEdit(1, &message);
    ASSERT_FALSE(clean.update(*same, selected));
    EXPECT_FALSE(clean.modified());
    EXPECT_FALSE(clean.beginEdit(5, &message));
    EXPECT_EQ(message, kTxtSelectEntry);
}

TEST(AircraftList, SaveWritesNameOrderActiveIndexAndSettings) {
    krvtest::TempDir dir;
    AircraftList list;
    const char* names[] = {"Zulu", "alpha", "Mike"};
    for (int i = 0; i < 3; ++i) {
        AircraftForm f = form(names[i], 0);
        f.climbRate = 1000 + i, f.climbSpeed = 200 + i, f.climbFuel = 300 + i;
        f.maxAltitude = 33000 + i, f.cruiseSpeed = 400 + i, f.cruiseFuel = 500 + i;
        f.descentRate = 600 + i, f.descentSpeed = 700 + i, f.descentFuel = 800 + i;
        list.beginNew();
        int selected = -1;
        ASSERT_FALSE(list.update(f, selected));
    }
    ASSERT_TRUE(list.modified());
    EXPECT_EQ(list.recordsText(-1), "3 records");
    EXPECT_EQ(list.recordsText(1), "2 of 3");
    EXPECT_EQ(list.activeText(), "Active aircraft: 2");  // Mike, the last added

    krv::Settings settings(krvtest::settingsDir());
    ASSERT_FALSE(list.save(dir.file("AIRCRAFT.KVN"), &settings));
    EXPECT_FALSE(list.modified());
    const auto file = krvtest::readFile(dir.file("AIRCRAFT.KVN"));
    ASSERT_EQ(file.size(), 48u + 3 * 149);
    EXPECT_EQ(krvtest::craftNameAt(file, 0), "alpha");
    EXPECT_EQ(krvtest::craftNameAt(file, 1), "Mike");
    EXPECT_EQ(krvtest::craftNameAt(file, 2), "Zulu");
    EXPECT_EQ(krvtest::get32(file, 32), 1);

    // Another reader of the store sees what the plan computation reads.
    krv::Settings reader(krvtest::settingsDir());
    const std::pair<const char*, const char*> want[] = {
        {"CraftName", "Mike"},     {"ActiveCraft", "1"},   {"ClimbRate", "1002"},
        {"ClimbSpeed", "202"},     {"ClimbFuel", "302"},   {"CruiseAlt", "33002"},
        {"CruiseSpeed", "402"},    {"CruiseFuel", "502"},  {"DescentRate", "602"},
        {"DescentSpeed", "702"},   {"DescentFuel", "802"},
    };
    for (const auto& [name, value] : want)
        EXPECT_EQ(reader.readString(krv::SettingsKey, name), value) << name;
}
