// The chart: its scale, its drawing in every type (checked by the colours of
// pixels at the places the plot's geometry gives, never at text), its
// colour schemes, the printed page and the mouse.
#include "utilfixture.h"

#include "utilities/chartscheme.h"
#include "utilities/txgraph.h"
#include "utilities/xgraph.h"

#include "profile.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTest>

#include <cmath>
#include <vector>

namespace {

using utiltest::UtilTest;

// kBlack is colour 0, kLime colour 1 and kBlue colour 2 in the default scheme; kWhite is the
// background of drawn().
const QColor kBlack(0, 0, 0), kWhite(255, 255, 255), kLime(0, 255, 0), kBlue(0, 0, 255), kRed(255, 0, 0);

int rnd(double v) { return int(std::nearbyint(v)); }

// The geometry the chart must have, worked out from its plot rectangle.
struct Expected {
    int stepX, stepY, y0;
    double step;
    int x(int q) const { return left + q * stepX; }
    int y(double v) const { return y0 - rnd(v / step * stepY); }
    int left;
};

// zeroOffset lifts the zero line that many steps above the bottom of the plot; with 20 steps and
// offset 5 it lies 15 bands below Top.
Expected expected(const XGraph& c, int steps, int zeroOffset, double step) {
    Expected e;
    e.left = c.Left;
    e.stepX = rnd(double(c.Width - c.Left) / (c.PointCount() + 1));
    e.stepY = rnd(double(c.Height) / (steps + 1));
    e.y0 = c.Top + (steps - zeroOffset) * e.stepY;
    e.step = step;
    return e;
}

QColor pixel(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

class Chart : public UtilTest {
protected:
    // A chart of one series with VALUES, scaled.
    void fill(XGraph& c, const std::vector<double>& values, int series = 1) {
        // Points count from 1; every value must be accepted.
        for (size_t i = 0; i < values.size(); ++i) ASSERT_TRUE(c.SetChartValue(series, int(i) + 1, values[i]));
    }
    // The chart drawn on a white picture of its own.
    QImage drawn(XGraph& c, bool printing = false, bool* known = nullptr) {
        QImage image(800, 520, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        const bool ok = c.Draw(p, printing);
        if (known) *known = ok;
        return image;
    }
    // A fixed plot rectangle, so the expected geometry can be worked out.
    static XGraph plain() {
        XGraph c;
        c.Left = 45;
        c.Top = 40;
        c.Width = 520;
        c.Height = 400;
        return c;
    }
    void writeScheme(int scheme, int index, const char* text) {
        // Raw text is written under "Scheme<n>", key "<index>", so unreadable entries can be
        // tested too.
        krv::Profile ini(CompassIniPath());
        ASSERT_TRUE(ini.writeString("Scheme" + std::to_string(scheme), std::to_string(index), text));
    }
};

// ---- scale ----

TEST_F(Chart, ScaleFromTheValues) {
    struct Case {
        const char* what;
        std::vector<double> values;
        double step;
        int steps, zeroOffset, points, type;
        bool negative;
        const char* firstLabel;
        const char* lastLabel;  // label steps + 1
    } cases[] = {
        // 35000 * 1.1 / 20 = 1925 per step, 21 labels from 0 to 38500.
        {"profile", {1000, 35000, 20000}, 1925, 20, 0, 3, 1, false, "0", "38500"},
        // Trailing zeros are no points.
        {"trailing zeros", {1000, 5000, 3000, 0, 0}, 275, 20, 0, 3, 1, false, "0", "5500"},
        {"nothing", {}, 1, 1, 0, 0, 1, false, "0", "1"},
        // Values too small for 20 steps: steps of 1 up to the largest.
        {"small", {5, 3}, 1, 5, 0, 2, 1, false, "0", "5"},
        // Below zero: lines, the zero line 5 steps up.
        {"negative", {-2000, 5000}, 385, 20, 5, 2, 3, true, "-1925", "5775"},
    };
    // YLabel(1) is the bottom label and YLabel(steps + 1) the top one. Negative values turn the
    // chart into lines (type 3): -2000 and 5000 span 7000, and 7000 * 1.1 / 20 = 385, with 5 steps
    // below zero (-1925) and 15 above (5775).
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        XGraph c;
        fill(c, k.values);
        c.Recompute();
        EXPECT_EQ(double(c.Step()), k.step);
        EXPECT_EQ(c.Steps(), k.steps);
        EXPECT_EQ(c.ZeroOffset(), k.zeroOffset);
        EXPECT_EQ(c.PointCount(), k.points);
        EXPECT_EQ(c.GraphType(), k.type);
        EXPECT_EQ(c.Negative(), k.negative);
        EXPECT_EQ(c.YLabel(1), k.firstLabel);
        EXPECT_EQ(c.YLabel(k.steps + 1), k.lastLabel);
    }
}

TEST_F(Chart, StackedBarsScaleAndAverages) {
    XGraph c;
    c.DefaultGraphType = XGraph::gtStackedBars;
    fill(c, {100, 200}, 1);
    fill(c, {300, 100}, 2);
    c.Recompute();
    EXPECT_EQ(c.GraphType(), XGraph::gtStackedBars);
    EXPECT_EQ(c.SeriesCount(), 2);
    // The highest stack (point 1: 100 + 300) fits under the value axis.
    EXPECT_EQ(double(c.Step()), std::nearbyint(400 * 1.1 / 20));
    EXPECT_GE(double(c.Step()) * c.Steps(), 400);
    // Each average is taken over the series at one point: (100 + 300) / 2 = 200, (200 + 100) / 2 =
    // 150, and point 3, which has no values, gives 0.
    EXPECT_EQ(double(c.Average(1)), 200);
    EXPECT_EQ(double(c.Average(2)), 150);
    EXPECT_EQ(double(c.Average(3)), 0);

    // A new scale starts from the steps asked for again.
    XGraph d;
    fill(d, {5});
    d.Recompute();
    EXPECT_EQ(d.Steps(), 5);
    // The value 5000 replaces the earlier 5 at point 1; 20 steps are tried again, giving 5000 *
    // 1.1 / 20 = 275.
    fill(d, {5000});
    d.Recompute();
    EXPECT_EQ(d.Steps(), 20);
    EXPECT_EQ(double(d.Step()), 275);
}

TEST_F(Chart, ValuesAndTexts) {
    XGraph c;
    // Series and points both range from 1 to 500, and NaN is refused.
    EXPECT_FALSE(c.SetChartValue(0, 1, 5));
    EXPECT_FALSE(c.SetChartValue(1, 501, 5));
    EXPECT_FALSE(c.SetChartValue(501, 1, 5));
    EXPECT_FALSE(c.SetChartValue(1, 1, std::nan("")));
    EXPECT_TRUE(c.SetChartValue(500, 500, 7));
    EXPECT_EQ(double(c.ChartValue(500, 500)), 7);
    EXPECT_FALSE(c.Negative());
    EXPECT_TRUE(c.SetChartValue(1, 1, -0.5));
    // -0.5 is accepted as a value but leaves the chart not negative.
    EXPECT_FALSE(c.Negative());  // only -1 or less marks the chart at once
    EXPECT_TRUE(c.SetChartValue(1, 2, -1));
    EXPECT_TRUE(c.Negative());

    const QString long100(100, QChar('x'));
    // Every text is cut to 70 characters.
    c.SetChartHeader(long100);
    c.SetXAxisHeader(long100);
    c.SetPointLabel(3, long100);
    c.SetSeriesLegend(2, long100);
    EXPECT_EQ(c.Header().size(), 70);
    EXPECT_EQ(c.XAxisHeader().size(), 70);
    EXPECT_EQ(c.PointLabel(3).size(), 70);
    EXPECT_EQ(c.SeriesLegend(2).size(), 70);

    // After clearing, point labels fall back to their numbers and one series with a step of 1 is
    // left.
    c.ClearChart();
    EXPECT_FALSE(c.Negative());
    EXPECT_EQ(c.Header(), "");
    EXPECT_EQ(c.PointLabel(3), "3");
    EXPECT_EQ(c.PointLabel(500), "500");
    EXPECT_EQ(c.SeriesLegend(2), "");
    EXPECT_EQ(double(c.ChartValue(500, 500)), 0);
    EXPECT_EQ(c.SeriesCount(), 1);
    EXPECT_EQ(double(c.Step()), 1);
}

TEST_F(Chart, PointLabelsAndNumbers) {
    struct Case {
        const char* what;
        int points;
        int labelLength;
        int type;
        std::vector<int> marked;
        bool numbered;
    } cases[] = {
        {"49 short labels", 49, 4, XGraph::gtLinesWithMarkers, {}, false},
        {"50 short labels: every tenth", 50, 4, XGraph::gtLinesWithMarkers, {10, 20, 30, 40, 50}, false},
        {"long labels are numbered", 12, 10, XGraph::gtBars, {}, true},
        {"50 long labels: every tenth number", 55, 10, XGraph::gtBars, {10, 20, 30, 40, 50}, true},
        {"delta average always numbers", 3, 2, XGraph::gtDeltaAverage, {}, true},
    };
    // Each label is labelLength - 1 repeated letters and a last digit: length 4 counts as short
    // and 10 as long. From 50 points on only multiples of ten are marked, so 55 points still end
    // at 50; delta average numbers its points even with short labels.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        XGraph c;
        for (int q = 1; q <= k.points; ++q) {
            c.SetChartValue(1, q, 1000 * q);
            c.SetPointLabel(q, QString(k.labelLength - 1, QChar('a' + q % 26)) + QString::number(q % 10));
        }
        c.Recompute();
        c.SetGraphType(k.type);
        std::vector<int> want = k.marked;
        // An empty list means every point is marked.
        if (want.empty())
            for (int q = 1; q <= k.points; ++q) want.push_back(q);
        EXPECT_EQ(c.LongLabels(), k.numbered);
        const auto marks = c.PointMarks();
        ASSERT_EQ(marks.size(), want.size());
        for (size_t i = 0; i < marks.size(); ++i) {
            EXPECT_EQ(marks[i].first, want[i]);
            EXPECT_EQ(marks[i].second, k.numbered ? QString::number(want[i]) : c.PointLabel(want[i]));
        }
    }
}

// ---- drawing ----

TEST_F(Chart, OnScreenTheHeaderDecidesTheTop) {
    XGraph c = plain();
    fill(c, {1000, 35000, 20000});
    c.Recompute();
    const int bottom = c.Top + c.Height;
    QImage image = drawn(c);
    // On screen, Top is the header font's height plus 8 and the bottom stays where it was, so
    // Height gives way.
    EXPECT_EQ(c.Top, QFontMetrics(c.HeaderFont.font, &image).height() + 8);
    EXPECT_EQ(c.Top + c.Height, bottom);
    // Printing keeps the rectangle it is given.
    c.Top = 40;
    c.Height = 400;
    drawn(c, true);
    EXPECT_EQ(c.Top, 40);
    EXPECT_EQ(c.Height, 400);
}

TEST_F(Chart, BarsStandOnTheZeroLine) {
    XGraph c = plain();
    const std::vector<double> values{1000, 35000, 20000};
    fill(c, values);
    c.Recompute();
    const QImage image = drawn(c);
    // Bars fill stepX / 1.1 of each band, starting half a band left of the point: with stepX 119
    // that is a width of rnd(108.2) = 108, starting rnd(59.5) = 60 pixels left. The sample x is
    // the bar's middle.
    const Expected e = expected(c, 20, 0, 1925);
    const int bw = rnd(e.stepX / 1.1);
    for (int q = 1; q <= 3; ++q) {
        SCOPED_TRACE(q);
        const int x = e.x(q) - rnd(e.stepX / 2.0) + bw / 2;
        const int top = e.y(values[q - 1]);
        EXPECT_EQ(pixel(image, x, (top + e.y0) / 2), kLime);
        // The bar's top edge is drawn in black, and above it the bar has ended.
        EXPECT_EQ(pixel(image, x, top), kBlack);  // outlined
        EXPECT_NE(pixel(image, x, top - 2), kLime);
    }
    // The x axis: AxisLineWidth pixels of colour 0 through the zero line.
    EXPECT_EQ(pixel(image, e.x(0) + 5, e.y0), kBlack);
    EXPECT_EQ(pixel(image, e.x(4) - 5, e.y0), kBlack);
}

TEST_F(Chart, LinesMarkersAndAverages) {
    XGraph c = plain();
    const std::vector<double> values{1000, 35000, 20000, 8000};
    fill(c, values);
    c.Recompute();
    c.SetGraphType(XGraph::gtLines);
    QImage lines = drawn(c);
    const Expected e = expected(c, 20, 0, 1925);
    // A plain line passes through each value's pixel.
    for (int q = 1; q <= 4; ++q) EXPECT_EQ(pixel(lines, e.x(q), e.y(values[q - 1])), kLime) << q;

    // Markers: outlined in the series colour, white inside.
    c.SetGraphType(XGraph::gtLinesWithMarkers);
    QImage marked = drawn(c);
    for (int q = 1; q <= 4; ++q) {
        SCOPED_TRACE(q);
        // 3 pixels above the centre is the marker's outline; its centre is white.
        EXPECT_EQ(pixel(marked, e.x(q), e.y(values[q - 1]) - 3), kLime);
        EXPECT_EQ(pixel(marked, e.x(q), e.y(values[q - 1])), kWhite);
    }
    c.SetGraphType(XGraph::gtMarkers);
    QImage markers = drawn(c);
    // gtMarkers draws the marker without the line: the middle between points 1 and 2 stays
    // unpainted.
    EXPECT_EQ(pixel(markers, e.x(2) + 3, e.y(values[1])), kLime);
    // No line between the markers.
    EXPECT_NE(pixel(markers, (e.x(1) + e.x(2)) / 2, (e.y(values[0]) + e.y(values[1])) / 2), kLime);

    // Bars and lines: two series as bars, their average as a line in colour 0.
    XGraph two = plain();
    fill(two, {1000, 30000, 20000}, 1);
    fill(two, {3000, 10000, 20000}, 2);
    two.DefaultGraphType = XGraph::gtBarsAndLines;
    two.Recompute();
    const QImage both = drawn(two);
    // The scale follows the largest value, 30000 * 1.1 / 20 = 1650 per step.
    const Expected f = expected(two, 20, 0, std::nearbyint(30000 * 1.1 / 20));
    // With two series each bar is stepX / 2.5 wide, side by side: series 1 first, series 2 right
    // next to it.
    const int bw = rnd(f.stepX / 2.5);
    EXPECT_EQ(pixel(both, f.x(2) - rnd(f.stepX / 2.0) + bw / 2, f.y(25000)), kLime);
    EXPECT_EQ(pixel(both, f.x(2) - rnd(f.stepX / 2.0) + bw + bw / 2, f.y(5000)), kBlue);
    // The line of averages in colour 0 goes through every point, e.g. (30000 + 10000) / 2 = 20000
    // at point 2.
    for (int q = 1; q <= 3; ++q) EXPECT_EQ(pixel(both, f.x(q), f.y(double(two.Average(q)))), kBlack) << q;
}

TEST_F(Chart, StackedBarsAndPercentages) {
    XGraph c = plain();
    c.DefaultGraphType = XGraph::gtStackedBars;
    fill(c, {10000, 20000}, 1);
    fill(c, {30000, 20000}, 2);
    c.Recompute();
    const QImage stacked = drawn(c);
    const Expected e = expected(c, c.Steps(), 0, double(c.Step()));
    // Series 1 fills h1 up from the zero line, series 2 the next h2 above it, and nothing blue may
    // lie 3 pixels above that.
    const int x = e.x(1);  // the box spans the point
    const int h1 = rnd(10000 / e.step * e.stepY), h2 = rnd(30000 / e.step * e.stepY);
    EXPECT_EQ(pixel(stacked, x, e.y0 - h1 / 2), kLime);
    EXPECT_EQ(pixel(stacked, x, e.y0 - h1 - h2 / 2), kBlue);
    EXPECT_NE(pixel(stacked, x, e.y0 - h1 - h2 - 3), kBlue);

    // Percentages: 10 steps of 10 %, the last box up to the top of the plot.
    c.SetGraphType(XGraph::gtStackedPercentages);
    const QImage shares = drawn(c);
    // Each point becomes 100 %: point 1 is 10000 of 40000, so 25 % lime up to 25 and 75 % blue
    // above; point 2 is split 50/50, and its blue box reaches the top of the plot.
    const Expected p = expected(c, 10, 0, 10);
    EXPECT_EQ(pixel(shares, p.x(1), p.y(12.5)), kLime);   // 25 % of the first point
    EXPECT_EQ(pixel(shares, p.x(1), p.y(62.5)), kBlue);   // the other 75 %
    EXPECT_EQ(pixel(shares, p.x(2), p.y(25)), kLime);     // 50 %
    EXPECT_EQ(pixel(shares, p.x(2), c.Top + 2), kBlue);
    EXPECT_EQ(c.YLabel(11), "100");
}

TEST_F(Chart, PieSlicesFromTwelveOClockCounterClockwise) {
    XGraph c = plain();
    fill(c, {1, 3});
    c.Recompute();
    c.SetGraphType(XGraph::gtPie);
    const QImage pie = drawn(c);
    // The pie's diameter is the shorter side of the plot, centred across the width: 400 for
    // plain(), shifted rnd(120 / 2) = 60 right of Left. Samples lie r = 100 pixels diagonally off
    // the centre, one in each quarter.
    const int d = std::min(c.Width, c.Height);
    const int cx = c.Left + rnd((c.Width - c.Height) / 2.0) + d / 2, cy = c.Top + d / 2;
    const int r = d / 4;
    // The first quarter turns from 12 o'clock towards 9 o'clock.
    EXPECT_EQ(pixel(pie, cx - r, cy - r), kLime);
    EXPECT_EQ(pixel(pie, cx + r, cy - r), kBlue);
    EXPECT_EQ(pixel(pie, cx + r, cy + r), kBlue);
    EXPECT_EQ(pixel(pie, cx - r, cy + r), kBlue);
    // The shadow lies 2 pixels right of and below the circle.
    EXPECT_EQ(pixel(pie, cx, c.Top + d + 2), kBlack);
    EXPECT_EQ(pixel(pie, cx, c.Top + d + 4), kWhite);

    // Nothing to share: only the shadow's circle.
    XGraph none = plain();
    none.SetGraphType(XGraph::gtPie);
    const QImage empty = drawn(none);
    // With no values no slice is drawn, so the centre shows the black shadow circle.
    EXPECT_EQ(pixel(empty, cx, cy), kBlack);
}

TEST_F(Chart, DeltaAverageBarsGoBothWaysFromTheMiddle) {
    XGraph c = plain();
    fill(c, {10000, 20000}, 1);
    fill(c, {30000, 20000}, 2);
    c.Recompute();
    c.SetGraphType(XGraph::gtDeltaAverage);
    const QImage delta = drawn(c);
    const int steps = c.Steps();
    const double step = double(c.Step());
    // The value axis here runs across: steps + 1 bands over the width, with the average at the
    // middle, x0. Each point gets a row of height rh, and each series a bar of rh / 2.5 within it.
    const int stepV = rnd(double(c.Width - c.Left) / (steps + 1));
    const int x0 = c.Left + steps / 2 * stepV;
    const int rh = rnd(double(c.Height - c.Top) / 2);
    const int bh = rnd(rh / 2.5);
    // A deviation of 10000 reaches 10000 / step bands from x0.
    const int reach = rnd(10000 / step * stepV);
    // Point 1: series 1 lies 10000 below the average, series 2 as much above.
    EXPECT_EQ(pixel(delta, x0 - reach / 2, c.Top + bh / 2), kLime);
    // Series 1, at 10000 against an average of 20000, reaches left of the middle; series 2, at
    // 30000, reaches right in the bar below it.
    EXPECT_EQ(pixel(delta, x0 + reach / 2, c.Top + bh + bh / 2), kBlue);
    EXPECT_NE(pixel(delta, x0 + reach / 2, c.Top + bh / 2), kLime);
    // Point 2 has no deviation.
    EXPECT_NE(pixel(delta, x0 + 5, c.Top + rh + bh / 2), kLime);
    EXPECT_NE(pixel(delta, x0 - 5, c.Top + rh + bh + bh / 2), kBlue);
    // The value labels of the other types stay as they were.
    EXPECT_EQ(c.YLabel(1), "0");
}

TEST_F(Chart, NegativeValuesMoveTheZeroLineUp) {
    XGraph c = plain();
    const std::vector<double> values{-2000, 5000, 3000};
    fill(c, values);
    c.Recompute();
    ASSERT_EQ(c.GraphType(), XGraph::gtLines);
    const QImage image = drawn(c);
    const Expected e = expected(c, 20, 5, 385);
    // The zero line lies 5 bands above the bottom of the plot, and -2000 is drawn below it.
    EXPECT_LT(e.y0, c.Top + c.Height - 5 * e.stepY + 1);
    EXPECT_EQ(pixel(image, e.x(0) + 5, e.y0), kBlack);
    for (int q = 1; q <= 3; ++q) EXPECT_EQ(pixel(image, e.x(q), e.y(values[q - 1])), kLime) << q;
    EXPECT_GT(e.y(-2000), e.y0);
}

TEST_F(Chart, LegendBoxes) {
    XGraph c = plain();
    fill(c, {1000, 2000});
    c.SetPointLabel(1, "A long point label");
    c.Recompute();
    c.SetGraphType(XGraph::gtBars);
    // The box's shadow: colour 0, 3 pixels right of the box.
    const QImage withLegend = drawn(c);
    // The legend box starts 6 pixels right of the plot and is LegendWidth wide; its shadow lies
    // just beyond its right edge.
    const int shadowX = c.Left + c.Width + 6 + c.LegendWidth + 1;
    EXPECT_EQ(pixel(withLegend, shadowX, c.Top + 8), kBlack);
    EXPECT_EQ(pixel(withLegend, c.Left + c.Width + 6 + 1, c.Top + 1), kWhite);
    c.ShowLegend = false;
    // Without the legend the same place stays white.
    EXPECT_EQ(pixel(drawn(c), shadowX, c.Top + 8), kWhite);

    // Short labels: no point box, but two series get a series box at the top.
    XGraph s = plain();
    fill(s, {1000, 2000}, 1);
    fill(s, {3000, 1000}, 2);
    s.Recompute();
    // Short labels need no point box, but two series still get a legend box for the series.
    EXPECT_FALSE(s.LongLabels());
    EXPECT_EQ(pixel(drawn(s), s.Left + s.Width + 6 + s.LegendWidth + 1, s.Top + 8), kBlack);
}

TEST_F(Chart, AnUnknownTypeDrawsAxesOnly) {
    XGraph c = plain();
    fill(c, {1000, 35000});
    c.Recompute();
    // 12 is no type the chart knows: Draw returns false, draws the axes and no series.
    c.SetGraphType(12);
    bool known = true;
    const QImage image = drawn(c, false, &known);
    EXPECT_FALSE(known);
    const Expected e = expected(c, 20, 0, 1925);
    EXPECT_EQ(pixel(image, e.x(0) + 5, e.y0), kBlack);
    EXPECT_NE(pixel(image, e.x(2), e.y(17500)), kLime);

    // The control tells the user instead, with a message box.
    TXGraph w;
    w.resize(600, 400);
    w.SetChartValue(1, 1, 5);
    w.RecomputeChart();
    w.SetGraphType(12);
    w.RedrawChart();
    EXPECT_EQ(boxes->boxTexts(), QStringList{"DefaultGraphType not supported"});
}

TEST_F(Chart, ValuesFarOffTheScaleAreDrawnInEveryType) {
    // Scaled for small values, then given enormous ones without a new scale.
    XGraph c = plain();
    // The scale is fixed by the small values; the huge ones are set afterwards without Recompute.
    fill(c, {10, 20, 30}, 1);
    fill(c, {5, 5, 5}, 2);
    c.Recompute();
    fill(c, {1e30, -1e30, 3e29}, 1);
    // Relies on the types from gtBars to gtDeltaAverage being consecutive numbers. Each must still
    // report a known type and leave the corner pixel white.
    for (int type = XGraph::gtBars; type <= XGraph::gtDeltaAverage; ++type) {
        SCOPED_TRACE(type);
        c.SetGraphType(type);
        bool known = false;
        const QImage image = drawn(c, false, &known);
        EXPECT_TRUE(known);
        EXPECT_EQ(pixel(image, 1, 1), kWhite);
    }
}

// ---- colours ----

TEST_F(Chart, SchemeColours) {
    struct Default {
        int index;
        QColor color;
    } defaults[] = {{0, kBlack},          {1, kLime},           {2, kBlue},          {3, kRed},
                    {4, QColor(0, 128, 0)}, {5, QColor(128, 0, 0)}, {6, QColor(128, 128, 0)},
                    {7, QColor(192, 192, 192)}, {8, QColor(0, 128, 128)}, {9, kBlack},
                    {10, QColor(0, 255, 255)}, {11, QColor(136, 136, 136)}, {250, QColor(136, 136, 136)},
                    {-1, kWhite},         {-2, kWhite}};
    // Indices 0 to 11 have their own colours, higher ones fall back to grey 136 and negative ones
    // to white. Index 9 is black like 0.
    for (const Default& d : defaults) EXPECT_EQ(SchemeQColor(GetSchemeColor(1, d.index)), d.color) << d.index;

    struct Text {
        const char* text;
        std::optional<QColor> color;
    } texts[] = {{"clRed", kRed},           {"CLRED", kRed},       {" clNavy ", QColor(0, 0, 128)},
                 {"$000000FF", kRed},       {"$00FF0000", kBlue},  {"0x00888888", QColor(136, 136, 136)},
                 {"255", kRed},             {"$0200FF00", kLime},  {"clMoneyGreen", QColor(192, 220, 192)},
                 {"", std::nullopt},        {"bogus", std::nullopt}, {"$12G", std::nullopt},
                 {"-5", std::nullopt}};
    // Names are read without regard to case and with spaces trimmed. Hex values after $ or 0x,
    // like decimals, keep red in the low byte, and the top byte is ignored ("$0200FF00" is lime).
    // Empty, unknown, malformed and negative texts give nothing.
    for (const Text& t : texts) {
        SCOPED_TRACE(t.text);
        const std::optional<SchemeColor> c = ParseSchemeColor(t.text);
        ASSERT_EQ(c.has_value(), t.color.has_value());
        if (c) {
            EXPECT_EQ(SchemeQColor(*c), *t.color);
        }
    }
    // A colour with a name is written as that name, any other as $ and eight hex digits.
    EXPECT_EQ(SchemeColorText(0x0000FF), "clRed");
    EXPECT_EQ(SchemeColorText(0x123456), "$00123456");

    // Written under "Scheme<n>", key "<index>"; unreadable text gives the default.
    ASSERT_TRUE(SetSchemeColor(1, 1, 0x0000FF));
    // Index -1 of scheme 3 takes 0x80FFFF: red FF, green FF and blue 80 read back as (255, 255,
    // 128).
    ASSERT_TRUE(SetSchemeColor(3, -1, 0x80FFFF));
    writeScheme(1, 2, "no colour");
    krv::Profile ini(CompassIniPath());
    EXPECT_EQ(ini.readString("Scheme1", "1"), "clRed");
    EXPECT_EQ(ini.readString("Scheme3", "-1"), "$0080FFFF");
    EXPECT_EQ(SchemeQColor(GetSchemeColor(1, 1)), kRed);
    // "no colour" cannot be read, so index 2 keeps its default blue; index 1 of scheme 3 was never
    // written and keeps lime.
    EXPECT_EQ(SchemeQColor(GetSchemeColor(1, 2)), kBlue);
    EXPECT_EQ(SchemeQColor(GetSchemeColor(3, -1)), QColor(255, 255, 128));
    EXPECT_EQ(SchemeQColor(GetSchemeColor(3, 1)), kLime);
}

TEST_F(Chart, DrawingUsesTheChartsScheme) {
    writeScheme(1, 1, "clRed");
    writeScheme(2, 1, "$00FF0000");
    writeScheme(2, -1, "clYellow");
    XGraph c = plain();
    fill(c, {20000, 30000});
    c.Recompute();
    const Expected e = expected(c, 20, 0, double(c.Step()));
    // The middle of bar 1, as in BarsStandOnTheZeroLine.
    const int x = e.x(1) - rnd(e.stepX / 2.0) + rnd(e.stepX / 1.1) / 2;
    EXPECT_EQ(pixel(drawn(c), x, e.y(10000)), kRed);
    // Scheme 2 sets the bars to blue and the background, index -1, to yellow.
    c.ColorScheme = 2;
    const QImage second = drawn(c);
    EXPECT_EQ(pixel(second, x, e.y(10000)), kBlue);
    EXPECT_EQ(pixel(second, 2, 2), QColor(255, 255, 0));  // background -1
}

// ---- the control ----

class ChartControl : public Chart {
protected:
    void SetUp() override {
        Chart::SetUp();
        // A shown 700 x 420 control, so that resizing and mouse events take effect.
        w = std::make_unique<TXGraph>();
        w->resize(700, 420);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    }
    void TearDown() override {
        // The control goes before the base's TearDown drops the dialog recorder.
        w.reset();
        Chart::TearDown();
    }
    std::unique_ptr<TXGraph> w;
};

TEST_F(ChartControl, ResizeFitsThePlotToTheControl) {
    w->ClearChart();
    // The plot's bottom lies as far above the control's as its top was below.
    w->Top = 40;
    // The plot's bottom lies Top pixels above the control's: 420 - 40 = 380.
    w->ResizeChart();
    EXPECT_EQ(w->Top + w->Height, 420 - 40);
    // The resize event alone refits the picture and the plot.
    w->resize(700, 400);
    EXPECT_EQ(w->Picture().size(), QSize(700, 400));
    // The margins are 1.5 * Left to the right with the legend, and 0.5 * Left without it.
    EXPECT_EQ(w->Width, 700 - 68 - w->LegendWidth);  // 1.5 * 45 rounds to even
    w->ShowLegend = false;
    w->ResizeChart();
    EXPECT_EQ(w->Width, 700 - 22);  // 0.5 * 45
    // Even a tiny control leaves a plot of at least 10 by 10.
    w->resize(40, 30);
    w->ResizeChart();
    EXPECT_GE(w->Width, 10);
    EXPECT_GE(w->Height, 10);
}

TEST_F(ChartControl, NegativeValuesRefuseStackedBarsAndPie) {
    w->SetChartValue(1, 1, -500);
    w->SetChartValue(1, 2, 4000);
    w->RecomputeChart();
    w->ShowAsBars();
    // Stacked bars and pie are each refused with a message, and the chart stays as bars; the other
    // types are still allowed.
    w->ShowAsStackedBars();
    w->ShowAsPie();
    EXPECT_EQ(boxes->boxTexts(), (QStringList{"Not supported for negative values.", "Not supported for negative values."}));
    EXPECT_EQ(w->GraphType(), XGraph::gtBars);
    w->ShowAsLines();
    EXPECT_EQ(w->GraphType(), XGraph::gtLinesWithMarkers);
    w->ShowAsDeltaAverage();
    EXPECT_EQ(w->GraphType(), XGraph::gtDeltaAverage);
    w->ShowAsBarsAndLines();
    EXPECT_EQ(w->GraphType(), XGraph::gtBarsAndLines);
}

TEST_F(ChartControl, PrintedPageHasItsOwnLayout) {
    w->SetChartValue(1, 1, 20000);
    w->SetChartValue(1, 2, 30000);
    w->RecomputeChart();
    w->ShowAsBars();
    // Printing must put back the on-screen layout afterwards.
    const int saved[5] = {w->Left, w->Top, w->Width, w->Height, w->LegendWidth};
    QImage page(800, 1000, QImage::Format_RGB32);
    page.fill(Qt::gray);
    ASSERT_TRUE(w->PrintChart(page));
    EXPECT_EQ((std::vector<int>{w->Left, w->Top, w->Width, w->Height, w->LegendWidth}),
              (std::vector<int>(saved, saved + 5)));
    // The page's plot: 8 % in, 10 % down, the legend in proportion.
    const int legend = rnd(800.0 * saved[4] / (saved[2] + saved[4]));
    const int left = 64, top = 100;
    const int width = rnd(800 - 1.2 * legend) - left;
    const int height = std::min(750, width);
    const int stepX = rnd(double(width - left) / 3), stepY = rnd(double(height) / 21);
    const int y0 = top + 20 * stepY;
    const double step = double(w->Step());
    const int bw = rnd(stepX / 1.1);
    const int x = left + 2 * stepX - rnd(stepX / 2.0) + bw / 2;
    // Half-way up bar 2 is the series colour, and 3 pixels above its 30000 top it is not.
    EXPECT_EQ(page.pixelColor(x, y0 - rnd(15000 / step * stepY)), kLime);
    EXPECT_NE(page.pixelColor(x, y0 - rnd(30000 / step * stepY) - 3), kLime);
    // The background covers the page.
    EXPECT_EQ(page.pixelColor(2, 2), kWhite);
}

TEST_F(ChartControl, PickingPointsAndSeries) {
    w->SetChartValue(1, 1, 1000);
    w->SetChartValue(1, 2, 35000);
    w->SetChartValue(1, 3, 20000);
    w->RecomputeChart();
    w->ShowAsBars();
    const Expected e = expected(*w, 20, 0, 1925);
    // For bars, picking in the middle of bar 2 gives point 2, series 1. Near the left edge of its
    // band it gives series 0, meaning every series, and past the last point it gives point 0.
    const int half = rnd(e.stepX / 2.0), bw = rnd(e.stepX / 1.1);
    EXPECT_EQ(w->PickAt(e.x(2) - half + bw / 2, 0).point, 2);
    EXPECT_EQ(w->PickAt(e.x(2) - half + bw / 2, 0).series, 1);
    EXPECT_EQ(w->PickAt(e.x(2) - half + 2, 0).series, 0);  // the left of the bar: every series
    EXPECT_EQ(w->PickAt(e.x(4) + 2, 0).point, 0);          // beyond the last point
    // In line mode the pick gives series 0, with markers series 1, and 7 gives 0 since no such
    // series exists; a pie gives no point.
    w->SetGraphType(XGraph::gtLines);
    EXPECT_EQ(w->PickAt(e.x(3) + 1, 1).series, 0);
    w->SetGraphType(XGraph::gtMarkers);
    EXPECT_EQ(w->PickAt(e.x(3) + 1, 1).series, 1);
    EXPECT_EQ(w->PickAt(e.x(3) + 1, 7).series, 0);  // no such series
    w->SetGraphType(XGraph::gtPie);
    EXPECT_EQ(w->PickAt(e.x(3), 1).point, 0);

    w->SetPointLabel(2, "Olympia @ FL350");
    w->SetSeriesLegend(1, "Altitude");
    // Series 0 lists every series as "n : value" under a "-" line; series 1 shows its legend text
    // instead. Point 0 has no values.
    EXPECT_EQ(w->ValueBoxLines(2, 0), (QStringList{"Olympia @ FL350", "-", "1 : 35000.000"}));
    EXPECT_EQ(w->ValueBoxLines(2, 1), (QStringList{"Olympia @ FL350", "Altitude", "35000.000"}));
    EXPECT_EQ(w->ValueBoxLines(0, 1), QStringList{"No values here!"});
    struct Value {
        long double v;
        const char* text;
    } values[] = {{0, "0.000"}, {1234.56789L, "1234.568"}, {-0.0004L, "0.000"}, {12345.6789L, "12345.680"},
                  {1234567.8L, "1234568.000"}, {1e9L, "1.000000E+09"}};
    // Values are given with three decimals, -0.0004 without a sign; 1e9 is written in exponent
    // form.
    for (const Value& v : values) EXPECT_EQ(XGraph::ValueText(v.v), v.text) << v.text;
}

TEST_F(ChartControl, ThePressShowsTheValueBoxUntilTheRelease) {
    w->SetChartValue(1, 1, 1000);
    w->SetChartValue(1, 2, 35000);
    w->RecomputeChart();
    w->ShowAsLines();
    const QImage before = w->Picture();
    const Expected e = expected(*w, 20, 0, 1925);
    // Next to point 1, high in the plot.
    const QPoint at(e.x(1) + 3, w->Top + 20);
    QTest::mousePress(w.get(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(w->ValueBoxShown());
    EXPECT_NE(w->Picture(), before);
    // The press draws the value box into the picture, white just beyond the press point.
    EXPECT_EQ(w->Picture().pixelColor(at + QPoint(1, 1)), kWhite);  // the box
    QTest::mouseRelease(w.get(), Qt::LeftButton, {}, at);
    EXPECT_FALSE(w->ValueBoxShown());
    // The release restores the exact picture.
    EXPECT_EQ(w->Picture(), before);

    // Without MouseInfo nothing shows.
    w->MouseInfo = false;
    QTest::mousePress(w.get(), Qt::LeftButton, {}, at);
    EXPECT_FALSE(w->ValueBoxShown());
    QTest::mouseRelease(w.get(), Qt::LeftButton, {}, at);
}

TEST_F(ChartControl, ClicksAboveAndBelowThePlotEditTheHeaders) {
    w->SetChartValue(1, 1, 1000);
    w->RecomputeChart();
    w->SetXAxisHeader("Km");
    // The header is asked for above the plot; an answer of 80 characters is cut to 70.
    boxes->inputAnswers.push_back(QString(80, QChar('h')));
    QTest::mouseClick(w.get(), Qt::LeftButton, {}, QPoint(w->Left + 50, w->Top - 5));
    ASSERT_EQ(boxes->inputs.size(), 1u);
    EXPECT_EQ(boxes->inputs[0].caption, "Enter header text");
    EXPECT_EQ(boxes->inputs[0].prompt, "60 chars max.");
    EXPECT_EQ(w->Header(), QString(70, QChar('h')));

    // Below the plot the x axis header is asked for, prompted with its current text; a cancelled
    // answer keeps "Km".
    boxes->inputAnswers.push_back(std::nullopt);
    QTest::mouseClick(w.get(), Qt::LeftButton, {}, QPoint(w->Left + 50, w->Top + w->Height + 5));
    ASSERT_EQ(boxes->inputs.size(), 2u);
    EXPECT_EQ(boxes->inputs[1].prompt, "Km->");
    EXPECT_EQ(boxes->inputs[1].value, "Km");
    EXPECT_EQ(w->XAxisHeader(), "Km");  // cancelled
    boxes->inputAnswers.push_back(QString("Nautical miles"));
    QTest::mouseClick(w.get(), Qt::LeftButton, {}, QPoint(w->Left + 50, w->Top + w->Height + 5));
    EXPECT_EQ(w->XAxisHeader(), "Nautical miles");

    // With MouseEdit off the click asks nothing: the count stays at 3.
    w->MouseEdit = false;
    QTest::mouseClick(w.get(), Qt::LeftButton, {}, QPoint(w->Left + 50, w->Top - 5));
    EXPECT_EQ(boxes->inputs.size(), 3u);
}

TEST_F(ChartControl, DraggingThePlotsEdgeMovesRoomToTheLegend) {
    w->SetChartValue(1, 1, 1000);
    w->RecomputeChart();
    const int width = w->Width, legend = w->LegendWidth;
    const QPoint edge(w->Left + w->Width - 2, w->Top + 30);
    // Pressing within 2 pixels of the plot's right edge starts a drag, not the value box.
    QTest::mousePress(w.get(), Qt::LeftButton, {}, edge);
    EXPECT_FALSE(w->ValueBoxShown());
    QTest::mouseRelease(w.get(), Qt::LeftButton, {}, edge + QPoint(40, 0));
    // The 40 pixels come from the legend, so plot and legend keep their total.
    EXPECT_EQ(w->Width, width + 40);
    EXPECT_EQ(w->LegendWidth, legend - 40);
    // Never more than the legend has.
    const QPoint moved(w->Left + w->Width, w->Top + 30);
    QTest::mousePress(w.get(), Qt::LeftButton, {}, moved);
    // Dragging to the control's edge asks for more than the legend has; the total stays the same
    // and the legend stays at 0 or more.
    QTest::mouseRelease(w.get(), Qt::LeftButton, {}, QPoint(w->width() - 1, w->Top + 30));
    EXPECT_EQ(w->Width + w->LegendWidth, width + legend);
    EXPECT_GE(w->LegendWidth, 0);
}

}  // namespace
