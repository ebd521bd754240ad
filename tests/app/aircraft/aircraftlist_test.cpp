// The aircraft dialog's data: validation, the edit session, delete rules,
// saving in name order and the settings written for the plan computation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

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
    // Packed fields are read through copies (a reference would be misaligned).
    const int type = s.CraftType;
    const int32_t flags = s.CraftFlags, reliability = s.Reliability;
    EXPECT_EQ(type, CraftTypeProp);
    EXPECT_EQ(flags, CraftCopilotTakeoff) << "heavy is for jets only";
    EXPECT_EQ(CraftNameOf(s), std::string(79, 'n'));
    EXPECT_EQ(s.CraftName[79], '\0');
    EXPECT_EQ(reliability, 55);
    f.typeIndex = 0;  // Jet
    const int32_t jetFlags = RecordFromForm(f).CraftFlags;
    EXPECT_EQ(jetFlags, CraftHeavy | CraftCopilotTakeoff);

    // From a stored prop with a heavy bit and text after its name's NUL: the
    // bit stays while the type does, the name field is rewritten whole when
    // the name changes.
    AircraftSpec base{};
    base.CraftType = CraftTypeProp;
    base.CraftFlags = CraftHeavy | 0x40;
    std::memset(base.CraftName, 'z', 79);
    std::memcpy(base.CraftName, "Old\0", 4);
    struct Case {
        int typeIndex;
        bool heavy;
        const char* name;
        int32_t flags;
        bool nameKept;
    } cases[] = {
        {2, false, "Old", CraftHeavy | 0x40, true},
        {1, false, "Old  ", 0x40, true},
        {0, false, "Old", 0x40, true},
        {0, true, "New", CraftHeavy | 0x40, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typeIndex);
        AircraftForm g = form(c.name, c.typeIndex);
        g.heavy = c.heavy;
        const AircraftSpec r = RecordFromForm(g, base);
        const int32_t caseFlags = r.CraftFlags;
        const int inUse = r.InUse;
        EXPECT_EQ(caseFlags, c.flags);
        EXPECT_EQ(inUse, 1);
        EXPECT_EQ(std::memcmp(r.CraftName, base.CraftName, 80) == 0, c.nameKept);
        EXPECT_EQ(CraftNameOf(r), TrimRight(c.name));
        if (!c.nameKept) {
            EXPECT_EQ(std::string(r.CraftName, 80), std::string("New") + std::string(77, '\0'));
        }
    }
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

// A record may hold bytes the form has no field for (spare bytes, flag bits
// of its own, text after the name's NUL, a heavy bit on a non-jet, blanks
// after the name). Edit then Update keeps them: unchanged, the entry stays
// as it was and the list unmodified; with one field changed, only that
// field's bytes differ.
TEST(AircraftList, EditKeepsTheBytesTheFormDoesNotEdit) {
    struct Case {
        const char* what;
        uint8_t type;
        std::function<void(std::vector<uint8_t>&)> change;  // on the 149 record bytes
    } cases[] = {
        {"spare bytes", CraftTypeJet,
         [](auto& r) {
             krvtest::put32(r, 5, 0x12345678);
             r[146] = 0xAB, r[147] = 0xCD, r[148] = 0xEF;
         }},
        {"flag bits of its own", CraftTypeTurboProp, [](auto& r) { krvtest::put32(r, 1, 0x40 | CraftCopilotTakeoff); }},
        {"text after the name", CraftTypeProp, [](auto& r) { std::memset(&r[53 + 4], 'z', 75); }},
        {"heavy bit on a prop", CraftTypeProp, [](auto& r) { krvtest::put32(r, 1, CraftHeavy); }},
        {"blanks after the name", CraftTypeJet, [](auto& r) { std::memcpy(&r[53 + 3], "  ", 2); }},
    };
    krvtest::TempDir dir;
    const std::string path = dir.file("AIRCRAFT.KVN");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        krvtest::CraftRec rec{"Cub"};
        rec.type = c.type, rec.cruiseSpeed = 90, rec.reliability = 20;
        auto file = krvtest::craftFileV2({rec}, 0);
        std::vector<uint8_t> record(file.begin() + 48, file.end());
        c.change(record);
        std::copy(record.begin(), record.end(), file.begin() + 48);
        krvtest::writeFile(path, file);

        AircraftList list;
        ASSERT_FALSE(list.load(path));
        std::string message;
        auto unchanged = list.beginEdit(0, &message);
        ASSERT_TRUE(unchanged);
        int selected = -1;
        ASSERT_FALSE(list.update(*unchanged, selected));
        EXPECT_FALSE(list.modified());
        EXPECT_EQ(std::memcmp(&list.at(0), record.data(), record.size()), 0);

        auto faster = list.beginEdit(0, &message);
        ASSERT_TRUE(faster);
        faster->cruiseSpeed = 95;
        ASSERT_FALSE(list.update(*faster, selected));
        EXPECT_TRUE(list.modified());
        auto expected = record;
        krvtest::put32(expected, 33, 95);
        EXPECT_EQ(std::memcmp(&list.at(0), expected.data(), expected.size()), 0);
    }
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
