// The paint pipeline and great-circle segments, on off-screen images.
#include "drawmap.h"
#include "maptest.h"

#include "testsupport.h"

#include <QDir>
#include <gtest/gtest.h>
#include <cstdlib>

using maptest::blankImage;
using maptest::countColor;
using maptest::setView;

namespace {

const QColor kBlack(Qt::black);

// True when C is at (X, Y) or one of its eight neighbours.
bool colorNear(const QImage& img, int x, int y, QColor c) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (img.valid(x + dx, y + dy) && img.pixelColor(x + dx, y + dy) == c) return true;
    return false;
}

// Pixels of colour C at a distance from (CX, CY) between R0 and R1.
int colorInRing(const QImage& img, int cx, int cy, double r0, double r1, QColor c) {
    int n = 0;
    for (int y = cy - 10; y <= cy + 10; ++y)
        for (int x = cx - 10; x <= cx + 10; ++x) {
            const double d = std::hypot(x - cx, y - cy);
            n += d >= r0 && d <= r1 && img.valid(x, y) && img.pixelColor(x, y) == c;
        }
    return n;
}

class MapPaint : public testing::Test {
protected:
    void SetUp() override { maptest::needApp(); }
};

TEST_F(MapPaint, GcSegmentRefusesEqualPointsAndDateLineJumps) {
    MapView v;
    setView(v, true, 800, 400, 1, 0, 0);
    QImage img = blankImage(800, 400);
    QPainter p(&img);
    EXPECT_FALSE(DrawGcSegment(v, p, 10, 20, 10, 20, 1, clBlack));
    // Ends 359.91 degrees apart: long on screen, never drawn across the map.
    EXPECT_FALSE(DrawGcSegment(v, p, -179.95, 0, 179.96, 0, 1, clBlack));
    p.end();
    EXPECT_EQ(countColor(img, kBlack), 0);

    // 358 degrees apart: the short way over the date line is drawn at both
    // edges, and nothing crosses the middle of the map.
    img = blankImage(800, 400);
    p.begin(&img);
    DrawGcSegment(v, p, -179, 0, 179, 0, 1, clBlack);
    p.end();
    EXPECT_EQ(img.pixelColor(1, 200), kBlack);
    EXPECT_EQ(img.pixelColor(798, 200), kBlack);
    for (int x = 20; x < 780; ++x) ASSERT_NE(img.pixelColor(x, 200), kBlack) << x;
}

TEST_F(MapPaint, GcSegmentDrawsWhatIsOnTheCanvas) {
    MapView v;
    setView(v, true, 800, 400, 1, 0, 0);
    QImage img = blankImage(800, 400);
    QPainter p(&img);
    p.setPen(QPen(Qt::green));
    EXPECT_TRUE(DrawGcSegment(v, p, 0, 0, 20, 10, 1, clBlack));
    EXPECT_EQ(p.pen().color(), QColor(Qt::green));  // the pen colour comes back
    p.end();
    int32_t x, y;
    v.LtoC(x, y, 0, 0);
    EXPECT_EQ(img.pixelColor(x, y), kBlack);
    v.LtoC(x, y, 20, 10);
    EXPECT_EQ(img.pixelColor(x, y), kBlack);

    // Flat, short, both ends off the canvas: drawn only across an edge.
    setView(v, true, 800, 400, 6, 0, 0);  // about +-5.6 by +-2.8 degrees
    img = blankImage(800, 400);
    p.begin(&img);
    EXPECT_FALSE(DrawGcSegment(v, p, 7, 1, 7.5, 1.5, 1, clBlack));
    EXPECT_TRUE(DrawGcSegment(v, p, -6, 0, -5, 0, 1, clBlack));
    p.end();
    EXPECT_GT(countColor(img, kBlack), 10);

    // Round, zoomed in, both ends hidden: nothing.
    setView(v, false, 800, 600, 3, 0, 0);
    img = blankImage(800, 600);
    p.begin(&img);
    EXPECT_FALSE(DrawGcSegment(v, p, 150, 0, 150.5, 0, 10, clBlack));
    EXPECT_TRUE(DrawGcSegment(v, p, -10, 0, 10, 5, 10, clBlack));
    p.end();
    EXPECT_GT(countColor(img, kBlack), 100);
}

TEST(MapPaintEdges, SegmentCrossesRectEdge) {
    struct Case {
        int x1, y1, x2, y2;
        bool want;
    } cases[] = {
        {-10, 50, 10, 50, true},    // through the left edge
        {10, 10, 20, 20, false},    // inside
        {-10, -10, -5, -5, false},  // outside
        {-10, 0, 0, 0, true},       // ends on a corner
        {100, -5, 100, 5, true},    // ends on the right edge... crossing the top one
        {101, -5, 101, 5, false},   // beside it
        {-5, 105, 105, 95, true},   // across the bottom edge
        {50, 50, 50, 50, false},    // a point inside
        {0, 50, 0, 50, true},       // a point on an edge
    };
    for (const Case& c : cases)
        EXPECT_EQ(SegmentCrossesRectEdge(c.x1, c.y1, c.x2, c.y2, 0, 0, 100, 100), c.want)
            << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
}

QImage paint(MapScene& scene, int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    PaintTarget t;
    t.width = w;
    t.height = h;
    DrawMapPaint(scene, p, t);
    return img;
}

TEST_F(MapPaint, BackgroundWorldOutlineCentreMark) {
    maptest::loadDatabase({});
    MapScene s;
    s.colors.MapBackGroundColor = 0x00FFFF;  // yellow
    s.colors.EarthColor = 0x808000;          // teal
    const QColor background = ToQColor(s.colors.MapBackGroundColor), earth = ToQColor(s.colors.EarthColor);
    setView(s.view, true, 800, 400, 1, 0, 0);
    QImage img = paint(s, 800, 400);
    EXPECT_EQ(img.pixelColor(300, 100), background);
    EXPECT_EQ(img.pixelColor(0, 100), earth);    // the world's frame
    EXPECT_EQ(img.pixelColor(799, 100), earth);
    EXPECT_EQ(img.pixelColor(300, 0), earth);
    // The red cross at the centre.
    EXPECT_EQ(img.pixelColor(400 - 6, 200 + 7), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(400 + 6, 200 + 7), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(400, 200 + 1), QColor(Qt::red));
    EXPECT_EQ(s.view.SymbolSize, 20);
    EXPECT_EQ(s.view.LabelRects.Count(), 0);

    // Round: the globe's outline, a circle of radius 200.
    s.view.SetFlatView(false);
    s.view.LargeSymbols = true;
    img = paint(s, 800, 400);
    EXPECT_EQ(s.view.SymbolSize, 800 / 15);
    EXPECT_TRUE(colorNear(img, 200, 200, earth));
    EXPECT_TRUE(colorNear(img, 400, 0, earth));
    EXPECT_EQ(img.pixelColor(150, 200), background);
    // Zoomed in far, the globe's edge is off the canvas and not drawn.
    for (int i = 0; i < 6; ++i) s.view.ZoomIn();
    img = paint(s, 800, 400);
    EXPECT_EQ(countColor(img, earth), 0);
}

TEST_F(MapPaint, FirstPaintShowsTheWholeWorldOnlyWithoutDatabase) {
    maptest::loadDatabase({});
    MapScene s;
    setView(s.view, true, 800, 400, 5, 40, 40);
    paint(s, 800, 400);
    EXPECT_FALSE(s.FirstPaint);
    EXPECT_EQ(s.view.ZoomLevel, 1);
    EXPECT_DOUBLE_EQ(s.view.FlatMidLon(), 0);
    EXPECT_DOUBLE_EQ(s.view.MapRight, 180);

    maptest::loadDatabase({maptest::navaid(NAV_VOR, 1, 1)});
    MapScene s2;
    setView(s2.view, true, 800, 400, 5, 40, 40);
    paint(s2, 800, 400);
    EXPECT_EQ(s2.view.ZoomLevel, 5);
    EXPECT_DOUBLE_EQ(s2.view.FlatMidLon(), 40);
}

TEST_F(MapPaint, FlyToTargetWhenVisible) {
    maptest::loadDatabase({});
    MapScene s;
    s.FirstPaint = false;
    setView(s.view, true, 800, 400, 1, 0, 0);
    s.toggles.FlyToActive = true;
    s.toggles.FlyToLat = 45;
    s.toggles.FlyToLon = -90;
    QImage img = paint(s, 800, 400);
    int32_t x, y;
    ASSERT_TRUE(s.view.LtoC(x, y, -90, 45));
    for (int r : {8, 6, 3}) EXPECT_GT(colorInRing(img, x, y, r - 1, r + 1, Qt::red), 4) << r;
    EXPECT_EQ(colorInRing(img, x, y, 4.3, 4.7, Qt::red), 0);
    EXPECT_EQ(colorInRing(img, x, y, 9.5, 12, Qt::red), 0);
    // Off the canvas: no circles anywhere but the centre mark.
    s.toggles.FlyToLat = 45;
    s.toggles.FlyToLon = 100;
    s.view.CenterAt(0, -150);
    s.view.ZoomIn();
    s.view.ZoomIn();
    img = paint(s, 800, 400);
    EXPECT_LE(countColor(img, Qt::red), 30);
}

TEST_F(MapPaint, PrintingPaintsWhiteAtTheJobsOrigin) {
    maptest::loadDatabase({});
    MapScene s;
    s.FirstPaint = false;
    s.colors.MapBackGroundColor = 0x00FFFF;
    setView(s.view, true, 400, 200, 1, 0, 0);
    QImage img = blankImage(500, 300, Qt::blue);
    QPainter p(&img);
    PaintTarget t;
    t.printing = true;
    t.orgX = 50;
    t.orgY = 40;
    t.width = 400;
    t.height = 200;
    DrawMapPaint(s, p, t);
    p.end();
    EXPECT_EQ(img.pixelColor(200, 100), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(20, 20), QColor(Qt::blue));    // outside the job's area
    EXPECT_EQ(img.pixelColor(460, 250), QColor(Qt::blue));
    EXPECT_EQ(img.pixelColor(50, 100), ToQColor(s.colors.EarthColor));
    EXPECT_EQ(img.pixelColor(250 - 6, 140 + 7), QColor(Qt::red));
}

// The same database painted with and without the culling index.
TEST_F(MapPaint, CullingIndexLeavesThePictureAlone) {
    struct V {
        bool flat;
        int zoom;
        double lat, lon;
    } views[] = {{true, 1, 0, 0},     {true, 6, 47, 8},      {true, 10, 47, 8},   {false, 1, 30, -100},
                 {false, 6, -33, 151}, {false, 10, 64, -22}, {true, 4, 10, 179}, {false, 3, 88, 0}};
    // Spread over the world, and crowded around each view's centre.
    auto items = maptest::randomNavaids(60000, 3);
    std::mt19937 rng(4);
    std::uniform_real_distribution<double> u(-0.3, 0.3);
    for (const V& c : views)
        for (int i = 0; i < 300; ++i)
            items.push_back(maptest::navaid(NAV_VOR, std::clamp(c.lat + u(rng), -90.0, 90.0), c.lon + u(rng) / 2));
    maptest::loadDatabase(items);
    for (const V& c : views) {
        MapScene culled, plain;
        plain.navIndex.SetEnabled(false);
        for (MapScene* s : {&culled, &plain}) {
            s->FirstPaint = false;
            s->toggles.ShowVor = s->toggles.ShowNdb = s->toggles.ShowAirports = true;
            s->toggles.ShowFixes = s->toggles.ShowIls = true;
            setView(s->view, c.flat, 800, 600, c.zoom, c.lat, c.lon);
        }
        const QImage want = paint(plain, 800, 600);
        EXPECT_EQ(paint(culled, 800, 600), want) << c.flat << " " << c.zoom;
        EXPECT_GT(countColor(want, ToQColor(DefaultColorSet.VorColor)), 0) << c.flat << " " << c.zoom;
    }
}

TEST_F(MapPaint, WidgetCopiesItsBitmap) {
    maptest::loadDatabase({});
    MapScene s;
    DrawMap w(s);
    w.resize(320, 200);
    bool painted = false;
    QObject::connect(&w, &DrawMap::Painted, [&] { painted = true; });
    const QImage shot = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(painted);
    EXPECT_EQ(w.ScreenBitmap.size(), QSize(320, 200));
    EXPECT_EQ(shot, w.ScreenBitmap);
    EXPECT_EQ(s.view.CanvasWidth, 320);
    EXPECT_EQ(w.objectName(), "DrawMap");
}

// A coastline over the date line at the first level: drawn at both edges of
// the map, never across it.
TEST_F(MapPaint, CoastlineOverTheDateLineIsNotDrawnAcross) {
    maptest::loadDatabase({});
    MapScene s;
    s.FirstPaint = false;
    s.toggles.ShowMap = true;
    s.colors.MapColor = 0x800000;
    const auto raw = [](double lat, double lon) {
        return MapPoint{int32_t(lat / MapLatUnit), int32_t(lon / MapLonUnit)};
    };
    for (int lon = 150; lon < 180; ++lon) s.outline.MapPoints.push_back(raw(10, lon));
    for (int lon = -179; lon <= -150; ++lon) s.outline.MapPoints.push_back(raw(10, lon));
    s.outline.MapPoints.push_back({0, 0});
    setView(s.view, true, 800, 400, 1, 0, 0);
    const QColor coast = ToQColor(s.colors.MapColor);
    EXPECT_EQ(countColor(paint(s, 800, 400), coast), 0);  // not loaded: nothing
    s.outline.MapLoaded = true;
    const QImage img = paint(s, 800, 400);
    int32_t x, y;
    s.view.LtoC(x, y, 0, 10);
    int left = 0, right = 0, middle = 0;
    for (int px = 0; px < 800; ++px) {
        const bool c = colorNear(img, px, y, coast);
        (px < 70 ? left : px > 730 ? right : middle) += c;
    }
    EXPECT_GT(left, 40);
    EXPECT_GT(right, 40);
    EXPECT_EQ(middle, 0);
}

// The default world's coastlines painted in both projections at two zoom
// levels (the layers' own pictures are in test_maplayers). The pictures go to
// $KRV_SCREENSHOT_DIR when it is set.
TEST_F(MapPaint, DefaultWorldScreenshots) {
    const auto folder = krvtest::distDir() / "system";
    MapScene s;
    if (LoadMaps(folder.string(), s.outline) == 0) GTEST_SKIP() << "no *.map in " << folder;
    ASSERT_GT(s.outline.MapPoints.size(), 10000u);
    maptest::loadDatabase({});
    s.FirstPaint = false;
    s.toggles.ShowMap = true;
    s.colors.MapColor = 0x800000;  // navy, apart from the silver world outline
    const QColor coast = ToQColor(s.colors.MapColor);
    const char* out = std::getenv("KRV_SCREENSHOT_DIR");
    struct Shot {
        const char* name;
        bool flat;
        int zoom;
        double lat, lon;
    } shots[] = {{"flat-1", true, 1, 0, 0},
                 {"flat-5", true, 5, 47, 8},
                 {"round-1", false, 1, 40, -30},
                 {"round-5", false, 5, 47, 8}};
    for (const Shot& shot : shots) {
        setView(s.view, shot.flat, 800, 600, shot.zoom, shot.lat, shot.lon);
        const QImage img = paint(s, 800, 600);
        if (out) img.save(QDir(out).filePath(QString("map-%1.png").arg(shot.name)));
        const int coastPixels = countColor(img, coast);
        EXPECT_GT(coastPixels, 800) << shot.name;
        if (!shot.flat && shot.zoom == 1) {
            // Nothing of the far side: no coastline outside the globe.
            for (int y = 0; y < 600; y += 3)
                for (int x = 0; x < 800; x += 3)
                    if (std::hypot(x - 400, y - 300) > 302) {
                        ASSERT_NE(img.pixelColor(x, y), coast) << x << "," << y;
                    }
        }
    }
}

}  // namespace
