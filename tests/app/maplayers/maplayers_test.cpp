// The map layers: what each draws at which zoom, its label texts and
// colours, checked through the recording canvas and on images.
#include "layerfixture.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <set>

using namespace maptest;

namespace {

// The distance from a line's top to its baseline for FONT, laid out as the
// map lays out its labels (no device: the static text's own layout).
double layoutAscent(const QFont& font) {
    QTextLayout layout(QStringLiteral("X"), font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    return line.ascent();
}

class MapLayers : public testing::Test {
protected:
    void SetUp() override {
        needApp();
        loadDatabase({});
        setPlan({});
    }
};

const QColor kGrey(0x80, 0x80, 0x80);

bool hasText(const RecordingCanvas& c, const QString& text) { return c.text(text) != nullptr; }

// Every kind around (47, 8), a centre there and a plan of a VOR and an
// airport; the centre file goes to DIR.
void loadEveryKind(const krvtest::TempDir& dir) {
    setCentres(dir.path().string(), {centre("LON", 47.1, 8.1, 127.1, 40, 1)});
    loadDatabase(everyKind(47, 8));
    setPlan({planItem(NAV_VOR, "ABC", 47, 8, 114.5, 0, 0),
             planItem(NAV_APT, "LSZH", 47.3, 8.4, 0, 22.46, 40, "ZURICH")});
}

bool anyTextContaining(const RecordingCanvas& c, const QString& part) {
    for (const QString& t : c.texts())
        if (t.contains(part)) return true;
    return false;
}

// At SymbolTransition the map is zoomed out: VORs without roses, fixes
// without labels, no ATIS and no markers; airway names are written from
// SymbolTransition on. One level closer everything is there.
TEST_F(MapLayers, ZoomRuleAtSymbolTransition) {
    loadDatabase(everyKind(47, 8));
    for (int transition : {6, 8}) {
        for (int zoom : {transition - 1, transition, transition + 1}) {
            SCOPED_TRACE(testing::Message() << "transition " << transition << " zoom " << zoom);
            MapScene s = makeScene(true, zoom, 47, 8);
            s.view.SymbolTransition = transition;
            allNavaidLayers(s.toggles, true);
            s.toggles.ShowIds = s.toggles.ShowFreqs = true;
            RecordingCanvas rec(800, 600);
            record(s, rec);
            const ColorSet& c = s.colors;
            const bool in = zoom > transition;

            // VOR: the square always, the rose (a circle and its ticks) only zoomed in.
            const auto squares = rec.inPen(q(c.VorColor), DrawCall::Polyline);
            ASSERT_EQ(squares.size(), 1u);
            EXPECT_EQ(squares[0]->points.size(), 5);
            EXPECT_EQ(squares[0]->points.boundingRect().size(), QSizeF(3, 3));
            EXPECT_EQ(rec.inPen(q(c.VorColor), DrawCall::Ellipse).size(), in ? 1u : 0u);
            EXPECT_EQ(rec.inPen(q(c.VorColor), DrawCall::Line).empty(), !in);

            // Fixes: a grey pixel below the transition, else a triangle; the
            // identifier only zoomed in.
            const auto triangles = rec.inPen(q(c.FixesColor), DrawCall::Polyline);
            EXPECT_EQ(triangles.size(), zoom < transition ? 0u : 1u);
            EXPECT_EQ(rec.inPen(kGrey, DrawCall::Point).size(), zoom < transition ? 1u : 0u);
            EXPECT_EQ(hasText(rec, "FIXAB"), in);

            // Airway names from the transition on.
            EXPECT_EQ(hasText(rec, "J55"), zoom >= transition);
            EXPECT_EQ(hasText(rec, "V12"), zoom >= transition);
            EXPECT_FALSE(rec.inPen(q(c.JRoutesColor), DrawCall::Line).empty());

            // ATIS and markers only zoomed in.
            EXPECT_EQ(rec.inPen(q(c.AtisColor)).empty(), !in);
            EXPECT_EQ(anyTextContaining(rec, "Atis"), in);
            for (TColor marker : {c.ImColor, c.MmColor, c.OmColor})
                EXPECT_EQ(rec.inPen(q(marker), DrawCall::Rect).size(), in ? 1u : 0u);
        }
    }
}

TEST_F(MapLayers, PlanOfOneItemDrawsNothing) {
    setPlan({planItem(NAV_VOR, "ABC", 47, 8, 114.5, 0, 0)});
    MapScene s = makeScene(true, 8, 47, 8);
    s.toggles.PlanShown = true;
    s.toggles.ShowIds = s.toggles.ShowFreqs = true;
    RecordingCanvas rec(800, 600);
    {
        QPainter p(&rec);
        DrawFlightPlan(s, p);
    }
    EXPECT_TRUE(rec.calls().empty());

    // A second item: the leg, two diamonds and their labels.
    setPlan({planItem(NAV_VOR, "ABC", 47, 8, 114.5, 0, 0),
             planItem(NAV_APT, "LSZH", 47.3, 8.4, 0, 22.46, 40, "ZURICH")});
    {
        QPainter p(&rec);
        DrawFlightPlan(s, p);
    }
    EXPECT_FALSE(rec.inPen(Qt::blue, DrawCall::Line).empty());
    EXPECT_EQ(rec.inPen(Qt::blue, DrawCall::Polyline).size(), 2u);
    EXPECT_TRUE(hasText(rec, "ABC @ 114.50"));
    EXPECT_TRUE(hasText(rec, "ZURICH"));
    EXPECT_TRUE(hasText(rec, "22.5 nm @ 40 - ZURICH"));
}

// The waypoint and leg labels by toggle, their side by heading, and the
// waypoints in their navaid symbols when only the plan is shown.
TEST_F(MapLayers, FlightPlanLabelsAndPlanOnly) {
    setPlan({planItem(NAV_VOR, "ABC", 47, 8, 114.5, 0, 0, "ALPHA"),
             planItem(NAV_NDB, "XY", 47.1, 8.3, 350, 13.0, 120, "XRAY"),
             planItem(NAV_TOC, "", 47.2, 8.5, 0, 9.0, 60, "TOC"),
             planItem(NAV_FIX, "FIXAB", 47.25, 8.6, 0, 5.0, 60, "FIXAB"),
             planItem(NAV_APT, "LSZH", 47.3, 8.7, 0, 4.4, 60, "ZURICH")});
    struct Case {
        bool ids, freqs;
        std::vector<QString> want, absent;
    } cases[] = {
        {true, true, {"ABC @ 114.50", "XY @ 350.00", "TOC", "ZURICH", "13.0 nm @ 120 - XRAY"}, {"FIXAB"}},
        {true, false, {"ABC", "XY", "TOC", "ZURICH", "5.0 nm @ 60 - FIXAB"}, {"FIXAB", "ABC @ 114.50"}},
        {false, true, {"114.50", "350.00", "TOC"}, {"ZURICH", "13.0 nm @ 120 - XRAY"}},
        {false, false, {}, {"TOC", "ABC", "114.50"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ids << c.freqs);
        MapScene s = makeScene(true, 8, 47.15, 8.35);
        s.toggles.PlanShown = true;
        s.toggles.ShowIds = c.ids;
        s.toggles.ShowFreqs = c.freqs;
        RecordingCanvas rec(800, 600);
        record(s, rec);
        for (const QString& t : c.want) EXPECT_TRUE(hasText(rec, t)) << t.toStdString();
        for (const QString& t : c.absent) EXPECT_FALSE(hasText(rec, t)) << t.toStdString();
        EXPECT_EQ(rec.inPen(Qt::blue, DrawCall::Polyline).size(), 5u);  // the diamonds
        if (c.ids && c.freqs) {
            // Heading 120: the waypoint label above right, the leg label above
            // the leg's midpoint; heading 0: below right.
            int32_t x, y;
            s.view.LtoC(x, y, 8.3, 47.1);
            // Labels are placed by their top left corner; the baseline lies
            // one line ascent below it, as the text layout measures it (a
            // fractional figure with some fonts).
            const double ascent = layoutAscent(rec.text("XY @ 350.00")->font);
            EXPECT_EQ(rec.text("XY @ 350.00")->points[0], QPointF(x + 10, y - 10 + ascent));
            int32_t x0, y0;
            s.view.LtoC(x0, y0, 8, 47);
            EXPECT_EQ(rec.text("ABC @ 114.50")->points[0], QPointF(x0 + 5, y0 + 5 + ascent));
            EXPECT_LT(rec.text("13.0 nm @ 120 - XRAY")->points[0].y(), (y0 + y) / 2 + ascent);
        }
    }

    // Only the plan: no diamonds, the VOR and NDB symbols in their colours,
    // the fix as its triangle; the legs are still drawn.
    MapScene s = makeScene(true, 8, 47.15, 8.35);
    s.toggles.PlanShown = s.toggles.PlanOnly = true;
    s.toggles.ShowVor = true;  // database layers stay off whatever their toggles say
    s.toggles.ShowIds = true;
    loadDatabase({krvtest::navaid(NAV_VOR, "DBV", 47.12, 8.3)});
    RecordingCanvas rec(800, 600);
    record(s, rec);
    EXPECT_TRUE(rec.inPen(Qt::blue, DrawCall::Polyline).empty());
    EXPECT_EQ(rec.inPen(Qt::blue, DrawCall::Line).size() >= 4, true);
    EXPECT_EQ(rec.inPen(q(s.colors.VorColor), DrawCall::Polyline).size(), 1u);  // the plan's VOR only
    EXPECT_EQ(rec.inPen(q(s.colors.VorColor), DrawCall::Ellipse).size(), 1u);  // zoomed in: its rose
    EXPECT_FALSE(rec.inPen(q(s.colors.NdbColor), DrawCall::Ellipse).empty());
    EXPECT_EQ(rec.inPen(q(s.colors.FixesColor), DrawCall::Polyline).size(), 1u);
    EXPECT_TRUE(hasText(rec, "ABC"));
    EXPECT_TRUE(hasText(rec, "FIXAB"));
    EXPECT_FALSE(hasText(rec, "DBV"));
    EXPECT_FALSE(hasText(rec, "ZURICH"));  // airports have no symbol of their own

    // Zoomed out, a plan's fix is a pixel in the fixes' colour.
    s = makeScene(true, 4, 47.15, 8.35);
    s.toggles.PlanShown = s.toggles.PlanOnly = true;
    RecordingCanvas out(800, 600);
    record(s, out);
    EXPECT_EQ(out.inPen(q(s.colors.FixesColor), DrawCall::Point).size(), 1u);
}

// With identifiers and frequencies off, the grid's labels are the only texts
// of a map with everything on.
TEST_F(MapLayers, WithoutIdsAndFrequenciesOnlyTheGridWrites) {
    krvtest::TempDir dir;
    loadEveryKind(dir);
    for (int zoom : {4, 8, 11}) {
        SCOPED_TRACE(zoom);
        MapScene s = makeScene(true, zoom, 47, 8);
        allNavaidLayers(s.toggles, true);
        s.toggles.ShowMap = s.toggles.ShowGrid = s.toggles.PlanShown = true;
        RecordingCanvas rec(800, 600);
        record(s, rec);
        const auto texts = rec.ofKind(DrawCall::Text);
        EXPECT_FALSE(texts.empty());
        const QRegularExpression gridLabel(R"(^-?\d+( \d+' \d+")?$)");
        for (const DrawCall* t : texts) {
            EXPECT_EQ(t->penColor(), q(s.colors.GridTextColor)) << t->text.toStdString();
            EXPECT_TRUE(gridLabel.match(t->text).hasMatch()) << t->text.toStdString();
        }

        // Identifiers on: the layers write in their own colours.
        s.toggles.ShowIds = true;
        RecordingCanvas ids(800, 600);
        record(s, ids);
        std::set<QRgb> colours;
        for (const DrawCall* t : ids.ofKind(DrawCall::Text)) colours.insert(t->penColor().rgb());
        if (zoom > s.view.SymbolTransition) {
            for (TColor c : {s.colors.VorTextColor, s.colors.NdbTextColor, s.colors.IlsTextColor,
                             s.colors.AtisTextColor, s.colors.AirportTextColor, s.colors.FixesTextColor,
                             s.colors.CentersTextColor, s.colors.FlightPlanTextColor})
                EXPECT_TRUE(colours.count(q(c).rgb())) << std::hex << c;
        } else {
            EXPECT_TRUE(colours.count(q(s.colors.VorTextColor).rgb()));
            EXPECT_FALSE(colours.count(q(s.colors.AirportTextColor).rgb()));
        }
    }
    CloseCenterDatabase();
}

// Runways in the colour of their surface, stretched by the flat view's
// latitude scale, and only zoomed in.
TEST_F(MapLayers, RunwaySurfaceColoursAndZoom) {
    struct Case {
        double code;
        QColor want;
    } cases[] = {{0, QColor(0x80, 0x80, 0)},   {1, QColor(0xC0, 0xC0, 0xC0)}, {2, QColor(0x80, 0x80, 0x80)},
                 {3, QColor(0, 0x80, 0)},      {3.7, QColor(0, 0x80, 0)},     {7, QColor(Qt::black)},
                 {-1, QColor(Qt::black)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        loadDatabase({runway("09", 47, 8, c.code, 90, 10000, 150)});
        MapScene s = makeScene(true, 10, 47.05, 8);
        s.toggles.ShowAirports = true;
        const QImage img = picture(s);
        int32_t x, y;
        ASSERT_TRUE(s.view.LtoC(x, y, 8, 47));
        // 10,000 ft at level 10 is 31 pixels, 45 after the flat view's
        // stretch at 47 degrees north.
        int run = 0;
        for (int px = x - 40; px <= x + 40; ++px) run += img.pixelColor(px, y) == c.want;
        EXPECT_GE(run, 43);
        EXPECT_LE(run, 46);
        EXPECT_EQ(img.pixelColor(x, y - 3), QColor(Qt::white));

        s = makeScene(true, s.view.SymbolTransition, 47.05, 8);
        s.toggles.ShowAirports = true;
        EXPECT_EQ(countColor(picture(s), c.want), 0);
    }
}

// The wide pen from level 6 on, and the identifier written along the
// runway: turned clockwise by its heading.
TEST_F(MapLayers, RunwayWidthAndRotatedIdent) {
    loadDatabase({runway("14", 47, 8, 2, 140, 10000, 300)});
    MapScene s = makeScene(true, 13, 47, 8);
    s.toggles.ShowAirports = s.toggles.ShowIds = true;
    RecordingCanvas rec(800, 600);
    record(s, rec);
    const auto lines = rec.inPen(kGrey, DrawCall::Line);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->pen.width(), s.view.MetresToPixels(300 * 0.3048));
    EXPECT_GT(lines[0]->pen.width(), 1);
    const DrawCall* ident = rec.text("14");
    ASSERT_TRUE(ident);
    EXPECT_NEAR(ident->rotation(), 140, 1e-6);
    EXPECT_EQ(ident->penColor(), q(s.colors.AirportTextColor));
}

// A coastline over the date line is never drawn across the flat map: at the
// first level, and further in where the window reaches the date line.
TEST_F(MapLayers, CoastlineOverTheDateLine) {
    MapScene base;
    base.outline.MapLoaded = true;
    const auto raw = [](double lat, double lon) {
        return MapPoint{int32_t(lat / MapLatUnit), int32_t(std::clamp(lon / MapLonUnit, -2147483648.0, 2147483647.0))};
    };
    for (int lon = 160; lon <= 180; ++lon) base.outline.MapPoints.push_back(raw(10, lon));
    for (int lon = -180; lon <= -160; ++lon) base.outline.MapPoints.push_back(raw(10.5, lon));
    base.outline.MapPoints.push_back({0, 0});
    struct View {
        int zoom;
        double lon;
    } views[] = {{1, 0}, {2, 150}, {2, -150}, {3, 175}};
    for (const View& view : views) {
        SCOPED_TRACE(testing::Message() << view.zoom << " " << view.lon);
        MapScene s = makeScene(true, view.zoom, 10, view.lon);
        s.outline = base.outline;
        s.toggles.ShowMap = true;
        RecordingCanvas rec(800, 600);
        record(s, rec);
        double drawn = 0;
        for (const DrawCall* c : rec.inPen(q(s.colors.MapColor))) {
            for (int i = 1; i < c->points.size(); ++i) {
                const double dx = std::fabs(c->points[i].x() - c->points[i - 1].x());
                EXPECT_LT(dx, 100) << "a line across the map";
                drawn += dx;
            }
        }
        EXPECT_GT(drawn, 20);
    }
}

// The grid's spacing and labels by zoom level, and none in the round view.
TEST_F(MapLayers, GridSpacingAndLabels) {
    struct Case {
        int zoom;
        double lat, lon;
        std::vector<QString> want, absent;
    } cases[] = {
        {1, 0, 0, {"-60", "-30", "0", "30", "60", "-150", "150"}, {"180", "-180", "45", "-165"}},
        {3, 45, 10, {"40", "50", "10", "20"}, {"45", "15"}},
        {5, 45, 10, {"45", "10", "15"}, {"46"}},
        {7, 45, 10, {"45", "46", "10", "11"}, {"45 30' 0\""}},
        {9, 47.1, 8.1, {"47 0' 0\"", "47 15' 0\"", "8 0' 0\"", "8 15' 0\""}, {"47"}},
        {10, -0.1, -0.1, {"0 0' 0\"", "-0 7' 30\"", "-0 15' 0\"", "0 7' 30\""}, {"--0 7' 30\"", "0 -7' 30\""}},
        {10, -10.55, 170.4, {"-10 30' 0\"", "170 22' 30\""}, {"--10 30' 0\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zoom << " " << c.lat << "," << c.lon);
        MapScene s = makeScene(true, c.zoom, c.lat, c.lon, 800, 400);
        s.toggles.ShowGrid = true;
        RecordingCanvas rec(800, 400);
        record(s, rec);
        for (const QString& t : c.want) EXPECT_TRUE(hasText(rec, t)) << t.toStdString();
        for (const QString& t : c.absent) EXPECT_FALSE(hasText(rec, t)) << t.toStdString();
        EXPECT_FALSE(rec.inPen(q(s.colors.GridColor), DrawCall::Line).empty());
    }
    MapScene round = makeScene(false, 3, 45, 10);
    round.toggles.ShowGrid = true;
    RecordingCanvas rec(800, 600);
    record(round, rec);
    EXPECT_TRUE(rec.texts().empty());
    EXPECT_TRUE(rec.inPen(q(round.colors.GridColor)).empty());
}

// VOR and NDB labels by toggle: one line zoomed out, a box of name and
// identifier with large symbols zoomed in.
TEST_F(MapLayers, VorAndNdbLabels) {
    loadDatabase({withFreq(krvtest::navaid(NAV_VOR, "ABC", 47, 8, "ALPHA"), 114.5),
                  withFreq(krvtest::navaid(NAV_NDB, "XY", 47.1, 8.2, "XRAY"), 350)});
    struct Case {
        bool in, large, ids, freqs;
        std::vector<QString> want;
    } cases[] = {
        {false, false, true, true, {"ABC (114.50)", "XY (350.00)"}},
        {false, false, true, false, {"ABC", "XY"}},
        {false, false, false, true, {"114.50", "350.00"}},
        {true, false, true, true, {"ABC (114.50)", "XY (350.00)"}},
        {false, true, true, true, {"ABC (114.50)", "XY (350.00)"}},  // zoomed out: no box
        {true, true, true, true, {"ALPHA", "ABC (114.50)", "XRAY", "350.00 XY"}},
        {true, true, true, false, {"ALPHA", "ABC", "XRAY", "XY"}},
        {true, true, false, true, {"114.50", "350.00"}},
        {true, true, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in << c.large << c.ids << c.freqs);
        MapScene s = makeScene(true, c.in ? 9 : 6, 47.05, 8.1);
        s.view.LargeSymbols = c.large;
        s.toggles.ShowVor = s.toggles.ShowNdb = true;
        s.toggles.ShowIds = c.ids;
        s.toggles.ShowFreqs = c.freqs;
        RecordingCanvas rec(800, 600);
        record(s, rec);
        std::vector<QString> texts = rec.texts(), want = c.want;
        std::sort(texts.begin(), texts.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(texts, want);
        // Boxes in the layer's colour around the box labels.
        const bool boxes = c.in && c.large && (c.ids || c.freqs);
        EXPECT_EQ(rec.inPen(q(s.colors.VorColor), DrawCall::Rect).size(), boxes ? 1u : 0u);
        EXPECT_EQ(rec.inPen(q(s.colors.NdbColor), DrawCall::Rect).size(), boxes ? 1u : 0u);
        const std::set<QString> vorTexts = {"ABC (114.50)", "ABC", "114.50", "ALPHA"};
        for (const DrawCall* t : rec.ofKind(DrawCall::Text)) {
            const bool vor = vorTexts.count(t->text) > 0;
            EXPECT_EQ(t->penColor(), q(vor ? s.colors.VorTextColor : s.colors.NdbTextColor)) << t->text.toStdString();
        }
    }
}

// The ILS feather points away along the course, and the label hangs off its
// tip by a leader line to the box's nearest corner, turning around the tip
// when its place is taken.
TEST_F(MapLayers, IlsFeatherAndLeaderLine) {
    loadDatabase({ils("IZZ", 47, 8, 110.3, 90)});
    for (bool crowded : {false, true}) {
        SCOPED_TRACE(crowded);
        MapScene s = makeScene(true, 10, 47, 8);
        s.toggles.ShowIds = s.toggles.ShowFreqs = true;
        int32_t x, y;
        ASSERT_TRUE(s.view.LtoC(x, y, 8, 47));
        const int32_t length = s.view.MetresToPixels(4000);
        const int32_t dx = int32_t(std::nearbyint(length / std::cos(47 * M_PI / 180)));
        const QPoint tip(x - dx, y);
        if (crowded)  // something where the label would go
            s.view.LabelRects.AddLabelRect({x - 2 * dx, y - 20, x - dx + 2, y + 20});
        RecordingCanvas rec(800, 600);
        {
            QPainter p(&rec);
            DrawIls(s, p);
        }
        const QColor pen = q(s.colors.IlsColor);
        const auto feather = rec.inPen(pen, DrawCall::Polyline);
        ASSERT_EQ(feather.size(), 1u);
        EXPECT_EQ(feather[0]->points.size(), 4);
        EXPECT_EQ(feather[0]->points.boundingRect().left(), tip.x());
        const DrawCall* label = rec.text("IZZ (110.30)");
        ASSERT_TRUE(label);
        const auto boxes = rec.inPen(pen, DrawCall::Rect);
        ASSERT_EQ(boxes.size(), 1u);
        const QRectF box = boxes[0]->rect;
        // The leader line: from the tip to the corner of the box nearest to it.
        // (The recorded rectangle is the pixels' extent, one less than the
        // canvas rectangle's right and bottom.)
        const QPointF corners[] = {box.topLeft(), box.bottomLeft() + QPointF(0, 1), box.topRight() + QPointF(1, 0),
                                   box.bottomRight() + QPointF(1, 1)};
        const QPointF* nearest = &corners[0];
        for (const QPointF& c : corners)
            if (QLineF(tip, c).length() < QLineF(tip, *nearest).length()) nearest = &c;
        bool leader = false;
        for (const DrawCall* l : rec.inPen(pen, DrawCall::Line)) {
            if (l->points[0] == QPointF(tip) && QLineF(l->points[1], *nearest).length() <= 1.5) leader = true;
        }
        EXPECT_TRUE(leader);
        // The default place is one and a half feather lengths out; a taken
        // place turns the label around the tip at the same distance.
        const QPointF topLeft(box.left(), box.top() + 1);
        const QPointF place(std::nearbyint(x - 1.5 * dx), y);
        if (!crowded) {
            EXPECT_EQ(topLeft, place);
        } else {
            EXPECT_NE(topLeft, place);
            EXPECT_NEAR(QLineF(tip, topLeft).length(), QLineF(tip, place).length(), 2);
        }
    }
}

// Only active centres are drawn: a dashed range circle and the label by
// toggle.
TEST_F(MapLayers, ControlCentres) {
    krvtest::TempDir dir;
    setCentres(dir.path().string(), {centre("LONDN", 51.5, -0.5, 127.1, 40, 1),
                                     centre("OFF", 51.6, 0.5, 120, 40, 0),
                                     centre("FAR", -30, 100, 120, 40, 1)});
    struct Case {
        bool ids, freqs;
        const char* want;
    } cases[] = {{true, true, "LONDN @ 127.10 (40 nm)"},
                 {true, false, "LONDN (40 nm)"},
                 {false, true, "127.10 (40 nm)"},
                 {false, false, nullptr}};
    for (const Case& c : cases) {
        MapScene s = makeScene(true, 7, 51.5, 0);
        s.toggles.ShowCenters = true;
        s.toggles.ShowIds = c.ids;
        s.toggles.ShowFreqs = c.freqs;
        RecordingCanvas rec(800, 600);
        record(s, rec);
        const auto circles = rec.inPen(q(s.colors.CentersColor), DrawCall::Ellipse);
        ASSERT_EQ(circles.size(), 1u);
        EXPECT_EQ(circles[0]->pen.style(), Qt::DashLine);
        // 40 nm, wider by the flat view's stretch at 51.5 degrees north.
        const int32_t r = s.view.MetresToPixels(40 * 1852);
        EXPECT_NEAR(circles[0]->rect.height(), 2 * r - 1, 1);
        EXPECT_NEAR(circles[0]->rect.width(), 2 * int32_t(r / std::cos(51.5 * M_PI / 180)) - 1, 1);
        if (c.want) {
            ASSERT_EQ(rec.texts().size(), 1u);
            EXPECT_EQ(rec.texts()[0], c.want);
            EXPECT_EQ(rec.text(c.want)->penColor(), q(s.colors.CentersTextColor));
        } else {
            EXPECT_TRUE(rec.texts().empty());
        }
    }
    CloseCenterDatabase();
}

// The track: its first point and every fifth, joined in order; not across
// the flat map at the date line.
TEST_F(MapLayers, FlightTrackEveryFifthPoint) {
    MapScene s = makeScene(true, 6, 47, 8);
    s.toggles.TrackShown = true;
    for (int i = 0; i < 12; ++i) s.FlightTrack.push_back({i, 47 + 0.01 * i, 8 + 0.02 * i * (i % 5 ? -1 : 1)});
    RecordingCanvas rec(800, 600);
    record(s, rec);
    const auto lines = rec.inPen(q(s.colors.FlightPathColor), DrawCall::Line);
    ASSERT_EQ(lines.size(), 2u);
    int32_t x, y;
    for (int k = 0; k < 2; ++k) {
        s.view.LtoC(x, y, s.FlightTrack[5 * k].Lon, s.FlightTrack[5 * k].Lat);
        EXPECT_EQ(lines[k]->points[0], QPointF(x, y));
        s.view.LtoC(x, y, s.FlightTrack[5 * k + 5].Lon, s.FlightTrack[5 * k + 5].Lat);
        EXPECT_EQ(lines[k]->points[1], QPointF(x, y));
    }

    s = makeScene(true, 1, 0, 0);
    s.toggles.TrackShown = true;
    for (int i = 0; i < 15; ++i) s.FlightTrack.push_back({i, 10, i < 10 ? 179.0 - i % 5 : -179.0});
    RecordingCanvas wrap(800, 600);
    record(s, wrap);
    EXPECT_EQ(wrap.inPen(q(s.colors.FlightPathColor), DrawCall::Line).size(), 1u);
}

// Every layer leaves the canvas as it found it: pen, brush, font, transform
// and background.
TEST_F(MapLayers, LayersPutTheCanvasBack) {
    krvtest::TempDir dir;
    loadEveryKind(dir);
    using Layer = void (*)(MapScene&, QPainter&);
    const Layer layers[] = {DrawCC,   DrawAirportZones, DrawVor,   DrawAtis, DrawNdb,        DrawFlightPlan,
                            DrawAirports, DrawJroutes,  DrawVAwys, DrawIls,  DrawGps,        DrawMaps,
                            reDrawgrid,   DrawFlightPath};
    for (bool planOnly : {false, true}) {
        MapScene s = makeScene(true, 10, 47, 8);
        s.toggles.ShowIds = s.toggles.ShowFreqs = true;
        s.toggles.PlanOnly = planOnly;
        setLarge(s, true);
        s.outline.MapLoaded = true;
        s.outline.MapPoints = {{int32_t(47 / MapLatUnit), int32_t(8 / MapLonUnit)},
                               {int32_t(47.1 / MapLatUnit), int32_t(8.1 / MapLonUnit)}};
        s.FlightTrack = {{0, 47, 8}, {1, 47, 8}, {2, 47, 8}, {3, 47, 8}, {4, 47, 8}, {5, 47.1, 8.1}};
        QImage img(800, 600, QImage::Format_RGB32);
        QPainter p(&img);
        const QPen pen(QColor(1, 2, 3), 1, Qt::DotLine);
        const QBrush brush(QColor(4, 5, 6), Qt::Dense3Pattern);
        QFont font("Arial");
        font.setPointSize(9);
        font.setUnderline(true);
        int i = 0;
        auto check = [&](const char* what) {
            SCOPED_TRACE(testing::Message() << what << " " << i);
            EXPECT_EQ(p.pen(), pen);
            EXPECT_EQ(p.brush(), brush);
            EXPECT_EQ(p.font(), font);
            EXPECT_TRUE(p.transform().isIdentity());
            EXPECT_EQ(p.backgroundMode(), Qt::TransparentMode);
        };
        for (Layer layer : layers) {
            p.setPen(pen);
            p.setBrush(brush);
            p.setFont(font);
            layer(s, p);
            check("layer");
            ++i;
        }
        for (int type : {NAV_IM, NAV_MM, NAV_OM}) {
            DrawMarkers(s, p, type);
            check("markers");
        }
    }
    CloseCenterDatabase();
}

// The culling index hands the layers exactly what the plain walk would: the
// same picture with every layer and label on.
TEST_F(MapLayers, CullingLeavesThePictureAlone) {
    std::vector<BglItem> items;
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> du(-1.5, 1.5);
    for (const auto& centre : {std::pair{47.0, 8.0}, std::pair{-33.9, 151.2}, std::pair{64.1, -21.9}})
        for (int i = 0; i < 20; ++i)
            for (const BglItem& b : everyKind(centre.first + du(rng), centre.second + du(rng))) items.push_back(b);
    struct V {
        bool flat;
        int zoom;
        double lat, lon;
    } views[] = {{true, 7, 47, 8}, {true, 10, 47.2, 8.3}, {false, 7, -33.9, 151.2}, {false, 9, 64.1, -21.9},
                 {false, 2, 40, 0}};
    for (const V& c : views)
        for (const BglItem& b : everyKind(c.lat, c.lon)) items.push_back(b);
    loadDatabase(items);
    for (const V& c : views) {
        SCOPED_TRACE(testing::Message() << c.flat << " " << c.zoom);
        MapScene culled = makeScene(c.flat, c.zoom, c.lat, c.lon), plain = makeScene(c.flat, c.zoom, c.lat, c.lon);
        plain.navIndex.SetEnabled(false);
        for (MapScene* s : {&culled, &plain}) {
            allNavaidLayers(s->toggles, true);
            s->toggles.ShowIds = s->toggles.ShowFreqs = true;
        }
        const QImage want = picture(plain);
        EXPECT_EQ(picture(culled), want);
        EXPECT_GT(countColor(want, q(plain.colors.VawyColor)), 0);
    }
}

}  // namespace
