// The coastline layer: the outline points of the "*.map" files, thinned out
// at the first zoom levels, clipped to the flat window or to the near side of
// the globe.
#include "maplayers.h"
#include "mapmath.h"
#include "mappaint.h"

#include <QPainter>
#include <QPoint>
#include <vector>

namespace {

// Collects move-to/line-to steps into polylines drawn in one call each.
class PolylinePen {
public:
    explicit PolylinePen(QPainter& canvas) : canvas_(canvas) {}
    ~PolylinePen() { flush(); }
    void moveTo(QPoint p) {
        flush();
        run_.push_back(p);
    }
    void lineTo(QPoint p) { run_.push_back(p); }
    void flush() {
        if (run_.size() >= 2) canvas_.drawPolyline(run_.data(), int(run_.size()));
        run_.clear();
    }

private:
    QPainter& canvas_;
    std::vector<QPoint> run_;
};

int32_t rawBound(double degrees, double unit) {
    return TruncToInt(degrees / unit);
}

}  // namespace

void DrawMaps(MapScene& s, QPainter& canvas) {
    if (!s.outline.MapLoaded) return;
    MapView& v = s.view;
    const TColor old = PenColor(canvas);
    SetPenColor(canvas, s.colors.MapColor);

    // Points skipped after each one used, by zoom level.
    const int skip = v.ZoomLevel == 1 ? 4 : v.ZoomLevel == 2 ? 3 : v.ZoomLevel == 3 ? 2 : 0;
    const int32_t west = v.MapLeft < -180 ? INT32_MIN : rawBound(v.MapLeft, MapLonUnit);
    const int32_t east = v.MapRight >= 180 ? INT32_MAX : rawBound(v.MapRight, MapLonUnit);
    const int32_t north = v.MapTop >= 90 ? INT32_MAX : rawBound(v.MapTop, MapLatUnit);
    const int32_t south = v.MapBottom < -90 ? INT32_MIN : rawBound(v.MapBottom, MapLatUnit);

    PolylinePen pen(canvas);
    bool first = true;
    int toSkip = 0;
    MapPoint prev{};
    QPoint prevPt;
    bool prevIn = false;
    const std::vector<MapOutline::Vec>* vectors = v.FlatView ? nullptr : &s.outline.UnitVectors();
    for (size_t i = 0; i < s.outline.MapPoints.size(); ++i) {
        const MapPoint& m = s.outline.MapPoints[i];
        if (m.lat == 0 && m.lon == 0) {  // end of a polyline
            pen.flush();
            first = true;
            toSkip = 0;
            continue;
        }
        if (!first && toSkip > 0) {
            --toSkip;
            continue;
        }
        toSkip = skip;
        int32_t x, y;
        const double lon = m.lon * MapLonUnit, lat = m.lat * MapLatUnit;
        const bool visible = vectors ? v.LtoCSe(x, y, lon, lat, (*vectors)[i].x, (*vectors)[i].y, (*vectors)[i].z)
                                     : v.LtoC(x, y, lon, lat);
        const QPoint pt(x, y);
        // Flat: inside the window (in raw units); round: visible.
        const bool in = v.FlatView ? !(m.lon <= west || m.lon >= east || m.lat <= south || m.lat >= north)
                                   : visible;
        // Flat: a jump over the date line starts afresh (at every level, so
        // that a polyline of any map file is never drawn across the map).
        const bool wrap = v.FlatView && ((prev.lon > 0x70000000 && m.lon < -0x70000000) ||
                                         (prev.lon < -0x70000000 && m.lon > 0x70000000));
        if (first) {
            // The flat view starts every polyline; the round one only on the
            // near side (a hidden first point is only remembered).
            if (in || v.FlatView) pen.moveTo(pt);
        } else if (wrap) {
            if (in) pen.moveTo(pt);
        } else if (prevIn && !in) {
            pen.lineTo(pt);
        } else if (!prevIn && in) {
            pen.moveTo(prevPt);
            pen.lineTo(pt);
        } else if (prevIn && in) {
            pen.lineTo(pt);
        }
        first = false;
        prev = m;
        prevPt = pt;
        prevIn = in;
    }
    pen.flush();
    SetPenColor(canvas, old);
}
