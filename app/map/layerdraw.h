// What the map layers share: the zoom rule, record texts, text output in the
// manner of the Windows canvas (top-left anchored, on an opaque background),
// label boxes, and the symbols of the navaid kinds that the flight plan also
// draws (VOR, NDB, fix).
#pragma once
#include "mappaint.h"

#include "navengine.h"
#include "shell/textformat.h"

#include <QPainter>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <initializer_list>

namespace maplayer {

// Full symbols and labels: ZoomLevel above SymbolTransition.
inline bool ZoomedIn(const MapView& v) { return v.ZoomLevel > v.SymbolTransition; }

// V rounded to the nearest integer (halves to even), held within +-2^30 so
// that sums of canvas coordinates cannot overflow; NaN gives 0.
int32_t RoundToInt(double v);
// V truncated toward zero, held the same way.
int32_t TruncCoord(double v);

// True when the ellipse around (X, Y) with radii RX, RY can leave a mark on
// the canvas and is small enough to be drawn exactly (a radius beyond 2^24
// pixels, a range larger than the earth at the closest zoom, is not).
bool EllipseOnCanvas(const MapView& v, int64_t x, int64_t y, int64_t rx, int64_t ry);

// A fixed-width record text: up to its NUL or the end of the field, trailing
// blanks removed. The bytes are single-byte characters.
QString FieldText(const char* field, size_t size);
template <size_t N>
QString FieldText(const char (&field)[N]) {
    return FieldText(field, N);
}

// FormatText as a QString.
template <typename... A>
QString Fmt(std::string_view format, A... args) {
    return QString::fromStdString(FormatText(format, args...));
}

// Puts the canvas back (pen, brush, font, transform) when the scope ends.
class CanvasKeeper {
public:
    explicit CanvasKeeper(QPainter& canvas) : canvas_(canvas) { canvas_.save(); }
    ~CanvasKeeper() { canvas_.restore(); }
    CanvasKeeper(const CanvasKeeper&) = delete;
    CanvasKeeper& operator=(const CanvasKeeper&) = delete;

private:
    QPainter& canvas_;
};

// Width and height of TEXT in the canvas font.
QSize TextSize(const QPainter& canvas, const QString& text);
// Writes TEXT with the top-left corner of its cell at (X, Y) in COLOR, the
// cell first filled with BACKGROUND. The pen comes back.
void TextOut(QPainter& canvas, int32_t x, int32_t y, const QString& text, TColor color,
             TColor background);
// The same without filling the cell (text inside a filled box).
void TextOutClear(QPainter& canvas, int32_t x, int32_t y, const QString& text, TColor color);

// The pen and brush of a layer: colour COLOR, width 1, solid; the brush
// solid in BRUSH.
void SetPen(QPainter& canvas, TColor color);
void SetBrush(QPainter& canvas, TColor color);
// An outline through POINTS in the pen (a polyline; repeat the first point
// to close it).
void Polyline(QPainter& canvas, std::initializer_list<QPoint> points);
// A line from (X1, Y1) to (X2, Y2).
inline void Line(QPainter& canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    canvas.drawLine(x1, y1, x2, y2);
}

// A label box of one or more LINES: the rectangle RECT outlined in the pen
// and filled with BACKGROUND, each line at left + 2 below the previous one.
// The lines are written on the box's fill, so their cells do not cover its
// top and bottom edges.
void DrawLabelBox(QPainter& canvas, const TRect& rect, const QStringList& lines, TColor textColor,
                  TColor background);
// Places a box of LINES for the symbol at (X, Y) with label offset O: a
// 1 x 1 rectangle at the symbol, then the box (default place left x - o, top
// y + o div 2) moved by idPlacement, then drawn.
void PlaceLabelBox(MapScene& scene, QPainter& canvas, int32_t x, int32_t y, int32_t o,
                   const QStringList& lines, TColor textColor);

// The navaid symbols with their labels, for the layers and for the flight
// plan's waypoints when only the plan is shown. BeginVor, BeginNdb and
// BeginFix set the pen, brush and font of the kind; the Draw...Item calls
// that follow draw one record at (X, Y) and leave that state as they found
// it. The caller puts the canvas back at the end.
void BeginVor(MapScene& scene, QPainter& canvas);
void DrawVorItem(MapScene& scene, QPainter& canvas, const BglItem& item, int32_t x, int32_t y);
void BeginNdb(MapScene& scene, QPainter& canvas);
void DrawNdbItem(MapScene& scene, QPainter& canvas, const BglItem& item, int32_t x, int32_t y);
// Fixes: below SymbolTransition one pixel in ZOOMEDOUTPIXEL, else a triangle;
// zoomed in with ids, the identifier in italic.
void BeginFix(MapScene& scene, QPainter& canvas);
void DrawFixItem(MapScene& scene, QPainter& canvas, const BglItem& item, int32_t x, int32_t y,
                 TColor zoomedOutPixel);

}  // namespace maplayer
