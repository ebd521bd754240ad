/*
 * Paints the map in one fixed sequence and provides the small drawing helpers the layers use.
 * DrawMapPaint takes the origin and canvas size from the target and fills the background. On the
 * first paint with an empty navaid database, it also resets the view to the whole world. It then
 * draws the world outline, the layers, the centre mark and the Fly To target. DrawGcSegment
 * follows a great circle by halving it recursively until each piece is short on screen.
 * SegmentCrossesRectEdge decides whether a piece with an end outside the flat view still crosses
 * it.
 */
#include "mappaint.h"

#include "maplayers.h"
#include "mapmath.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// Puts the canvas back and empties the label list however the paint ends.
class PaintScope {
public:
    PaintScope(QPainter& canvas, MapView& view) : canvas_(canvas), view_(view) { canvas_.save(); }
    // The destructor runs on a normal return, on the early return for an empty canvas, and during
    // unwinding.
    ~PaintScope() {
        view_.LabelRects.Clear();
        canvas_.restore();
    }
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;

private:
    QPainter& canvas_;
    MapView& view_;
};

void drawWorldOutline(MapScene& s, QPainter& canvas) {
    MapView& v = s.view;
    SetPenColor(canvas, s.colors.EarthColor);
    if (v.FlatView) {
        int32_t x1, y1, x2, y2;
        // LtoC takes longitude before latitude, so these are the world's top-left and bottom-right
        // corners.
        v.LtoC(x1, y1, -180, 90);
        v.LtoC(x2, y2, 180, -90);
        CanvasRectangle(canvas, x1, y1, x2, y2);
    } else if (v.ZoomLevel < 7) {
        // Convx and Convy scale the disc to the canvas aspect. For example, an 800x600 canvas with
        // Convx 0.75 gives rx = ry = 300, a circle centred at (400, 300). From zoom level 7
        // upward, no outline is drawn.
        const double w = v.CanvasWidth, h = v.CanvasHeight;
        const double rx = w * v.Convx / 2, ry = h * v.Convy / 2;
        CanvasEllipse(canvas, TruncToInt(w / 2 - rx) + v.OrgX, TruncToInt(h / 2 - ry) + v.OrgY,
                      TruncToInt(w / 2 + rx) + v.OrgX, TruncToInt(h / 2 + ry) + v.OrgY);
    }
}

void drawLayers(MapScene& s, QPainter& canvas) {
    const MapToggles& t = s.toggles;
    // PlanOnly hides every database layer but keeps the plan, the coastlines, the grid and the
    // track.
    const bool db = !t.PlanOnly;  // database layers
    SetPenColor(canvas, clSilver);
    if (db && t.ShowCenters) DrawCC(s, canvas);
    if (db && t.ShowZones) DrawAirportZones(s, canvas);
    if (db && t.ShowVor) DrawVor(s, canvas);
    if (db && t.ShowAtis) DrawAtis(s, canvas);
    if (db && t.ShowNdb) DrawNdb(s, canvas);
    if (db && t.ShowIm) DrawMarkers(s, canvas, 5);
    if (db && t.ShowMm) DrawMarkers(s, canvas, 6);
    if (db && t.ShowOm) DrawMarkers(s, canvas, 7);
    SetPenColor(canvas, clBlue);
    // Layers drawn later paint over earlier ones, so airports and airways lie above the plan
    // route.
    if (t.PlanShown) DrawFlightPlan(s, canvas);
    if (db && t.ShowAirports) DrawAirports(s, canvas);
    if (db && t.ShowJRoutes) DrawJroutes(s, canvas);
    if (db && t.ShowVAwys) DrawVAwys(s, canvas);
    if (db && t.ShowIls) DrawIls(s, canvas);
    if (db && t.ShowFixes) DrawGps(s, canvas);
    SetPenColor(canvas, clSilver);
    if (t.ShowMap) DrawMaps(s, canvas);
    // The grid belongs to the flat view (its controls are off in the round one).
    if (t.ShowGrid && s.view.FlatView) reDrawgrid(s, canvas);
    if (t.TrackShown) DrawFlightPath(s, canvas);
}

void drawCentreMark(MapView& v, QPainter& canvas) {
    const TColor old = PenColor(canvas);
    SetPenColor(canvas, clRed);
    // The mark is a red cross of two diagonals about the canvas centre, shifted by the origin. The
    // previous pen colour is restored afterwards.
    const int32_t cx = v.CanvasWidth / 2 + v.OrgX, cy = v.CanvasHeight / 2 + v.OrgY;
    canvas.drawLine(cx - 6, cy + 7, cx + 7, cy - 6);
    canvas.drawLine(cx + 6, cy + 7, cx - 7, cy - 6);
    SetPenColor(canvas, old);
}

void drawFlyToTarget(MapScene& s, QPainter& canvas) {
    if (!s.toggles.FlyToActive) return;
    int32_t x, y;
    // Nothing is drawn when the target is not visible. Otherwise, three concentric circles are
    // drawn, with radii 8, 6 and 3.
    if (!s.view.LtoC(x, y, s.toggles.FlyToLon, s.toggles.FlyToLat)) return;
    const TColor old = PenColor(canvas);
    SetPenColor(canvas, clRed);
    for (int r : {8, 6, 3}) CanvasEllipse(canvas, x - r, y - r, x + r, y + r);
    SetPenColor(canvas, old);
}

}  // namespace

void CanvasRectangle(QPainter& canvas, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    // The corners may come in any order.
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    // Equal edges draw nothing.
    if (right - left < 1 || bottom - top < 1) return;
    // Qt's aliased outline extends one pixel past the rectangle's width, so a width of
    // right-left-1 ends it at right-1. For example, with left 10 and right 20, the width is 9 and
    // the outline covers columns 10..19.
    canvas.drawRect(QRect(left, top, right - left - 1, bottom - top - 1));
}

void CanvasEllipse(QPainter& canvas, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    if (right - left < 1 || bottom - top < 1) return;
    canvas.drawEllipse(QRect(left, top, right - left - 1, bottom - top - 1));
}

TColor PenColor(const QPainter& canvas) {
    const QColor c = canvas.pen().color();
    // Red goes in bits 0-7, green in 8-15 and blue in 16-23, and alpha is dropped. For example,
    // pure blue gives 0xFF0000.
    return TColor(c.red() | c.green() << 8 | c.blue() << 16);
}

void SetPenColor(QPainter& canvas, TColor color) {
    // Only the colour of a copy is changed, so the pen's width and style are kept.
    QPen pen = canvas.pen();
    pen.setColor(ToQColor(color));
    canvas.setPen(pen);
}

bool SegmentCrossesRectEdge(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t left,
                            int32_t top, int32_t right, int32_t bottom) {
    // Uses 64-bit coordinates so the cross products cannot overflow, even for canvas points near
    // the int32 limits.
    struct P {
        int64_t x, y;
    };
    auto orient = [](P a, P b, P c) {
        const int64_t v = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        // The result is the sign of the cross product, with 0 when c lies on the line a-b.
        return (v > 0) - (v < 0);
    };
    auto within = [](P a, P b, P c) {  // c on the line a-b: inside its box?
        return std::min(a.x, b.x) <= c.x && c.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= c.y &&
               c.y <= std::max(a.y, b.y);
    };
    auto meet = [&](P a, P b, P c, P d) {
        const int o1 = orient(a, b, c), o2 = orient(a, b, d), o3 = orient(c, d, a), o4 = orient(c, d, b);
        // This is a proper crossing: each segment's ends lie on opposite sides of the other
        // segment.
        if (o1 != o2 && o3 != o4) return true;
        // A touching or overlapping end counts. For example, a segment ending exactly on a corner
        // meets two edges, while a segment lying wholly inside meets none.
        return (o1 == 0 && within(a, b, c)) || (o2 == 0 && within(a, b, d)) ||
               (o3 == 0 && within(c, d, a)) || (o4 == 0 && within(c, d, b));
    };
    const P a{x1, y1}, b{x2, y2};
    const P tl{left, top}, tr{right, top}, br{right, bottom}, bl{left, bottom};
    return meet(a, b, tl, tr) || meet(a, b, tr, br) || meet(a, b, br, bl) || meet(a, b, bl, tl);
}

bool DrawGcSegment(MapView& v, QPainter& canvas, double lon1, double lat1, double lon2, double lat2,
                   int32_t depth, TColor color) {
    // Equal points return before the pen is touched.
    if (lon1 == lon2 && lat1 == lat2) return false;
    // The midpoint of two opposite points is undefined: nothing to follow.
    if (!std::isfinite(lon1) || !std::isfinite(lat1) || !std::isfinite(lon2) || !std::isfinite(lat2))
        return false;
    QPen pen = canvas.pen();
    const QColor oldColor = pen.color();
    // Only the colour is restored at the end, so the pen width stays 1.
    pen.setWidth(1);
    pen.setColor(ToQColor(color));
    canvas.setPen(pen);

    int32_t x1, y1, x2, y2;
    const bool vis1 = v.LtoC(x1, y1, lon1, lat1);
    const bool vis2 = v.LtoC(x2, y2, lon2, lat2);
    const double dx = double(x2) - x1, dy = double(y2) - y1;
    bool drawn = false;
    // The squared length is compared, so at magnification 1 the limit is 80 pixels. For example,
    // dx 60 and dy 50 give 6100, which is below 6400, so the segment is drawn directly.
    if (dx * dx + dy * dy < 6400.0 * v.Magnification) {
        // In the flat view, a segment with an end off the canvas is drawn only if it crosses the
        // canvas border.
        if (v.FlatView && !(vis1 && vis2)) {
            drawn = SegmentCrossesRectEdge(x1, y1, x2, y2, v.OrgX, v.OrgY, v.OrgX + v.CanvasWidth,
                                           v.OrgY + v.CanvasHeight);
        } else {
            // In the round view above magnification 1, at least one end must be visible, so pieces
            // on the far side are left out.
            drawn = v.FlatView || v.Magnification <= 1 || vis1 || vis2;
        }
        if (drawn) canvas.drawLine(x1, y1, x2, y2);
    } else if (!((v.FlatView && std::fabs(lon1 - lon2) > 359.9) || depth > 20)) {
        double mlat, mlon;
        MapView::GcMidpoint(mlat, mlon, lat1, lon1, lat2, lon2);
        // The result is true only when both halves were fully drawn.
        const bool first = DrawGcSegment(v, canvas, mlon, mlat, lon1, lat1, depth + 1, color);
        const bool second = DrawGcSegment(v, canvas, lon2, lat2, mlon, mlat, depth + 1, color);
        drawn = first && second;
    }
    pen = canvas.pen();
    pen.setColor(oldColor);
    canvas.setPen(pen);
    return drawn;
}

void DrawMapPaint(MapScene& s, QPainter& canvas, const PaintTarget& target) {
    MapView& v = s.view;
    PaintScope scope(canvas, v);
    // The merge count covers this paint only.
    s.MergedRecords = 0;

    const QColor background = target.printing ? QColor(Qt::white) : ToQColor(s.colors.MapBackGroundColor);
    v.OrgX = target.orgX;
    v.OrgY = target.orgY;
    v.CanvasWidth = target.width;
    v.CanvasHeight = target.height;
    canvas.setPen(QPen(Qt::black, 1));
    canvas.setBrush(background);
    canvas.setRenderHint(QPainter::Antialiasing, false);
    // Negative sizes become an empty fill area.
    const QRect area(v.OrgX, v.OrgY, std::max(v.CanvasWidth, 0), std::max(v.CanvasHeight, 0));
    canvas.fillRect(area, background);

    // Integer division applies. For example, an 800-pixel canvas gives 53 with large symbols and
    // 20 with small ones.
    v.SymbolSize = v.LargeSymbols ? v.CanvasWidth / 15 : v.CanvasWidth / 40;
    if (s.FirstPaint && GetBglItemsCount() == 0) {
        v.MapLeft = -180, v.MapRight = 180, v.MapTop = 90, v.MapBottom = -90;
        v.ZoomLevel = v.Magnification = 1;
        v.CenterLat = v.CenterLon = 0;
        v.MatrixValid = false;
        v.Convx = v.Convy = 1;
        // Makes the globe round on a non-square canvas. For example, 800x600 gives Convx 0.75.
        if (v.CanvasWidth > 0 && v.CanvasHeight > 0) {
            if (v.CanvasHeight < v.CanvasWidth)
                v.Convx = double(v.CanvasHeight) / v.CanvasWidth;
            else
                v.Convy = double(v.CanvasWidth) / v.CanvasHeight;
        }
    }
    // This is cleared even when the canvas is empty, so the world reset happens at most once.
    s.FirstPaint = false;
    // The view learns the new size before the empty-canvas return, and PaintScope still restores
    // the canvas on that return.
    v.Size(v.CanvasWidth, v.CanvasHeight);
    if (v.CanvasWidth <= 0 || v.CanvasHeight <= 0) return;

    v.LabelRects.Reset(v.OrgX, v.OrgY, v.CanvasWidth, v.CanvasHeight);
    // Intersected with any clip already set, so the print job's clip is kept.
    canvas.setClipRect(area, Qt::IntersectClip);
    drawWorldOutline(s, canvas);

    QFont font(s.font.family);
    // Keeps the font readable and bounded, whatever the stored settings hold.
    font.setPointSize(std::clamp(s.font.size, 3, 48));
    font.setBold(s.font.bold);
    font.setItalic(s.font.italic);
    font.setUnderline(s.font.underline);
    canvas.setFont(font);

    drawLayers(s, canvas);
    drawCentreMark(v, canvas);
    // The target is drawn last, so it lies above the layers and the centre mark.
    drawFlyToTarget(s, canvas);
}
