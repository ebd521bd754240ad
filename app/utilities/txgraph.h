// The chart control: a picture of its own size that the chart (xgraph.h) is
// drawn into, shown stretched over the control. Clicks above or below the
// plot edit the header texts (MouseEdit); a press in the plot shows the
// value box of the point under it, and the plot's right edge can be dragged
// to give the legend more or less room (MouseInfo).
#pragma once
#include "xgraph.h"

#include <QImage>
#include <QWidget>

class QPaintDevice;

class TXGraph : public QWidget, public XGraph {
    Q_OBJECT
public:
    explicit TXGraph(QWidget* parent = nullptr);

    // The setters; with AutoUpdateGraph each redraws the chart.
    bool SetChartValue(int series, int point, long double value);
    void SetChartHeader(const QString& text);
    void SetXAxisHeader(const QString& text);
    void SetPointLabel(int point, const QString& text);
    void SetSeriesLegend(int series, const QString& text);

    // Scale, counts and averages from the values, then RedrawChart.
    void RecomputeChart();
    // Draws the whole chart into the picture in the current type. An unknown
    // type shows "DefaultGraphType not supported".
    void RedrawChart();
    // Fits the picture and the plot rectangle to the control, then redraws.
    void ResizeChart();
    // Draws the chart on one page of PAGE (a printer, or any paint device),
    // laid out for the page; the screen layout comes back afterwards. False
    // when nothing could be drawn on the device.
    bool PrintChart(QPaintDevice& page);

    void ShowAsBars();
    void ShowAsStackedBars();
    void ShowAsBarsAndLines();
    void ShowAsPie();
    void ShowAsLines();
    void ShowAsDeltaAverage();

    // The picture as last drawn.
    const QImage& Picture() const { return picture_; }
    // True while a value box is on the picture.
    bool ValueBoxShown() const { return boxShown_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setType(int type);
    bool refuseNegative();
    QPoint toPicture(const QPointF& widgetPoint) const;
    void showValueBox(const QPoint& at, int point, int series);

    QImage picture_;
    bool printing_ = false;
    bool reporting_ = false;  // the unsupported-type message is up
    QPoint pressAt_;
    bool legendDrag_ = false;
    bool boxShown_ = false;
    int lastPoint_ = 0;
    int lastSeries_ = 0;
};
