// Control centres of the aircraft and centre library: a dashed range circle
// and a label for every active centre whose position is visible.
#include "craftdlg.h"
#include "layerdraw.h"
#include "maplayers.h"
#include "mapmath.h"

#include <cmath>
#include <cstddef>
#include <cstring>

using namespace maplayer;

namespace {

// The text that starts at the Id position of ENTRY and runs to its NUL; it
// may go on into the following fields, never beyond the record.
QString centreText(const BglItem& entry) {
    const auto* bytes = reinterpret_cast<const char*>(&entry);
    const size_t at = offsetof(BglItem, Id);
    return FieldText(bytes + at, sizeof(BglItem) - at);
}

}  // namespace

void DrawCC(MapScene& s, QPainter& canvas) {
    CanvasKeeper keep(canvas);
    MapView& v = s.view;
    const MapToggles& t = s.toggles;
    canvas.setPen(QPen(ToQColor(s.colors.CentersColor), 1, Qt::DashLine));
    canvas.setBrush(Qt::NoBrush);
    const int count = GetCenterDatabaseCount();
    for (int i = 0; i < count; ++i) {
        BglItem entry;
        std::memset(&entry, 0, sizeof entry);
        GetCenterEntry(&entry, i);
        if (entry.Flags != 1) continue;
        int32_t x, y;
        if (!v.LtoC(x, y, entry.Lon, entry.Lat)) continue;
        const int32_t r = v.MetresToPixels(entry.Range * 1852);
        const int32_t rx = v.FlatView ? TruncCoord(r / std::cos(entry.Lat * kDegToRad)) : r;
        if (EllipseOnCanvas(v, x, y, rx, r)) CanvasEllipse(canvas, x - rx, y - r, x + rx, y + r);
        QString text;
        if (t.ShowIds && t.ShowFreqs)
            text = Fmt("%s @ %0.2f (%0.0f nm)", centreText(entry), entry.Freq, entry.Range);
        else if (t.ShowIds)
            text = Fmt("%s (%0.0f nm)", centreText(entry), entry.Range);
        else if (t.ShowFreqs)
            text = Fmt("%0.2f (%0.0f nm)", entry.Freq, entry.Range);
        TextOut(canvas, x + 2, y + 2, text, s.colors.CentersTextColor, s.colors.MapBackGroundColor);
    }
}
