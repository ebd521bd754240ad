// What the link shows and reads without a window: the status texts, the
// aircraft symbol in pen mode not-xor, the Fly To heading, and the flight
// track files.
#include "../map/maptest.h"

#include "map/linkview.h"
#include "map/mapview.h"
#include "shell/coordtext.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using namespace maptest;

// One nautical mile per minute of arc on the map's sphere: a degree of
// longitude along the equator, in nautical miles.
constexpr double kDegreeNm = 111130.5556 / 1852.0;

TEST(LinkView, StatusTexts) {
    MapView v;
    setView(v, true, 800, 400, 1, 0, 0);
    const std::string lat = FormatLatLon(1, 47.5), lon = FormatLatLon(2, -122.25);
    struct Case {
        const char* name;
        LinkSymbol a;
        double kept;
        bool flyTo;
        std::string want;
    } cases[] = {
        {"position", {47.5, -122.25, 100.2, 5000, 250}, -3.4, false,
         "(" + lat + ", " + lon + "),    100 deg (97 mag),   5000 ft,  250 kts"},
        // The magnetic heading is the sum rounded once: 10.2 shows 10.
        {"magnetic rounded once", {47.5, -122.25, 10.2, 0, 0}, 0, false,
         "(" + lat + ", " + lon + "),     10 deg (10 mag),      0 ft,    0 kts"},
        {"magnetic 359.6 is 0", {47.5, -122.25, 359.6, 0, 0}, 0, false,
         "(" + lat + ", " + lon + "),    360 deg (0 mag),      0 ft,    0 kts"},
        // Speed 0 counts as 1 knot: one degree of the equator takes 60 hours.
        {"speed 0", {0, 0, 90, 5000, 0}, 0, true, "FlyTo: 60.0 nm,  ETA: 60:00.3, 90 deg (90 mag), 5000 ft, 0 kts"},
        {"hours and minutes", {0, 0, 90, 5000, kDegreeNm / 2.09}, 2, true,
         "FlyTo: 60.0 nm,  ETA: 2:05.4, 90 deg (92 mag), 5000 ft, 29 kts"},
        // 59.997 minutes make the next hour, not 60.0 minutes.
        {"minutes carry", {0, 0, 90, 5000, kDegreeNm / 0.99995}, 0, true,
         "FlyTo: 60.0 nm,  ETA: 1:00.0, 90 deg (90 mag), 5000 ft, 60 kts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LinkStatusText(v, c.a, c.kept, c.flyTo, 0, 1), c.want);
    }
}

TEST(LinkView, SymbolLinesInBothViews) {
    needApp();
    MapView v;
    // Round view: the heading itself; a point at the centre of the canvas.
    setView(v, false, 800, 600, 3, 10, 20);
    LinkSymbolLines s = AircraftSymbolLines(v, {10, 20, 90, 0, 0});
    ASSERT_TRUE(s.visible);
    const QPoint p(400, 300);
    EXPECT_EQ(s.heading, QLine(p, p + QPoint(100, 0)));
    EXPECT_EQ(s.fuselage, QLine(p + QPoint(7, 0), p + QPoint(-12, 0)));
    EXPECT_EQ(s.wings, QLine(p + QPoint(0, -15), p + QPoint(0, 15)));

    // Flat view at 60 degrees north: east-west doubled, the symbol turned
    // to the stretched heading.
    setView(v, true, 800, 400, 4, 60, 20);
    s = AircraftSymbolLines(v, {60, 20, 45, 0, 0});
    ASSERT_TRUE(s.visible);
    int32_t x, y;
    v.LtoC(x, y, 20, 60);
    const QPoint q(x, y);
    const int sx = int(std::nearbyint(std::nearbyint(100 * std::sin(M_PI / 4)) / std::cos(M_PI / 3)));
    const int sy = int(std::nearbyint(-100 * std::cos(M_PI / 4)));
    EXPECT_EQ(s.heading, QLine(q, q + QPoint(sx, sy)));
    const double t = std::atan2(sx, -sy);
    EXPECT_EQ(s.fuselage.p1(), q + QPoint(int(std::nearbyint(7 * std::sin(t))), int(std::nearbyint(-7 * std::cos(t)))));

    // Near the pole of a flat window nothing overflows.
    v.MapTop = 100;
    v.MapBottom = 80;
    s = AircraftSymbolLines(v, {89, 20, 90, 0, 0});
    EXPECT_LE(std::abs(s.heading.dx()), 1 << 24);

    // Off the map: not to be drawn.
    setView(v, true, 800, 400, 6, 60, 20);
    EXPECT_FALSE(AircraftSymbolLines(v, {-40, 120, 0, 0, 0}).visible);
}

TEST(LinkView, SymbolIsDrawnInNotXorOnce) {
    needApp();
    MapView v;
    setView(v, false, 200, 200, 3, 0, 0);
    const LinkSymbolLines s = AircraftSymbolLines(v, {0, 0, 0, 0, 0});
    QImage map = blankImage(200, 200, QColor(0xFFFFFF));
    // Half of the map black, so both backgrounds are under the symbol.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 100; ++x) map.setPixelColor(x, y, Qt::black);
    QPoint at;
    const QImage part = NotXorSymbol(map, s, QColor(0xFF0000), at);
    ASSERT_FALSE(part.isNull());
    auto pixel = [&](int x, int y) { return part.pixel(x - at.x(), y - at.y()) & 0xFFFFFFu; };
    // Not (red xor white) is red; not (red xor black) is cyan. The centre,
    // where fuselage and wings cross, is changed once like the rest.
    EXPECT_EQ(pixel(100, 100), 0xFF0000u);
    EXPECT_EQ(pixel(99, 100), 0x00FFFFu);
    EXPECT_EQ(pixel(100, 40), 0xFF0000u) << "the heading line";
    EXPECT_EQ(pixel(90, 101), 0x00FFFFu) << "a wing on the black side";
    EXPECT_EQ(pixel(110, 110), 0xFFFFFFu) << "beside the symbol";
    EXPECT_EQ(pixel(90, 110), 0x000000u);
}

TEST(LinkView, FlyToHeadingIsTheMagneticCourse) {
    MapView v;
    struct Case {
        double targetLat, targetLon;
        uint16_t rawVar;
        int32_t want;
    } cases[] = {
        {0, 1, 0, 16384},                   // east, no variation: 90 degrees
        {0, 1, 1820, 16384 - 1820},         // 10 east: 80 magnetic
        {1, 0, uint16_t(65536 - 910), 910}, // north, 5 west: 5 magnetic
        {1, 0, 1820, 65536 - 1820},         // north, 10 east: 350 magnetic
        {0, -1, 1820, 49152 - 1820},        // west, 10 east: 260 magnetic
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.targetLat << " " << c.targetLon << " " << c.rawVar);
        EXPECT_EQ(FlyToHeadingValue(v, 0, 0, c.rawVar, c.targetLat, c.targetLon), c.want);
    }
}

// An 80-byte track record with the two positions in their units.
std::vector<uint8_t> trackRecord(uint32_t latLow, int32_t latHigh, uint32_t lonLow, int32_t lonHigh) {
    std::vector<uint8_t> r(80, 0xEE);
    std::memcpy(r.data() + 14, &latLow, 4);
    std::memcpy(r.data() + 18, &latHigh, 4);
    std::memcpy(r.data() + 22, &lonLow, 4);
    std::memcpy(r.data() + 26, &lonHigh, 4);
    return r;
}

TEST(LinkView, TrackFilesAndTheirText) {
    krvtest::TempDir dir;
    std::vector<uint8_t> bytes = trackRecord(0x80000000u, 1389131, 0x40000000u, -539000000);
    const std::vector<uint8_t> second = trackRecord(0, -5000875, 0, 1073741824);
    bytes.insert(bytes.end(), second.begin(), second.end());
    const double lat0 = 1389131.5 * 90 / 10001750, lon0 = (-539000000 + 0.25) * 360 / 4294967296.0;

    struct Case {
        const char* name;
        size_t size;  // bytes of the file
        size_t records, leftover;
    } cases[] = {{"empty", 0, 0, 0}, {"two records", 160, 2, 0}, {"two and a piece", 190, 2, 30},
                 {"a piece", 79, 0, 79}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> file(bytes.begin(), bytes.begin() + std::min(c.size, bytes.size()));
        file.resize(c.size, 0x11);
        krvtest::writeFile(dir.file("track.dat"), file);
        const FlightTrackFile t = ReadFlightTrack(dir.file("track.dat"));
        EXPECT_EQ(t.status, FlightTrackFile::Read);
        ASSERT_EQ(t.entries.size(), c.records);
        EXPECT_EQ(t.leftover, c.leftover);
        if (c.records == 2) {
            // Packed entries: their fields are read into plain values.
            const int32_t n0 = t.entries[0].Number, n1 = t.entries[1].Number;
            const double a0 = t.entries[0].Lat, o0 = t.entries[0].Lon;
            const double a1 = t.entries[1].Lat, o1 = t.entries[1].Lon;
            EXPECT_EQ(n0, 0);
            EXPECT_DOUBLE_EQ(a0, lat0);
            EXPECT_DOUBLE_EQ(o0, lon0);
            EXPECT_EQ(n1, 1);
            EXPECT_DOUBLE_EQ(a1, -45.0);
            EXPECT_DOUBLE_EQ(o1, 90.0);
            EXPECT_EQ(LastPathText(t.entries), "0, 12.5000, -45.1785\n1, -45.0000, 90.0000\n");
        }
    }
    EXPECT_EQ(LastPathText({}), "");
    EXPECT_EQ(ReadFlightTrack(dir.file("missing.dat")).status, FlightTrackFile::CantOpen);
    const FlightTrackFile folder = ReadFlightTrack(dir.path().string());
    EXPECT_EQ(folder.status, FlightTrackFile::CantRead);
    EXPECT_TRUE(folder.entries.empty());

    EXPECT_EQ(WriteTextFile(dir.file("out.txt"), "a\n"), 0);
    EXPECT_EQ(krvtest::readText(dir.file("out.txt")), "a\n");
    EXPECT_NE(WriteTextFile(dir.file("no/such/folder.txt"), "a\n"), 0);
}

}  // namespace
