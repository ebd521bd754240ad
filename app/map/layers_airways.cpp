// Jet routes and victor airways: each segment record is a great-circle piece
// from its start (Lat, Lon) to its end (Course, Range), named by its route
// from SymbolTransition on. The colour set has no slot for their names: they
// are written in black, as every text without a colour of its own.
#include "layerdraw.h"
#include "maplayers.h"

using namespace maplayer;

namespace {

void drawAirways(MapScene& s, QPainter& canvas, int type, TColor color) {
    CanvasKeeper keep(canvas);
    MapView& v = s.view;
    const bool names = v.ZoomLevel >= v.SymbolTransition && s.toggles.ShowIds;
    const BglItem* items = GetNavDatabasePtr();
    for (int32_t i : s.navIndex.Candidates(v, type)) {
        const BglItem& seg = items[i];
        DrawGcSegment(v, canvas, seg.Lon, seg.Lat, seg.Range, seg.Course, 10, color);
        if (!names) continue;
        int32_t x1, y1, x2, y2;
        if (!v.LtoC(x1, y1, seg.Lon, seg.Lat) || !v.LtoC(x2, y2, seg.Range, seg.Course)) continue;
        const QString name = FieldText(seg.Id);
        if (name.isEmpty()) continue;
        const int32_t mx = (x1 + x2) / 2, my = (y1 + y2) / 2;
        v.LabelRects.AddLabelRect({x1, y1, x1 + 1, y1 + 1});
        v.LabelRects.AddLabelRect({x2, y2, x2 + 1, y2 + 1});
        const QSize size = TextSize(canvas, name);
        TRect rect{mx + 5, my + 5, mx + 5 + size.width(), my + 5 + size.height()};
        v.LabelRects.idPlacement(mx, my, false, rect);
        TextOut(canvas, rect.left + 2, rect.top, name, clBlack, s.colors.MapBackGroundColor);
    }
}

}  // namespace

void DrawJroutes(MapScene& s, QPainter& canvas) { drawAirways(s, canvas, NAV_JRT, s.colors.JRoutesColor); }

void DrawVAwys(MapScene& s, QPainter& canvas) { drawAirways(s, canvas, NAV_VAWY, s.colors.VawyColor); }
