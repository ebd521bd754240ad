// The fix and route import without windows: the waypoint table, the
// distance and course helper, the number text of the leg files, the reading
// of the waypoint and airway sections and the whole import into an output
// folder of the test's own.
#include "airwayfixture.h"

#include "navengine.h"

#include <cmath>
#include <random>

using namespace airwaytest;
using Outcome = AirwayImportResult::Outcome;

namespace {

// ---- the waypoint table --------------------------------------------------------------

TEST(WaypointTable, FindsKeysWithoutRegardToCase) {
    TWaypointTable t;
    t.Add("K1abcde", 1.5, 2.5);
    WaypointRecord r{};
    ASSERT_TRUE(t.Find("K1ABCDE", r));
    const double lat = r.Lat, lon = r.Lon;
    EXPECT_EQ(lat, 1.5);
    EXPECT_EQ(lon, 2.5);
    EXPECT_STREQ(std::string(r.Key).c_str(), "K1abcde");  // the key as stored
    EXPECT_TRUE(t.Find("k1AbCdE", r));
    EXPECT_FALSE(t.Find("K1ABCD", r));
    EXPECT_FALSE(t.Find("K1ABCDEF", r));
    EXPECT_FALSE(t.Find("", r));
    EXPECT_FALSE(t.Find("K1ABCDE-and-more-than-eleven", r));
}

TEST(WaypointTable, OnlyTheLettersAToZChangeCase) {
    // Keys of every length up to eleven characters; the characters next to
    // 'a' and 'z' and those above 127 keep their case (they have none).
    TWaypointTable t;
    const std::string base = "k1abcdefghi";
    for (size_t n = 3; n <= base.size(); ++n) t.Add(base.substr(0, n), double(n), 0);
    for (const char* key : {"K1`", "K1{", "K1\xE1", "K1\xFA", "K1@X", "K1[X"}) t.Add(key, 1, 1);
    WaypointRecord r{};
    for (size_t n = 3; n <= base.size(); ++n) {
        std::string upper = base.substr(0, n);
        for (char& c : upper)
            if (c >= 'a' && c <= 'z') c = char(c - 32);
        ASSERT_TRUE(t.Find(upper, r)) << upper;
        const double lat = r.Lat;
        EXPECT_EQ(lat, double(n));
    }
    for (const char* key : {"K1`", "K1{", "K1\xE1", "K1\xFA", "K1@X", "K1[X", "k1@x"})
        EXPECT_TRUE(t.Find(key, r)) << key;
    for (const char* key : {"K1@", "K1[", "K1\xC1", "K1\xDA", "K1`X", "K1{X"}) EXPECT_FALSE(t.Find(key, r)) << key;
}

TEST(WaypointTable, KeepsTheOrderOfFirstStoringAndTheLaterRecord) {
    TWaypointTable t;
    t.Add("K1AAAAA", 1, 1);
    t.Add("K1BBBBB", 2, 2);
    t.Add("k1aaaaa", 3, 3);  // the same key: the later record, the first place
    ASSERT_EQ(t.Count(), 2u);
    const WaypointRecord first = t.At(0), second = t.At(1);
    const double firstLat = first.Lat, secondLat = second.Lat;
    EXPECT_STREQ(std::string(first.Key).c_str(), "k1aaaaa");
    EXPECT_EQ(firstLat, 3);
    EXPECT_STREQ(std::string(second.Key).c_str(), "K1BBBBB");
    EXPECT_EQ(secondLat, 2);
}

TEST(WaypointTable, HoldsManyKeysAsAMapWould) {
    // Growing through several sizes; every key found with its own record,
    // keys never stored not found.
    TWaypointTable t;
    std::vector<std::string> keys;
    std::mt19937 rng(7);
    const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int i = 0; i < 50000; ++i) {
        std::string k = "K";
        for (int j = 0; j < 6; ++j) k += letters[rng() % 36];
        keys.push_back(k);
    }
    std::vector<std::string> unique;
    for (size_t i = 0; i < keys.size(); ++i) {
        WaypointRecord r{};
        if (!t.Find(keys[i], r)) unique.push_back(keys[i]);
        t.Add(keys[i], double(i), -double(i));
    }
    ASSERT_EQ(t.Count(), unique.size());
    for (size_t i = 0; i < keys.size(); i += 97) {
        WaypointRecord r{};
        ASSERT_TRUE(t.Find(keys[i], r)) << keys[i];
        const double lat = r.Lat;
        // The last record stored under the key.
        size_t last = i;
        for (size_t j = i; j < keys.size(); ++j)
            if (keys[j] == keys[i]) last = j;
        EXPECT_EQ(lat, double(last));
    }
    WaypointRecord r{};
    EXPECT_FALSE(t.Find("X1NOKEY", r));
    t.Clear();
    EXPECT_EQ(t.Count(), 0u);
    EXPECT_FALSE(t.Find(keys[0], r));
}

// ---- distance and course -------------------------------------------------------------

TEST(DistanceAndCourse, AlongMeridiansAndTheEquator) {
    struct Case {
        GeoPoint from, to;
        double distance, course;
    };
    const double deg = kMetresPerDegree;
    const Case cases[] = {
        {{0, 0}, {1, 0}, deg, 0},          // north
        {{10, 20}, {9, 20}, deg, 180},     // south
        {{0, 0}, {0, 1}, deg, 90},         // east on the equator
        {{0, 0}, {0, -2}, 2 * deg, 270},   // west
        {{-45, 170}, {-45, 170}, 0, 0},    // the same point
        {{0, 179.5}, {0, -179.5}, deg, 90},  // across the date line, eastward
        {{0, 0}, {0, 180}, 180 * deg, 90},   // half way round
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.Lat << "," << c.from.Lon << " -> " << c.to.Lat << "," << c.to.Lon);
        const DistanceCourse r = DistanceAndCourse(c.from, c.to);
        EXPECT_NEAR(r.Distance, c.distance, 1e-6 * std::max(1.0, c.distance));
        EXPECT_NEAR(r.Course, c.course, 1e-9);
    }
}

TEST(DistanceAndCourse, CourseOfTheSphericalTriangle) {
    // From 0N 0E to 45N 90E the initial course is 0 (the great circle leaves
    // the equator northward... through the pole's meridian it bends east):
    // atan2(sin 90, cos 0 tan 45 - 0) = 45 degrees.
    const DistanceCourse r = DistanceAndCourse({0, 0}, {45, 90});
    EXPECT_NEAR(r.Course, 45, 1e-9);
    EXPECT_NEAR(r.Distance, 90 * kMetresPerDegree, 1e-3);  // a quarter of a great circle
    // Back from there toward the start: west of south.
    const DistanceCourse back = DistanceAndCourse({45, 90}, {0, 0});
    EXPECT_NEAR(back.Course, 270, 1e-9);
    EXPECT_NEAR(back.Distance, r.Distance, 1e-6);
}

TEST(DistanceAndCourse, JetLegTestAnswersAsTheDistance) {
    // IsJetLeg against GreatCircleDistance > 0 and < 3,000,000 m: points
    // anywhere (latitudes beyond the poles too, as waypoint units allow),
    // second points at every scale of difference up to 100 degrees, the
    // same point, differences that vanish in the haversine, the edges of
    // the near box, and values that are not numbers.
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> unit(0, 1);
    const auto expected = [](const GeoPoint& a, const GeoPoint& b) {
        const double d = GreatCircleDistance(a, b);
        return d > 0 && d < 3000000.0;
    };
    size_t legs = 0, notLegs = 0;
    const auto check = [&](const GeoPoint& a, const GeoPoint& b) {
        const bool want = expected(a, b);
        ASSERT_EQ(IsJetLeg(a, b), want) << std::hexfloat << a.Lat << "," << a.Lon << " -> " << b.Lat << "," << b.Lon;
        ++(want ? legs : notLegs);
    };
    for (int i = 0; i < 400000; ++i) {
        const double scale = i % 4 == 0 ? 19000.0 : 95.0;
        const GeoPoint a{(unit(rng) * 2 - 1) * scale, (unit(rng) * 2 - 1) * 200};
        const auto offset = [&] {
            const double magnitude = std::pow(10.0, -300 + unit(rng) * 302);
            return (rng() % 2 ? 1 : -1) * (rng() % 5 == 0 ? 0.0 : magnitude);
        };
        check(a, a);
        check(a, {a.Lat + offset(), a.Lon + offset()});
        check(a, {a.Lat + (unit(rng) * 2 - 1) * 16, a.Lon + (unit(rng) * 2 - 1) * 16});
        check(a, {std::nextafter(a.Lat, 1e9), a.Lon});
        check(a, {a.Lat, std::nextafter(a.Lon, -1e9)});
    }
    // Points next to 0N 0E whose differences are so small that the
    // haversine's squares become subnormal or 0.
    for (int i = 0; i < 100000; ++i) {
        const auto tiny = [&] { return (rng() % 2 ? 1 : -1) * std::pow(10.0, -320 + unit(rng) * 200); };
        const GeoPoint a{tiny(), tiny()};
        check(a, {a.Lat + tiny(), a.Lon});
        check(a, {a.Lat, a.Lon + tiny()});
        check(a, {a.Lat + tiny(), a.Lon + tiny()});
    }
    for (const double lat : {88.9999, 89.0, 89.0000001, -89.0, 0.0})
        for (const double d : {14.9999999, 15.0, 15.0000001, 30.0})
            for (const double lon : {-179.0, 0.0, 170.0}) {
                check({lat, lon}, {lat - d, lon});
                check({lat, lon}, {lat, lon + d});
                check({lat, lon}, {lat - d, lon - d});
            }
    const double nan = std::nan(""), inf = HUGE_VAL;
    for (const GeoPoint& p : {GeoPoint{nan, 0}, GeoPoint{0, nan}, GeoPoint{inf, 0}, GeoPoint{0, -inf}}) {
        check(p, {1, 1});
        check({1, 1}, p);
    }
    // Both answers came often.
    EXPECT_GT(legs, 100000u);
    EXPECT_GT(notLegs, 100000u);
}

// ---- number text -----------------------------------------------------------------------

TEST(AppendFixed4, WritesAsPrintfDoes) {
    std::vector<double> values = {0.0,      -0.0,     1.0,        -1.0,       0.00005,  0.00004999, -0.00001,
                                  89.99995, 179.99999, -179.99995, 12.34565, 0.12345,  1e9,        -123456789.98765,
                                  1e20,     5e-5,     2.5e-4,     45.00005};
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> any(-180.0, 180.0);
    for (int i = 0; i < 20000; ++i) values.push_back(any(rng));
    // Values on and next to the halves of the last digit.
    for (int i = 0; i < 2000; ++i) {
        const double half = (double(int64_t(rng() % 3600000)) - 1800000 + 0.5) / 10000.0;
        values.push_back(half);
        values.push_back(std::nextafter(half, 1e9));
        values.push_back(std::nextafter(half, -1e9));
    }
    for (double v : values) {
        char expected[400];
        std::snprintf(expected, sizeof expected, "%.4f", v);
        std::string got = "x";
        AppendFixed4(got, v);
        ASSERT_EQ(got, std::string("x") + expected) << v;
    }
}

// ---- reading the sections ---------------------------------------------------------------

TEST(ReadWaypointsAndRoutes, WaypointsAndRouteLines) {
    ImportRig rig;
    SceneryBuilder b;
    b.airways = {waypointSection({waypoint("K1AB CD", 10, 20), waypoint("K1XYZ", -10.5, -20.25)}),
                 jetRoute("J 5", {"K1AB CD", "K1XYZ"}), victorAirway("V7", {"K1XYZ", "K1AB CD", "K1XYZ"}),
                 jetRoute("", {"K1XYZ", "K1AB CD"})};
    b.airways.push_back(AirwaySection{});
    b.airways.back().kind = 9;  // another kind: passed over
    b.airways.push_back(jetRoute("J9", {"K1XYZ"}));
    const std::string path = rig.put("a.bgl", b.build());

    TWaypointTable table;
    RouteList jet, victor;
    rig.scanner.FileToRead = path;
    ASSERT_EQ(rig.scanner.OpenSceneryFile(), 0);
    EXPECT_EQ(rig.scanner.ReadWaypointsAndRoutes(table, jet, victor), 0);
    rig.scanner.ResetScanState();

    ASSERT_EQ(table.Count(), 2u);
    const WaypointRecord a = table.At(0), x = table.At(1);
    const double aLat = a.Lat, aLon = a.Lon, xLat = x.Lat, xLon = x.Lon;
    EXPECT_STREQ(std::string(a.Key).c_str(), "K1AB_CD");
    EXPECT_DOUBLE_EQ(aLat, latOf(waypointLatitude(10)));
    EXPECT_DOUBLE_EQ(aLon, lonOf(waypointLongitude(20)));
    EXPECT_STREQ(std::string(x.Key).c_str(), "K1XYZ");
    EXPECT_DOUBLE_EQ(xLat, latOf(waypointLatitude(-10.5)));
    EXPECT_DOUBLE_EQ(xLon, lonOf(waypointLongitude(-20.25)));
    // Blanks become "_"; an airway without a name gets "_" so that its first
    // waypoint stays a waypoint.
    EXPECT_EQ(jet, (RouteList{"J_5 K1AB_CD K1XYZ", "_ K1XYZ K1AB_CD", "J9 K1XYZ"}));
    EXPECT_EQ(victor, (RouteList{"V7 K1XYZ K1AB_CD K1XYZ"}));
    EXPECT_TRUE(rig.reports.empty());
}

// A file of three sections (waypoints A B, waypoints C D, jet route J1 A C D)
// damaged in one place at a time: the chain ends there with one report, what
// was read before stays.
TEST(ReadWaypointsAndRoutes, DamageEndsTheChainAndKeepsWhatWasRead) {
    SceneryBuilder b;
    b.airways = {waypointSection({waypoint("K1AAAAA", 1, 1), waypoint("K1BBBBB", 2, 2)}),
                 waypointSection({waypoint("K1CCCCC", 3, 3), waypoint("K1DDDDD", 4, 4)}),
                 jetRoute("J1", {"K1AAAAA", "K1CCCCC", "K1DDDDD"})};
    SceneryLayout layout;
    const Bytes good = b.build(&layout);
    const uint32_t s1 = layout.airwaySections[1], s2 = layout.airwaySections[2];
    const uint32_t recordC = s1 + 16, recordD = s1 + 16 + 36;
    const uint32_t firstKey = s2 + 16 + 8 + 2;  // after the name record of "J1"

    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        std::vector<std::string> keys;  // in the table afterwards
        RouteList jet;
        const char* report;  // the structure named by the one report; null: none
    };
    const Case cases[] = {
        {"intact", [](Bytes&) {}, {"K1AAAAA", "K1BBBBB", "K1CCCCC", "K1DDDDD"}, {"J1 K1AAAAA K1CCCCC K1DDDDD"},
         nullptr},
        {"chain offset past the end", [](Bytes& f) { put32(f, 0xA4, uint32_t(f.size() + 4)); }, {}, {},
         "waypoint and airway section"},
        {"negative chain offset", [](Bytes& f) { put32(f, 0xA4, 0xFFFFFFF0u); }, {}, {},
         "waypoint and airway section"},
        {"section size past the end", [&](Bytes& f) { put32(f, s1 + 4, uint32_t(f.size())); },
         {"K1AAAAA", "K1BBBBB"}, {}, "waypoint and airway section"},
        {"negative section size", [&](Bytes& f) { put32(f, s1 + 4, 0xFFFFFFF8u); }, {"K1AAAAA", "K1BBBBB"}, {},
         "waypoint and airway section"},
        {"record size past the end", [&](Bytes& f) { put32(f, recordD + 4, 0x7FFFFFF0u); },
         {"K1AAAAA", "K1BBBBB", "K1CCCCC"}, {}, "waypoint record"},
        {"negative record size", [&](Bytes& f) { put32(f, recordC + 4, 0xFFFFFFF8u); }, {"K1AAAAA", "K1BBBBB"},
         {}, "waypoint record"},
        {"airway name past the end", [&](Bytes& f) { put32(f, s2 + 16 + 4, 0x10000000u); },
         {"K1AAAAA", "K1BBBBB", "K1CCCCC", "K1DDDDD"}, {}, "airway record"},
        {"airway key record past the end", [&](Bytes& f) { put32(f, firstKey + 16 + 4, 0x10000000u); },
         {"K1AAAAA", "K1BBBBB", "K1CCCCC", "K1DDDDD"}, {"J1 K1AAAAA"}, "airway record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImportRig rig;
        Bytes f = good;
        c.damage(f);
        const std::string path = rig.put("damaged.bgl", f);
        TWaypointTable table;
        RouteList jet, victor;
        rig.scanner.FileToRead = path;
        ASSERT_EQ(rig.scanner.OpenSceneryFile(), 0);
        rig.scanner.ReadWaypointsAndRoutes(table, jet, victor);
        rig.scanner.ResetScanState();
        std::vector<std::string> keys;
        for (size_t i = 0; i < table.Count(); ++i) keys.push_back(table.At(i).Key);
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(jet, c.jet);
        EXPECT_TRUE(victor.empty());
        if (!c.report) {
            EXPECT_TRUE(rig.reports.empty());
            continue;
        }
        ASSERT_EQ(rig.reports.size(), 1u);
        EXPECT_EQ(rig.reports[0].code, 0u);
        EXPECT_EQ(rig.reports[0].text, std::string("Damaged scenery data: the ") + c.report +
                                           " runs past the end of the file, file: " + path);
    }
}

TEST(ReadWaypointsAndRoutes, EveryCutOfAFileIsReadWithinItsEnd) {
    // The file cut after every byte: nothing is read past the cut (the
    // sanitizers watch); a cut section gives one report and no records, the
    // whole sections before it are read.
    SceneryBuilder b;
    b.airways = {waypointSection({waypoint("K1AAAAA", 1, 1), waypoint("K1BBBBB", 2, 2)}),
                 victorAirway("V1", {"K1AAAAA", "K1BBBBB"}), jetRoute("J1", {"K1BBBBB", "K1AAAAA"})};
    SceneryLayout layout;
    const Bytes whole = b.build(&layout);
    const size_t chainEnd = whole.size() - 4;  // the closing int32 0
    ImportRig rig;
    for (size_t size = 0x100; size <= whole.size(); ++size) {
        SCOPED_TRACE(size);
        const std::string path = rig.put("cut.bgl", Bytes(whole.begin(), whole.begin() + long(size)));
        rig.reports.clear();
        TWaypointTable table;
        RouteList jet, victor;
        rig.scanner.FileToRead = path;
        ASSERT_EQ(rig.scanner.OpenSceneryFile(), 0);
        rig.scanner.ReadWaypointsAndRoutes(table, jet, victor);
        rig.scanner.ResetScanState();
        // A cut where the next section's id would start (or within the id)
        // looks like a chain without its closing int32: it simply ends.
        bool betweenSections = size == whole.size();
        for (size_t s : {size_t(layout.airwaySections[1]), size_t(layout.airwaySections[2]), chainEnd})
            betweenSections = betweenSections || (size >= s && size < s + 4);
        EXPECT_EQ(rig.reports.size(), betweenSections ? 0u : 1u);
        EXPECT_EQ(table.Count(), size >= layout.airwaySections[1] ? 2u : 0u);
        EXPECT_EQ(victor.size(), size >= layout.airwaySections[2] ? 1u : 0u);
        EXPECT_EQ(jet.size(), size >= chainEnd ? 1u : 0u);
    }
}

}  // namespace
