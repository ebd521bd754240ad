// A paint device that records what is drawn on it: each call with its pen,
// brush and transform, so tests can ask which shapes and texts a layer drew
// in which colour without comparing pictures.
#pragma once
#include <QFont>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTextItem>
#include <QTransform>
#include <climits>
#include <cmath>
#include <vector>

namespace maptest {

// One recorded draw call, with a copy of the painter's pen, brush and transform as they stood when
// the call was made.
struct DrawCall {
    enum Kind { Line, Polyline, Polygon, Rect, Ellipse, Point, Path, Text };
    Kind kind;
    QPen pen;
    QBrush brush;
    QTransform transform;
    QPolygonF points;  // in device coordinates: a line's two ends, a shape's corners
    QRectF rect;       // rectangles and ellipses, device coordinates
    QString text;      // Text: the text, drawn at points[0] (its baseline start)
    QFont font;

    QColor penColor() const { return pen.color(); }
    // inPen uses this to leave out shapes that are only filled.
    bool outlined() const { return pen.style() != Qt::NoPen; }
    // Turn of the drawing in degrees, clockwise on the screen.
    double rotation() const { return std::atan2(transform.m12(), transform.m11()) * 180 / M_PI; }
};

// Keeps each primitive it is handed instead of painting it; declaring all features keeps QPainter
// from emulating any of them before they reach these overrides.
class RecordingEngine : public QPaintEngine {
public:
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    std::vector<DrawCall> calls;

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    // State is ignored here because add reads it straight from painter() at each call.
    void updateState(const QPaintEngineState&) override {}
    Type type() const override { return QPaintEngine::User; }

    // Each line is stored as its own Line call with its two end points.
    void drawLines(const QLine* lines, int n) override {
        for (int i = 0; i < n; ++i) add(DrawCall::Line, QPolygonF({QPointF(lines[i].p1()), QPointF(lines[i].p2())}));
    }
    void drawLines(const QLineF* lines, int n) override {
        for (int i = 0; i < n; ++i) add(DrawCall::Line, QPolygonF({lines[i].p1(), lines[i].p2()}));
    }
    void drawRects(const QRect* rects, int n) override {
        for (int i = 0; i < n; ++i) addRect(DrawCall::Rect, QRectF(rects[i]));
    }
    void drawRects(const QRectF* rects, int n) override {
        for (int i = 0; i < n; ++i) addRect(DrawCall::Rect, rects[i]);
    }
    void drawEllipse(const QRectF& r) override { addRect(DrawCall::Ellipse, r); }
    void drawEllipse(const QRect& r) override { addRect(DrawCall::Ellipse, QRectF(r)); }
    // Curves are flattened to the path's fill polygon, so only the polygon's points are kept.
    void drawPath(const QPainterPath& path) override { add(DrawCall::Path, path.toFillPolygon()); }
    void drawPoints(const QPointF* points, int n) override {
        for (int i = 0; i < n; ++i) add(DrawCall::Point, QPolygonF({points[i]}));
    }
    void drawPoints(const QPoint* points, int n) override {
        for (int i = 0; i < n; ++i) add(DrawCall::Point, QPolygonF({QPointF(points[i])}));
    }
    // PolylineMode is recorded as Polyline; every other mode is recorded as Polygon.
    void drawPolygon(const QPointF* points, int n, PolygonDrawMode mode) override {
        add(mode == PolylineMode ? DrawCall::Polyline : DrawCall::Polygon, QPolygonF(QList<QPointF>(points, points + n)));
    }
    void drawPolygon(const QPoint* points, int n, PolygonDrawMode mode) override {
        QPolygonF poly;
        for (int i = 0; i < n; ++i) poly << QPointF(points[i]);
        add(mode == PolylineMode ? DrawCall::Polyline : DrawCall::Polygon, poly);
    }
    // Pixmaps leave no record.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    // The text's start point is mapped into device coordinates like every other point.
    void drawTextItem(const QPointF& p, const QTextItem& item) override {
        DrawCall& c = add(DrawCall::Text, QPolygonF({p}));
        c.text = item.text();
        c.font = item.font();
    }

private:
    // Maps POINTS through the painter's current transform and appends the call. The returned
    // reference holds only until the next call is recorded, since push_back may reallocate.
    DrawCall& add(DrawCall::Kind kind, const QPolygonF& points) {
        const QPainter* p = painter();
        DrawCall c{kind, p->pen(), p->brush(), p->transform(), p->transform().map(points), {}, {}, {}};
        calls.push_back(c);
        return calls.back();
    }
    // The points are the rectangle's closed corner polygon. rect is the bounding box of the mapped
    // rectangle: under a 2x scale, (0,0,10,5) becomes (0,0,20,10).
    void addRect(DrawCall::Kind kind, const QRectF& r) {
        DrawCall& c = add(kind, QPolygonF(r));
        c.rect = painter()->transform().mapRect(r);
    }
};

// A paint device with no pixels: a QPainter opened on it hands every call to the recording engine.
class RecordingCanvas : public QPaintDevice {
public:
    RecordingCanvas(int width, int height) : width_(width), height_(height) {}
    ~RecordingCanvas() override = default;
    // Returning a non-const engine from this const method is why engine_ is mutable.
    QPaintEngine* paintEngine() const override { return &engine_; }
    std::vector<DrawCall>& calls() { return engine_.calls; }

    // Pointers point into the recorded calls in drawing order and go stale once more calls are
    // recorded.
    std::vector<const DrawCall*> ofKind(DrawCall::Kind kind) const {
        std::vector<const DrawCall*> out;
        for (const DrawCall& c : engine_.calls)
            if (c.kind == kind) out.push_back(&c);
        return out;
    }
    // Outlines and lines drawn with a pen of COLOR (fills without a pen are
    // not counted).
    std::vector<const DrawCall*> inPen(QColor color) const {
        std::vector<const DrawCall*> out;
        for (const DrawCall& c : engine_.calls)
            if (c.kind != DrawCall::Text && c.outlined() && c.pen.color() == color) out.push_back(&c);
        return out;
    }
    // Narrows the pen-colour match to one KIND, keeping drawing order.
    std::vector<const DrawCall*> inPen(QColor color, DrawCall::Kind kind) const {
        std::vector<const DrawCall*> out;
        for (const DrawCall* c : inPen(color))
            if (c->kind == kind) out.push_back(c);
        return out;
    }
    // Drawing order, with repeated texts kept.
    std::vector<QString> texts() const {
        std::vector<QString> out;
        for (const DrawCall* c : ofKind(DrawCall::Text)) out.push_back(c->text);
        return out;
    }
    // Returns the first exact match, or nullptr if none matches.
    const DrawCall* text(const QString& t) const {
        for (const DrawCall& c : engine_.calls)
            if (c.kind == DrawCall::Text && c.text == t) return &c;
        return nullptr;
    }

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
        case PdmWidth: return width_;
        case PdmHeight: return height_;
        // Millimetres assume 96 dpi, using integer division: 800 px gives 800*254/960 = 211 mm.
        case PdmWidthMM: return width_ * 254 / 960;
        case PdmHeightMM: return height_ * 254 / 960;
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        // Reports the scale factor itself, so the device pixel ratio comes out as 1.
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    int width_, height_;
    mutable RecordingEngine engine_;
};

}  // namespace maptest
