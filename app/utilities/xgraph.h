// The chart: up to 500 series of up to 500 values each, their scale, labels
// and legends, drawn with QPainter onto any paint device (the chart
// control's picture, a printer page, a test image) as bars, stacked bars,
// lines, markers, a pie or deviations from the average.
//
// Every colour is an index into the colour scheme named by ColorScheme
// (chartscheme.h): 0 outlines and shadows, -1 the background, 1 and up the
// series (in a pie, the points).
//
// The widget around it (TXGraph, txgraph.h) owns the picture, the mouse and
// the printer; this class holds the chart and knows how to draw it.
#pragma once
#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include <vector>

class QPainter;
class SchemePalette;

// A font with its colour.
struct ChartFont {
    QFont font;
    QColor color;
};

class XGraph {
public:
    static constexpr int MaxSeries = 500;
    static constexpr int MaxPoints = 500;
    static constexpr int MaxSteps = 30;
    static constexpr int MaxText = 70;
    static constexpr int MarkerSize = 3;

    enum GraphTypes : int {
        gtBars = 1,
        gtStackedBars = 2,
        gtLines = 3,
        gtBarsAndLines = 4,
        gtStackedPercentages = 5,
        gtPie = 6,
        gtLinesWithMarkers = 7,
        gtMarkers = 8,
        gtDeltaAverage = 9,
    };

    XGraph();
    virtual ~XGraph() = default;

    // ---- properties ----
    int ColorScheme = 1;
    int DefaultGraphType = gtBars;  // the type Recompute selects
    int DefaultYLegends = 20;       // value steps Recompute aims at
    bool AutoUpdateGraph = false;   // the control redraws after every setter
    bool MouseEdit = true;          // clicks above or below the plot edit the headers
    bool MouseInfo = true;          // a press in the plot shows the value box
    bool ShowLegend = true;
    int LegendWidth = 150;
    int ThickLineWidth = 3;
    int AxisLineWidth = 3;
    ChartFont HeaderFont;  // Arial 16 pt, navy
    ChartFont AxisFont;    // Arial 9 pt, navy: value labels, x-axis header, point labels and legends
    ChartFont LegendFont;  // Arial 7 pt, navy: kept for the owner; the drawing uses AxisFont

    // The plot rectangle, pixels of the device drawn on.
    int Left = 45, Top = 40, Width = 360, Height = 250;

    // ---- the data ----

    // Empties the chart: no values, no headers, legends empty, point labels
    // "1" ... "500", one series, DefaultYLegends steps of 1, no negative values.
    void ClearChart();
    // Stores VALUE of SERIES at POINT (each 1..500); false (nothing stored)
    // outside those or for a value that is not a finite number. A value of
    // -1 or less marks the chart as holding negative values.
    bool SetChartValue(int series, int point, long double value);
    // Texts are cut to 70 characters.
    void SetChartHeader(const QString& text);
    void SetXAxisHeader(const QString& text);
    // POINT and SERIES 1..500; others are ignored.
    void SetPointLabel(int point, const QString& text);
    void SetSeriesLegend(int series, const QString& text);

    // The scale from the values: the type becomes DefaultGraphType; point and
    // series counts, step, steps, zero offset, value labels and the
    // per-point averages.
    void Recompute();

    // Draws the whole chart in the current type with PAINTER, measuring text
    // on the painter's device. On screen (PRINTING false) the plot's top
    // follows the header font and the plot's bottom stays. False when the
    // type is unknown: axes and legends are drawn, no data.
    bool Draw(QPainter& painter, bool printing);

    // ---- the state ----
    int GraphType() const { return type_; }
    void SetGraphType(int type) { type_ = type; }
    long double ChartValue(int series, int point) const;
    QString Header() const { return header_; }
    QString XAxisHeader() const { return xHeader_; }
    QString PointLabel(int point) const;
    QString SeriesLegend(int series) const;
    // Value-axis label I (1..30).
    QString YLabel(int i) const;
    long double Average(int point) const;
    int PointCount() const { return pointCount_; }
    int SeriesCount() const { return seriesCount_; }
    int Steps() const { return steps_; }
    long double Step() const { return step_; }
    int ZeroOffset() const { return zeroOffset_; }
    bool Negative() const { return negative_; }
    // True when the points are numbered and listed in the legend box.
    bool LongLabels() const;
    // The texts written under the points (beside the rows of the delta
    // average), as (point, text): every point's label, or its number when the
    // labels are long; from 50 points on only every tenth point.
    std::vector<std::pair<int, QString>> PointMarks() const;

    // ---- geometry of the current type, as drawn ----
    struct Geometry {
        int steps = 1;        // value steps
        int zeroOffset = 0;   // steps below the zero line
        long double step = 1; // value of one step
        int stepX = 0;        // pixels from point to point
        int stepY = 0;        // pixels per value step
        int y0 = 0;           // the zero line
        int gap = 1;          // between stacked bars
        int barWidth = 0;     // of one series' bar
    };
    Geometry PlotGeometry() const;
    // x of point Q and y of value V in the plot.
    int PointX(int q) const;
    int ValueY(long double v) const;

    // ---- the mouse ----
    // Where a press at (X, Y) falls. In the band of the plot (between its top
    // and bottom, right of its left edge, less than 10 pixels right of its
    // right edge); on the legend border (5 pixels left of the plot's right
    // edge to 10 right of it).
    bool InPlotBand(int x, int y) const;
    bool OnLegendBorder(int x, int y) const;
    // The point and series a press at X picks in the current type: point 0
    // is none, series 0 all series. LASTSERIES is kept in the marker types.
    // Types without points on an x axis (pie, delta average) pick nothing.
    struct Pick {
        int point = 0;
        int series = 0;
    };
    Pick PickAt(int x, int lastSeries) const;
    // The lines of the value box for POINT and SERIES.
    QStringList ValueBoxLines(int point, int series) const;
    // A value as the value box writes it: fixed, 3 decimals, at most 7
    // significant digits.
    static QString ValueText(long double value);

    // "Mg" heights and widths of the fonts, on the given painter's device.
    static int TextHeight(QPainter& p, const QFont& font);

protected:
    // What each type draws.
    void drawAxes(QPainter& p, SchemePalette& color, const Geometry& g);
    void drawPointLabels(QPainter& p, SchemePalette& color, const Geometry& g);
    void drawLegendBox(QPainter& p, SchemePalette& color);
    void drawHeaders(QPainter& p, const Geometry& g);
    void drawBars(QPainter& p, SchemePalette& color, const Geometry& g);
    void drawStacked(QPainter& p, SchemePalette& color, const Geometry& g, bool percentages);
    void drawLines(QPainter& p, SchemePalette& color, const Geometry& g);
    void drawMarkers(QPainter& p, SchemePalette& color, const Geometry& g);
    void drawAverageLine(QPainter& p, SchemePalette& color, const Geometry& g);
    void drawPie(QPainter& p, SchemePalette& color);
    void drawDeltaAverage(QPainter& p, SchemePalette& color);
    void fillLabels(int zeroOffset, long double step);

    long double& at(int series, int point) { return values_[size_t(series - 1) * MaxPoints + size_t(point - 1)]; }
    long double at(int series, int point) const {
        return values_[size_t(series - 1) * MaxPoints + size_t(point - 1)];
    }

    int type_ = gtBars;
    QString header_, xHeader_;
    std::vector<long double> values_;
    QStringList pointLabels_, seriesLegends_, yLabels_;
    std::vector<long double> averages_;
    int pointCount_ = 0, seriesCount_ = 1, steps_ = 20, zeroOffset_ = 0;
    long double step_ = 1;
    bool negative_ = false;
};

// "Rounded" as the chart means it: to the nearest whole number, halves to
// even; held within +-4194304, far beyond any picture.
int RoundChart(long double v);
