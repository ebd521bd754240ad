// Runways (in their surface colours, with rotated identifiers), airport
// names, and airport zones.
#include "layerdraw.h"
#include "maplayers.h"
#include "mapmath.h"
#include "pixelmerge.h"

#include <QLine>
#include <algorithm>
#include <cmath>
#include <vector>

using namespace maplayer;

namespace {

// Runway colour by surface code 0..3: olive, silver, grey, green. Other codes
// have no colour of their own and are drawn in black.
TColor surfaceColor(double code) {
    static constexpr TColor SurfaceColors[4] = {clOlive, clSilver, clGray, clGreen};
    if (!(code >= 0 && code < 4)) return clBlack;
    return SurfaceColors[int(code)];
}

// The x-mark of an ILS or a zoomed-out airport zone at (X, Y).
void addXMark(std::vector<QLine>& lines, int32_t x, int32_t y) {
    lines.emplace_back(x - 1, y - 1, x + 3, y + 3);
    lines.emplace_back(x + 2, y - 1, x - 2, y + 3);
}

}  // namespace

void DrawAirports(MapScene& s, QPainter& canvas) {
    MapView& v = s.view;
    if (!ZoomedIn(v)) return;
    CanvasKeeper keep(canvas);
    SetPen(canvas, clBlack);
    SetBrush(canvas, s.colors.MapBackGroundColor);
    const bool ids = s.toggles.ShowIds;
    const int32_t maxWidth = std::max({v.CanvasWidth, v.CanvasHeight, 1});
    s.navIndex.ForEachVisible(v, NAV_RWY, [&](const BglItem& rwy, int32_t x, int32_t y) {
        double metres = rwy.Range * 0.3048;
        if (!v.FlatView) metres /= 1.414213562;
        const int32_t length = v.MetresToPixels(metres);
        const int32_t width =
            v.ZoomLevel < 6 ? 1 : std::clamp(v.MetresToPixels(rwy.MagDev * 0.3048), 1, maxWidth);
        const double heading = rwy.Course * kDegToRad;
        int32_t dx = TruncCoord(std::sin(heading) * length);
        const int32_t dy = TruncCoord(-std::cos(heading) * length);
        if (v.FlatView) dx = RoundToInt(dx / std::cos(rwy.Lat * kDegToRad));
        if (ids) {
            // The font turned clockwise by the heading (3600 - 10 * heading
            // tenths of a degree counter-clockwise).
            canvas.save();
            canvas.translate(x - dx / 2 + 2, y - dy / 2 + 2);
            canvas.rotate(-(3600 - 10 * double(TruncCoord(rwy.Course))) / 10);
            TextOut(canvas, 0, 0, FieldText(rwy.Id), s.colors.AirportTextColor, s.colors.MapBackGroundColor);
            canvas.restore();
        }
        canvas.setPen(QPen(ToQColor(surfaceColor(rwy.Freq)), width, Qt::SolidLine, Qt::FlatCap));
        Line(canvas, x - dx / 2, y - dy / 2, x + dx / 2, y + dy / 2);
    });
    SetPen(canvas, s.colors.AirportTextColor);
    if (!ids) return;
    const int32_t offset = std::max(v.MetresToPixels(2500), 10);
    s.navIndex.ForEachVisible(v, NAV_APT, [&](const BglItem& apt, int32_t x, int32_t y) {
        const QString name = FieldText(apt.Name);
        if (name.isEmpty()) return;
        const QSize size = TextSize(canvas, name);
        TRect rect{x, y + offset + 1, x + size.width(), y + offset + 1 + size.height()};
        v.LabelRects.idPlacement(x, y, false, rect);
        TextOut(canvas, rect.left, rect.top, name, s.colors.AirportTextColor, s.colors.MapBackGroundColor);
    });
}

void DrawAirportZones(MapScene& s, QPainter& canvas) {
    CanvasKeeper keep(canvas);
    MapView& v = s.view;
    SetPen(canvas, s.colors.AptZoneColor);
    canvas.setBrush(QBrush(ToQColor(s.colors.AptZoneColor), Qt::DiagCrossPattern));
    const bool in = ZoomedIn(v);
    const int32_t ry = in ? v.MetresToPixels(4000) : 0;
    // Strictly inside the flat window, which both projections keep.
    auto inWindow = [&](double lat, double lon) {
        return v.MapLeft < lon && lon < v.MapRight && v.MapBottom < lat && lat < v.MapTop;
    };
    // Zoomed out every zone is the same mark in one pen.
    auto mark = [](QPainter& c, int32_t x, int32_t y) {
        std::vector<QLine> lines;
        addXMark(lines, x, y);
        c.drawLines(lines.data(), int(lines.size()));
    };
    if (!in && DrawOneColourLayer(s, canvas, NAV_APT, kStampZoneMark, 4, mark,
                                  [&](const NavCullIndex::Place& p) { return inWindow(p.lat, p.lon); })) return;
    std::vector<QLine> marks;
    s.navIndex.ForEachVisible(v, NAV_APT, [&](const BglItem& apt, int32_t x, int32_t y) {
        if (!inWindow(apt.Lat, apt.Lon)) return;
        if (!in) {
            addXMark(marks, x, y);
            return;
        }
        const int32_t rx = v.FlatView ? TruncCoord(ry / std::cos(apt.Lat * kDegToRad)) : ry;
        if (!EllipseOnCanvas(v, x, y, rx, ry)) return;
        CanvasEllipse(canvas, x - rx, y - ry, x + rx, y + ry);
    });
    if (!marks.empty()) canvas.drawLines(marks.data(), int(marks.size()));
}
