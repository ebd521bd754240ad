// The view model: projections, conversions, great-circle helpers and the view
// operations.
#include "maptest.h"
#include "maptoggles.h"
#include "settings.h"
#include "settingskey.h"
#include "shell/coordtext.h"
#include "shell/dialoghooks.h"

#include "testsupport.h"

#include <QAction>
#include <gtest/gtest.h>
#include <cmath>

using maptest::setView;

namespace {

// One view for setView: projection, canvas size in pixels, zoom level and centre latitude and
// longitude.
struct ViewCase {
    bool flat;
    int w, h, zoom;
    double lat, lon;
};

// Flat and round views on square, wide and tall canvases from zoom 1 to 14, centred near the date
// line, far south and close to the pole; the next test uses only the round ones.
const ViewCase kRoundTripViews[] = {
    {true, 800, 600, 1, 0, 0},      {true, 800, 600, 5, 47.5, 8.5},   {true, 900, 300, 10, -33.9, 151.2},
    {true, 300, 700, 14, 64.1, -21.9}, {false, 800, 600, 1, 0, 0},   {false, 800, 600, 4, 60, -150},
    {false, 600, 800, 9, -33.9, 151.2}, {false, 900, 300, 3, 85, 40}, {false, 800, 600, 14, 51.5, -0.1},
};

// Every canvas point that converts lands back on itself within a pixel, and
// every point of the view does too.
TEST(Projection, RoundTripsStayWithinAPixel) {
    for (const ViewCase& c : kRoundTripViews) {
        MapView v;
        setView(v, c.flat, c.w, c.h, c.zoom, c.lat, c.lon);
        SCOPED_TRACE(testing::Message() << (c.flat ? "flat" : "round") << " zoom " << c.zoom << " at "
                                        << c.lat << "," << c.lon);
        int converted = 0;
        // Samples every seventh pixel in both directions; a round view skips pixels off the globe,
        // where CtoL returns false.
        for (int32_t y = 0; y < c.h; y += 7) {
            for (int32_t x = 0; x < c.w; x += 7) {
                double lon, lat;
                if (!v.CtoL(x, y, lon, lat)) continue;
                ++converted;
                int32_t x2, y2;
                v.LtoC(x2, y2, lon, lat);
                ASSERT_LE(std::abs(x2 - x), 1) << x << "," << y;
                ASSERT_LE(std::abs(y2 - y), 1) << x << "," << y;
                // Geographic point -> canvas -> geographic point: back within a
                // pixel's worth of ground.
                double lon3, lat3;
                // The second trip starts from the rounded pixel, so rounding must not push a point
                // off the globe or drift it further.
                ASSERT_TRUE(v.CtoL(x2, y2, lon3, lat3));
                int32_t x3, y3;
                v.LtoC(x3, y3, lon3, lat3);
                ASSERT_LE(std::abs(x3 - x2), 1);
                ASSERT_LE(std::abs(y3 - y2), 1);
            }
        }
        // At least half the samples must convert, e.g. 800x600 gives 114 * 85 / 2 = 4845; a round
        // globe of radius 300 covers about 59% of that canvas.
        EXPECT_GT(converted, (c.w / 7) * (c.h / 7) / 2);
    }
}

TEST(Projection, NearCentrePointsComeBackWithinAPixelOfGround) {
    for (const ViewCase& c : kRoundTripViews) {
        if (c.flat) continue;
        MapView v;
        setView(v, false, c.w, c.h, c.zoom, c.lat, c.lon);
        // Ground of one pixel at the centre of the globe.
        const double radiusPx = v.Magnification * std::min(c.w, c.h) / 2.0;
        const double metresPerPixel = MapView::EarthRadius / radiusPx;
        std::mt19937 rng(c.zoom);
        std::uniform_real_distribution<double> off(-1, 1);
        for (int i = 0; i < 200; ++i) {
            // Points up to a third of the canvas from the centre.
            const int32_t x = c.w / 2 + int32_t(off(rng) * c.w / 3);
            const int32_t y = c.h / 2 + int32_t(off(rng) * c.h / 3);
            double lon, lat;
            // Points within 0.8 of the radius lie at most asin(0.8), about 53 degrees, from the
            // centre, which the bound below relies on.
            if (std::hypot(x - c.w / 2, y - c.h / 2) > 0.8 * radiusPx || !v.CtoL(x, y, lon, lat)) continue;
            int32_t px, py;
            ASSERT_TRUE(v.LtoC(px, py, lon, lat));
            double lon2, lat2;
            ASSERT_TRUE(v.CtoL(px, py, lon2, lat2));
            // Within 53 degrees of the centre a pixel covers at most 1/cos(53)
            // of its central ground; the way there and back loses up to a
            // pixel each way.
            EXPECT_LE(v.gcDist(lat, lon, lat2, lon2), 2 * std::sqrt(2.0) * metresPerPixel);
        }
    }
}

// With the globe centred on 50N 0E, any point more than 90 degrees from the centre is hidden.
TEST(Projection, FarSideOfTheGlobeIsHidden) {
    MapView v;
    setView(v, false, 800, 600, 1, 50, 0);
    int32_t x, y;
    // The centre of the view lands on the canvas centre of 800x600.
    EXPECT_TRUE(v.LtoC(x, y, 0, 50));
    EXPECT_EQ(x, 400);
    EXPECT_EQ(y, 300);
    EXPECT_TRUE(v.LtoC(x, y, 0, -30));     // 80 degrees away
    EXPECT_FALSE(v.LtoC(x, y, 0, -50));    // 100 degrees away
    EXPECT_FALSE(v.LtoC(x, y, 180, -50));  // the antipode
    EXPECT_FALSE(v.LtoC(x, y, 120, 0));
    // A hidden point still gets the place it would project to.
    v.LtoC(x, y, 180, -50);
    EXPECT_EQ(x, 400);
    EXPECT_EQ(y, 300);
}

TEST(Projection, ClicksOffTheGlobeConvertToNothing) {
    MapView v;
    setView(v, false, 900, 300, 1, 0, 0);  // globe of radius 150 in the middle
    double lon = 7, lat = 7;
    EXPECT_FALSE(v.CtoL(10, 10, lon, lat));
    // One pixel beyond the radius of 150 is already off the globe; at 110, 110 the distance is
    // about 155.6.
    EXPECT_FALSE(v.CtoL(450 + 151, 150, lon, lat));
    EXPECT_FALSE(v.CtoL(450 + 110, 150 + 110, lon, lat));
    // 149 of 150 pixels from the centre is asin(149 / 150), about 83.4 degrees of longitude,
    // within the tolerance of 90; it lies on the centre row, so latitude is exactly 0.
    EXPECT_TRUE(v.CtoL(450 + 149, 150, lon, lat));
    EXPECT_NEAR(lon, 90, 8);
    EXPECT_NEAR(lat, 0, 1e-9);
    EXPECT_TRUE(v.CtoL(450, 1, lon, lat));
    EXPECT_NEAR(lat, 90, 8);
    // The flat view converts any point, even far outside the world.
    setView(v, true, 900, 300, 1, 0, 0);
    EXPECT_TRUE(v.CtoL(-5000, 10, lon, lat));
    EXPECT_LT(lon, -180);
    // An empty canvas converts nothing.
    v.CanvasWidth = 0;
    EXPECT_FALSE(v.CtoL(0, 0, lon, lat));
}

// A latitude beyond a pole folds back and moves the longitude by 180, e.g. (170, 95) becomes (-10,
// 85); longitudes wrap into -180 to 180, with -540 kept at -180 and 540 at 180.
TEST(Projection, FixupFoldsPolesAndWrapsLongitudes) {
    struct Case {
        double lon, lat, wantLon, wantLat;
    } cases[] = {
        {170, 95, -10, 85},   {-170, -95, 10, -85}, {10, 90, 10, 90},    {725, 0, 5, 0},
        {-540, 0, -180, 0},   {540, 0, 180, 0},     {180, 0, 180, 0},    {-181, 10, 179, 10},
        {0, 100, 180, 80},    {1e6, 0, std::remainder(1e6, 360.0), 0},
    };
    for (const Case& c : cases) {
        double lon = c.lon, lat = c.lat;
        MapView::Fixup(lon, lat);
        EXPECT_NEAR(lon, c.wantLon, 1e-9) << c.lon << "," << c.lat;
        EXPECT_NEAR(lat, c.wantLat, 1e-9) << c.lon << "," << c.lat;
    }
    // A NaN longitude returns early and stays NaN.
    double lon = NAN, lat = 0;
    MapView::Fixup(lon, lat);  // returns
    EXPECT_TRUE(std::isnan(lon));
}

TEST(Projection, SphereVectorsAndMidpoints) {
    double X, Y, Z;
    MapView::LtoSe(90, 0, X, Y, Z);
    EXPECT_NEAR(X, 1, 1e-12);
    EXPECT_NEAR(Z, 0, 1e-12);
    double lat, lon, r;
    // The vector's length comes back as R, here 2; a vector along the second axis reads as
    // latitude 90, so that axis runs through the poles.
    MapView::SeToL(lat, lon, r, 0, 2, 0);
    EXPECT_NEAR(r, 2, 1e-12);
    EXPECT_NEAR(lat, 90, 1e-9);
    MapView::CtoSe(lat, lon, 0, 1.0000000001, 0);  // a hair over 1 still reads
    EXPECT_NEAR(lat, 90, 1e-9);

    MapView::GcMidpoint(lat, lon, 0, 10, 0, 30);
    EXPECT_NEAR(lat, 0, 1e-9);
    EXPECT_NEAR(lon, 20, 1e-9);
    MapView::GcMidpoint(lat, lon, 0, 170, 0, -170);  // across the date line
    EXPECT_NEAR(std::fabs(lon), 180, 1e-9);
    MapView::GcMidpoint(lat, lon, 50, 0, 50, 180);  // over the pole
    EXPECT_NEAR(lat, 90, 1e-9);
    // Antipodes lie on endless great circles, so the midpoint is NaN.
    MapView::GcMidpoint(lat, lon, 0, 0, 0, 180);  // antipodes: undefined
    EXPECT_TRUE(std::isnan(lat));
}

TEST(Projection, GcDistAndBearing) {
    MapView v;
    // One degree along the equator is 111130.5556 metres, and 90 degrees north is 90 times that;
    // gcDist also leaves the initial bearing in LastBearing, clockwise from north: east 90, north
    // 0, south 180, west 270.
    EXPECT_NEAR(v.gcDist(0, 0, 0, 1), 111130.5556, 0.01);
    EXPECT_NEAR(v.LastBearing, 90, 1e-9);
    EXPECT_NEAR(v.gcDist(0, 0, 90, 0), 90 * 111130.5556, 0.1);
    EXPECT_NEAR(v.LastBearing, 0, 1e-9);
    v.gcDist(10, 5, 0, 5);
    EXPECT_NEAR(v.LastBearing, 180, 1e-9);
    v.gcDist(0, 5, 0, 4);
    EXPECT_NEAR(v.LastBearing, 270, 1e-9);
    // Equal points give exactly 0, not a rounding residue.
    EXPECT_EQ(v.gcDist(47, 8, 47, 8), 0);
    // London to New York along the great circle starts out west-north-west.
    const double d = v.gcDist(51.5, -0.12, 40.7, -74.0);
    EXPECT_NEAR(d / 1000, 5565, 15);
    EXPECT_NEAR(v.LastBearing, 288, 1);
}

TEST(Projection, MetresToPixelsFollowsTheScale) {
    MapView v;
    setView(v, true, 800, 400, 1, 0, 0);  // the equator spans the width
    // 360 * 111130.5556 is about 40007000 metres, the 800-pixel width at zoom 1; each ZoomIn
    // doubles it to 1600.
    EXPECT_EQ(v.MetresToPixels(40007000), 800);
    v.ZoomIn();
    EXPECT_EQ(v.MetresToPixels(40007000), 1600);
    setView(v, true, 900, 300, 1, 0, 0);  // wide: the meridian spans the height
    EXPECT_EQ(v.MetresToPixels(20003500), 300);
    setView(v, false, 800, 600, 1, 0, 0);  // half the globe fills the height
    // Half the circumference, pi times the radius, spans the globe's diameter, which on 800x600 is
    // 600 pixels.
    EXPECT_NEAR(v.MetresToPixels(std::numbers::pi * 6367311.808), 600, 1);
}

// Magnification is 2 to the power level - 1: 8192 at level 14, 8 at level 4.
TEST(ViewOps, ZoomStopsAtItsLimitsWithTheMessage) {
    DialogRecorder rec;
    MapView v;
    setView(v, true, 800, 600, 14, 47, 8);
    ASSERT_EQ(v.ZoomLevel, 14);
    ASSERT_TRUE(rec.boxes.empty());
    // Kept to show that a refused zoom leaves the bounds untouched.
    const double left = v.MapLeft, right = v.MapRight, top = v.MapTop;
    EXPECT_FALSE(v.ZoomIn());
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].text, "Maximum zoom factor reached");
    EXPECT_EQ(rec.boxes[0].icon, QMessageBox::Information);
    EXPECT_EQ(v.ZoomLevel, 14);
    EXPECT_EQ(v.Magnification, 8192);
    EXPECT_EQ(v.MapLeft, left);
    EXPECT_EQ(v.MapRight, right);
    EXPECT_EQ(v.MapTop, top);

    setView(v, true, 800, 600, 1, 0, 0);
    // Zooming out at level 1 fails without a box; the count stays at the one from before.
    EXPECT_FALSE(v.ZoomOut());
    EXPECT_EQ(v.ZoomLevel, 1);
    EXPECT_EQ(rec.boxes.size(), 1u);

    // In and out: the span halves and doubles around the same midpoint.
    setView(v, true, 800, 400, 3, 20, 30);
    // Level 3 is Magnification 4; one ZoomIn makes it 8, then two ZoomOut calls reach level 2,
    // Magnification 2 and twice the starting span.
    const double span = v.MapRight - v.MapLeft;
    ASSERT_TRUE(v.ZoomIn());
    EXPECT_EQ(v.Magnification, 8);
    EXPECT_DOUBLE_EQ(v.MapRight - v.MapLeft, span / 2);
    EXPECT_DOUBLE_EQ(v.FlatMidLon(), 30);
    ASSERT_TRUE(v.ZoomOut());
    ASSERT_TRUE(v.ZoomOut());
    EXPECT_EQ(v.ZoomLevel, 2);
    EXPECT_EQ(v.Magnification, 2);
    EXPECT_DOUBLE_EQ(v.MapRight - v.MapLeft, span * 2);
    EXPECT_DOUBLE_EQ(v.FlatMidLat(), 20);
}

// At level 1 the height is 180 degrees; a 3:1 canvas then needs 540 degrees of width, -270 to 270,
// and a square one grows the height to 360 so the full 360 of width fits.
TEST(ViewOps, WideCanvasAtLevelOneSpansThreeHalfTurns) {
    MapView v;
    setView(v, true, 900, 300, 1, 0, 0);
    EXPECT_DOUBLE_EQ(v.MapLeft, -270);
    EXPECT_DOUBLE_EQ(v.MapRight, 270);
    EXPECT_DOUBLE_EQ(v.MapTop, 90);
    EXPECT_DOUBLE_EQ(v.MapBottom, -90);
    // Twice as wide as high: the world exactly; square: the height grows.
    setView(v, true, 800, 400, 1, 0, 0);
    EXPECT_DOUBLE_EQ(v.MapLeft, -180);
    EXPECT_DOUBLE_EQ(v.MapTop, 90);
    setView(v, true, 500, 500, 1, 0, 0);
    EXPECT_DOUBLE_EQ(v.MapRight, 180);
    EXPECT_DOUBLE_EQ(v.MapTop, 180);
    // The globe stays round: radius min(w, h) * Magnification / 2 both ways.
    setView(v, false, 900, 300, 2, 0, 0);
    // A radius of 300 pixels both ways needs Convx 2/3 on the 900 width and Convy 2 on the 300
    // height.
    EXPECT_DOUBLE_EQ(900 * v.Convx / 2, 300.0);
    EXPECT_DOUBLE_EQ(300 * v.Convy / 2, 300.0);
}

// Level 5 is Magnification 16: 22.5 degrees wide and 22.5 * 600 / 800 = 16.875 high.
TEST(ViewOps, SizeKeepsTheMidpoint) {
    MapView v;
    setView(v, true, 800, 600, 5, 47, 8);
    EXPECT_DOUBLE_EQ(v.FlatMidLat(), 47);
    EXPECT_DOUBLE_EQ(v.FlatMidLon(), 8);
    EXPECT_DOUBLE_EQ(v.MapRight - v.MapLeft, 360.0 / 16);
    EXPECT_DOUBLE_EQ(v.MapTop - v.MapBottom, 360.0 / (800.0 / 600) / 16);
    // 1000x300 is wider than 2:1, so the height becomes 180 / 16 = 11.25 and the width 11.25 *
    // 1000 / 300 = 37.5, around the same midpoint.
    v.Size(1000, 300);
    EXPECT_DOUBLE_EQ(v.FlatMidLat(), 47);
    EXPECT_DOUBLE_EQ(v.FlatMidLon(), 8);
    EXPECT_DOUBLE_EQ(v.CenterLat, 47);
    EXPECT_DOUBLE_EQ(v.CenterLon, 8);
    EXPECT_DOUBLE_EQ(v.MapTop - v.MapBottom, 180.0 / 16);
    EXPECT_DOUBLE_EQ(v.MapRight - v.MapLeft, 180.0 * 1000 / 300 / 16);
    // No canvas: nothing changes, the scale stays positive.
    const MapView before = v;
    v.Size(0, 0);
    v.Size(0, 300);
    EXPECT_EQ(v.MapLeft, before.MapLeft);
    EXPECT_EQ(v.Convx, before.Convx);
    EXPECT_GT(v.Convy, 0);
}

TEST(ViewOps, CenterAtAndZoomAll) {
    MapView v;
    setView(v, false, 800, 600, 6, 0, 0);
    const double span = v.MapRight - v.MapLeft;
    // CenterAt clears MatrixValid and keeps the span; LtoC afterwards still puts the new centre at
    // the canvas centre.
    v.CenterAt(-33.9, 151.2);
    EXPECT_FALSE(v.MatrixValid);
    EXPECT_DOUBLE_EQ(v.MapRight - v.MapLeft, span);
    EXPECT_NEAR(v.FlatMidLon(), 151.2, 1e-9);
    int32_t x, y;
    EXPECT_TRUE(v.LtoC(x, y, 151.2, -33.9));
    EXPECT_EQ(x, 400);
    EXPECT_EQ(y, 300);
    // ZoomAll resets level, magnification, centre and flat bounds to the whole world.
    v.ZoomAll();
    EXPECT_EQ(v.ZoomLevel, 1);
    EXPECT_EQ(v.Magnification, 1);
    EXPECT_EQ(v.CenterLat, 0);
    EXPECT_EQ(v.MapLeft, -180);
    EXPECT_EQ(v.MapTop, 90);
}

TEST(ViewOps, LocationBarText) {
    MapView v;
    setView(v, true, 800, 400, 1, 0, 0);
    const std::string zero = "(" + FormatLatLon(CoordLatitude, 0) + ", " + FormatLatLon(CoordLongitude, 0) + ")";
    // 40007000 metres / 1852 is about 21602 nautical miles across, half that high; zoom 3 divides
    // by 4, giving 5400 by 2700; the round view shows no size.
    EXPECT_EQ(v.LocationBarText(), "Center: 0.000000, 0.000000 " + zero + ", Size: 21602 by 10801 nm");
    setView(v, true, 800, 400, 3, -12.5, 100.25);
    EXPECT_EQ(v.LocationBarText(), "Center: -12.500000, 100.250000 (" + FormatLatLon(CoordLatitude, -12.5) +
                                        ", " + FormatLatLon(CoordLongitude, 100.25) + "), Size: 5400 by 2700 nm");
    v.SetFlatView(false);
    v.CenterAt(1.5, 2.25);
    EXPECT_EQ(v.LocationBarText(), "Center: 1.500000, 2.250000 (" + FormatLatLon(CoordLatitude, 1.5) + ", " +
                                       FormatLatLon(CoordLongitude, 2.25) + ")");
}

// SetCheck sets both controls; FlipToggle inverts the flag, mirrors it on both controls and
// returns the new value.
TEST(Toggles, SetCheckAndTheGridControls) {
    maptest::needApp();
    QAction menu, button;
    SetCheck(&menu, &button, true);
    EXPECT_TRUE(menu.isChecked());
    EXPECT_TRUE(button.isChecked());
    bool flag = true;
    EXPECT_FALSE(FlipToggle(flag, &menu, &button));
    EXPECT_FALSE(flag);
    EXPECT_FALSE(menu.isChecked());
    EXPECT_FALSE(button.isChecked());
    SetCheck(nullptr, &button, true);  // a missing control is skipped
    EXPECT_TRUE(button.isChecked());

    // Round: the grid controls go off and grey; flat: back with the grid's
    // own state. The flag itself never changes.
    MapView v;
    setView(v, true, 800, 600, 1, 0, 0);
    MapToggles t;
    t.ShowGrid = true;
    QAction gridMenu, gridButton;
    SetProjection(v, t, false, &gridMenu, &gridButton);
    EXPECT_FALSE(v.FlatView);
    EXPECT_FALSE(gridMenu.isEnabled());
    EXPECT_FALSE(gridButton.isChecked());
    EXPECT_TRUE(t.ShowGrid);
    SetProjection(v, t, true, &gridMenu, &gridButton);
    EXPECT_TRUE(v.FlatView);
    EXPECT_TRUE(gridMenu.isEnabled());
    EXPECT_TRUE(gridButton.isChecked());
    t.ShowGrid = false;
    SetProjection(v, t, true, &gridMenu, &gridButton);
    EXPECT_FALSE(gridMenu.isChecked());

    // FindToggle looks the member up in the toggle table and gives null for a member that has no
    // entry.
    EXPECT_EQ(FindToggle(&MapToggles::ShowGrid)->menuItem, std::string("Grid1"));
    EXPECT_EQ(FindToggle(&MapToggles::PlanShown), nullptr);
}

// An empty settings folder gives the defaults: flat view, VORs hidden, symbol transition 6.
TEST(Toggles, StartUpSettings) {
    krvtest::TempDir dir;
    krv::Settings settings(dir.path());
    MapToggles t;
    MapView v;
    ReadViewSettings(settings, t, v);
    EXPECT_TRUE(v.FlatView);
    EXPECT_FALSE(t.ShowVor);
    EXPECT_EQ(v.SymbolTransition, 6);

    ASSERT_TRUE(settings.writeString(krv::SettingsKey, "ViewVor", "1"));
    // "ViewGps" switches on ShowFixes, as the check below shows.
    ASSERT_TRUE(settings.writeString(krv::SettingsKey, "ViewGps", "1"));
    ASSERT_TRUE(settings.writeString(krv::SettingsKey, "ShowVAwys", "1"));
    ASSERT_TRUE(settings.writeString(krv::SettingsKey, "ViewGrid", "1"));
    ASSERT_TRUE(settings.writeString(krv::SettingsKey, "ViewFlat", "1"));
    ASSERT_TRUE(settings.writeString(krv::SettingsKey, "LargeSymbols", "1"));
    // 12 is written but read back as 10.
    ASSERT_TRUE(settings.writeInt(krv::SettingsKey, "SymbolTransition", 12));
    ReadViewSettings(settings, t, v);
    EXPECT_TRUE(t.ShowVor && t.ShowFixes && t.ShowVAwys && t.ShowGrid && v.LargeSymbols);
    EXPECT_FALSE(t.ShowNdb);
    EXPECT_TRUE(v.FlatView);
    EXPECT_EQ(v.SymbolTransition, 10);
    // The round view wins over the grid.
    ASSERT_TRUE(settings.writeString(krv::SettingsKey, "ViewRound", "1"));
    ReadViewSettings(settings, t, v);
    EXPECT_FALSE(v.FlatView);
    EXPECT_FALSE(t.ShowGrid);
}

}  // namespace
