/*
 * Puts the XGraph chart on a Qt widget. Every drawing goes into an off-screen picture through
 * XGraph::Draw, and painting only stretches that picture over the control. The setters forward to
 * XGraph and redraw when AutoUpdateGraph is set. A resize rebuilds both the picture and the plot
 * rectangle before redrawing. Printing lays Left, Top, Width, Height and LegendWidth out for the
 * page and puts them back afterwards. Mouse positions are mapped from control to picture
 * coordinates; a press then edits a header, starts a legend drag that the release finishes, or
 * paints a value box straight onto the picture, which the next redraw wipes out.
 */
#include "txgraph.h"

#include "chartscheme.h"

#include "shell/dialogs.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>

TXGraph::TXGraph(QWidget* parent) : QWidget(parent) {
    setObjectName("Chart");
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(60, 60);
    // The first picture spans the layout fields: three left margins, the plot and the legend
    // across, two top margins and the plot down.
    picture_ = QImage(Left * 3 + Width + LegendWidth, Top * 2 + Height, QImage::Format_RGB32);
    picture_.fill(Qt::white);
}

// ---- setters ----

bool TXGraph::SetChartValue(int series, int point, long double value) {
    // The redraw follows even when the value was refused, and the caller still gets the refusal.
    const bool stored = XGraph::SetChartValue(series, point, value);
    if (AutoUpdateGraph) RedrawChart();
    return stored;
}

void TXGraph::SetChartHeader(const QString& text) {
    XGraph::SetChartHeader(text);
    if (AutoUpdateGraph) RedrawChart();
}

void TXGraph::SetXAxisHeader(const QString& text) {
    XGraph::SetXAxisHeader(text);
    if (AutoUpdateGraph) RedrawChart();
}

void TXGraph::SetPointLabel(int point, const QString& text) {
    XGraph::SetPointLabel(point, text);
    if (AutoUpdateGraph) RedrawChart();
}

void TXGraph::SetSeriesLegend(int series, const QString& text) {
    XGraph::SetSeriesLegend(series, text);
    if (AutoUpdateGraph) RedrawChart();
}

// ---- drawing ----

void TXGraph::RecomputeChart() {
    // Draw uses the scale, counts and type that Recompute leaves, so new values or a new
    // DefaultGraphType show only after this.
    Recompute();
    RedrawChart();
}

void TXGraph::RedrawChart() {
    // A null picture is replaced by one of the control's size, at least 1×1, so the painter always
    // has a device.
    if (picture_.isNull()) {
        picture_ = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        picture_.fill(Qt::white);
    }
    bool known;
    {
        QPainter p(&picture_);
        // The painter's scope closes before update(), so the widget never shows a half-drawn
        // picture.
        known = Draw(p, false);
    }
    // A full redraw paints over any value box.
    boxShown_ = false;
    update();
    // Once, even when the message box itself brings another redraw.
    if (!known && !reporting_) {
        reporting_ = true;
        ShowError("DefaultGraphType not supported");
        reporting_ = false;
    }
}

void TXGraph::ResizeChart() {
    // expandedTo keeps each side at least one pixel, so the QImage is never empty.
    const QSize s = size().expandedTo(QSize(1, 1));
    picture_ = QImage(s, QImage::Format_RGB32);
    picture_.fill(Qt::white);
    // The plot keeps a Top margin above and below, but never goes under 10 pixels.
    Height = std::max(10, s.height() - 2 * Top);
    // With a legend the plot loses 1.5 × Left plus the legend, else half of Left. For example, 800
    // wide, Left 40 and LegendWidth 120 give 800 − 60 − 120 = 620.
    Width = std::max(10, ShowLegend ? RoundChart(s.width() - 1.5L * Left - LegendWidth)
                                    : RoundChart(s.width() - 0.5L * Left));
    update();
    RedrawChart();
}

bool TXGraph::PrintChart(QPaintDevice& page) {
    const int saved[5] = {Left, Top, Width, Height, LegendWidth};
    const int pageWidth = page.width(), pageHeight = page.height();
    // The legend keeps its share of plot plus legend, taken of the page width. For example, Width
    // 600, LegendWidth 200 and a page 4000 wide give 4000 × 200 / 800 = 1000.
    if (Width + LegendWidth > 0) LegendWidth = RoundChart(static_cast<long double>(pageWidth) * LegendWidth / (Width + LegendWidth));
    Left = RoundChart(pageWidth * 0.08L);
    Top = RoundChart(pageHeight * 0.1L);
    // Continuing the example with Left = 8% of 4000 = 320, Width = 4000 − 1200 − 320 = 2480.
    Width = RoundChart(pageWidth - 1.2L * LegendWidth) - Left;
    // Three quarters of the page height, but never taller than the plot is wide: a page 5000 high
    // gives 3750, capped to 2480.
    Height = std::min(RoundChart(pageHeight * 0.75L), Width);
    printing_ = true;
    bool began = false, known = true;
    {
        QPainter p;
        // When the device refuses the painter, nothing is drawn and false comes back; the screen
        // layout is still restored below.
        began = p.begin(&page);
        if (began) {
            known = Draw(p, true);
            // A failing end() also makes the print report false.
            began = p.end();
        }
    }
    printing_ = false;
    Left = saved[0];
    Top = saved[1];
    Width = saved[2];
    Height = saved[3];
    LegendWidth = saved[4];
    if (!known && !reporting_) {
        reporting_ = true;
        ShowError("DefaultGraphType not supported");
        reporting_ = false;
    }
    return began;
}

void TXGraph::setType(int type) {
    SetGraphType(type);
    RedrawChart();
}

// True, after telling the user, when the chart holds negative values; the callers then keep the
// current type.
bool TXGraph::refuseNegative() {
    if (!Negative()) return false;
    ShowInfo("Not supported for negative values.");
    return true;
}

void TXGraph::ShowAsBars() { setType(gtBars); }

void TXGraph::ShowAsStackedBars() {
    if (refuseNegative()) return;
    setType(gtStackedBars);
}

void TXGraph::ShowAsBarsAndLines() { setType(gtBarsAndLines); }

void TXGraph::ShowAsPie() {
    // A pie that is already shown is not redrawn.
    if (GraphType() == gtPie || refuseNegative()) return;
    setType(gtPie);
}

void TXGraph::ShowAsLines() { setType(gtLinesWithMarkers); }

void TXGraph::ShowAsDeltaAverage() { setType(gtDeltaAverage); }

// ---- the control ----

void TXGraph::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The picture is scaled to the control's rectangle. After each resize it matches the control's
    // size, so the scale is normally 1.
    p.drawImage(rect(), picture_);
}

void TXGraph::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ResizeChart();
}

QPoint TXGraph::toPicture(const QPointF& at) const {
    // The picture is stretched over the control.
    const double sx = width() > 0 ? double(picture_.width()) / width() : 1;
    const double sy = height() > 0 ? double(picture_.height()) / height() : 1;
    return QPoint(int(at.x() * sx), int(at.y() * sy));
}

void TXGraph::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint at = toPicture(event->position());
    // The band above the plot edits the header. The XGraph setter is called directly so
    // AutoUpdateGraph cannot draw twice. The redraw below also runs on cancel, which clears any
    // value box.
    if (MouseEdit && at.y() < Top) {
        QString text = Header();
        if (InputQuery("Enter header text", "60 chars max.", text)) XGraph::SetChartHeader(text);
        RedrawChart();
        return;
    }
    // The band below the plot edits the x-axis header; the prompt shows the current text followed
    // by "->".
    if (MouseEdit && at.y() > Top + Height) {
        QString text = XAxisHeader();
        if (InputQuery("Enter x-axis header text", XAxisHeader() + "->", text)) XGraph::SetXAxisHeader(text);
        RedrawChart();
        return;
    }
    if (!MouseInfo) return;
    // Kept for the legend drag, which measures from here on release.
    pressAt_ = at;
    if (!InPlotBand(at.x(), at.y())) return;
    if (OnLegendBorder(at.x(), at.y())) {
        legendDrag_ = true;
        setCursor(Qt::SizeHorCursor);
        return;
    }
    // A pie and the deviation rows have no points along an x axis to pick.
    if (GraphType() == gtPie || GraphType() == gtDeltaAverage) return;
    // lastSeries_ goes in because PickAt keeps it for line and marker charts, which have no bar to
    // pick a series from.
    const Pick pick = PickAt(at.x(), lastSeries_);
    lastPoint_ = pick.point;
    lastSeries_ = pick.series;
    // The box is painted into the picture itself, so it stays until the next redraw.
    showValueBox(at, pick.point, pick.series);
}

void TXGraph::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    unsetCursor();
    if (legendDrag_) {
        legendDrag_ = false;
        // The plot gives the legend what it loses and takes what it gains;
        // neither goes below what can be drawn.
        int moved = toPicture(event->position()).x() - pressAt_.x();
        // For example, Width 300 and LegendWidth 100 with a drag of +150 clamp to 100, giving
        // Width 400 and no legend. A drag of −400 clamps to −290, giving Width 10 and LegendWidth
        // 390.
        moved = std::clamp(moved, 10 - Width, LegendWidth);
        Width += moved;
        LegendWidth -= moved;
        RedrawChart();
        return;
    }
    // A value box shows only while the button is held.
    if (boxShown_) RedrawChart();
}

void TXGraph::showValueBox(const QPoint& at, int point, int series) {
    const QStringList lines = ValueBoxLines(point, series);
    QPainter p(&picture_);
    SchemePalette color(ColorScheme);
    p.setFont(AxisFont.font);
    const QFontMetrics fm(AxisFont.font, &picture_);
    // Rows are 7% taller than the font's line height.
    const int lh = RoundChart(1.07L * fm.height());
    const QString none = "No values here!";
    int w, h;
    // Point 0 is what PickAt returns when nothing was hit; ValueBoxLines then gives the single "No
    // values here!" line.
    if (point == 0) {
        w = fm.horizontalAdvance(none) + 5;
        h = lh;
    } else {
        // The box is at least as wide as the empty message or the point label, and the series
        // legend when a series was picked, plus 25.
        w = std::max(fm.horizontalAdvance(none), fm.horizontalAdvance(lines[0]));
        if (series != 0) w = std::max(w, fm.horizontalAdvance(lines[1]));
        w += 25;
        // A value line wider than that still fits.
        for (const QString& line : lines) w = std::max(w, fm.horizontalAdvance(line) + 4);
        h = int(lines.size()) * lh + 4;
    }
    // A shadow 3 pixels down and right, then the box in the background colour. The outline is
    // drawn one pixel smaller, so with a one-pixel pen it covers exactly w × h.
    p.fillRect(QRect(at.x() + 3, at.y() + 3, w, h), color(0));
    p.setPen(color(0));
    p.setBrush(color(-1));
    p.drawRect(QRect(at.x(), at.y(), w - 1, h - 1));
    for (int i = 0; i < lines.size(); ++i)
        p.drawText(QRect(at.x() + 2, at.y() + (point == 0 ? 0 : 2) + i * lh, w - 2, lh),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, lines[i]);
    p.end();
    boxShown_ = true;
    update();
}
