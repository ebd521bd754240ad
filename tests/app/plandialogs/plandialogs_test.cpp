// The plan dialogs' checks and data, without widgets.
#include "tfrminsertfix.h"
#include "tfrmplandialog.h"
#include "tfrmplanoptions.h"
#include "tfrmprintflightplan.h"
#include "tfrmsendtoplan.h"
#include "tfrmwind.h"

#include "plandialogsfixture.h"
#include "settings.h"
#include "settingskey.h"
#include "testsupport.h"

#include <cctype>
#include <cstring>

namespace {

using namespace plandlgtest;

// ---- Insert Fix ------------------------------------------------------------

struct FixCase {
    const char* what;
    FixEntry entry;
    FixField field;       // None: accepted
    const char* message;  // when refused
    const char* id;       // when accepted: the stored texts and position
    const char* name;
    double lat, lon;
};

void PrintTo(const FixCase& c, std::ostream* os) { *os << c.what; }

// Adding "X" gives 30 characters, and the stored name keeps the first 24, "Lake Washington
// Shorelin".
const QString k30 = "Lake Washington Shoreline Fix";  // 29 characters, + "X" below

// EngineTest empties the navaid stores before each row, so the variation CheckFixEntry looks up
// never comes from an earlier test.
class FixEntryTable : public EngineTest, public testing::WithParamInterface<FixCase> {};

// A refused row compares only the reported field and message; an accepted one also needs an empty
// message and then checks the record built from the trimmed and cut texts.
TEST_P(FixEntryTable, ChecksInOrderAndBuildsTheRecord) {
    const FixCase& c = GetParam();
    const FixCheck check = CheckFixEntry(c.entry);
    EXPECT_EQ(check.field, c.field);
    if (c.field != FixField::None) {
        EXPECT_EQ(check.message, QString::fromUtf8(c.message));
        return;
    }
    EXPECT_TRUE(check.message.isEmpty());
    EXPECT_STREQ(check.item.Id, c.id);
    EXPECT_STREQ(check.item.Name, c.name);
    EXPECT_NEAR(check.item.Lat, c.lat, 1e-9);
    EXPECT_NEAR(check.item.Lon, c.lon, 1e-9);
}

// Rows cover trimming of blanks, the id cut to 5 and the name to 24 characters, and the order id,
// name, latitude, longitude in which only the first bad field is reported. Ranges differ per
// field: 95 is refused as a latitude but accepted as a longitude. Degrees and minutes read as
// decimal degrees: N47:46.500 is 47 + 46.5 / 60 = 47.775, and W122:12.000 gives -122.2.
INSTANTIATE_TEST_SUITE_P(Cases, FixEntryTable, testing::Values(
    FixCase{"plain", {"BOTHL", "Bothell", "N47:46.500", "W122:12.000"}, FixField::None, "",
            "BOTHL", "Bothell", 47.775, -122.2},
    FixCase{"seven character id keeps five", {"ABCDEFG", "Name", "47.5", "-122.25"}, FixField::None, "",
            "ABCDE", "Name", 47.5, -122.25},
    FixCase{"thirty character name keeps 24", {"LAKE", k30 + "X", "+47:30.000", "-122:15.000"}, FixField::None, "",
            "LAKE", "Lake Washington Shorelin", 47.5, -122.25},
    FixCase{"blanks around id and name", {"  AB ", "\tMy fix  ", "0", "0"}, FixField::None, "",
            "AB", "My fix", 0, 0},
    FixCase{"blank id", {"     ", "Name", "47", "8"}, FixField::Id, "Field may not be empty"},
    FixCase{"blank id before blank name", {"", " ", "bad", "bad"}, FixField::Id, "Field may not be empty"},
    FixCase{"blank name", {"ID", "   ", "47", "8"}, FixField::Name, "Field may not be empty"},
    FixCase{"latitude 95", {"ID", "Name", "95", "8"}, FixField::Latitude,
            "Error in latitude field: Decimal value out of range"},
    FixCase{"latitude checked before longitude", {"ID", "Name", "95", "999"}, FixField::Latitude,
            "Error in latitude field: Decimal value out of range"},
    FixCase{"empty latitude", {"ID", "Name", "", "8"}, FixField::Latitude,
            "Error in latitude field: String cannot be empty"},
    FixCase{"minutes out of range", {"ID", "Name", "10:61", "8"}, FixField::Latitude,
            "Error in latitude field: Minutes value out of range"},
    FixCase{"longitude 181", {"ID", "Name", "47", "181"}, FixField::Longitude,
            "Error in longitude field: Decimal value out of range"},
    FixCase{"95 is a fine longitude", {"ID", "Name", "-12.5", "95"}, FixField::None, "", "ID", "Name", -12.5, 95},
    FixCase{"letters in longitude", {"ID", "Name", "47", "12x"}, FixField::Longitude,
            "Error in longitude field: Invalid decimal value"}),
    [](const testing::TestParamInfo<FixCase>& info) {
        // Test names may hold only letters, digits and underscores, so every other character
        // becomes '_': "latitude 95" becomes latitude_95.
        std::string n = info.param.what;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

// SEA lies about 0.1 degree from the new fix and FAR tens of degrees away, so the record's
// variation must be SEA's 19.5 and not -4.
TEST_F(EngineTest, FixRecordIsAFixWithTheLocalVariation) {
    // Without a variation table the engine takes the nearest VOR's variation.
    const BglItem near = navaid(3, 47.4, -122.3, "SEA", "Seattle", 19.5);
    const BglItem far = navaid(3, 10.0, 10.0, "FAR", "Far away", -4);
    AddBglItem(&near);
    AddBglItem(&far);
    const FixCheck check = CheckFixEntry({"NEW", "New fix", "47.5", "-122.25"});
    ASSERT_TRUE(check.ok());
    const BglItem& b = check.item;
    // The unary plus turns each record field into a plain value before EXPECT_EQ takes it by
    // reference.
    EXPECT_EQ(+b.Type, 9);
    EXPECT_EQ(+b.MagDev, 19.5);
    EXPECT_EQ(+b.Range, 80);
    EXPECT_EQ(+b.ScanTag, -1);
    EXPECT_EQ(+b.Alt, 0);
    EXPECT_EQ(+b.Freq, 0);
    EXPECT_EQ(+b.Course, 0);
    EXPECT_EQ(+b.Flags, 0);
    EXPECT_EQ(+b.Gs, 0);
    EXPECT_EQ(+b.Spare, 0);
    // Nothing after the texts' ends.
    for (size_t i = std::strlen(b.Id); i < sizeof b.Id; ++i) EXPECT_EQ(b.Id[i], 0) << i;
    for (size_t i = std::strlen(b.Name); i < sizeof b.Name; ++i) EXPECT_EQ(b.Name[i], 0) << i;
}

// The VOR is record 0 and is listed in index list 3; AddUserFix returns the new fix's record
// index, 1, adds it to the FIX list (9) as well, and leaves list 3 at its one entry.
TEST_F(EngineTest, AddedFixJoinsTheDatabaseAndTheFixList) {
    BglItem vor = navaid(3, 1, 1, "V", "Vor");
    AddBglItem(&vor);
    AddSubArray(3, 0);
    const FixCheck check = CheckFixEntry({"NEW", "New fix", "47.5", "-122.25"});
    ASSERT_TRUE(check.ok());
    EXPECT_EQ(AddUserFix(check.item), 1);
    ASSERT_EQ(GetBglItemsCount(), 2);
    BglItem stored;
    GetBglItem(&stored, 1);
    // The stored record must match the checked one in every byte, not just field by field.
    EXPECT_EQ(std::memcmp(&stored, &check.item, sizeof stored), 0);
    EXPECT_EQ(fixIndexes(), std::vector<int>{1});
    EXPECT_EQ(GetSubArrayCount(3), 1);
}

TEST_F(EngineTest, RefusedRecordAddsNothing) {
    BglItem bad = navaid(9, 95, 0, "BAD", "Off the globe");  // the store refuses it
    // AddUserFix reports the refusal with -1 and adds the record to neither the database nor the
    // FIX list.
    EXPECT_EQ(AddUserFix(bad), -1);
    EXPECT_EQ(GetBglItemsCount(), 0);
    EXPECT_TRUE(fixIndexes().empty());
}

// NewFixEntry writes the sign, whole degrees and minutes to three decimals: 0.5 degree is 30
// minutes and 0.25 is 15. Texts made this way read back within 0.001 minute, the precision three
// decimals keep, which the 0.001 / 60 degree tolerance expresses.
TEST(FixEntry, OpensWithThePositionInDegreesAndDecimalMinutes) {
    const FixEntry e = NewFixEntry(47.5, -122.25);
    EXPECT_TRUE(e.id.isEmpty());
    EXPECT_TRUE(e.name.isEmpty());
    EXPECT_EQ(e.lat, "+47:30.000");
    EXPECT_EQ(e.lon, "-122:15.000");
    // and the prefilled texts read back as the position
    const FixCheck check = CheckFixEntry({"X", "Y", NewFixEntry(-33.8688, 151.2093).lat,
                                          NewFixEntry(-33.8688, 151.2093).lon});
    ASSERT_TRUE(check.ok());
    EXPECT_NEAR(check.item.Lat, -33.8688, 0.001 / 60);
    EXPECT_NEAR(check.item.Lon, 151.2093, 0.001 / 60);
}

// ---- Send navaid to flight plan -------------------------------------------

TEST(SendToPlan, NeedsASelectionUnlessThePlanIsEmpty) {
    // count is the plan's item count and row the selected line, -1 for none; index is where the
    // navaid would go, nullopt when it cannot be sent.
    struct Case {
        int count, row;
        std::optional<int> index;
    };
    const Case cases[] = {
        {0, -1, 0},              // empty plan: append
        {3, -1, std::nullopt},   // no line selected
        {3, 0, 0},
        {3, 2, 2},
        {3, 3, std::nullopt},    // no such line
    };
    // A row equal to count is refused, so a non-empty plan never takes an append; only an empty
    // plan accepts index 0 with no selection.
    for (const Case& c : cases) EXPECT_EQ(SendToPlanIndex(c.count, c.row), c.index) << c.count << " " << c.row;
}

// Each plan item becomes id, tab, name. The third item fills both texts to the last byte without a
// zero, and its line still stops at 6 and 31 characters instead of reading past the fields.
TEST_F(EngineTest, SendToPlanListsIdTabName) {
    PlanItem a = planItem("KSEA", "Seattle Tacoma Intl");
    PlanItem b = planItem("", "No id");
    PlanItem full{};  // fields filled to the last byte, without an end mark
    std::memset(full.Id, 'I', sizeof full.Id);
    std::memset(full.Name, 'N', sizeof full.Name);
    PlanAddItem(&a);
    PlanAddItem(&b);
    PlanAddItem(&full);
    EXPECT_EQ(SendToPlanLines(), (QStringList{"KSEA\tSeattle Tacoma Intl", "\tNo id",
                                              QString(6, 'I') + '\t' + QString(31, 'N')}));
}

// ---- Wind --------------------------------------------------------------------

TEST_F(EngineTest, WindOpensWithWhatSetWindStored) {
    // What the dialog opens with, confirmed unchanged, stores the same again.
    PlanItem p = planItem("A", "A");
    PlanAddItem(&p);
    // Directions on both sides of 0 and 180 check the turn between what SetWind stores and what
    // the dialog shows, including where it wraps.
    for (int dir : {0, 1, 90, 179, 180, 181, 270, 359}) {
        ASSERT_EQ(SetWind(35, dir, 0, 0), 1);
        PlanItem stored;
        PlanGetItem(&stored, 0);
        const WindValues w = WindOfPlanItem(stored);
        EXPECT_EQ(w, (WindValues{35, dir, false})) << dir;
    }
}

TEST_F(EngineTest, EveryWindEnteredOpensAgainAsEntered) {
    // Whatever the dialog returns, handed to SetWind, opens again the same:
    // the north (0 with a speed) included, and a calm stays calm.
    PlanItem p = planItem("A", "A");
    PlanAddItem(&p);
    for (int speed : {0, 1, 35}) {
        for (int from = 0; from < 360; ++from) {
            // A calm is entered with direction 0, since a zero speed has no direction to keep.
            const WindValues entered{speed, speed == 0 ? 0 : from, false};
            // SetWindDirection turns the dialog's from-direction into the value SetWind takes; the
            // stored item must then open through WindOfPlanItem exactly as entered.
            ASSERT_EQ(SetWind(entered.speed, SetWindDirection(entered), 0, 0), 1);
            PlanItem stored;
            PlanGetItem(&stored, 0);
            ASSERT_EQ(WindOfPlanItem(stored), entered) << speed << " from " << from;
        }
    }
    PlanItem stored;
    ASSERT_EQ(SetWind(20, SetWindDirection({20, 0, false}), 0, 0), 1);
    PlanGetItem(&stored, 0);
    const double north = stored.WindDir;
    EXPECT_EQ(north, 180) << "a wind from the north blows toward 180";
}

// WindOfPlanItem rounds the speed (12.6 gives 13) and turns the stored direction around by 180: 90
// opens as 270, 360 as 180, 180 as 0, 90.4 as 270 and -90 as 90. A calm opens as 0, not 180.
TEST(Wind, ItemValuesAreRoundedAndTurnedBack) {
    struct Case {
        double speed, stored;
        int openSpeed, openDir;
    };
    const Case cases[] = {
        {12.6, 90, 13, 270}, {0, 0, 0, 0}, {20, 360, 20, 180}, {20, 180, 20, 0},
        {5, 90.4, 5, 270},   {5, -90, 5, 90},  // a direction stored modulo 360 elsewhere
    };
    for (const Case& c : cases) {
        PlanItem p{};
        p.WindSpeed = c.speed;
        p.WindDir = c.stored;
        EXPECT_EQ(WindOfPlanItem(p), (WindValues{c.openSpeed, c.openDir, false})) << c.stored;
    }
}

// ---- Routing options ---------------------------------------------------------

TEST(RoutingOptionsStore, DefaultsAndRoundTrip) {
    // Deleting the four values first makes LoadRoutingOptions fall back to its defaults, whatever
    // earlier runs left in the shared settings store.
    auto& s = krv::Settings::Instance();
    for (const char* name : {"AverageDistance", "MaxDeviation", "UseNdb", "GenGps"})
        s.deleteValue(krv::SettingsKey, name);
    EXPECT_EQ(LoadRoutingOptions(), (RoutingOptions{200, 22, true, true, false}));

    // The fifth value, true here, is not written: the next load returns false for it and no UseApt
    // value exists afterwards.
    ASSERT_TRUE(SaveRoutingOptions({750, 45, false, true, true}));
    EXPECT_EQ(s.readInt(krv::SettingsKey, "AverageDistance", 0), 750);
    // Flags are stored as dword values; reading with default 1 and getting 0 shows false was
    // really written.
    EXPECT_EQ(s.valueType(krv::SettingsKey, "UseNdb"), krv::ValueType::Dword);
    EXPECT_EQ(s.readInt(krv::SettingsKey, "UseNdb", 1), 0);
    // "use airports" lives only while the program runs
    EXPECT_EQ(LoadRoutingOptions(), (RoutingOptions{750, 45, false, true, false}));
    EXPECT_FALSE(s.valueExists(krv::SettingsKey, "UseApt"));
}

// ---- Print options -----------------------------------------------------------

TEST(PrintOptionsStore, SectionOfTheIniFile) {
    krvtest::TempDir dir;
    const std::string ini = dir.file("KORVANE.INI");
    EXPECT_EQ(LoadPrintOptions(ini), (PrintFlightPlanOptions{QString(), true, false}));

    // A section of another part, with CRLF line ends, is written first so the save can be seen to
    // keep it.
    krvtest::writeText(ini, "[FPLAN]\r\nLeft=10\r\n");
    ASSERT_TRUE(SavePrintOptions(ini, {"Ignored", false, true}));
    const std::string text = krvtest::readText(ini);
    EXPECT_NE(text.find("[FPLAN]\r\nLeft=10\r\n"), std::string::npos) << text;  // others' sections stay
    EXPECT_NE(text.find("[FPLAN_PRINT]"), std::string::npos) << text;
    EXPECT_EQ(text.find("Ignored"), std::string::npos) << text;  // the printer is not kept
    EXPECT_EQ(LoadPrintOptions(ini), (PrintFlightPlanOptions{QString(), false, true}));

    // Saving into a directory that does not exist returns false and sets the optional error
    // out-parameter to a nonzero code.
    int error = 0;
    EXPECT_FALSE(SavePrintOptions(dir.file("missing/KORVANE.INI"), {}, &error));
    EXPECT_NE(error, 0);
}

// ---- Record texts ------------------------------------------------------------

TEST(RecordTexts, CutToTheFieldAndZeroFilled) {
    char field[6];
    // Prefilled with 'x' so any byte SetRecordText leaves unwritten would show.
    std::memset(field, 'x', sizeof field);
    // A 6-byte field keeps 5 characters and a terminating zero, and a shorter text has all later
    // bytes zeroed.
    SetRecordText(field, sizeof field, "ABCDEFGH");
    EXPECT_EQ(std::string(field, sizeof field), std::string("ABCDE\0", 6));
    SetRecordText(field, sizeof field, "AB");
    EXPECT_EQ(std::string(field, sizeof field), std::string("AB\0\0\0\0", 6));
    // ü is stored as the single byte 0xFC, so the 6-character name is cut to 5 bytes and
    // RecordText maps 0xFC back to ü.
    SetRecordText(field, sizeof field, QString::fromUtf8("Z\u00fcrich"));  // single-byte characters
    EXPECT_EQ(std::string(field, 5), "Z\xfcric");
    EXPECT_EQ(RecordText(field, sizeof field), QString::fromUtf8("Z\u00fcric"));
}

}  // namespace
