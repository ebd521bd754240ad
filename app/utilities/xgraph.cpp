/*
 * Holds the chart's data and draws it with QPainter on any paint device. Values sit in a flat
 * MaxSeries × MaxPoints table, 1-based on both indices. Point labels, series legends, y labels and
 * per-point averages sit beside the table. The setters only bound indices and texts. Recompute
 * derives the counts, the step and the zero offset from the values and takes DefaultGraphType as
 * the type. Draw then bounds these, lays out the plot through PlotGeometry from Left, Top, Width
 * and Height, and calls one painting routine per type. PickAt, InPlotBand and ValueBoxLines map
 * mouse positions with the same geometry.
 */
#include "xgraph.h"

#include "chartscheme.h"

#include "shell/textformat.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

namespace {

// Rounds in the current rounding mode. NaN and infinities map to 0, and the result saturates at
// the long long range instead of overflowing the cast.
long long roundWide(long double v) {
    if (!std::isfinite(v)) return 0;
    const long double r = std::nearbyint(v);
    if (r >= static_cast<long double>(LLONG_MAX)) return LLONG_MAX;
    if (r <= static_cast<long double>(LLONG_MIN)) return LLONG_MIN;
    return static_cast<long long>(r);
}

ChartFont navyArial(int points) {
    QFont f("Arial");
    f.setPointSize(points);
    return {f, QColor(0, 0, 128)};
}

// Texts stand on a white background.
void textOut(QPainter& p, const QRect& r, int flags, const QString& s) {
    p.setBackgroundMode(Qt::OpaqueMode);
    p.setBackground(Qt::white);
    p.drawText(r, flags | Qt::TextSingleLine, s);
    p.setBackgroundMode(Qt::TransparentMode);
}

// A filled rectangle from (X1, Y1) up to but not including (X2, Y2),
// outlined with the painter's pen; nothing when it has no area.
void rectangle(QPainter& p, int x1, int y1, int x2, int y2, const QColor& fill) {
    // The corners may come in any order.
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    if (x2 - x1 < 1 || y2 - y1 < 1) return;
    p.setBrush(fill);
    // A one-pixel pen adds a pixel to each side of drawRect, so the outlined box covers x1 to x2 −
    // 1 and y1 to y2 − 1.
    p.drawRect(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
}

QPen solid(const QColor& c, int width = 1) {
    QPen pen(c, std::max(1, width));
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

// Every how many steps of SPACING pixels a label NEEDS pixels.
int labelEvery(int needs, int spacing) {
    // With no room at all (spacing 0 or less), every label but the reference one is skipped.
    if (spacing <= 0) return 1 << 20;
    // Ceiling division: a 15-pixel label on 6-pixel steps gives every 3rd step.
    return std::max(1, (needs + spacing - 1) / spacing);
}

}  // namespace

// Rounds like roundWide, then clamps to ±4194304, so 1e30 gives 4194304.
int RoundChart(long double v) {
    // Far beyond any picture or page, and far from overflowing the sums the
    // drawing makes of such numbers.
    constexpr long long limit = 1 << 22;
    return static_cast<int>(std::clamp<long long>(roundWide(v), -limit, limit));
}

XGraph::XGraph()
    : HeaderFont(navyArial(16)),
      AxisFont(navyArial(9)),
      LegendFont(navyArial(7)),
      values_(size_t(MaxSeries) * MaxPoints, 0.0L),
      averages_(MaxPoints, 0.0L) {
    // The label lists are filled to their full lengths once, so every index from 0 to the maximum
    // minus one stays valid; ClearChart then sets the defaults.
    for (int i = 0; i < MaxPoints; ++i) pointLabels_ << QString::number(i + 1);
    for (int i = 0; i < MaxSeries; ++i) seriesLegends_ << QString();
    for (int i = 0; i < MaxSteps; ++i) yLabels_ << QString();
    ClearChart();
}

// ---- the data ----

void XGraph::ClearChart() {
    // Back to one series, no points, the default number of steps and labels "1", "2", … The type
    // and the layout fields are left as they are.
    negative_ = false;
    header_.clear();
    xHeader_.clear();
    pointCount_ = 0;
    seriesCount_ = 1;
    steps_ = DefaultYLegends;
    zeroOffset_ = 0;
    step_ = 1;
    for (QString& s : seriesLegends_) s.clear();
    std::fill(values_.begin(), values_.end(), 0.0L);
    std::fill(averages_.begin(), averages_.end(), 0.0L);
    for (int i = 0; i < MaxPoints; ++i) pointLabels_[i] = QString::number(i + 1);
    fillLabels(zeroOffset_, step_);
}

bool XGraph::SetChartValue(int series, int point, long double value) {
    if (series < 1 || series > MaxSeries || point < 1 || point > MaxPoints) return false;
    // Out-of-range indices and non-finite values leave the table untouched and return false.
    if (!std::isfinite(value)) return false;
    at(series, point) = value;
    // Only values of −1 or less set the flag, and it is not cleared here; Recompute sets it again
    // from the minimum.
    if (value <= -1) negative_ = true;
    return true;
}

void XGraph::SetChartHeader(const QString& text) { header_ = text.left(MaxText); }
void XGraph::SetXAxisHeader(const QString& text) { xHeader_ = text.left(MaxText); }

void XGraph::SetPointLabel(int point, const QString& text) {
    if (point >= 1 && point <= MaxPoints) pointLabels_[point - 1] = text.left(MaxText);
}

void XGraph::SetSeriesLegend(int series, const QString& text) {
    if (series >= 1 && series <= MaxSeries) seriesLegends_[series - 1] = text.left(MaxText);
}

long double XGraph::ChartValue(int series, int point) const {
    if (series < 1 || series > MaxSeries || point < 1 || point > MaxPoints) return 0;
    return at(series, point);
}

QString XGraph::PointLabel(int point) const {
    return point >= 1 && point <= MaxPoints ? pointLabels_[point - 1] : QString();
}

QString XGraph::SeriesLegend(int series) const {
    return series >= 1 && series <= MaxSeries ? seriesLegends_[series - 1] : QString();
}

QString XGraph::YLabel(int i) const { return i >= 1 && i <= MaxSteps ? yLabels_[i - 1] : QString(); }

long double XGraph::Average(int point) const {
    return point >= 1 && point <= MaxPoints ? averages_[point - 1] : 0;
}

void XGraph::fillLabels(int zeroOffset, long double step) {
    // Label i is (i − zeroOffset − 1) × step: zeroOffset 2 and step 50 give −100, −50, 0, 50, …
    for (int i = 1; i <= MaxSteps; ++i) yLabels_[i - 1] = QString::number(roundWide((i - zeroOffset - 1) * step));
}

void XGraph::Recompute() {
    // Any type chosen since the last Recompute is replaced by DefaultGraphType.
    type_ = DefaultGraphType;
    long double mn = 100000000, mx = -100000000;
    int points = 0, series = 0;
    // The scan covers every cell, unused ones too. So while any cell is zero, the minimum is at
    // most 0 and the maximum at least 0.
    for (int s = 1; s <= MaxSeries; ++s)
        for (int q = 1; q <= MaxPoints; ++q) {
            const long double v = at(s, q);
            mn = std::min(mn, v);
            mx = std::max(mx, v);
            // The counts are the highest non-zero indices: zero values after the last one are
            // dropped, and zero values in between still count.
            if (v != 0) {
                points = std::max(points, q);
                series = std::max(series, s);
            }
        }
    pointCount_ = points;
    seriesCount_ = series;
    const int legends = std::max(1, DefaultYLegends);
    // Each scale starts from the number of steps asked for, not from what an
    // earlier scale made of it.
    steps_ = legends;
    // 110% of the maximum spread over the steps, rounded: a maximum of 35000 with 10 steps gives
    // 3850.
    step_ = std::nearbyint(mx * 1.1L / legends);
    if (type_ == gtStackedBars) {
        // Stacked bars reach as high as the largest sum of a point's values.
        long double stack = 0;
        for (int q = 1; q <= points; ++q) {
            long double sum = 0;
            for (int s = 1; s <= series; ++s) sum += at(s, q);
            stack = std::max(stack, sum);
        }
        step_ = std::nearbyint(stack * 1.1L / legends);
    }
    if (mn < 0) {
        negative_ = true;
        // With negatives, the scale spans minimum to maximum and the type becomes plain lines. For
        // example, −2000 to 8000 over 10 steps gives a step of 1100 and round(2000 / 1100) = 2
        // steps below zero.
        step_ = std::nearbyint((mx - mn) * 1.1L / legends);
        if (step_ == 0) step_ = 1;
        type_ = gtLines;
        zeroOffset_ = RoundChart(-mn / step_);
    } else {
        negative_ = false;
        zeroOffset_ = 0;
    }
    // Small maxima round the step to 0. Then each step is 1 and the number of steps is series ×
    // maximum: a maximum of 3 with one series gives 3 steps, and one under 0.5 gives 0, raised to
    // 1 below.
    if (step_ == 0) {
        step_ = 1;
        steps_ = RoundChart(series * mx);
    }
    if (steps_ == 0) steps_ = 1;
    fillLabels(zeroOffset_, step_);
    for (int q = 1; q <= MaxPoints; ++q) {
        long double sum = 0;
        for (int s = 1; s <= MaxSeries; ++s) sum += at(s, q);
        // Cells beyond the counted series are zero by the scan above, so the sum covers just the
        // counted series.
        averages_[q - 1] = series == 0 ? 0 : sum / series;
    }
}

bool XGraph::LongLabels() const {
    // With long labels the x axis shows point numbers, and drawLegendBox lists the labels
    // themselves.
    if (type_ == gtDeltaAverage) return true;
    for (int q = 1; q <= std::min(pointCount_, MaxPoints); ++q)
        if (pointLabels_[q - 1].size() > 9) return true;
    return false;
}

std::vector<std::pair<int, QString>> XGraph::PointMarks() const {
    std::vector<std::pair<int, QString>> marks;
    const bool numbered = LongLabels();
    const int points = std::clamp(pointCount_, 0, MaxPoints);
    // From 50 points on, only every tenth point is marked, starting at 10.
    const int every = points >= 50 ? 10 : 1;
    for (int q = every; q <= points; q += every)
        marks.emplace_back(q, numbered ? QString::number(q) : pointLabels_[q - 1]);
    return marks;
}

// ---- geometry ----

XGraph::Geometry XGraph::PlotGeometry() const {
    Geometry g;
    g.steps = std::clamp(steps_, 1, MaxSteps);
    g.zeroOffset = zeroOffset_;
    g.step = step_ == 0 ? 1 : step_;
    // Stacked types always rise from the bottom line.
    if (type_ == gtStackedBars || type_ == gtStackedPercentages) g.zeroOffset = 0;
    if (type_ == gtStackedPercentages) {
        // Percentages always read 0 to 100 in tens.
        g.step = 10;
        g.steps = 10;
    }
    const int points = std::clamp(pointCount_, 0, MaxPoints);
    const int series = std::clamp(seriesCount_, 0, MaxSeries);
    // Points stand one step apart with one step spare: Width 620, Left 40 and 9 points give
    // round(580 / 10) = 58.
    g.stepX = RoundChart(static_cast<long double>(Width - Left) / (points + 1));
    g.stepY = RoundChart(static_cast<long double>(Height) / (g.steps + 1));
    // The zero line lies steps − zeroOffset steps below Top: Top 30, 10 steps, offset 2 and stepY
    // 20 give 190.
    g.y0 = Top + (g.steps - g.zeroOffset) * g.stepY;
    g.gap = Width > 200 ? 3 : 1;
    // One series takes stepX / 1.1; n series share stepX / (n + 0.5): stepX 60 with 3 series gives
    // 17.
    g.barWidth = RoundChart(g.stepX / (series + (series == 1 ? 0.1L : 0.5L)));
    return g;
}

int XGraph::PointX(int q) const { return Left + q * PlotGeometry().stepX; }

int XGraph::ValueY(long double v) const {
    const Geometry g = PlotGeometry();
    // A value stands v / step rows above the zero line: 2200 with step 1100 and stepY 20 lies 40
    // pixels above y0.
    return g.y0 - RoundChart(v / g.step * g.stepY);
}

int XGraph::TextHeight(QPainter& p, const QFont& font) { return QFontMetrics(font, p.device()).height(); }

// ---- drawing ----

bool XGraph::Draw(QPainter& p, bool printing) {
    SchemePalette color(ColorScheme);
    // The painter's state comes back at the end, so callers keep their pen, brush and font.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);

    // 1. The background.
    p.fillRect(QRect(0, 0, 3 * Left + Width + LegendWidth, 5 * Top + Height), color(-1));

    // 2. Counts and scale within their limits.
    steps_ = std::clamp(steps_, 1, MaxSteps);
    pointCount_ = std::clamp(pointCount_, 0, MaxPoints);
    seriesCount_ = std::clamp(seriesCount_, 0, MaxSeries);
    if (step_ == 0) step_ = 1;

    // 3. On screen the header decides where the plot starts; its bottom stays.
    if (!printing) {
        // On screen Top becomes the header's height plus 8, and Height shrinks by the same amount:
        // Top 30 to 36 turns Height 400 into 394, never under 10.
        const int top = TextHeight(p, HeaderFont.font) + 8;
        Height = std::max(10, Height - (top - Top));
        Top = top;
    }

    const Geometry g = PlotGeometry();
    // The y labels follow the geometry, so percentage charts read 0, 10, … 100.
    fillLabels(g.zeroOffset, g.step);
    bool known = true;
    switch (type_) {
    case gtPie:
        drawHeaders(p, g);
        drawPie(p, color);
        break;
    case gtDeltaAverage:
        drawDeltaAverage(p, color);
        break;
    default:
        drawAxes(p, color, g);
        drawPointLabels(p, color, g);
        drawHeaders(p, g);
        p.setPen(solid(color(0)));
        switch (type_) {
        case gtBars: drawBars(p, color, g); break;
        case gtStackedBars: drawStacked(p, color, g, false); break;
        case gtLines: drawLines(p, color, g); break;
        case gtBarsAndLines:
            drawBars(p, color, g);
            drawAverageLine(p, color, g);
            break;
        case gtStackedPercentages: drawStacked(p, color, g, true); break;
        case gtLinesWithMarkers:
            drawLines(p, color, g);
            drawMarkers(p, color, g);
            break;
        case gtMarkers: drawMarkers(p, color, g); break;
        // For an unknown type the axes, labels and headers are still drawn, but no data.
        default: known = false; break;
        }
    }
    p.setPen(solid(color(0)));
    p.restore();
    return known;
}

void XGraph::drawAxes(QPainter& p, SchemePalette& color, const Geometry& g) {
    p.setFont(AxisFont.font);
    const QFontMetrics fm(AxisFont.font, p.device());
    const int h = fm.height();
    // The axes reach one step past the last point.
    const int xEnd = Left + (pointCount_ + 1) * g.stepX;
    p.setPen(solid(color(0), AxisLineWidth));
    p.drawLine(Left, Top, Left, Top + (g.steps + 1) * g.stepY);
    // Where the steps are closer than a line of text, only every so many
    // steps is labelled (always the zero line), so labels never overlap.
    const int every = labelEvery(h + 1, g.stepY);
    for (int m = 1; m <= g.steps + 1; ++m) {
        const int y = g.y0 - (m - g.zeroOffset - 1) * g.stepY;
        const QString label = yLabels_[m - 1];
        const int w = fm.horizontalAdvance(label);
        p.setPen(AxisFont.color);
        // C++ remainders keep the sign, so steps below zero are labelled at the same spacing,
        // counted from the zero line.
        if ((m - g.zeroOffset - 1) % every == 0)
            textOut(p, QRect(Left - 3 - w, y - h / 2, w, h), Qt::AlignRight | Qt::AlignVCenter, label);
        QPen dotted(color(0), 1, Qt::DotLine);
        p.setPen(dotted);
        p.drawLine(Left, y, xEnd, y);
    }
    p.setPen(solid(color(0), AxisLineWidth));
    p.drawLine(Left, g.y0, xEnd, g.y0);
}

void XGraph::drawPointLabels(QPainter& p, SchemePalette& color, const Geometry& g) {
    p.setFont(AxisFont.font);
    p.setPen(color(0));
    const QFontMetrics fm(AxisFont.font, p.device());
    const int h = fm.height();
    // With negatives the labels go under the plot's bottom edge instead of the zero line, clear of
    // bars that reach below it.
    const int y = negative_ ? Top + Height + 3 : g.y0 + 2;
    for (const auto& [q, text] : PointMarks()) {
        const int w = fm.horizontalAdvance(text);
        textOut(p, QRect(Left + q * g.stepX - w / 2, y, w, h), Qt::AlignCenter, text);
    }
    if (ShowLegend) drawLegendBox(p, color);
}

void XGraph::drawLegendBox(QPainter& p, SchemePalette& color) {
    p.setFont(AxisFont.font);
    const QFontMetrics fm(AxisFont.font, p.device());
    const int rowH = RoundChart(1.1L * fm.height());
    const int x = Left + Width + 6;
    int y = Top;
    if (LongLabels()) {
        // Characters the legend holds, counted in widths of "1". Between 4 and 34 it loses 3 more:
        // 120 pixels at 7 per digit give 17, cut to 14.
        int cut = RoundChart(static_cast<long double>(LegendWidth) / std::max(1, fm.horizontalAdvance("1")));
        if (cut >= 4 && cut <= 34) cut -= 3;
        const int boxH = pointCount_ * rowH + 6;
        // Each box gets a shadow 3 pixels down and right; the series box follows 10 pixels below
        // the label box.
        p.fillRect(QRect(x + 3, y + 3, LegendWidth, boxH), color(0));
        p.setPen(solid(color(0)));
        rectangle(p, x, y, x + LegendWidth, y + boxH, color(-1));
        for (int k = 1; k <= pointCount_; ++k)
            textOut(p, QRect(x + 3, y + 3 + (k - 1) * rowH, LegendWidth - 6, rowH), Qt::AlignLeft | Qt::AlignVCenter,
                    QString::number(k) + ". " + pointLabels_[k - 1].left(std::max(0, cut)));
        y += boxH + 10;
    }
    // A single series gets no legend box.
    if (seriesCount_ > 1) {
        const int boxH = seriesCount_ * rowH + 6;
        p.fillRect(QRect(x + 3, y + 3, LegendWidth, boxH), color(0));
        p.setPen(solid(color(0)));
        rectangle(p, x, y, x + LegendWidth, y + boxH, color(-1));
        const int swatch = std::max(2, rowH - 4);
        for (int s = 1; s <= seriesCount_; ++s) {
            const int ry = y + 3 + (s - 1) * rowH;
            p.setPen(solid(color(0)));
            rectangle(p, x + 3, ry + 2, x + 3 + swatch, ry + 2 + swatch, color(s));
            textOut(p, QRect(x + 6 + swatch, ry, LegendWidth - 9 - swatch, rowH), Qt::AlignLeft | Qt::AlignVCenter,
                    QString::number(s) + ". " + seriesLegends_[s - 1]);
        }
    }
}

void XGraph::drawHeaders(QPainter& p, const Geometry& g) {
    {
        p.setFont(HeaderFont.font);
        p.setPen(HeaderFont.color);
        const QFontMetrics fm(HeaderFont.font, p.device());
        const int w = fm.horizontalAdvance(header_), h = fm.height();
        if (!header_.isEmpty())
            textOut(p, QRect(Left + Width / 2 - w / 2, Top - 2 - h, w, h), Qt::AlignCenter, header_);
    }
    if (type_ == gtPie || xHeader_.isEmpty()) return;
    p.setFont(AxisFont.font);
    p.setPen(AxisFont.color);
    const QFontMetrics fm(AxisFont.font, p.device());
    const int w = fm.horizontalAdvance(xHeader_), h = fm.height();
    // The x-axis header follows the point labels: under the plot's bottom with negatives or
    // deviations, else under the zero line.
    const int y = negative_ || type_ == gtDeltaAverage ? Top + Height + h : g.y0 + h;
    textOut(p, QRect(Left + Width / 2 - w / 2, y, w, h), Qt::AlignCenter, xHeader_);
}

void XGraph::drawBars(QPainter& p, SchemePalette& color, const Geometry& g) {
    p.setPen(solid(color(0)));
    for (int s = 1; s <= seriesCount_; ++s)
        for (int q = 1; q <= pointCount_; ++q) {
            // A point's slot starts half a step left of it, and its series stand side by side from
            // there.
            const int x = Left + q * g.stepX - RoundChart(g.stepX / 2.0L) + (s - 1) * g.barWidth;
            rectangle(p, x, ValueY(at(s, q)), x + g.barWidth, g.y0, color(s));
        }
}

void XGraph::drawStacked(QPainter& p, SchemePalette& color, const Geometry& g, bool percentages) {
    p.setPen(solid(color(0)));
    for (int q = 1; q <= pointCount_; ++q) {
        long double sum = 0;
        for (int s = 1; s <= seriesCount_; ++s) sum += at(s, q);
        const int x1 = Left + q * g.stepX - RoundChart(g.stepX / 2.0L);
        // A stack reaches to where the next point's slot starts, less the gap.
        const int x2 = Left + (q + 1) * g.stepX - RoundChart(g.stepX / 2.0L) - g.gap;
        int base = g.y0;
        for (int s = 1; s <= seriesCount_; ++s) {
            long double v = at(s, q);
            // Parts become percentages of the point's total: 30 and 70 give 3 and 7 rows of 10.
            if (percentages) v = sum == 0 ? 0 : v / sum * 100;
            // Each box is rounded on its own and stacked on the one below.
            int top = RoundChart(static_cast<long double>(base) - RoundChart(v / g.step * g.stepY));
            // The parts of a whole reach the top of the plot, whatever the
            // rounding of the boxes below.
            if (percentages && s == seriesCount_ && sum != 0) top = Top;
            rectangle(p, x1, top, x2, base, color(s));
            base = top;
        }
    }
}

void XGraph::drawLines(QPainter& p, SchemePalette& color, const Geometry& g) {
    for (int s = 1; s <= seriesCount_; ++s) {
        QPolygon line;
        // Zero values are plotted on the zero line like any other value.
        for (int q = 1; q <= pointCount_; ++q) line << QPoint(Left + q * g.stepX, ValueY(at(s, q)));
        QPen pen = solid(color(s), ThickLineWidth);
        pen.setJoinStyle(Qt::RoundJoin);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.drawPolyline(line);
    }
}

void XGraph::drawMarkers(QPainter& p, SchemePalette& color, const Geometry& g) {
    p.setBrush(Qt::white);
    for (int s = 1; s <= seriesCount_; ++s) {
        p.setPen(solid(color(s)));
        for (int q = 1; q <= pointCount_; ++q) {
            const int x = Left + q * g.stepX, y = ValueY(at(s, q));
            const QPoint diamond[4] = {{x, y - MarkerSize}, {x + MarkerSize, y}, {x, y + MarkerSize},
                                       {x - MarkerSize, y}};
            p.drawPolygon(diamond, 4);
        }
    }
}

void XGraph::drawAverageLine(QPainter& p, SchemePalette& color, const Geometry& g) {
    QPolygon line;
    // Averages come from the last Recompute, not from values set since.
    for (int q = 1; q <= pointCount_; ++q) line << QPoint(Left + q * g.stepX, ValueY(averages_[q - 1]));
    QPen pen = solid(color(0), ThickLineWidth);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.drawPolyline(line);
}

void XGraph::drawPie(QPainter& p, SchemePalette& color) {
    const int d = std::min(Width, Height);
    // The circle is the largest square in the plot, centred across it when the plot is wider than
    // it is high.
    const int offset = Width > Height ? RoundChart((Width - Height) / 2.0L) : 0;
    const QRect circle(Left + offset, Top, d, d);
    p.setPen(solid(color(0)));
    p.setBrush(color(0));
    p.drawEllipse(circle.translated(2, 2));
    long double sum = 0;
    // Only series 1 is drawn as a pie.
    for (int q = 1; q <= pointCount_; ++q) sum += at(1, q);
    if (sum != 0) {
        std::vector<long double> share(size_t(pointCount_) + 1, 0.0L);
        // Running shares: values 1, 1, 2 give 0.25, 0.5 and 1.
        for (int q = 1; q <= pointCount_; ++q) share[q] = share[q - 1] + at(1, q) / sum;
        // From 12 o'clock counter-clockwise to each point's cumulative share,
        // the last point first, so each slice shows what the next leaves.
        for (int k = pointCount_; k >= 1; --k) {
            p.setBrush(color(k));
            // Qt measures arcs in sixteenths of a degree; a full share is 5760 and is drawn as the
            // whole circle.
            const int span = RoundChart(share[k] * 360 * 16);
            if (span >= 360 * 16)
                p.drawEllipse(circle);
            else if (span > 0)
                p.drawPie(circle, 90 * 16, span);
        }
    }
    if (!ShowLegend) return;
    p.setFont(AxisFont.font);
    const QFontMetrics fm(AxisFont.font, p.device());
    const int rowH = RoundChart(1.2L * fm.height());
    // Characters that fit beside the swatch, counted in widths of "1"; from 5 on, 4 fewer are
    // shown.
    const int n = RoundChart(static_cast<long double>(LegendWidth) / std::max(1, fm.horizontalAdvance("1")));
    const int cut = n < 5 ? n : n - 4;
    const int x = Left + Width + 6;
    const int swatch = std::max(2, rowH - 4);
    for (int k = 1; k <= pointCount_; ++k) {
        const int y = Top + (k - 1) * rowH;
        p.setPen(solid(color(0)));
        rectangle(p, x, y + 2, x + swatch, y + 2 + swatch, color(k));
        p.setPen(color(0));
        textOut(p, QRect(x + swatch + 4, y, LegendWidth - swatch - 4, rowH), Qt::AlignLeft | Qt::AlignVCenter,
                pointLabels_[k - 1].left(std::max(0, cut)));
    }
}

void XGraph::drawDeltaAverage(QPainter& p, SchemePalette& color) {
    const int steps = std::clamp(steps_, 1, MaxSteps);
    const long double step = step_ == 0 ? 1 : step_;
    // Deviations go both ways: the zero column stands in the middle.
    const int zero = steps / 2;
    // With 10 steps the zero column is the 6th, labelled from −5 steps to +5 steps.
    fillLabels(zero, step);
    const int stepV = RoundChart(static_cast<long double>(Width - Left) / (steps + 1));
    const int x0 = Left + zero * stepV;
    // Each point gets a row of the plot's height less Top. With no points the rows have no height
    // and no bars are drawn.
    const int rh = pointCount_ > 0 ? RoundChart(static_cast<long double>(Height - Top) / pointCount_) : 0;
    const int bottom = Top + pointCount_ * rh;
    const int xEnd = Left + steps * stepV;

    p.setFont(AxisFont.font);
    const QFontMetrics fm(AxisFont.font, p.device());
    const int h = fm.height();
    int widest = 0;
    for (int i = 1; i <= steps + 1; ++i) widest = std::max(widest, fm.horizontalAdvance(yLabels_[i - 1]));
    // Labels stand centred under their lines, so the widest label plus 4 pixels decides the
    // spacing.
    const int every = labelEvery(widest + 4, stepV);
    for (int i = 1; i <= steps + 1; ++i) {
        const int x = Left + (i - 1) * stepV;
        p.setPen(QPen(color(0), 1, Qt::DotLine));
        p.drawLine(x, Top, x, bottom);
        const QString label = yLabels_[i - 1];
        const int w = fm.horizontalAdvance(label);
        p.setPen(AxisFont.color);
        // Counted from the zero column, as on the y axis.
        if ((i - 1 - zero) % every == 0) textOut(p, QRect(x - w / 2, bottom + 2, w, h), Qt::AlignCenter, label);
    }
    p.setPen(solid(color(0), AxisLineWidth));
    p.drawLine(Left, Top, xEnd, Top);
    p.drawLine(Left, bottom, xEnd, bottom);
    p.drawLine(x0, Top, x0, bottom);

    p.setPen(color(0));
    for (const auto& [q, number] : PointMarks()) {
        const int w = fm.horizontalAdvance(number);
        textOut(p, QRect(Left - 3 - w, Top + (q - 1) * rh + rh / 2 - h / 2, w, h), Qt::AlignRight | Qt::AlignVCenter,
                number);
    }

    // Rows are shared among the series like bars in a slot.
    const int bh = RoundChart(rh / (seriesCount_ + (seriesCount_ == 1 ? 0.1L : 0.5L)));
    p.setPen(solid(color(0)));
    for (int s = 1; s <= seriesCount_; ++s)
        for (int q = 1; q <= pointCount_; ++q) {
            // A bar runs from the zero column by the value's distance from its point's average:
            // 120 against 100 with step 10 and stepV 30 reaches 60 pixels right.
            const int x2 = x0 + RoundChart((at(s, q) - averages_[q - 1]) / step * stepV);
            const int y1 = Top + (q - 1) * rh + (s - 1) * bh;
            rectangle(p, x0, y1, x2, y1 + bh, color(s));
        }

    if (ShowLegend) drawLegendBox(p, color);
    Geometry g = PlotGeometry();
    drawHeaders(p, g);
    // The value labels of the other types come back.
    fillLabels(g.zeroOffset, g.step);
}

// ---- the mouse ----

bool XGraph::InPlotBand(int x, int y) const {
    // The band runs strictly right of the y axis and up to 10 pixels past the plot's right edge.
    return y >= Top && y <= Top + Height && x > Left && x < Left + Width + 10;
}

bool XGraph::OnLegendBorder(int x, int y) const {
    // The last 5 pixels of the plot and the 10 beyond it grab the legend border.
    return InPlotBand(x, y) && x >= Left + Width - 5;
}

XGraph::Pick XGraph::PickAt(int x, int lastSeries) const {
    Pick pick;
    if (type_ == gtPie || type_ == gtDeltaAverage) return pick;
    const Geometry g = PlotGeometry();
    if (g.stepX <= 0) return pick;
    // The nearest point: 130 pixels right of Left with stepX 60 rounds 2.17 to 2.
    pick.point = RoundChart(static_cast<long double>(x - Left) / g.stepX);
    switch (type_) {
    case gtBars:
    case gtBarsAndLines:
        if (g.barWidth > 0)
            pick.series = RoundChart(static_cast<long double>(RoundChart(g.stepX / 2.0L) + x - (Left + g.stepX * pick.point)) /
                                         g.barWidth +
                                     (seriesCount_ == 1 ? 0.1L : 0.5L));
        break;
    case gtLinesWithMarkers:
    case gtMarkers: pick.series = lastSeries; break;
    default: pick.series = 0; break;
    }
    // Out of range means 0: point 0 shows the empty message, series 0 lists every series.
    if (pick.point < 0 || pick.point > pointCount_) pick.point = 0;
    if (pick.series < 0 || pick.series > seriesCount_) pick.series = 0;
    return pick;
}

QString XGraph::ValueText(long double value) {
    if (!std::isfinite(value)) return "0.000";
    // Seven significant digits, then three decimals.
    if (std::fabs(value) >= 1e7L) return QString::fromStdString(FormatText("%.6E", static_cast<double>(value)));
    const std::string sig = FormatText("%.6e", static_cast<double>(value));
    double rounded = 0;
    std::from_chars(sig.data(), sig.data() + sig.size(), rounded);
    // Rounded to seven significant digits and then to three decimals: 1234.56789 shows as
    // "1234.568". Anything under 0.0005 becomes 0, so tiny negatives print as "0.000".
    if (std::fabs(rounded) < 0.0005) rounded = 0;
    return QString::fromStdString(FormatText("%.3f", rounded));
}

QStringList XGraph::ValueBoxLines(int point, int series) const {
    if (point < 1 || point > MaxPoints) return {"No values here!"};
    // Without a series, the box shows the label, a dash and one "s : value" line for each counted
    // series.
    if (series < 1 || series > MaxSeries) {
        QStringList lines{pointLabels_[point - 1], "-"};
        for (int s = 1; s <= seriesCount_; ++s) lines << QString::number(s) + " : " + ValueText(at(s, point));
        return lines;
    }
    return {pointLabels_[point - 1], seriesLegends_[series - 1], ValueText(at(series, point))};
}
