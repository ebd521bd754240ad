// Stand-ins for the layers that are not drawn in full yet: the navaid layers
// mark each visible navaid of their type with a small cross in the layer's
// colour (through the culling index, as the full layers will); the others
// draw nothing. Each is replaced by its own layer file.
#include "maplayers.h"
#include "mappaint.h"

#include <QLine>
#include <QPainter>
#include <vector>

namespace {

void drawMarks(MapScene& s, QPainter& canvas, int type, TColor color) {
    std::vector<QLine> lines;
    s.navIndex.ForEachVisible(s.view, type, [&](const BglItem&, int32_t x, int32_t y) {
        lines.emplace_back(x - 2, y, x + 2, y);
        lines.emplace_back(x, y - 2, x, y + 2);
    });
    if (lines.empty()) return;
    const TColor old = PenColor(canvas);
    SetPenColor(canvas, color);
    canvas.drawLines(lines.data(), int(lines.size()));
    SetPenColor(canvas, old);
}

}  // namespace

void DrawCC(MapScene&, QPainter&) {}
void DrawAirportZones(MapScene&, QPainter&) {}
void DrawVor(MapScene& s, QPainter& c) { drawMarks(s, c, NAV_VOR, s.colors.VorColor); }
void DrawAtis(MapScene& s, QPainter& c) { drawMarks(s, c, NAV_ATIS, s.colors.AtisColor); }
void DrawNdb(MapScene& s, QPainter& c) { drawMarks(s, c, NAV_NDB, s.colors.NdbColor); }
void DrawMarkers(MapScene& s, QPainter& c, int type) {
    const TColor color = type == NAV_IM ? s.colors.ImColor : type == NAV_MM ? s.colors.MmColor : s.colors.OmColor;
    drawMarks(s, c, type, color);
}
void DrawFlightPlan(MapScene&, QPainter&) {}
void DrawAirports(MapScene& s, QPainter& c) { drawMarks(s, c, NAV_APT, s.colors.AirportTextColor); }
void DrawJroutes(MapScene&, QPainter&) {}
void DrawVAwys(MapScene&, QPainter&) {}
void DrawIls(MapScene& s, QPainter& c) { drawMarks(s, c, NAV_ILS, s.colors.IlsColor); }
void DrawGps(MapScene& s, QPainter& c) { drawMarks(s, c, NAV_FIX, s.colors.FixesColor); }
void reDrawgrid(MapScene&, QPainter&) {}
void DrawFlightPath(MapScene&, QPainter&) {}
