// The data exports for other tools: the number texts of the formats, the
// FltPln, NavDash, EFIS 98 and SquawkBox files over a small database, the
// runway ends list (pairing, reciprocal ends, the ILS of each end), the
// progress captions, stopping, and files that cannot be written.
#include "searchfixture.h"
#include "search/dataexports.h"
#include "search/runways.h"

#include "scanner/airwaynet.h"

#include "testsupport.h"

#include <cerrno>
#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>

namespace {

using namespace searchtest;
namespace fs = std::filesystem;

constexpr double kPi = 3.14159265358979323846;
constexpr double kEarth = 6367311.808277459;  // metres, the sphere of the runway answers

// The point DISTANCE metres from (LAT, LON) on the initial course COURSE.
std::pair<double, double> pointFrom(double lat, double lon, double course, double distance) {
    const double d = distance / kEarth, c = course * kPi / 180, p1 = lat * kPi / 180;
    const double p2 = std::asin(std::sin(p1) * std::cos(d) + std::cos(p1) * std::sin(d) * std::cos(c));
    const double l2 = lon * kPi / 180 +
                      std::atan2(std::sin(c) * std::sin(d) * std::cos(p1), std::cos(d) - std::sin(p1) * std::sin(p2));
    return {p2 * 180 / kPi, l2 * 180 / kPi};
}

// An ILS 1000 m before the runway at (LAT, LON), its course pointing along
// COURSE to the runway.
BglItem ilsFor(const char* id, double lat, double lon, double course, double freq) {
    const auto [ilat, ilon] = pointFrom(lat, lon, std::fmod(course + 180, 360), 1000);
    return ils(id, ilat, ilon, course, freq);
}

std::vector<std::string> linesOf(const std::string& path) {
    const std::string text = krvtest::readText(path);
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "a line without CR LF in " << path;
        if (end == std::string::npos) break;
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::string raw(double v, double scale) { return std::to_string(std::llround(v * scale)); }
std::string rawLat(double lat) { return raw(lat, 5000875.0 / 90.0); }
std::string rawLon(double lon) { return raw(lon, 16777216.0 / 360.0); }

// TEXT followed by blanks up to WIDTH.
std::string pad(std::string text, size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

// The ident of the record at main-array index I, "" for none.
std::string idAt(int32_t i) {
    if (i < 0 || i >= GetBglItemsCount()) return "";
    BglItem b;
    GetBglItem(&b, i);
    return std::string(b.Id, strnlen(b.Id, sizeof b.Id));
}

std::vector<std::string> filesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// ---- number texts -----------------------------------------------------------------

TEST(ExportTexts, NumbersAndIdentsOfTheFormats) {
    EXPECT_EQ(RawLatitude(47.5), 2639351);
    EXPECT_EQ(RawLatitude(-90), -5000875);
    EXPECT_EQ(RawLongitude(-180), -8388608);
    EXPECT_EQ(SignedNumber(2639351), " 2639351");
    EXPECT_EQ(SignedNumber(0), " 0");
    EXPECT_EQ(SignedNumber(-12), "-12");
    EXPECT_EQ(RadioCode(NAV_VOR, 113.90), 1390);
    EXPECT_EQ(RadioCode(NAV_ILS, 108.15), 815);
    EXPECT_EQ(RadioCode(NAV_ATIS, 118.0), 1800);
    EXPECT_EQ(RadioCode(NAV_NDB, 345.0), 3450);
    EXPECT_EQ(RadioCode(NAV_NDB, 1710.5), 17105);

    const std::pair<std::string, std::string> texts[] = {
        {NavDashLatitude(47.5), " 47.500000"},
        {NavDashLatitude(-5.25), "-05.250000"},
        {NavDashLatitude(12.9999999), " 13.000000"},  // the fraction carries into the degrees
        {NavDashLongitude(-122.3097), "-122.309700"},
        {NavDashLongitude(8.5), " 008.500000"},
        {EfisLatitude(-5.5), "-05.500000"},
        {EfisLongitude(-12.25), "-012.250000"},
        {EfisLatitude(47.45), " 47.450000"},
        {EfisLongitude(122.5), " 122.500000"},
        {SquawkBoxLatitude(45.5), " 45.500000"},
        {SquawkBoxLatitude(-5.5), " -5.500000"},
        {SquawkBoxLongitude(-122.5), "-122.500000"},
        {SquawkBoxLongitude(8.25), "   8.250000"},
        {NavDashRunwayIdent("9"), "09 "},
        {NavDashRunwayIdent("27"), "27 "},
        {NavDashRunwayIdent("9L"), "09L"},
        {NavDashRunwayIdent("9c"), "09c"},
        {NavDashRunwayIdent("16R"), "16R"},
        {NavDashRunwayIdent("H1"), "H1"},
        {NavDashRunwayIdent("N"), "0N "},
    };
    for (const auto& [got, want] : texts) EXPECT_EQ(got, want);

    const char field[6] = {'A', '\n', 'B', ' ', ' ', 'Z'};
    EXPECT_EQ(ExportFieldText(field, 5), "A B");  // up to the width, control characters as blanks
    EXPECT_EQ(CantCreateText("/x/y.txt", ENOENT).rfind("Can't create /x/y.txt\rWin32 Error code 2\r(", 0), 0u);
}

// ---- the exports over a small database ---------------------------------------------

// KSEA (long name) with runway 34R, heading 340, whose ILS serves the stored
// end (the end in the runway list's second slot); KBFI with runway 9, whose
// ILS serves the other end (27); a runway 8 km from KSEA that belongs to no
// airport; a second airport within reach of 34R that comes later in the
// airport list; a VOR, an NDB, fixes and an ATIS station.
class DataExportTest : public EngineTest {
protected:
    static constexpr double kSeaLat = 47.45, kSeaLon = -122.31;
    static constexpr double kBfiLat = 47.53, kBfiLon = -122.30;

    void SetUp() override {
        EngineTest::SetUp();
        BglItem sea = rec(NAV_APT, "KSEA", "SEATTLE TACOMA INTERNATIONAL", kSeaLat, kSeaLon);
        sea.Alt = 433;
        BglItem bfi = rec(NAV_APT, "KBFI", "BOEING FIELD", kBfiLat, kBfiLon);
        bfi.Alt = 21;
        BglItem other = rec(NAV_APT, "KXXX", "ANOTHER FIELD", kSeaLat + 0.001, kSeaLon);
        const auto [farLat, farLon] = pointFrom(kSeaLat, kSeaLon, 200, 8000);
        BglItem vor = rec(NAV_VOR, "SEA", "SEATTLE", 47.5, -122.0, 113.90);
        vor.Alt = 400;
        const BglItem ndb = rec(NAV_NDB, "AB", "ABBEY", 45.5, -122.5, 345.0);
        const BglItem atis = rec(NAV_ATIS, "SEA", "SEATTLE ATIS", kSeaLat, kSeaLon, 118.0);
        load({sea, bfi, other, vor, ndb, atis,
              runway("34R", kSeaLat, kSeaLon, 340, 11900),
              ilsFor("ISEA", kSeaLat, kSeaLon, 340, 110.30),
              runway("9", kBfiLat, kBfiLon, 90, 10000),
              ilsFor("IBFI", kBfiLat, kBfiLon, 270, 111.70),
              runway("5", farLat, farLon, 50, 5000),
              rec(NAV_FIX, "ZED", "ZED", 10, 20),
              rec(NAV_FIX, "beta", "beta", 1, 2),
              rec(NAV_FIX, "ALPHA", "ALPHA", -5.5, -12.25)});
        hooks.Caption = [this](const std::string& c) { captions.push_back(c); };
        hooks.Error = [this](const std::string& m) { errors.push_back(m); };
        hooks.When.tm_year = 101;
        hooks.When.tm_mon = 2;
        hooks.When.tm_mday = 15;
        hooks.When.tm_hour = 9;
        hooks.When.tm_min = 5;
        hooks.When.tm_sec = 7;
    }

    ExportHooks hooks;
    std::vector<std::string> captions, errors;
    krvtest::TempDir dir;
};

TEST_F(DataExportTest, RunwayEndsPairEachRunwayWithTheFirstAirportInReach) {
    std::vector<RunwayEndsEntry> ends;
    ASSERT_TRUE(CollectRunwayEnds(ends, hooks));
    ASSERT_EQ(ends.size(), 2u);  // the runway 8 km away is left out
    EXPECT_EQ(ends[0].SortKey.View(), "BOEING FIELD 9");
    EXPECT_EQ(idAt(ends[0].Airport), "KBFI");
    EXPECT_EQ(ends[0].IlsStored, -1);
    EXPECT_EQ(idAt(ends[0].IlsReciprocal), "IBFI");
    EXPECT_EQ(ends[1].SortKey.View(), "SEATTLE TACOMA INTERNATIONAL 34R");
    EXPECT_EQ(idAt(ends[1].Airport), "KSEA");  // not KXXX, which comes later in the list
    EXPECT_EQ(idAt(ends[1].IlsStored), "ISEA");
    EXPECT_EQ(ends[1].IlsReciprocal, -1);
    EXPECT_EQ(ends[1].Heading, 340);
    EXPECT_EQ(ends[1].Length, 11900);
}

TEST_F(DataExportTest, FltPlnFileHoldsEveryTypeAndBothEndsOfEachRunway) {
    const std::string path = dir.file("NavData.FPD");
    ASSERT_EQ(ExportFltPln(path, hooks), ExportOutcome::Written);
    EXPECT_TRUE(errors.empty());
    auto pos = [](double lat, double lon, int alt) {
        return std::vector<std::string>{" " + rawLat(lat) + " ", (lon < 0 ? "" : " ") + rawLon(lon) + " ",
                                        " " + std::to_string(alt) + " "};
    };
    std::vector<std::string> want = {" 4 ", "navdata", " 1 ", "dummy.bgl", " 1 ", " 1 ", " 4 ", " 1 ",
                                     pad("SEA", 5) + pad("SEATTLE", 25) + "1390"};
    auto add = [&](const std::vector<std::string>& more) { want.insert(want.end(), more.begin(), more.end()); };
    add(pos(47.5, -122.0, 400));
    ASSERT_EQ(want[9], " 2639351 ");
    add({pad("AB", 5) + pad("ABBEY", 25) + "3450"});
    add(pos(45.5, -122.5, 0));
    add({pad("BOEING FIELD (KBFI) 9", 35) + " -1 ", "-1", " 90 "});
    add(pos(kBfiLat, kBfiLon, 21));
    add({pad("BOEING FIELD (KBFI) 27", 35) + " -1 ", " 1170 ", " 270 "});
    add(pos(kBfiLat, kBfiLon, 21));
    add({"SEATTLE TACOMA INTERNATIONAL (KSEA  -1 ", " 1030 ", " 340 "});  // cut to 34, padded to 35
    add(pos(kSeaLat, kSeaLon, 433));
    add({"SEATTLE TACOMA INTERNATIONAL (KSEA  -1 ", "-1", " 160 "});
    add(pos(kSeaLat, kSeaLon, 433));
    add({pad("SEA - SEATTLE ATIS", 52) + "1800"});
    std::vector<std::string> atis = pos(kSeaLat, kSeaLon, 0);
    atis.pop_back();
    add(atis);
    EXPECT_EQ(linesOf(path), want);

    // The captions, in order of first appearance.
    for (const char* c : {"Collecting runways - 0%", "Sorting runways ...", "Saving VOR data - 0%",
                          "Saving NDB data - 0%", "Saving Runway Data...", "Saving ATIS data - 0%"})
        EXPECT_NE(std::find(captions.begin(), captions.end(), c), captions.end()) << c;
    EXPECT_LT(std::find(captions.begin(), captions.end(), "Sorting runways ..."),
              std::find(captions.begin(), captions.end(), "Saving VOR data - 0%"));
}

TEST_F(DataExportTest, NavDashWritesBothEndsNavaidsAndFixes) {
    ASSERT_EQ(ExportNavDash(dir.path().string(), hooks), ExportOutcome::Written);
    const std::string bfi = "KBFI" + pad("BOEING FIELD", 24);
    const std::string sea = "KSEASEATTLE TACOMA INTERNATIONAL";  // longer than 24: kept whole
    const std::vector<std::string> apt = {
        bfi + "09  47.530000-122.300000" + "090" + "10000",
        // The other end: its ident and heading, then its ILS and the stored
        // end's heading.
        bfi + "27  47.530000-122.300000" + "270" + "10000" + "111.70" + "090",
        sea + "34R 47.450000-122.310000" + "340" + "11900" + "110.30" + "340",
        sea + "16L 47.450000-122.310000" + "160" + "11900",
    };
    EXPECT_EQ(linesOf(dir.file("apt.txt")), apt);
    const std::vector<std::string> nav = {
        pad("SEA", 5) + pad("SEATTLE", 24) + " 47.500000-122.000000113.90VOR",
        pad("AB", 5) + pad("ABBEY", 24) + " 45.500000-122.500000345.0 NDB",
    };
    EXPECT_EQ(linesOf(dir.file("nav.txt")), nav);
    const std::vector<std::string> fix = {
        pad("ZED", 29) + " 10.000000 020.000000",
        pad("beta", 29) + " 01.000000 002.000000",
        pad("ALPHA", 29) + "-05.500000-012.250000",
    };
    EXPECT_EQ(linesOf(dir.file("fix.txt")), fix);
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"apt.txt", "fix.txt", "nav.txt"}));
    EXPECT_EQ(captions.front(), "Exporting Airports data...");
}

TEST_F(DataExportTest, Efis98AndSquawkBoxFilesAreSortedInByteOrderAfterTheirHeader) {
    ASSERT_EQ(ExportEfis98(dir.path().string(), hooks), ExportOutcome::Written);
    const std::string header = "; Generated by Korvane on 2001-03-15 at 09:05:07";
    const std::vector<std::string> fixes = {
        header, "; Entries: 3",
        "F  ALPHA -05.500000-012.250000",
        "F  ZED    10.000000 020.000000",
        "F  beta   01.000000 002.000000",  // after "Z": byte order, not a locale's
    };
    EXPECT_EQ(linesOf(dir.file("Krv_Fixes.txt")), fixes);
    const std::vector<std::string> ndb = {header, "; Entries: 1",
                                          "N  AB    " + pad("ABBEY", 23) + "  45.500000-122.5000000345.0"};
    EXPECT_EQ(linesOf(dir.file("KRV_Ndb.txt")), ndb);
    const std::vector<std::string> vor = {header, "; Entries: 1",
                                          "VA SEA   " + pad("SEATTLE", 23) + "  47.500000-122.000000113.90"};
    EXPECT_EQ(linesOf(dir.file("Krv_Vor.txt")), vor);
    const std::vector<std::string> airports = linesOf(dir.file("Krv_Airports.txt"));
    ASSERT_EQ(airports.size(), 5u);
    EXPECT_EQ(airports[2], "KBFI" + pad("BOEING FIELD", 23) + "  47.530000-122.300000");
    EXPECT_EQ(airports[4], "KXXX" + pad("ANOTHER FIELD", 23) + "  47.451000-122.310000");
    for (const char* c : {"Collecting airports...", "Collecting NDB...", "Collecting Fixes...",
                          "Collecting VOR...", "Sorting"})
        EXPECT_NE(std::find(captions.begin(), captions.end(), c), captions.end()) << c;
    EXPECT_NE(std::find(captions.begin(), captions.end(), "Saving to " + dir.file("Krv_Vor.txt")), captions.end());

    krvtest::TempDir sb;
    ASSERT_EQ(ExportSquawkBox(sb.path().string(), hooks), ExportOutcome::Written);
    EXPECT_EQ(linesOf(sb.file("Ndb.dat")),
              (std::vector<std::string>{header, "; Entries: 1", "AB    45.500000-122.500000 0345.0"}));
    EXPECT_EQ(linesOf(sb.file("Vor.dat")),
              (std::vector<std::string>{header, "; Entries: 1", "SEA   47.500000-122.000000 113.90"}));
    EXPECT_EQ(linesOf(sb.file("Fixes.dat"))[2], "ALPHA -5.500000 -12.250000 ");
    EXPECT_EQ(linesOf(sb.file("Airports.dat"))[3], "KSEA  47.450000-122.310000 433");
    EXPECT_EQ(filesIn(sb.path()), (std::vector<std::string>{"Airports.dat", "Fixes.dat", "Ndb.dat", "Vor.dat"}));
}

TEST_F(DataExportTest, AFileThatCannotBeWrittenIsReportedAndLeavesNothingHalfWritten) {
    const std::string errnoText = "\rWin32 Error code " + std::to_string(EISDIR) + "\r(";
    // NavDash: "nav.txt" is a folder; "apt.txt" is written, "fix.txt" is not.
    fs::create_directory(dir.path() / "nav.txt");
    EXPECT_EQ(ExportNavDash(dir.path().string(), hooks), ExportOutcome::Failed);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Can't create " + dir.file("nav.txt") + errnoText, 0), 0u) << errors[0];
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"apt.txt", "nav.txt"}));
    EXPECT_EQ(linesOf(dir.file("apt.txt")).size(), 4u);

    // EFIS 98: the blocked file fails, the others are written.
    errors.clear();
    krvtest::TempDir efis;
    fs::create_directory(efis.path() / "Krv_Fixes.txt");
    EXPECT_EQ(ExportEfis98(efis.path().string(), hooks), ExportOutcome::Failed);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Can't create " + efis.file("Krv_Fixes.txt") + errnoText, 0), 0u) << errors[0];
    EXPECT_EQ(filesIn(efis.path()),
              (std::vector<std::string>{"KRV_Ndb.txt", "Krv_Airports.txt", "Krv_Fixes.txt", "Krv_Vor.txt"}));

    // FltPln into a folder that does not exist.
    errors.clear();
    const std::string missing = dir.file("missing") + "/x.fpd";
    EXPECT_EQ(ExportFltPln(missing, hooks), ExportOutcome::Failed);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Can't create " + missing + "\rWin32 Error code " + std::to_string(ENOENT), 0), 0u);
    EXPECT_FALSE(fs::exists(dir.file("missing")));
}

TEST_F(DataExportTest, AStopRequestEndsTheExportAndKeepsTheFormerFile) {
    const std::string path = dir.file("old.fpd");
    krvtest::writeText(path, "former contents");
    int pumps = 0;
    hooks.Pump = [&] { return ++pumps < 2; };  // asked to stop at the second runway
    EXPECT_EQ(ExportFltPln(path, hooks), ExportOutcome::Stopped);
    EXPECT_EQ(krvtest::readText(path), "former contents");
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"old.fpd"}));

    // Stopped among the runways of a NavDash export: no file at all.
    krvtest::TempDir navdash;
    pumps = 0;
    EXPECT_EQ(ExportNavDash(navdash.path().string(), hooks), ExportOutcome::Stopped);
    EXPECT_TRUE(filesIn(navdash.path()).empty());
    EXPECT_TRUE(errors.empty());
}

// ---- the runway ends list against the plain walk ----------------------------------

class RunwayEndsTest : public EngineTest {};

// One entry of the list as the rules give it, walked over whole index lists.
struct PlainEnd {
    int32_t runway = -1, airport = -1, ilsStored = -1, ilsReciprocal = -1;
    std::string key;
    int candidates = 0;  // airports that pass the rule (the first one is taken)
};

double normalizedAngle(double a) {
    double r = std::fmod(a, 360.0);
    if (r < 0) r += 360;
    return r >= 360 ? 0 : r;
}

// Every runway in list order against every airport and every ILS in list
// order, then a stable sort by key.
std::vector<PlainEnd> plainRunwayEnds() {
    std::vector<PlainEnd> out;
    const int32_t* runways = GetSubDatabasePtr(NAV_RWY);
    const int32_t* airports = GetSubDatabasePtr(NAV_APT);
    const int32_t* localizers = GetSubDatabasePtr(NAV_ILS);
    for (int p = 0; p < GetSubArrayCount(NAV_RWY); ++p) {
        BglItem r;
        GetBglItem(&r, runways[p]);
        PlainEnd e;
        e.runway = runways[p];
        for (int q = 0; q < GetSubArrayCount(NAV_APT); ++q) {
            BglItem a;
            GetBglItem(&a, airports[q]);
            if (std::fabs(a.Lat - r.Lat) < 0.15 && std::fabs(a.Lon - r.Lon) < 0.15 &&
                DistanceAndCourse({r.Lat, r.Lon}, {a.Lat, a.Lon}).Distance < 7000) {
                if (e.airport < 0) {
                    e.airport = airports[q];
                    e.key = ExportFieldText(a.Name, sizeof a.Name) + " " + ExportFieldText(r.Id, sizeof r.Id);
                }
                ++e.candidates;
            }
        }
        if (e.airport < 0) continue;
        const double heading = normalizedAngle(r.Course), opposite = normalizedAngle(heading + 180);
        for (int q = 0; q < GetSubArrayCount(NAV_ILS); ++q) {
            BglItem i;
            GetBglItem(&i, localizers[q]);
            if (std::fabs(i.Lat - r.Lat) > 0.5 || std::fabs(i.Lon - r.Lon) > 0.5) continue;
            const DistanceCourse dc = DistanceAndCourse({i.Lat, i.Lon}, {r.Lat, r.Lon});
            if (!(dc.Distance < r.Range * 0.3048) || !(AngleDifference(dc.Course, i.Course) < 5)) continue;
            if (AngleDifference(dc.Course, heading) < 5)
                e.ilsStored = localizers[q];
            else if (AngleDifference(dc.Course, opposite) < 5)
                e.ilsReciprocal = localizers[q];
        }
        out.push_back(e);
    }
    std::stable_sort(out.begin(), out.end(), [](const PlainEnd& a, const PlainEnd& b) { return a.key < b.key; });
    return out;
}

TEST_F(RunwayEndsTest, TheListEqualsThePlainWalk) {
    // Airports, runways and ILS around places on cell edges, by the date
    // line, at high latitudes and near a pole; airports placed at 0.15
    // degrees and at 7000 m from runways, on both sides of each limit;
    // several airports in reach of one runway; ILS for either end, two for
    // one end, some too far away; runways with equal keys; all of it in a
    // shuffled list order.
    std::mt19937 rng(20261214);
    std::uniform_real_distribution<double> u(-1, 1);
    const std::pair<double, double> places[] = {{47.5, -122.3}, {10.0, 20.0},  {0.0, 179.93}, {-0.5, -179.95},
                                                {84.0, 30.0},   {89.8, 0.0},   {-60.0, 0.5},  {35.02, -1.0}};
    std::vector<BglItem> records;
    int airportsMade = 0;
    auto airport = [&](double lat, double lon) {
        const std::string name = "FIELD " + std::to_string(airportsMade++ % 97);  // names shared by several
        records.push_back(rec(NAV_APT, "A", name.c_str(), std::clamp(lat, -90.0, 90.0), std::clamp(lon, -180.0, 180.0)));
    };
    for (const auto& [lat, lon] : places) {
        for (int k = 0; k < 40; ++k) {
            const double alat = lat + 0.3 * u(rng), alon = lon + 0.3 * u(rng);
            airport(alat, alon);
            for (int n = 0; n < 3; ++n) {
                double rlat = alat + 0.02 * u(rng), rlon = alon + 0.02 * u(rng);
                if (n == 2) rlat = alat + 0.4 * u(rng), rlon = alon + 0.4 * u(rng);  // anywhere around
                rlat = std::clamp(rlat, -90.0, 90.0);
                rlon = std::clamp(rlon, -180.0, 180.0);
                const double heading = 360 * (u(rng) + 1) / 2;
                // Every fifth airport has two runways of the same ident.
                const std::string id = k % 5 == 0 && n < 2 ? "9" : std::to_string(int(heading / 10) % 36 + 1);
                records.push_back(runway(id.c_str(), rlat, rlon, heading, 4000 + 6000 * (u(rng) + 1)));
                const BglItem rw = records.back();
                const double rwLat = rw.Lat, rwLon = rw.Lon, rwCourse = rw.Course;
                // Airports at the limits of the rule around this runway.
                switch (rng() % 6) {
                case 0: airport(rwLat + 0.15, rwLon); break;
                case 1: airport(rwLat, rwLon - 0.15); break;
                case 2: airport(rwLat - 0.15 * (1 - 1e-12), rwLon + 0.15 * (1 - 1e-12)); break;
                case 3: {
                    const auto [l, o] = pointFrom(rwLat, rwLon, 360 * (u(rng) + 1) / 2, 7000 + 1e-6 * u(rng));
                    airport(l, o);
                    break;
                }
                case 4: {
                    const auto [l, o] = pointFrom(rwLat, rwLon, 360 * (u(rng) + 1) / 2, 6999.99);
                    airport(l, o);
                    break;
                }
                default:
                    // Near the poles an airport almost 0.15 degrees east or
                    // west is still within 7000 m.
                    if (std::fabs(rwLat) > 65) airport(rwLat + 0.01 * u(rng), rwLon + (rng() % 2 ? 0.1499 : -0.1499));
                    break;
                }
                // ILS before either end, sometimes two for one end, some
                // farther than the runway is long.
                for (int i = 0, count = int(rng() % 3); i < count; ++i) {
                    const double course = rwCourse + (rng() % 2 ? 0 : 180) + 4 * u(rng);
                    const double back = rng() % 4 == 0 ? 4000 : 1000 + 500 * u(rng);
                    const auto [il, io] = pointFrom(rwLat, rwLon, normalizedAngle(course + 180), back);
                    records.push_back(ils("I", std::clamp(il, -90.0, 90.0), std::clamp(io, -180.0, 180.0),
                                          normalizedAngle(course), 110));
                }
                // Near the poles an ILS almost 0.5 degrees east or west, with
                // a runway beside this one that it serves.
                if (std::fabs(rwLat) > 80 && rng() % 2) {
                    const double io = std::clamp(rwLon + (rng() % 2 ? 0.499 : -0.499), -180.0, 180.0);
                    const double course = DistanceAndCourse({rwLat, io}, {rwLat, rwLon}).Course;
                    records.push_back(ils("I", rwLat, io, course, 111));
                    records.push_back(runway("5", rwLat, rwLon, course, 8000));
                }
            }
        }
    }
    // Runways inside a cell edge at high latitudes with an airport or an ILS
    // beyond the edge, near the limit of their reach (0.15 and 0.5 degrees);
    // each distance from the edge in a row of cells of its own.
    for (const double base : {70.3, 80.6}) {
        for (int edge = -3; edge <= 3; ++edge) {
            for (const double side : {-1.0, 1.0}) {
                double lat = base;
                for (const double inside : {0.0003, 0.07, 0.1497}) {
                    const double rlon = edge - side * inside;
                    records.push_back(runway("7", lat, rlon, 90));
                    airport(lat + 0.001 * u(rng), rlon + side * 0.1499);
                    ++lat;
                }
                for (const double inside : {0.0003, 0.3, 0.499}) {
                    const double rlon = edge - side * inside, io = rlon + side * 0.4999;
                    const double course = DistanceAndCourse({lat, io}, {lat, rlon}).Course;
                    records.push_back(ils("I", lat, io, course, 112));
                    records.push_back(runway("8", lat, rlon, course, 10000));
                    airport(lat, rlon);
                    ++lat;
                }
            }
        }
    }
    std::shuffle(records.begin(), records.end(), rng);
    load(records);

    const std::vector<PlainEnd> want = plainRunwayEnds();
    std::vector<RunwayEndsEntry> ends;
    ASSERT_TRUE(CollectRunwayEnds(ends, ExportHooks{}));
    ASSERT_EQ(ends.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k) {
        const RunwayEndsEntry& e = ends[k];
        const PlainEnd& w = want[k];
        const BglItem r = item(w.runway);
        SCOPED_TRACE("entry " + std::to_string(k) + ", runway " + std::to_string(w.runway));
        ASSERT_EQ(e.SortKey.View(), w.key);
        EXPECT_EQ(e.Airport, w.airport);
        EXPECT_EQ(e.IlsStored, w.ilsStored);
        EXPECT_EQ(e.IlsReciprocal, w.ilsReciprocal);
        EXPECT_EQ(e.Ident, ExportFieldText(r.Id, sizeof r.Id));
        EXPECT_EQ(e.Lat, copyOf(r.Lat));  // the runway itself, also among equal keys
        EXPECT_EQ(e.Lon, copyOf(r.Lon));
        EXPECT_EQ(e.RawLat, RawLatitude(r.Lat));
        EXPECT_EQ(e.RawLon, RawLongitude(r.Lon));
        EXPECT_EQ(e.Heading, int32_t(std::nearbyint(r.Course)));
        EXPECT_EQ(e.Length, int32_t(std::nearbyint(r.Range)));
    }

    // The data must exercise the cases: several airports in reach, ILS at
    // either end, equal keys, the date line and high latitudes.
    int several = 0, stored = 0, reciprocal = 0, equalKeys = 0, dateLine = 0, polar = 0, wide = 0;
    for (size_t k = 0; k < want.size(); ++k) {
        const BglItem r = item(want[k].runway);
        several += want[k].candidates > 1;
        stored += want[k].ilsStored >= 0;
        reciprocal += want[k].ilsReciprocal >= 0;
        equalKeys += k > 0 && want[k].key == want[k - 1].key;
        dateLine += std::fabs(r.Lon) > 179.8;
        polar += r.Lat > 83;
        if (want[k].ilsStored >= 0) wide += std::fabs(item(want[k].ilsStored).Lon - r.Lon) > 0.45;
        wide += std::fabs(item(want[k].airport).Lon - r.Lon) > 0.14;
    }
    EXPECT_GT(several, 50);
    EXPECT_GT(stored, 100);
    EXPECT_GT(reciprocal, 100);
    EXPECT_GT(equalKeys, 20);
    EXPECT_GT(dateLine, 20);
    EXPECT_GT(polar, 50);
    EXPECT_GT(wide, 20);  // airports and ILS near the edge of their reach
}

}  // namespace
