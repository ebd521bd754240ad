// The imported flight track: its first point and every fifth after it,
// joined in order.
#include "layerdraw.h"
#include "maplayers.h"

#include <QLine>
#include <cmath>
#include <vector>

using namespace maplayer;

void DrawFlightPath(MapScene& s, QPainter& canvas) {
    MapView& v = s.view;
    std::vector<QLine> lines;
    bool first = true, prevVisible = false;
    int32_t px = 0, py = 0;
    double prevLon = 0;
    for (size_t i = 0; i < s.FlightTrack.size(); i += 5) {
        const FlightTrackEntry& e = s.FlightTrack[i];
        int32_t x, y;
        const bool visible = v.LtoC(x, y, e.Lon, e.Lat);
        // Flat: a step over the date line is not drawn across the map. Round:
        // a step between two hidden points may lie on the far side.
        const bool join = v.FlatView ? std::fabs(e.Lon - prevLon) <= 180 : (visible || prevVisible);
        if (!first && join) lines.emplace_back(px, py, x, y);
        first = false;
        px = x;
        py = y;
        prevVisible = visible;
        prevLon = e.Lon;
    }
    if (lines.empty()) return;
    CanvasKeeper keep(canvas);
    SetPen(canvas, s.colors.FlightPathColor);
    canvas.drawLines(lines.data(), int(lines.size()));
}
