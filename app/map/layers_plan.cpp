// The flight plan of the engine's plan store: great-circle legs, waypoint
// diamonds and labels, leg labels; with only the plan shown, the waypoints in
// the symbols of their navaid kinds.
#include "layerdraw.h"
#include "maplayers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace maplayer;

namespace {

// The navaid fields of a plan item as a navaid record, for the symbol rules.
BglItem asNavaid(const PlanItem& p) {
    BglItem b;
    std::memset(&b, 0, sizeof b);
    b.Type = int16_t(p.Type);
    b.Lat = p.Lat;
    b.Lon = p.Lon;
    b.Freq = p.Freq;
    std::memcpy(b.Id, p.Id, sizeof b.Id);
    std::memcpy(b.Name, p.Name, sizeof b.Name);
    b.MagDev = p.MagDev;
    b.Course = p.Course;
    b.Range = p.Range;
    return b;
}

// The waypoint label: radio navaids by identifier and frequency, airports by
// name, top of climb and beginning of descent by their abbreviations.
QString waypointLabel(const MapToggles& t, const PlanItem& p) {
    const bool radio = p.Type >= NAV_NDB && p.Type <= NAV_VOR;
    if (t.ShowIds) {
        if (radio) return t.ShowFreqs ? FieldText(p.Id) + Fmt(" @ %0.2f", p.Freq) : FieldText(p.Id);
        if (p.Type == NAV_APT) return FieldText(p.Name);
    } else if (radio) {
        return Fmt("%0.2f", p.Freq);
    }
    if (p.Type == NAV_TOC) return QStringLiteral("TOC");
    if (p.Type == NAV_BOD) return QStringLiteral("BOD");
    return {};
}

// Labels go below right of their point for headings whose whole degrees
// modulo 180 are at most 90, else above right.
bool labelBelow(double heading) { return TruncCoord(heading) % 180 <= 90; }

// The waypoint in the symbol of its navaid kind (only the plan shown).
void drawAsNavaid(MapScene& s, QPainter& canvas, const PlanItem& p, int32_t x, int32_t y) {
    const BglItem item = asNavaid(p);
    CanvasKeeper keep(canvas);
    switch (p.Type) {
    case NAV_VOR:
    case NAV_SID_VOR:
    case NAV_STAR_VOR:
        BeginVor(s, canvas);
        DrawVorItem(s, canvas, item, x, y);
        break;
    case NAV_NDB:
    case NAV_SID_NDB:
    case NAV_STAR_NDB:
        BeginNdb(s, canvas);
        DrawNdbItem(s, canvas, item, x, y);
        break;
    case NAV_FIX:
    case NAV_SID_FIX:
    case NAV_STAR_FIX:
        BeginFix(s, canvas);
        DrawFixItem(s, canvas, item, x, y, s.colors.FixesColor);
        break;
    default:
        break;
    }
}

}  // namespace

void DrawFlightPlan(MapScene& s, QPainter& canvas) {
    const int count = PlanGetCount();
    if (count < 2) return;
    CanvasKeeper keep(canvas);
    MapView& v = s.view;
    const MapToggles& t = s.toggles;
    const TColor text = s.colors.FlightPlanTextColor, background = s.colors.MapBackGroundColor;
    SetPen(canvas, clBlue);
    PlanItem item, prev;
    std::memset(&prev, 0, sizeof prev);
    int32_t px = 0, py = 0;
    for (int i = 0; i < count; ++i) {
        std::memset(&item, 0, sizeof item);
        PlanGetItem(&item, i);
        int32_t x, y;
        // Waypoints are drawn where they are seen: a point on the far side of
        // the globe projects onto the disk, where it does not belong.
        const bool visible = v.LtoC(x, y, item.Lon, item.Lat);
        const bool leg = i > 0 && DrawGcSegment(v, canvas, prev.Lon, prev.Lat, item.Lon, item.Lat, 1, clBlue);
        if (visible && !t.PlanOnly) {
            Polyline(canvas, {{x, y + 3}, {x + 3, y}, {x, y - 3}, {x - 3, y}, {x, y + 3}});
            if (t.ShowIds || t.ShowFreqs) {
                const QString label = waypointLabel(t, item);
                if (labelBelow(item.Heading))
                    TextOut(canvas, x + 5, y + 5, label, text, background);
                else
                    TextOut(canvas, x + 10, y - 10, label, text, background);
            }
        } else if (visible) {
            drawAsNavaid(s, canvas, item, x, y);
        }
        if (leg && t.ShowIds) {
            const int32_t mx = (px + x) / 2, my = (py + y) / 2;
            const QString label =
                Fmt("%1.1f nm @ %1.0f - %s", item.LegDist, item.Heading, FieldText(item.Name));
            const double pixels = std::max(v.MetresToPixels(item.LegDist * 1852), 0);
            const int32_t k = std::min(TruncCoord(std::sqrt(pixels)), 15);
            const QSize size = TextSize(canvas, label);
            const int32_t top = labelBelow(item.Heading) ? my + k : my - k;
            TRect rect{mx, top, mx + size.width(), top + size.height()};
            v.LabelRects.idPlacement(mx, my, false, rect);
            TextOut(canvas, rect.left + 2, rect.top, label, text, background);
        }
        prev = item;
        px = x;
        py = y;
    }
}
