// The latitude/longitude grid of the flat view, its spacing following the
// zoom level, each line labelled at the map's west or north edge.
#include "layerdraw.h"
#include "maplayers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace maplayer;

namespace {

constexpr double kMaxLines = 4096;

double gridSpacing(int32_t zoom) {
    if (zoom <= 2) return 30;
    if (zoom <= 4) return 10;
    if (zoom == 5) return 5;
    if (zoom == 6) return 2;
    if (zoom == 7) return 1;
    return std::ldexp(1.0, -(zoom - 7));
}

// Whole degrees from 1 degree up, else degrees, minutes and seconds. The
// parts are written without their sign behind the leading "-", so -0.5 is
// "-0 30' 0\"" and -10.5 is "-10 30' 0\"".
QString gridLabel(double deg, double spacing) {
    if (spacing >= 1) return Fmt("%0.0f", deg);
    const int d = int(std::trunc(deg));
    const int m = int(std::trunc((deg - d) * 60));
    const int s = std::abs(int(std::trunc(((deg - d) * 60 - m) * 60)));
    if (deg >= 0) return Fmt("%d %d' %d\"", d, m, s);
    return Fmt("-%d %d' %d\"", std::abs(d), std::abs(m), s);
}

// The first and last line of a range LO..HI with SPACING, held within
// -LIMIT..LIMIT.
void lineRange(double lo, double hi, double spacing, double limit, double& start, double& end) {
    start = std::trunc(lo / spacing);
    if (lo < 0) start -= 1;
    end = std::trunc(hi / spacing);
    if (hi >= 0) end += 1;
    start = std::clamp(start * spacing, -limit, limit);
    end = std::clamp(end * spacing, -limit, limit);
    // A window far wider than its zoom level allows gets no grid rather
    // than an endless one.
    if (!((end - start) / spacing <= kMaxLines)) end = start;
}

}  // namespace

void reDrawgrid(MapScene& s, QPainter& canvas) {
    MapView& v = s.view;
    if (!v.FlatView) return;
    CanvasKeeper keep(canvas);
    QFont font(s.font.family);
    font.setPointSize(std::clamp(s.font.size, 3, 48));
    canvas.setFont(font);
    SetPen(canvas, s.colors.GridColor);
    SetBrush(canvas, s.colors.MapBackGroundColor);
    const TColor text = s.colors.GridTextColor, background = s.colors.MapBackGroundColor;
    const int32_t left = v.OrgX, top = v.OrgY, right = v.OrgX + v.CanvasWidth, bottom = v.OrgY + v.CanvasHeight;
    const double spacing = gridSpacing(v.ZoomLevel);

    double start, end;
    lineRange(v.MapBottom, v.MapTop, spacing, 90, start, end);
    for (double lat = start + spacing; lat < end; lat += spacing) {
        int32_t x, y, xEast, yEast;
        v.LtoC(x, y, -180, lat);
        v.LtoC(xEast, yEast, 180, lat);
        if (!(top < y && y < bottom)) continue;
        TextOut(canvas, std::max(x + 1, left + 1), std::max(y + 1, top + 1), gridLabel(lat, spacing), text,
                background);
        Line(canvas, std::max(x, left), y, std::min(xEast, right), y);
    }
    lineRange(v.MapLeft, v.MapRight, spacing, 180, start, end);
    for (double lon = start + spacing; lon < end; lon += spacing) {
        int32_t x, y, xSouth, ySouth;
        v.LtoC(x, y, lon, 90);
        v.LtoC(xSouth, ySouth, lon, -90);
        if (!(left < x && x < right)) continue;
        TextOut(canvas, x + 1, std::max(y + 1, top + 1), gridLabel(lon, spacing), text, background);
        Line(canvas, x, std::max(y, top), x, std::min(ySouth, bottom));
    }
}
