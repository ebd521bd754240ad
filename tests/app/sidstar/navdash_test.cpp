// NavDash 2.5 SID/STAR text: the fixed columns written and read, and files
// that are outside input.
#include "sidstar.h"

#include "navitems.h"
#include "packedcopy.h"
#include "shell/coordtext.h"
#include "shell/textformat.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using sidstar::NavDashDefaults;
using sidstar::NavDashLineKind;

// Builds an item with krvtest::planItem and sets the frequency and ground speed, which that helper
// doesn't take.
PlanItem item(int type, const char* id, const char* name, double lat, double lon, double freq, double groundSpeed,
              double alt) {
    PlanItem p = krvtest::planItem(type, id, lat, lon, alt, name);
    p.Freq = freq;
    p.GroundSpeed = groundSpeed;
    return p;
}

// s must not be longer than width, or the size_t subtraction wraps.
std::string pad(const std::string& s, size_t width) { return s + std::string(width - s.size(), ' '); }

// A line in the columns: identifier, name, latitude, longitude, frequency,
// type, speed, altitude (each text already as wide as its column).
std::string line(const std::string& id, const std::string& name, const std::string& lat, const std::string& lon,
                 const std::string& freq, const std::string& type, const std::string& speed,
                 const std::string& alt) {
    // Column widths are identifier 5, name 24, latitude 10, longitude 11, frequency 6, type 3,
    // speed 6 and altitude 5, which makes 70 characters.
    return pad(id, 5) + pad(name, 24) + lat + lon + pad(freq, 6) + type + pad(speed, 6) + alt;
}

class EnginePlan : public ::testing::Test {
protected:
    void SetUp() override {
        // The static is initialised on first use only, so the BGL array and the plan are created
        // once per process; PlanClear then empties the plan before and after each test, so no
        // items carry over.
        static const bool ready = [] {
            InitBglArray(16);
            PlanCreate();
            return true;
        }();
        (void)ready;
        PlanClear();
    }
    void TearDown() override { PlanClear(); }
    krvtest::TempDir dir;
};

// ---- writing -------------------------------------------------------------------------

TEST(NavDashLine, ItemsAreWrittenInTheirColumns) {
    // Empty identifier and name, which are written as UNK and UnNamed.
    PlanItem noName = item(NAV_STAR_FIX, "", "", 0.5, 7.25, 0, 90, 0);
    // A tab and line breaks in the texts, which must come out as blanks.
    PlanItem controls = item(NAV_SID_FIX, "AB\tC", "Line\nBreak\rName", 1, 2, 0, 100, 100);
    // Rows show the format. Latitude is a sign and two digits, longitude a sign and three, both
    // with six decimals. A VOR frequency has two decimals, an NDB one, and FIX items none. Speed
    // 180.4 is written 180.00, while 1150.4 becomes 1150.0 to stay six wide. Altitude is five
    // zero-padded digits. 12.9999996 rounds up to 13.000000, so no digit overflows its column.
    const struct {
        const char* what;
        PlanItem item;
        std::string expected;
    } cases[] = {
        {"VOR", item(NAV_SID_VOR, "SEA", "Seattle", 47.435, -122.31, 116.8, 180.4, 5000),
         line("SEA", "Seattle", " 47.435000", "-122.310000", "116.80", "VOR", "180.00", "05000")},
        {"NDB of a STAR", item(NAV_STAR_NDB, "UB", "Battleground", 46.12, -122.95, 344.5, 95, 3500),
         line("UB", "Battleground", " 46.120000", "-122.950000", "344.5", "NDB", "095.00", "03500")},
        {"fix: no frequency", item(NAV_SID_FIX, "ALPHA", "Alpha", -33.9, 151.2, 0, 250, 12000),
         line("ALPHA", "Alpha", "-33.900000", " 151.200000", "", "FIX", "250.00", "12000")},
        {"empty identifier and name", noName,
         line("UNK", "UnNamed", " 00.500000", " 007.250000", "", "FIX", "090.00", "00000")},
        {"long texts cut to their columns", item(NAV_SID_VOR, "ABCDE", "A name longer than its column", 10, 20, 113.9, 0, 0),
         line("ABCDE", "A name longer than its c", " 10.000000", " 020.000000", "113.90", "VOR", "000.00", "00000")},
        {"a fraction rounding to a whole degree carries",
         item(NAV_SID_FIX, "CARRY", "Carry", 12.9999996, -0.9999997, 0, 120, 100),
         line("CARRY", "Carry", " 13.000000", "-001.000000", "", "FIX", "120.00", "00100")},
        {"south of the equator by less than a degree", item(NAV_SID_FIX, "S", "S", -0.25, -0.5, 0, 120, 100),
         line("S", "S", "-00.250000", "-000.500000", "", "FIX", "120.00", "00100")},
        {"speeds past 999 keep the column's width", item(NAV_SID_FIX, "FAST", "Fast", 1, 1, 0, 1150.4, 60000),
         line("FAST", "Fast", " 01.000000", " 001.000000", "", "FIX", "1150.0", "60000")},
        {"control characters become blanks", controls,
         line("AB C", "Line Break Name", " 01.000000", " 002.000000", "", "FIX", "100.00", "00100")},
    };
    for (const auto& c : cases) {
        const std::string written = sidstar::NavDashLine(c.item);
        EXPECT_EQ(written, c.expected) << c.what;
        // Every written line is exactly 70 characters, whatever the input.
        EXPECT_EQ(written.size(), 70u) << c.what;
    }
}

// ---- reading ---------------------------------------------------------------------------

TEST(NavDashRead, LinesAreReadFromTheirColumns) {
    // A speed of 140 and an altitude of 7000, taken when a line leaves them out.
    const NavDashDefaults defaults{140, 7000};
    const std::string vor = line("SEA", "Seattle", " 47.435000", "-122.310000", "116.80", "vor", "180.00", "05000");
    // Rows show the reading rules. Type words match in any case and become the general VOR, NDB
    // and FIX types, while DME and other words are skipped. A blank speed takes the default, and a
    // blank frequency takes 114.3 for a VOR or 385.0 for an NDB. A blank name takes the
    // identifier. A line that ends before its altitude takes the default altitude, but blanks in
    // the altitude columns read as 0.
    const struct {
        const char* what;
        std::string text;
        NavDashLineKind kind;
        int type;
        const char* id;
        const char* name;
        double freq, speed, alt;
    } cases[] = {
        {"type word in lower case", vor, NavDashLineKind::Item, NAV_VOR, "SEA", "Seattle", 116.8, 180, 5000},
        {"leading and trailing blanks are not counted", "   \t" + vor + "  \r", NavDashLineKind::Item, NAV_VOR, "SEA",
         "Seattle", 116.8, 180, 5000},
        {"NDB, ending before the altitude: the default altitude",
         line("UB", "Battleground", " 46.120000", "-122.950000", "344.5", "NDB", "095.00", ""),
         NavDashLineKind::Item, NAV_NDB, "UB", "Battleground", 344.5, 95, 7000},
        {"blanks in the altitude columns: 0",
         line("FX", "Fix", " 46.500000", "-122.500000", "", "Fix", "120.00", "     ") + "  ; note",
         NavDashLineKind::Item, NAV_FIX, "FX", "Fix", 0, 120, 0},
        {"empty frequency and speed: the defaults of the type and the window",
         line("V2", "", " 10.000000", " 020.000000", "", "VOR", "      ", "01000"), NavDashLineKind::Item, NAV_VOR,
         "V2", "V2", 114.3, 140, 1000},
        {"empty NDB frequency", line("N2", "N two", " 10.000000", " 020.000000", "", "NDB", "", ""),
         NavDashLineKind::Item, NAV_NDB, "N2", "N two", 385.0, 140, 7000},
        {"numbers read leniently", line("L", "L", " 10.000000", " 020.000000", ".5", "VOR", "12.", "abcde"),
         NavDashLineKind::Item, NAV_VOR, "L", "L", 0.5, 12, 0},
        {"DME is skipped", line("D", "Dme", " 10.000000", " 020.000000", "113.00", "DME", "100.00", "01000"),
         NavDashLineKind::Skipped, 0, "", "", 0, 0, 0},
        {"a word other than a type is skipped even with a bad latitude",
         line("D", "Dme", "   nowhere", " 020.000000", "", "TAC", "", ""), NavDashLineKind::Skipped, 0, "", "", 0, 0, 0},
        {"comment", "; " + vor, NavDashLineKind::Skipped, 0, "", "", 0, 0, 0},
        {"blank line", " \t ", NavDashLineKind::Skipped, 0, "", "", 0, 0, 0},
        {"a line ending before its type", "SEA  Seattle", NavDashLineKind::Skipped, 0, "", "", 0, 0, 0},
    };
    for (const auto& c : cases) {
        PlanItem p;
        // Every byte starts as 0xAB, so the zero checks below show which fields the parser writes.
        std::memset(&p, 0xAB, sizeof p);
        int error = -1;
        ASSERT_EQ(sidstar::ParseNavDashLine(c.text, defaults, p, error), c.kind) << c.what;
        // Read and skipped lines alike leave error at 0.
        EXPECT_EQ(error, 0) << c.what;
        if (c.kind != NavDashLineKind::Item) continue;
        EXPECT_EQ(copyOf(p.Type), c.type) << c.what;
        EXPECT_STREQ(p.Id, c.id) << c.what;
        EXPECT_STREQ(p.Name, c.name) << c.what;
        EXPECT_DOUBLE_EQ(copyOf(p.Freq), c.freq) << c.what;
        EXPECT_DOUBLE_EQ(copyOf(p.Speed), c.speed) << c.what;
        // The speed column fills both Speed and GroundSpeed.
        EXPECT_DOUBLE_EQ(copyOf(p.GroundSpeed), c.speed) << c.what;
        EXPECT_DOUBLE_EQ(copyOf(p.Alt), c.alt) << c.what;
        // Everything else starts at zero.
        EXPECT_EQ(copyOf(p.MagDev), 0) << c.what;
        EXPECT_EQ(copyOf(p.WindSpeed), 0) << c.what;
        EXPECT_EQ(copyOf(p.LegDist), 0) << c.what;
    }
    PlanItem p;
    int error = 0;
    ASSERT_EQ(sidstar::ParseNavDashLine(vor, defaults, p, error), NavDashLineKind::Item);
    // Coordinates are checked apart from the table, within 1e-12 of the six-decimal text.
    EXPECT_NEAR(copyOf(p.Lat), 47.435, 1e-12);
    EXPECT_NEAR(copyOf(p.Lon), -122.31, 1e-12);
}

TEST(NavDashRead, RefusedCoordinatesGiveTheirCodes) {
    // Each row makes the line BadCoordinate and puts that coordinate error code in error.
    const struct {
        const char* what;
        std::string lat, lon;
        int code;
    } cases[] = {
        {"latitude beyond the pole", " 95.000000", " 020.000000", CoordDecimalRange},
        {"latitude that is no number", " 4x.123456", " 020.000000", CoordBadDecimal},
        {"no latitude", "          ", " 020.000000", CoordEmpty},
        {"longitude beyond 180", " 10.000000", " 190.000000", CoordDecimalRange},
    };
    for (const auto& c : cases) {
        PlanItem p;
        int error = 0;
        EXPECT_EQ(sidstar::ParseNavDashLine(line("X", "X", c.lat, c.lon, "", "FIX", "", ""), {}, p, error),
                  NavDashLineKind::BadCoordinate)
            << c.what;
        EXPECT_EQ(error, c.code) << c.what;
    }
}

// ---- files -------------------------------------------------------------------------------

class NavDashFile : public ::testing::Test {
protected:
    // Writes the bytes to a file and reads it with a default speed of 150 and a default altitude
    // of 6000.
    sidstar::NavDashFile read(const std::string& bytes) {
        const std::string path = dir.file("in.txt");
        krvtest::writeText(path, bytes);
        return sidstar::ReadNavDashFile(path, {150, 6000});
    }
    static std::vector<std::string> ids(const sidstar::NavDashFile& f) {
        std::vector<std::string> out;
        for (const PlanItem& p : f.items) out.emplace_back(p.Id);
        return out;
    }
    const std::string a = line("AAA", "Alpha", " 10.000000", " 020.000000", "113.90", "VOR", "180.00", "05000");
    const std::string b = line("BBB", "Bravo", " 11.000000", " 021.000000", "344.5", "NDB", "190.00", "06000");
    krvtest::TempDir dir;
};

TEST_F(NavDashFile, LineEndsOfEveryKindGiveTheSameItems) {
    const std::vector<std::string> both = {"AAA", "BBB"};
    // CRLF, LF, no final line end, CRLF without a final end, and a comment with blank lines; each
    // must give the same two items.
    for (const std::string& text : {a + "\r\n" + b + "\r\n", a + "\n" + b + "\n", a + "\n" + b, a + "\r\n" + b,
                                    "; header\n\n" + a + "\r\n\r\n" + b}) {
        const auto f = read(text);
        EXPECT_EQ(ids(f), both) << text;
        // No bad line, so errorLine stays 0.
        EXPECT_EQ(f.errorLine, 0);
        EXPECT_EQ(f.readError, 0);
        ASSERT_EQ(f.items.size(), 2u);
        // The last line, without a line end, still reaches its altitude.
        EXPECT_EQ(copyOf(f.items[1].Alt), 6000);
    }
}

TEST_F(NavDashFile, ABadCoordinateIsReportedWithItsLineAndNothingIsKept) {
    const std::string bad = line("BAD", "Bad", " 91.000000", " 020.000000", "", "FIX", "", "");
    const auto f = read("; header\r\n" + a + "\r\n" + bad + "\r\n" + b + "\r\n");
    // One bad coordinate drops the items read before it as well.
    EXPECT_TRUE(f.items.empty());
    EXPECT_EQ(f.errorLine, 3);
    // The coordinate error's text is followed by the line number.
    EXPECT_EQ(sidstar::NavDashErrorText(f), "*** ERROR *** Decimal value out of range at line 3");
}

TEST_F(NavDashFile, OutsideBytesNeverLeakBetweenLines) {
    // A line of a megabyte, leading blanks past every column, binary bytes,
    // NUL bytes: each line stands alone.
    std::string bytes = a + std::string(1 << 20, 'x') + "\n";
    bytes += std::string(100000, ' ') + b + "\r\n";
    std::string binary;
    // All 256 byte values, with the line-end byte swapped for 'n' so the bytes stay on one line.
    for (int i = 0; i < 256; ++i) binary += char(i == '\n' ? 'n' : i);
    // Three NUL bytes make a line of their own.
    bytes += binary + "\n" + std::string(3, '\0') + "\n";
    // A line cut short: its type column is missing, so the next line's text
    // must not complete it.
    bytes += a.substr(0, 57) + "\nVOR180.00\n";
    const auto f = read(bytes);
    EXPECT_EQ(f.errorLine, 0);
    // Only the two whole lines become items; the binary, NUL and cut lines are skipped without an
    // error.
    EXPECT_EQ(ids(f), (std::vector<std::string>{"AAA", "BBB"}));
    // The megabyte line goes on past the altitude: its altitude is read from
    // its columns, and the blanks before BBB did not shift BBB's.
    EXPECT_EQ(copyOf(f.items[0].Alt), 5000);
    EXPECT_EQ(copyOf(f.items[1].Alt), 6000);
    EXPECT_EQ(copyOf(f.items[1].Speed), 190);
}

TEST_F(NavDashFile, EmptyUnreadableAndOverfullFiles) {
    auto empty = read("");
    EXPECT_TRUE(empty.items.empty());
    EXPECT_EQ(empty.errorLine, 0);
    EXPECT_EQ(empty.readError, 0);

    // Reading a folder fails with EISDIR and gives no items.
    const auto folder = sidstar::ReadNavDashFile(dir.path().string(), {});
    EXPECT_NE(folder.readError, 0);
    EXPECT_TRUE(folder.items.empty());
    EXPECT_EQ(folder.readError, EISDIR);
    EXPECT_EQ(sidstar::ReadNavDashFile(dir.file("missing.txt"), {}).readError, ENOENT);
    // A device that never ends is refused, not read.
    EXPECT_EQ(sidstar::ReadNavDashFile("/dev/zero", {}).readError, EINVAL);

    std::string many;
    // 805 copies of one line, five more than the 800 items a plan holds.
    for (int i = 0; i < 805; ++i) many += a + "\n";
    const auto f = read(many);
    EXPECT_EQ(f.items.size(), 800u);
    // found counts every item line in the file, kept or not.
    EXPECT_EQ(f.found, 805);
    EXPECT_EQ(sidstar::NavDashLeftOutText(f),
              "The flight plan holds at most 800 items: 5 items of the file were left out");
    // Nothing was left out, so the text is empty.
    EXPECT_EQ(sidstar::NavDashLeftOutText(read(a)), "");
}

// ---- export, then import --------------------------------------------------------------------

TEST_F(EnginePlan, ExportThenImportGivesTheSameItems) {
    // Airports at both ends frame three SID items and one STAR item; only items of the exported
    // kind are written.
    const std::vector<PlanItem> plan = {
        item(NAV_APT, "KAAA", "Departure", 47.0, -122.0, 0, 0, 400),
        item(NAV_SID_VOR, "SEA", "Seattle", 47.4350015, -122.3099987, 113.9, 180, 5000),
        item(NAV_SID_NDB, "UB", "", 46.1200004, -122.9499996, 344.5, 210, 6500),
        item(NAV_STAR_VOR, "OLM", "Olympia", 46.97, -122.9, 113.4, 160, 4000),
        item(NAV_SID_FIX, "", "Fix", -0.0000004, 179.9999999, 0, 250, 9000),
        item(NAV_APT, "KBBB", "Destination", 45.5, -122.6, 0, 0, 30),
    };
    // PlanAddItem returns 1 for each item added.
    for (const PlanItem& p : plan) ASSERT_EQ(PlanAddItem(&p), 1);
    std::tm when{};
    // std::tm counts years from 1900 and months from 0, so tm_mon 3 prints as 04 in the header.
    when.tm_year = 2003 - 1900;
    when.tm_mon = 3;
    when.tm_mday = 5;
    when.tm_hour = 6;
    when.tm_min = 7;
    when.tm_sec = 8;
    const std::string path = dir.file("Route SID.TXT");
    // 0 means the file was written; a failure returns an errno value, as the next test shows.
    ASSERT_EQ(sidstar::WriteNavDashFile(path, sidstar::KindSid, when), 0);
    const std::string text = krvtest::readText(path);
    EXPECT_EQ(text.substr(0, text.find("SEA")),
              "; Generated by Korvane on 2003-04-05 at 06:07:08\r\n; SID - route sid.txt\r\n;\r\n");

    const auto f = sidstar::ReadNavDashFile(path, {1, 1});
    ASSERT_EQ(f.items.size(), 3u) << text;  // the SID items only, in plan order
    const int wantType[] = {NAV_VOR, NAV_NDB, NAV_FIX};
    // The empty identifier and empty name come back as UNK and UnNamed, the texts written for
    // them.
    const char* wantId[] = {"SEA", "UB", "UNK"};
    const char* wantName[] = {"Seattle", "UnNamed", "Fix"};
    const size_t from[] = {1, 2, 4};
    for (size_t i = 0; i < 3; ++i) {
        const PlanItem& in = f.items[i];
        const PlanItem& out = plan[from[i]];
        EXPECT_EQ(copyOf(in.Type), wantType[i]);
        EXPECT_STREQ(in.Id, wantId[i]);
        EXPECT_STREQ(in.Name, wantName[i]);
        // Coordinates come back within half a millionth of a degree, the rounding of six decimals.
        EXPECT_NEAR(copyOf(in.Lat), copyOf(out.Lat), 0.5e-6);
        EXPECT_NEAR(copyOf(in.Lon), copyOf(out.Lon), 0.5e-6);
        EXPECT_NEAR(copyOf(in.Freq), copyOf(out.Freq), 1e-9);
        // The exported speed is the item's GroundSpeed, read back into both speed fields.
        EXPECT_EQ(copyOf(in.Speed), copyOf(out.GroundSpeed));
        EXPECT_EQ(copyOf(in.GroundSpeed), copyOf(out.GroundSpeed));
        EXPECT_EQ(copyOf(in.Alt), copyOf(out.Alt));
    }

    // The STAR export holds the STAR item only.
    ASSERT_EQ(sidstar::WriteNavDashFile(path, sidstar::KindStar, when), 0);
    const auto star = sidstar::ReadNavDashFile(path, {});
    ASSERT_EQ(star.items.size(), 1u);
    EXPECT_STREQ(star.items[0].Id, "OLM");
    EXPECT_NE(krvtest::readText(path).find("; STAR - route sid.txt\r\n"), std::string::npos);
}

TEST_F(EnginePlan, AnExportThatCannotBeWrittenLeavesNothing) {
    const PlanItem p = item(NAV_SID_FIX, "F", "F", 1, 1, 0, 100, 100);
    ASSERT_EQ(PlanAddItem(&p), 1);
    const std::string path = dir.file("missing/out.txt");
    // The folder missing doesn't exist, so creating the file fails with ENOENT.
    EXPECT_EQ(sidstar::WriteNavDashFile(path, sidstar::KindSid, std::tm{}), ENOENT);
    // The message breaks lines with \r and quotes the code and the system text.
    EXPECT_EQ(sidstar::CantCreateText(path, ENOENT),
              "Can't create " + path + "\rError code 2\r(" + SysErrorMessage(ENOENT) + ")");
    // A file that exists is replaced whole, and nothing stays beside it.
    krvtest::writeText(dir.file("old.txt"), "old contents that are longer than the new ones will be, by far......");
    ASSERT_EQ(sidstar::WriteNavDashFile(dir.file("old.txt"), sidstar::KindSid, std::tm{}), 0);
    // The longer old contents are gone entirely, not just overwritten at the start.
    EXPECT_EQ(krvtest::readText(dir.file("old.txt")).find("old contents"), std::string::npos);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator{}), 1);
}

TEST(NavDashTags, AnyTagButOneExportsTheSid) {
    // Only tag 1 selects the STAR export; 0, 7 and -1 all give the SID.
    EXPECT_EQ(sidstar::ExportKindOfTag(0), sidstar::KindSid);
    EXPECT_EQ(sidstar::ExportKindOfTag(1), sidstar::KindStar);
    EXPECT_EQ(sidstar::ExportKindOfTag(7), sidstar::KindSid);
    EXPECT_EQ(sidstar::ExportKindOfTag(-1), sidstar::KindSid);
}

}  // namespace
