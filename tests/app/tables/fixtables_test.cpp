// Fix and airway tables: the coordinate reader, the fields of a line, the
// table lines written and read, and the save and import over real files and
// the engine's store.
#include "tables/fixtables.h"

#include "cachegen.h"
#include "navitems.h"
#include "packedcopy.h"
#include "testsupport.h"

#include "navengine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <csignal>
#include <sys/resource.h>

namespace {

using namespace krvtest;

// ---- ReadCoordinateValue ------------------------------------------------------

struct CoordCase {
    const char* text;
    int code;
    // Checked only when code is 0; on any refusal the test expects the output to have been set to
    // 0.
    double value;  // when accepted
};

class ReadCoordinate : public testing::TestWithParam<CoordCase> {};

TEST_P(ReadCoordinate, GivesValueAndCode) {
    const CoordCase& c = GetParam();
    // The output starts at 99 so that a reader which leaves it untouched fails the check: an
    // accepted text sets the value, and a refused text must reset it to 0.
    double v = 99;
    EXPECT_EQ(ReadCoordinateValue(c.text, v), c.code) << "'" << c.text << "'";
    EXPECT_NEAR(v, c.code == CoordAccepted ? c.value : 0.0, 1e-9) << "'" << c.text << "'";
}

// Codes as these cases show them: 0 accepted, 1 nothing but quotes or blanks, 2 a plain number
// that does not parse, 3 bad degrees, 4 bad minutes or seconds, 5 seconds asked for but missing, 6
// more than two fields. Minutes and seconds add as fractions: "N47:27" is 47 + 27/60 = 47.45, and
// "10:30:36,0" is 10 + 30/60 + 36/3600 = 10.51.
INSTANTIATE_TEST_SUITE_P(Cases, ReadCoordinate, testing::Values(
    // decimal degrees
    CoordCase{"47.45", 0, 47.45},
    CoordCase{"\"-122.3000\"", 0, -122.3},          // quotes are ignored
    CoordCase{" \"47.4500\"", 0, 47.45},           // a table field: blank, then quotes
    CoordCase{"N47.45", 0, 47.45},
    CoordCase{"s33,5", 0, -33.5},                  // letter of either case; comma for the point
    CoordCase{"W122.3", 0, -122.3},
    CoordCase{"e8", 0, 8},
    CoordCase{"+.5", 0, 0.5},                      // a bare point gets its "0"
    CoordCase{"-.5", 0, -0.5},
    CoordCase{"12.", 0, 12},                       // a point at the end is dropped
    CoordCase{"N-12", 0, -12},                     // the letter's "+" goes, the sign stays
    CoordCase{"", 1, 0},
    CoordCase{"\"\"", 1, 0},                       // nothing but quotes
    CoordCase{"47.45N", 2, 0},                     // a letter after the first character
    CoordCase{"47 .45", 2, 0},
    CoordCase{"1e5", 2, 0},
    // texts of allowed characters that are still no number
    CoordCase{"1.2.3", 2, 0},
    CoordCase{"12-5", 2, 0},
    CoordCase{"N", 2, 0},
    CoordCase{"x47", 2, 0},
    CoordCase{"-", 2, 0},
    // degrees:minutes
    CoordCase{"N47:27", 0, 47.45},
    CoordCase{"S33:30,0", 0, -33.5},
    CoordCase{"47:+27", 0, 47.45},
    CoordCase{"-47:27", 0, -47.45},
    CoordCase{":47:30", 5, 0},                     // two ":" ask for seconds; the leading one is no field
    CoordCase{"N:30", 3, 0},                       // nothing left of the degrees but the sign
    CoordCase{"X47:30", 3, 0},
    CoordCase{"4-7:30", 3, 0},
    CoordCase{"47:", 4, 0},
    CoordCase{"47:-30", 4, 0},
    CoordCase{"47:3.0.1", 4, 0},
    // degrees:minutes:seconds
    CoordCase{"N47:27:00", 0, 47.45},
    CoordCase{"W122:18:00", 0, -122.3},
    CoordCase{"10:30:36,0", 0, 10.51},
    CoordCase{"47::30", 5, 0},                     // a run of ":" is one separator
    CoordCase{"47:27:", 5, 0},
    CoordCase{"47:27.5:00", 4, 0},                 // minutes are whole here
    CoordCase{"47:27:0x", 4, 0},                   // so are bad seconds
    CoordCase{"47:27:.", 4, 0},
    CoordCase{"1:2:3:4", 6, 0},
    CoordCase{"::::", 6, 0},
    // numbers beyond any double
    CoordCase{"4000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
              "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
              "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
              "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000",
              2, 0}));

TEST(ReadCoordinate, OverflowingFieldsAreRefused) {
    const std::string huge(400, '9');
    double v = 1;
    // Four hundred nines overflow any double; each field's overflow is reported under that field's
    // own code, and the output is still reset to 0.
    EXPECT_EQ(ReadCoordinateValue(huge + ":30", v), CoordBadDegrees);
    EXPECT_EQ(ReadCoordinateValue("47:" + huge, v), CoordBadMinutes);
    // Seconds that overflow are reported with the minutes' code, just as seconds that fail to
    // parse are in the cases above.
    EXPECT_EQ(ReadCoordinateValue("47:30:" + huge, v), CoordBadMinutes);
    EXPECT_EQ(v, 0);
}

// ---- fields ---------------------------------------------------------------------

TEST(SplitFields, RunsOfSeparatorsAreOne) {
    using V = std::vector<std::string_view>;
    EXPECT_EQ(SplitFields("a,b,c", ','), (V{"a", "b", "c"}));
    // Leading, trailing and repeated separators yield no empty fields.
    EXPECT_EQ(SplitFields(",,a,,,b,", ','), (V{"a", "b"}));
    // A blank is a field of its own; only separators are dropped.
    EXPECT_EQ(SplitFields("a, ,b", ','), (V{"a", " ", "b"}));
    EXPECT_EQ(SplitFields(",,,", ','), V{});
    EXPECT_EQ(SplitFields("", ','), V{});
    const std::string withNul("a\0b,c", 5);
    // A NUL byte is an ordinary character, because the text is taken by its length.
    EXPECT_EQ(SplitFields(withNul, ','), (V{std::string_view("a\0b", 3), "c"}));
}

// ---- table lines ------------------------------------------------------------------

BglItem segment(int type, const char* id, const char* name, double lat, double lon, double endLat, double endLon) {
    BglItem b = navaid(type, id, lat, lon, name);
    // A segment keeps its end latitude in Course and its end longitude in Range; the table writer
    // and reader use the same two fields.
    b.Course = endLat;
    b.Range = endLon;
    return b;
}

// Id and Name need not end in a NUL, so each is read only up to its field's size.
std::string idOf(const BglItem& b) { return std::string(b.Id, strnlen(b.Id, sizeof b.Id)); }
std::string nameOf(const BglItem& b) { return std::string(b.Name, strnlen(b.Name, sizeof b.Name)); }

TEST(TableLines, FixIsWrittenQuotedWithFourDecimals) {
    // Each field is quoted, fields are joined by ", ", and coordinates get four decimals: 47.45
    // becomes "47.4500".
    EXPECT_EQ(FixTableLine(navaid(NAV_FIX, "ABCDE", 47.45, -122.3, "K1.ABCDE")),
              "\"ABCDE\", \"K1.ABCDE\", \"47.4500\", \"-122.3000\"");
    // Trailing blanks go; an empty Id takes the Name and an empty Name the Id.
    EXPECT_EQ(FixTableLine(navaid(NAV_FIX, "AB  ", 1, 2, "NAME ")), "\"AB\", \"NAME\", \"1.0000\", \"2.0000\"");
    // An Id of only blanks counts as empty once trailing blanks are trimmed, so the Name fills it.
    EXPECT_EQ(FixTableLine(navaid(NAV_FIX, " ", 1, 2, "NAME")), "\"NAME\", \"NAME\", \"1.0000\", \"2.0000\"");
    EXPECT_EQ(FixTableLine(navaid(NAV_FIX, "ID", 1, 2, "")), "\"ID\", \"ID\", \"1.0000\", \"2.0000\"");
}

TEST(TableLines, SegmentEndLatitudeIsWrittenAsALatitude) {
    // The loaded database holds a southern end latitude of -33.5 as 326.5.
    EXPECT_EQ(SegmentTableLine(segment(NAV_JRT, "J501", "K1BBBBB", -30.25, 150.5, 326.5, 151.125)),
              "\"J501\", \"K1BBBBB\", \"-30.2500\", \"150.5000\", \"-33.5000\", \"151.1250\"");
    EXPECT_EQ(SegmentTableLine(segment(NAV_VAWY, "V2", "K1CC", 47, -122, 47.5, -121.75)),
              "\"V2\", \"K1CC\", \"47.0000\", \"-122.0000\", \"47.5000\", \"-121.7500\"");
}

TEST(TableLines, FixLineReadsBackToTheSameItem) {
    const BglItem fix = navaid(NAV_FIX, "ABCDE", 47.45, -122.3, "K1.ABCDE");
    BglItem back;
    // A line that the writer produced must be read back by the Fixes reader to the same item.
    ASSERT_TRUE(ItemFromTableLine(TableImport::Fixes, FixTableLine(fix), back));
    EXPECT_EQ(copyOf(back.Type), NAV_FIX);
    EXPECT_EQ(idOf(back), "ABCDE");
    EXPECT_EQ(nameOf(back), "K1.ABCDE");
    EXPECT_DOUBLE_EQ(copyOf(back.Lat), 47.45);
    EXPECT_DOUBLE_EQ(copyOf(back.Lon), -122.3);
    // A fix has no end point, so Course comes back 0, and ScanTag is 0 as well.
    EXPECT_EQ(copyOf(back.Course), 0);
    EXPECT_EQ(copyOf(back.ScanTag), 0);
}

struct LineCase {
    TableImport kind;
    const char* line;
    bool accepted;
    const char* id = "";
    const char* name = "";
    double lat = 0, lon = 0, endLat = 0, endLon = 0;
};

class ReadLine : public testing::TestWithParam<LineCase> {};

TEST_P(ReadLine, GivesItemOrSkips) {
    const LineCase& c = GetParam();
    BglItem b;
    // Every byte of the item is filled with 0x5a first, so a field that the reader leaves unset
    // shows up; the checks on Alt and MagDev require the reader to clear the whole item.
    std::memset(&b, 0x5a, sizeof b);
    ASSERT_EQ(ItemFromTableLine(c.kind, c.line, b), c.accepted) << c.line;
    if (!c.accepted) return;
    // Fixes and SquawkBox lines both give fixes; only the two airway kinds give other types.
    const int type = c.kind == TableImport::JetRoutes ? NAV_JRT : c.kind == TableImport::VictorAirways ? NAV_VAWY : NAV_FIX;
    EXPECT_EQ(copyOf(b.Type), type);
    EXPECT_EQ(idOf(b), c.id) << c.line;
    EXPECT_EQ(nameOf(b), c.name) << c.line;
    EXPECT_NEAR(copyOf(b.Lat), c.lat, 1e-9) << c.line;
    EXPECT_NEAR(copyOf(b.Lon), c.lon, 1e-9) << c.line;
    EXPECT_NEAR(copyOf(b.Course), c.endLat, 1e-9) << c.line;
    EXPECT_NEAR(copyOf(b.Range), c.endLon, 1e-9) << c.line;
    EXPECT_EQ(copyOf(b.Alt), 0);
    EXPECT_EQ(copyOf(b.MagDev), 0);
}

using TI = TableImport;
// These cases show the rules of a line: an Id is cut to 5 characters and a Name to 30; a SquawkBox
// line uses its first field as the Name and its first five characters as the Id; its latitude ends
// where the sign of the longitude starts, as in "47.450000-122.300000"; and a SquawkBox line
// beginning with ";" is skipped, while a comma line beginning with ";" is read like any other.
INSTANTIATE_TEST_SUITE_P(Cases, ReadLine, testing::Values(
    LineCase{TI::Fixes, "ABCDE,K1.ABCDE,N47:27:00,W122:18:00", true, "ABCDE", "K1.ABCDE", 47.45, -122.3},
    LineCase{TI::Fixes, "\"ABCDE\", \"K1.ABCDE\", \"N47:27:00\", \"W122:18:00\"", true, "ABCDE", "K1.ABCDE", 47.45, -122.3},
    LineCase{TI::Fixes, "ABCDEFGH, A name longer than thirty characters!, 1, 2", true, "ABCDE",
             "A name longer than thirty char", 1, 2},
    LineCase{TI::Fixes, ",,ABC,,NAME,,10,,20,,", true, "ABC", "NAME", 10, 20},  // empty pieces are no fields
    LineCase{TI::Fixes, "\"AB,CD\", \"NAME\", 10, 20", false},                  // a comma in quotes still splits
    LineCase{TI::Fixes, "; comment, x, 10, 20", true, "; com", "x", 10, 20},    // no comments in comma text
    LineCase{TI::Fixes, "ABC, NAME, 10", false},
    LineCase{TI::Fixes, "ABC, NAME, 10, 2x", false},
    LineCase{TI::Fixes, "ABC, NAME, 10:30:1:1, 20", false},
    LineCase{TI::Fixes, "", false},
    LineCase{TI::SquawkBox, "ABCDE 47.450000-122.300000", true, "ABCDE", "ABCDE", 47.45, -122.3},
    LineCase{TI::SquawkBox, "  K1ABCDE   -33.5 -70.25  extra ", true, "K1ABC", "K1ABCDE", -33.5, -70.25},
    LineCase{TI::SquawkBox, "\tABC 47.45 8.5\r", true, "ABC", "ABC", 47.45, 8.5},
    LineCase{TI::SquawkBox, "ABC\t47.45 8.5", false},  // fields are taken at blanks only
    LineCase{TI::SquawkBox, "; ABC 47.45 8.5", false},
    LineCase{TI::SquawkBox, "ABC 47.45", false},
    LineCase{TI::SquawkBox, "ABC,47.45,8.5", false},
    LineCase{TI::SquawkBox, "   ", false},
    LineCase{TI::JetRoutes, "\"J501\", \"K1BBBBB\", \"-30.2500\", \"150.5000\", \"-33.5000\", \"151.1250\"", true,
             "J501", "K1BBBBB", -30.25, 150.5, -33.5, 151.125},
    LineCase{TI::JetRoutes, "J501, K1BBBBB, -30.25, 150.5, -33.5", false},  // five fields
    LineCase{TI::JetRoutes, "J501, K1BBBBB, -30.25, 150.5, -33.5, x", false},
    LineCase{TI::VictorAirways, "V2,K1CC, N47:00 ,W122:00, 47.5 , -121.75 ", true, "V2", "K1CC", 47, -122, 47.5,
             -121.75}));

// ---- saving and importing files --------------------------------------------------

class TableFiles : public testing::Test {
protected:
    // The engine's arrays are set up once for the whole suite; each test only clears them again.
    static void SetUpTestSuite() {
        InitBglArray(64);
        InitSubArray();
    }
    void SetUp() override { load({}); }
    // Replaces the engine's store with ITEMS and rebuilds the sub arrays, which the save functions
    // read from.
    static void load(const std::vector<BglItem>& items) {
        ClearBglArray();
        ClearSubArray(0);
        // AddBglItem must return a positive value for each item, or the store would not match the
        // test's input.
        for (const BglItem& b : items) ASSERT_GT(AddBglItem(&b), 0);
        MainArrayToSubArrays();
    }
    // The database file PATH loaded alone.
    static std::vector<BglItem> loaded(const std::string& path) {
        ClearBglArray();
        ClearSubArray(0);
        // CacheReadFromFile must return 1; the store is then copied out item by item in the order
        // it holds them.
        EXPECT_EQ(CacheReadFromFile(path.c_str()), 1) << path;
        MainArrayToSubArrays();
        std::vector<BglItem> out(static_cast<size_t>(GetBglItemsCount()));
        for (size_t i = 0; i < out.size(); ++i) GetBglItem(&out[i], int(i));
        return out;
    }
    TempDir dir;
};

TEST_F(TableFiles, FixTableRoundTrip) {
    load({navaid(NAV_VOR, "SEA", 47.43, -122.3), navaid(NAV_FIX, "ABCDE", 47.45, -122.3, "K1.ABCDE"),
          navaid(NAV_FIX, "SOUTH", -33.5, -70.25, "SC.SOUTH")});
    const std::string table = dir.file("fixes.txt");
    TableResult r = SaveFixTable(table);
    ASSERT_EQ(r.status, TableResult::Written);
    // Only the two fixes are written; the VOR SEA is left out of a fix table.
    EXPECT_EQ(r.items, 2u);
    const std::string text = readText(table);
    EXPECT_NE(text.find("\"ABCDE\", \"K1.ABCDE\", \"47.4500\", \"-122.3000\"\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"SOUTH\", \"SC.SOUTH\", \"-33.5000\", \"-70.2500\"\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("SEA"), std::string::npos);

    const std::string db = dir.file("fixes.kvd");
    r = ImportTable(TableImport::Fixes, table, db);
    ASSERT_EQ(r.status, TableResult::Written);
    EXPECT_EQ(r.items, 2u);
    // lines counts every line read, and items counts the records written.
    EXPECT_EQ(r.lines, 2u);
    const std::vector<BglItem> back = loaded(db);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(idOf(back[0]), "ABCDE");
    EXPECT_EQ(nameOf(back[0]), "K1.ABCDE");
    EXPECT_NEAR(copyOf(back[0].Lat), 47.45, 1e-4);
    EXPECT_NEAR(copyOf(back[0].Lon), -122.3, 1e-4);
    EXPECT_EQ(copyOf(back[1].Type), NAV_FIX);
    EXPECT_NEAR(copyOf(back[1].Lat), -33.5, 1e-4);
}

TEST_F(TableFiles, AirwayTablesRoundTripWithSouthernEnds) {
    // As loaded from a database: the southern end latitude as 326.5.
    load({segment(NAV_JRT, "J501", "K1BBBBB", -30.25, 150.5, 326.5, 151.125),
          segment(NAV_VAWY, "V2", "K1CC", 47, -122, 47.5, -121.75), navaid(NAV_FIX, "ABC", 1, 1),
          segment(NAV_JRT, "J502", "K1DDDDD", 10, 20, 11, 21)});
    const std::string jets = dir.file("j.txt"), victors = dir.file("v.txt");
    ASSERT_EQ(SaveAirwayTable(jets, NAV_JRT).items, 2u);
    ASSERT_EQ(SaveAirwayTable(victors, NAV_VAWY).items, 1u);
    EXPECT_EQ(readText(jets),
              "\"J501\", \"K1BBBBB\", \"-30.2500\", \"150.5000\", \"-33.5000\", \"151.1250\"\r\n"
              "\"J502\", \"K1DDDDD\", \"10.0000\", \"20.0000\", \"11.0000\", \"21.0000\"\r\n");
    EXPECT_EQ(readText(victors), "\"V2\", \"K1CC\", \"47.0000\", \"-122.0000\", \"47.5000\", \"-121.7500\"\r\n");

    const std::string db = dir.file("j.kvd");
    ASSERT_EQ(ImportTable(TableImport::JetRoutes, jets, db).status, TableResult::Written);
    // The file holds -33.5 as a latitude; loaded, it is the map's 326.5 again.
    const std::vector<uint8_t> bytes = readFile(db);
    // A 128-byte head, then one 80-byte record per item: two jet routes make 288 bytes.
    ASSERT_EQ(bytes.size(), 128u + 2 * 80);
    int32_t rawEnd;
    // The end latitude lies at byte 68 of the first record; it must be stored as -33.5, not as
    // 326.5.
    std::memcpy(&rawEnd, &bytes[128 + 68], 4);
    EXPECT_EQ(rawEnd, rawLat(-33.5));
    const std::vector<BglItem> back = loaded(db);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(copyOf(back[0].Type), NAV_JRT);
    EXPECT_EQ(idOf(back[0]), "J501");
    // Loading turns the stored -33.5 back into 326.5, the form that the test's own load uses for a
    // southern end.
    EXPECT_NEAR(copyOf(back[0].Course), 326.5, 1e-4);
    EXPECT_NEAR(copyOf(back[0].Range), 151.125, 1e-4);
    EXPECT_NEAR(copyOf(back[1].Course), 11, 1e-4);
}

TEST_F(TableFiles, LongIdIsCutInTheRecord) {
    const std::string in = dir.file("in.txt"), db = dir.file("out.kvd");
    writeText(in, "ABCDEFG, NAME, 10, 20\n");
    ASSERT_EQ(ImportTable(TableImport::Fixes, in, db).items, 1u);
    const std::vector<uint8_t> bytes = readFile(db);
    // One item gives 128 + 80 = 208 bytes.
    ASSERT_EQ(bytes.size(), 208u);
    int32_t type;
    std::memcpy(&type, &bytes[128], 4);
    EXPECT_EQ(type, NAV_FIX);
    // The record's Id takes 6 bytes from record offset 20: "ABCDEFG" is cut to its first five
    // characters and a NUL.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[128 + 20]), 6), std::string("ABCDE\0", 6));
    // The Name starts at record offset 26, right after the 6-byte Id.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[128 + 26]), 4), "NAME");
}

TEST_F(TableFiles, LineEndsAndBadLines) {
    const std::string in = dir.file("in.txt"), db = dir.file("out.kvd");
    // Nine lines in all: CR LF and a lone CR each end a line, the empty line counts, and the last
    // line needs no line end.
    std::string text = "A1, N1, 10, 20\r\n"      // CR LF
                       "A2, N2, 11, 21\r"        // CR
                       "bad line\n"
                       "\n"
                       "A3, N3, 1" + std::string(kMaxTableLine, '0') + ", 22\n"  // too long: skipped
                       "A4, N4, 99999999999999999999999999999999999999999999999999999999999999999999999999"
                       "99999999999999999999999999999999999999999999999999999999999999999999999999999999"
                       "99999999999999999999999999999999999999999999999999999999999999999999999999999999"
                       "99999999999999999999999999999999999999999999999999999999999999999999999999999999:00, 1\n"
                       "A5, N5\"\", \"12\"\", 2\"2\n"  // quotes in odd places are dropped
                       + std::string("A6\0X, N6, 13, 23\n", 17) +
                       "A7, N7, 14, 24";            // no line end
    writeText(in, text);
    const TableResult r = ImportTable(TableImport::Fixes, in, db);
    ASSERT_EQ(r.status, TableResult::Written);
    // All nine lines are counted, including the bad, empty, overlong and overflowing ones that
    // give no item.
    EXPECT_EQ(r.lines, 9u);
    const std::vector<BglItem> back = loaded(db);
    std::vector<std::string> ids;
    for (const BglItem& b : back) ids.push_back(idOf(b));
    // A5 is kept because its stray quotes are dropped ("12"" reads as 12 and 2"2 as 22); A6 keeps
    // its NUL inside the Id, which idOf reads as "A6".
    EXPECT_EQ(ids, (std::vector<std::string>{"A1", "A2", "A5", "A6", "A7"}));
    EXPECT_NEAR(copyOf(back[2].Lat), 12, 1e-4);
    EXPECT_NEAR(copyOf(back[2].Lon), 22, 1e-4);
    EXPECT_NEAR(copyOf(back[4].Lon), 24, 1e-4);
}

TEST_F(TableFiles, NothingToWriteLeavesNoFile) {
    const std::string db = dir.file("out.kvd");
    // Empty input counts 0 lines; blank lines, a comment, a SquawkBox line missing its longitude
    // and a jet route of five fields are counted but give no item.
    struct Case { TableImport kind; std::string text; size_t lines; } cases[] = {
        {TableImport::Fixes, "", 0},
        {TableImport::SquawkBox, "", 0},
        {TableImport::Fixes, "\r\n\r\n", 2},
        {TableImport::SquawkBox, "; only a comment\nABC 1\n", 2},
        {TableImport::JetRoutes, "J1, K1A, 1, 2, 3\n", 1},
    };
    for (const Case& c : cases) {
        const std::string in = dir.file("in.txt");
        writeText(in, c.text);
        const TableResult r = ImportTable(c.kind, in, db);
        EXPECT_EQ(r.status, TableResult::NoItems) << c.text;
        EXPECT_EQ(r.lines, c.lines) << c.text;
        EXPECT_TRUE(IsTableWarning(r));
        EXPECT_EQ(TableMessage(r, in), in + " contains no items");
        // With nothing to write, no database file is created at all.
        EXPECT_FALSE(fs::exists(db)) << c.text;
    }
    // An existing database stays as it was.
    writeText(db, "earlier");
    writeText(dir.file("in.txt"), "nothing here\n");
    EXPECT_EQ(ImportTable(TableImport::Fixes, dir.file("in.txt"), db).status, TableResult::NoItems);
    EXPECT_EQ(readText(db), "earlier");
    // Only in.txt and out.kvd remain in the folder, so the import left no other file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

TEST_F(TableFiles, FailuresAreReported) {
    // Input that cannot be read.
    TableResult r = ImportTable(TableImport::Fixes, dir.file("missing.txt"), dir.file("out.kvd"));
    EXPECT_EQ(r.status, TableResult::CantRead);
    EXPECT_EQ(TableMessage(r, dir.file("missing.txt")), "Can't open " + dir.file("missing.txt"));
    // A folder given as the input is reported as unreadable, just like a missing file.
    EXPECT_EQ(ImportTable(TableImport::Fixes, dir.path().string(), dir.file("out.kvd")).status,
              TableResult::CantRead);
    EXPECT_FALSE(fs::exists(dir.file("out.kvd")));

    // A database file that cannot be created.
    writeText(dir.file("in.txt"), "A, B, 1, 2\n");
    const std::string nowhere = dir.file("no/such/folder/out.kvd");
    r = ImportTable(TableImport::Fixes, dir.file("in.txt"), nowhere);
    EXPECT_EQ(r.status, TableResult::CantCreate);
    // The code of the failed create is kept, and the message shows it: ENOENT appears as "Error
    // Code: 2".
    EXPECT_EQ(r.code, ENOENT);
    EXPECT_FALSE(IsTableWarning(r));
    EXPECT_EQ(TableMessage(r, nowhere), "Can't create " + nowhere + "\rError Code: 2");

    // Saving: nothing loaded, and a file that cannot be created.
    r = SaveFixTable(dir.file("fix.txt"));
    // With no fix loaded, saving stops before creating the file.
    EXPECT_EQ(r.status, TableResult::NothingLoaded);
    EXPECT_EQ(TableMessage(r, ""), "No FIX is actually loaded. Nothing to save");
    EXPECT_FALSE(fs::exists(dir.file("fix.txt")));
    load({navaid(NAV_FIX, "ABC", 1, 1)});
    r = SaveFixTable(dir.file("no/fix.txt"));
    EXPECT_EQ(r.status, TableResult::CantSave);
    EXPECT_EQ(TableMessage(r, dir.file("no/fix.txt")), "Can't save " + dir.file("no/fix.txt"));
    EXPECT_EQ(SaveAirwayTable(dir.file("no/j.txt"), NAV_JRT).status, TableResult::CantSave);
    // No jet route loaded: an empty table.
    EXPECT_EQ(SaveAirwayTable(dir.file("j.txt"), NAV_JRT).status, TableResult::Written);
    EXPECT_EQ(readText(dir.file("j.txt")), "");
}

TEST_F(TableFiles, FailedWriteLeavesTheEarlierFile) {
    // Files may grow to 100 bytes only: the table's writes fail after it
    // was created, and the earlier table stays whole.
    std::vector<BglItem> fixes;
    // Ten fix lines of about 45 bytes each add up to more than the 100-byte limit below.
    for (int i = 0; i < 10; ++i) fixes.push_back(navaid(NAV_FIX, "ABCDE", 10 + i, 20, "K1.ABCDE"));
    load(fixes);
    const std::string table = dir.file("fix.txt");
    writeText(table, "earlier");
    // The 300 blank lines make the input larger than 100 bytes; only writes are limited, so the
    // import can still read it.
    writeText(dir.file("in.txt"), std::string(300, '\n') + "A, B, 1, 2\n");
    // With SIGXFSZ ignored, a write past the size limit fails with EFBIG instead of ending the
    // test process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const TableResult save = SaveFixTable(table);
    const TableResult import = ImportTable(TableImport::Fixes, dir.file("in.txt"), dir.file("out.kvd"));
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(save.status, TableResult::CantSave);
    EXPECT_EQ(save.code, EFBIG);
    // The database file of one record is 208 bytes, over the limit, so the import fails with EFBIG
    // as well.
    EXPECT_EQ(import.status, TableResult::CantCreate);
    EXPECT_EQ(import.code, EFBIG);
    EXPECT_EQ(readText(table), "earlier");
    EXPECT_FALSE(fs::exists(dir.file("out.kvd")));
    // Only fix.txt and in.txt remain: neither the failed table nor the failed database left a file
    // behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

}  // namespace
