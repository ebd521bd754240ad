// Coastline files: every "*.map" of the system folder into the outline points.
#include "mapoutline.h"

#include "testsupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Packs each point as latitude then longitude, each a 32-bit little-endian value, so one point is
// 8 bytes; the cast to uint32_t before shifting gives the two's-complement bytes of negative
// values, e.g. lat 1 becomes 01 00 00 00 and lat -1 becomes FF FF FF FF.
std::vector<uint8_t> records(const std::vector<MapPoint>& points) {
    std::vector<uint8_t> out;
    for (const MapPoint& p : points)
        for (int32_t v : {p.lat, p.lon})
            for (int b = 0; b < 4; ++b) out.push_back(uint8_t(uint32_t(v) >> (8 * b)));
    return out;
}

// The size check comes first so std::equal never reads past the end of B; only lat and lon are
// compared.
bool samePoints(const std::vector<MapPoint>& a, const std::vector<MapPoint>& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](const MapPoint& x, const MapPoint& y) {
               return x.lat == y.lat && x.lon == y.lon;
           });
}

// LoadMap must append whole 8-byte records after points already in the outline, drop a trailing
// partial record, and leave a missing file or a folder with nothing loaded.
TEST(MapFiles, LoadMapAppendsEveryWholeRecord) {
    krvtest::TempDir dir;
    // More than one read buffer (65520 bytes) of records, with polyline ends
    // and the extreme values.
    std::vector<MapPoint> points;
    // 9000 points at 8 bytes each is 72000 bytes, more than one 65520-byte read; indices 99, 199
    // and so on give the {0, 0} points.
    for (int i = 0; i < 9000; ++i)
        points.push_back(i % 100 == 99 ? MapPoint{0, 0} : MapPoint{i * 1000 - 4000000, -i * 7919});
    // INT32_MIN latitude must scale to exactly -90 degrees through MapLatUnit, which the last
    // check below confirms.
    points.push_back({INT32_MIN, INT32_MAX});
    std::vector<uint8_t> bytes = records(points);
    bytes.insert(bytes.end(), {1, 2, 3});  // a partial record at the end
    krvtest::writeFile(dir.file("a.map"), bytes);

    MapOutline outline;
    // A point already present shows that LoadMap appends instead of replacing.
    outline.MapPoints.push_back({5, 5});
    EXPECT_TRUE(LoadMap(dir.file("a.map"), outline));
    EXPECT_TRUE(outline.MapLoaded);
    // 9001 records plus the earlier point gives 9002; the three stray bytes add no point.
    ASSERT_EQ(outline.MapPoints.size(), points.size() + 1);
    EXPECT_TRUE(samePoints({outline.MapPoints.begin() + 1, outline.MapPoints.end()}, points));
    EXPECT_DOUBLE_EQ(outline.MapPoints.back().lat * MapLatUnit, -90);

    MapOutline none;
    EXPECT_FALSE(LoadMap(dir.file("missing.map"), none));
    EXPECT_FALSE(none.MapLoaded);
    EXPECT_FALSE(LoadMap(dir.path().string(), none));  // a folder reads nothing
    EXPECT_TRUE(none.MapPoints.empty());
}

// Of the five entries only the two regular files whose names end in ".map", in either case, are
// loaded; "notes.txt", the bare "map" and the folder "sub.map" are skipped, and the return value
// counts the files read.
TEST(MapFiles, LoadMapsTakesEveryMapFileOfTheFolder) {
    krvtest::TempDir dir;
    krvtest::writeFile(dir.file("WORLD.MAP"), records({{1, 1}, {2, 2}, {0, 0}}));
    krvtest::writeFile(dir.file("extra.map"), records({{3, 3}}));
    krvtest::writeFile(dir.file("notes.txt"), records({{9, 9}}));
    krvtest::writeFile(dir.file("map"), records({{9, 9}}));
    std::filesystem::create_directory(dir.path() / "sub.map");

    MapOutline outline;
    EXPECT_EQ(LoadMaps(dir.path().string(), outline), 2);
    EXPECT_TRUE(outline.MapLoaded);
    // In name order: "WORLD.MAP" sorts before "extra.map".
    EXPECT_TRUE(samePoints(outline.MapPoints, {{1, 1}, {2, 2}, {0, 0}, {3, 3}}));
    // Only four points are loaded, yet LoadMaps is expected to reserve room for at least 90000 up
    // front.
    EXPECT_GE(outline.MapPoints.capacity(), 90000u);

    MapOutline empty;
    // A folder that does not exist loads no file and leaves MapLoaded false.
    EXPECT_EQ(LoadMaps((dir.path() / "nothing").string(), empty), 0);
    EXPECT_FALSE(empty.MapLoaded);
}

// AppendMapRecords must return the number of whole records in a buffer of any length; for the
// sizes 0 to 16 that is size / 8, e.g. 7 gives 0, 15 gives 1 and 16 gives 2.
TEST(MapFiles, AppendMapRecordsNeverReadsPastTheEnd) {
    const std::vector<uint8_t> bytes = records({{10, -20}, {30, -40}});
    std::vector<MapPoint> out;
    for (size_t size = 0; size <= bytes.size(); ++size) {
        // Cleared on each pass, so after the last size, the whole 16 bytes, OUT holds both points
        // for the check below.
        out.clear();
        // A copy of exactly SIZE bytes, so a sanitizer sees any overrun.
        std::vector<uint8_t> part(bytes.begin(), bytes.begin() + long(size));
        EXPECT_EQ(AppendMapRecords(part.data(), part.size(), out), size / 8);
    }
    EXPECT_TRUE(samePoints(out, {{10, -20}, {30, -40}}));
}

}  // namespace
