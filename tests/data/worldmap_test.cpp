/*
 * Tests the world map writer. rawMapLat and rawMapLon turn degrees into signed 32-bit map units.
 * encodeWorldMap writes polylines as little-endian latitude/longitude pairs, each polyline ended
 * by a (0, 0) pair, and writeFileAtomically stores those bytes. splitAtMapEdges cuts rings at the
 * 180th meridian. putLE and getLE write and read the little-endian values the checks compare, and
 * the last test checks the layout of the airport database and map in the program folder when they
 * were built.
 */
#include "datatest.h"
#include "navengine.h"
#include "testsupport.h"
#include "worldmap.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>

using mkdata::Polyline;

namespace {
// One map unit in degrees.
const double kLatUnit = 90.0 / 2147483648.0;
const double kLonUnit = 180.0 / 2147483648.0;

void putLE(std::vector<uint8_t>& out, int32_t v) {
    // Writes the lowest byte first; the value is made unsigned so the shifts move the sign bit as
    // a plain bit.
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(uint32_t(v) >> (8 * i)));
}

int32_t getLE(const std::vector<uint8_t>& b, size_t at) {
    // Reassembles four bytes, lowest first; a set top bit gives a negative result.
    return int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
                   uint32_t(b[at + 3]) << 24);
}

}  // namespace

TEST(WorldMap, UnitsRoundToNearestAndClamp) {
    // Whole and half units: halves go to the even neighbour.
    const struct {
        double units;
        int32_t raw;
    } halves[] = {{2.0, 2}, {2.5, 2}, {3.5, 4}, {-2.5, -2}, {2.4999, 2}, {2.5001, 3}, {-0.4, 0}};
    for (const auto& h : halves) {
        EXPECT_EQ(mkdata::rawMapLat(h.units * kLatUnit), h.raw) << h.units;
        EXPECT_EQ(mkdata::rawMapLon(h.units * kLonUnit), h.raw) << h.units;
    }
    for (double deg : {47.449162, -33.946111, 0.0001, 89.999, -89.999}) {
        // These degree values do not land on half units, so llround gives the same answer.
        EXPECT_EQ(mkdata::rawMapLat(deg), int32_t(std::llround(deg / kLatUnit))) << deg;
        EXPECT_EQ(mkdata::rawMapLon(deg * 2), int32_t(std::llround(deg * 2 / kLonUnit))) << deg;
    }
    // 90 degrees is exactly 2^31 units, one past the largest int32, so it clamps; values beyond
    // the range clamp the same way.
    EXPECT_EQ(mkdata::rawMapLat(90.0), INT32_MAX);
    EXPECT_EQ(mkdata::rawMapLon(180.0), INT32_MAX);
    EXPECT_EQ(mkdata::rawMapLat(-90.0), INT32_MIN);
    EXPECT_EQ(mkdata::rawMapLon(-180.0), INT32_MIN);
    EXPECT_EQ(mkdata::rawMapLat(95.0), INT32_MAX);
    EXPECT_EQ(mkdata::rawMapLon(-200.0), INT32_MIN);
    // 90 degrees of longitude is 2^30 units; half a unit below is 2^30 - 0.5, which rounds to the
    // even 2^30.
    EXPECT_EQ(mkdata::rawMapLon(90.0 - kLonUnit / 2), 1 << 30);  // 0.5 below 2^30 units: even
}

TEST(WorldMap, FileBytesOfKnownPolylines) {
    // The empty polyline writes nothing, not even an end pair.
    const std::vector<Polyline> lines = {
        {{47.5, -122.25}, {-33.75, 151.125}, {90.0, -180.0}},
        {},                                      // skipped
        {{0.0, 0.0}, {1.5 * kLatUnit, 180.0}},   // (0,0) itself would end the line
    };
    std::vector<uint8_t> expected;
    for (const auto& [lat, lon] : std::vector<std::pair<double, double>>{
             {47.5, -122.25}, {-33.75, 151.125}, {90.0, -180.0}}) {
        // Latitude 90 clamps to INT32_MAX; llround would give 2^31, which an int32 cannot hold.
        putLE(expected, lat >= 90.0 ? INT32_MAX : int32_t(std::llround(lat / kLatUnit)));
        putLE(expected, int32_t(std::llround(lon / kLonUnit)));
    }
    // End pair of the first polyline.
    putLE(expected, 0);
    putLE(expected, 0);
    // The third polyline's (0, 0) point is written with longitude 1 unit, so it is not read as an
    // end pair.
    putLE(expected, 0);
    putLE(expected, 1);
    // 1.5 units rounds to the even 2, and longitude 180 clamps to INT32_MAX.
    putLE(expected, 2);
    putLE(expected, INT32_MAX);
    putLE(expected, 0);
    putLE(expected, 0);
    EXPECT_EQ(mkdata::encodeWorldMap(lines), expected);
    // Each point takes 8 bytes, latitude then longitude, so byte 8 starts the second point's
    // latitude.
    EXPECT_EQ(getLE(expected, 8), int32_t(std::llround(-33.75 / kLatUnit)));  // latitude first

    krvtest::TempDir dir;
    std::string error;
    ASSERT_TRUE(mkdata::writeFileAtomically(dir.file("WORLD.MAP"), expected, &error)) << error;
    EXPECT_EQ(krvtest::readFile(dir.file("WORLD.MAP")), expected);
    // The folder does not exist, so the write fails and sets the error text.
    EXPECT_FALSE(mkdata::writeFileAtomically(dir.file("none/WORLD.MAP"), expected, &error));
    EXPECT_FALSE(error.empty());
}

// Points are latitude first. A segment crossing the meridian ends at one edge, and the next piece
// starts at the other edge at the interpolated latitude. From (0, 170) to (10, -170) the edge is
// halfway along 20 degrees of longitude, giving latitude 5. Westward from (0, -175) to (8, 165) it
// is a quarter of the way, giving latitude 2. Segments lying along the meridian or along the polar
// cap are dropped, and a lone point gives no piece.
TEST(WorldMap, RingsAreCutAtTheMapEdges) {
    const struct {
        const char* what;
        Polyline ring;
        std::vector<Polyline> pieces;
    } cases[] = {
        {"crossing the 180th meridian",
         {{0, 170}, {10, -170}, {12, -171}},
         {{{0, 170}, {5, 180}}, {{5, -180}, {10, -170}, {12, -171}}}},
        {"crossing westward",
         {{0, -175}, {8, 165}},
         {{{0, -175}, {2, -180}}, {{2, 180}, {8, 165}}}},
        {"a point on the meridian joins its neighbour's side",
         {{10, 179}, {11, -180}, {12, 179}},
         {{{10, 179}, {11, 180}, {12, 179}}}},
        {"a leading point on the meridian",
         {{5, -180}, {6, 179}},
         {{{5, 180}, {6, 179}}}},
        {"a cut along the meridian is no shore",
         {{60, 179}, {61, 180}, {62, -180}, {63, 179}},
         {{{60, 179}, {61, 180}}, {{62, 180}, {63, 179}}}},
        {"nor is the polar cap",
         {{-80, 10}, {-89.999, 10}, {-89.999, 20}, {-89.999, -170}, {-80, -170}},
         {{{-80, 10}, {-89.999, 10}}, {{-89.999, -170}, {-80, -170}}}},
        {"an ordinary ring stays whole",
         {{1, 1}, {1, 2}, {2, 2}, {1, 1}},
         {{{1, 1}, {1, 2}, {2, 2}, {1, 1}}}},
        {"a single point draws nothing", {{1, 1}}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(mkdata::splitAtMapEdges(c.ring), c.pieces) << c.what;
}

// The files the build converted into the program folder, when it did.
TEST(WorldMap, DefaultDataInTheProgramFolder) {
    const auto system = krvtest::distDir() / "system";
    const auto database = (system / "sysdefs.kvd").string();
    const auto map = (system / "WORLD.MAP").string();
    if (!std::filesystem::exists(database) || !std::filesystem::exists(map))
        GTEST_SKIP() << "the default data was not built";

    const auto dbBytes = krvtest::readFile(database);
    ASSERT_GT(dbBytes.size(), 128u);
    // The file is a 128-byte header followed by whole 80-byte records.
    ASSERT_EQ((dbBytes.size() - 128) % 80, 0u);
    const int records = int((dbBytes.size() - 128) / 80);
    // The item array is sized to the record count before the file is read.
    ASSERT_TRUE(InitBglArray(records));
    ASSERT_EQ(CacheReadFromFile(database.c_str()), 1);
    // Only records at latitude or longitude 0 exactly are not loaded.
    EXPECT_GE(GetBglItemsCount(), records - 5);
    EXPECT_GT(records, 1000);
    int seattle = 0;
    for (int i = 0; i < GetBglItemsCount(); ++i) {
        BglItem item;
        GetBglItem(&item, i);
        // Every loaded record is expected to be an airport.
        EXPECT_EQ(int(item.Type), NAV_APT);
        EXPECT_LE(std::strlen(item.Id), 5u);
        EXPECT_LE(std::strlen(item.Name), 30u);
        if (std::strcmp(item.Id, "KSEA") == 0) {
            ++seattle;
            EXPECT_NEAR(item.Lat, 47.45, 0.01);
            EXPECT_NEAR(item.Lon, -122.31, 0.01);
        }
    }
    EXPECT_EQ(seattle, 1);
    FreeBglArray();

    const auto m = krvtest::readFile(map);
    ASSERT_GT(m.size(), 8000u);
    ASSERT_EQ(m.size() % 8, 0u);
    size_t inLine = 0;
    // Each 8-byte step is one point. A (0, 0) pair ends a polyline, which must have had at least
    // two points before it.
    for (size_t at = 0; at < m.size(); at += 8) {
        const int32_t lat = getLE(m, at), lon = getLE(m, at + 4);
        if (lat == 0 && lon == 0) {
            EXPECT_GE(inLine, 2u) << "polyline ending at byte " << at;
            inLine = 0;
            continue;
        }
        // No segment may run the long way across the map.
        if (inLine > 0) {
            // getLE(m, at - 4) is the previous point's longitude; a jump above 2^31 units is more
            // than half the map width.
            EXPECT_LE(std::llabs(int64_t(lon) - getLE(m, at - 4)), int64_t(1) << 31) << at;
        }
        ++inLine;
    }
    // The file must end with an end pair.
    EXPECT_EQ(inLine, 0u) << "the last polyline is not ended";
}
