/*
 * Converts between geographic points and canvas pixels in the two projections, and moves the
 * view's centre, zoom and flat window. The flat view maps the MapLeft..MapRight by
 * MapTop..MapBottom window linearly onto the canvas. The round view turns each point into a unit
 * vector, rotates it by RotMatrix and scales it by Convx/Convy. Operations that move the centre or
 * zoom clear MatrixValid, so the next conversion rebuilds the matrix through Mcalc. Size derives
 * Convx/Convy from Magnification and the canvas shape, and SetFlatView reruns it.
 */
#include "mapview.h"

#include "mapmath.h"
#include "shell/coordtext.h"
#include "shell/dialogs.h"
#include "shell/sharedtexts.h"
#include "shell/textformat.h"

#include <algorithm>
#include <cmath>

namespace {

// Projected coordinates stay within +-2^30 so adding an origin cannot overflow.
constexpr double kCoordLimit = kCanvasCoordLimit;

// Truncates a projected offset to an int held within kCoordLimit, so adding OrgX/OrgY afterwards
// stays in range.
int32_t coord(double v) { return TruncToInt(v, kCoordLimit); }

}  // namespace

// ---- conversions -----------------------------------------------------------

void MapView::LtoSe(double lon, double lat, double& X, double& Y, double& Z) {
    const double la = lat * kDegToRad, lo = lon * kDegToRad;
    X = std::cos(la) * std::sin(lo);
    Y = std::sin(la);
    Z = std::cos(la) * std::cos(lo);
}

void MapView::CtoSe(double& lat, double& lon, double X, double Y, double Z) {
    // atan2(X, Z) inverts LtoSe's X = cos(lat)sin(lon), Z = cos(lat)cos(lon); 90 - acos(Y) is
    // asin(Y), so Y = 1 gives 90.
    lon = std::atan2(X, Z) * kRadToDeg;
    // A unit vector built from rounded parts may come out a hair longer.
    lat = 90.0 - std::acos(std::clamp(Y, -1.0, 1.0)) * kRadToDeg;
}

void MapView::SeToL(double& lat, double& lon, double& radius, double X, double Y, double Z) {
    radius = std::sqrt(X * X + Y * Y + Z * Z);
    lon = std::atan2(X, Z) * kRadToDeg;
    // Dividing by the length lets vectors of any size, such as a chord midpoint, be read as
    // directions.
    lat = radius > 0 ? 90.0 - std::acos(std::clamp(Y / radius, -1.0, 1.0)) * kRadToDeg : NAN;
    if (!(radius > 0)) lon = NAN;
}

void MapView::GcMidpoint(double& lat, double& lon, double lat1, double lon1, double lat2,
                         double lon2) {
    double x1, y1, z1, x2, y2, z2, r;
    LtoSe(lon1, lat1, x1, y1, z1);
    LtoSe(lon2, lat2, x2, y2, z2);
    // The average of the two unit vectors points at the arc's midpoint, and its length r shrinks
    // towards 0 as the points approach opposite sides.
    SeToL(lat, lon, r, (x1 + x2) / 2, (y1 + y2) / 2, (z1 + z2) / 2);
    // Opposite points (to rounding) have no one great circle between them.
    if (!(r > 1e-9)) lat = lon = NAN;
}

void MapView::Fixup(double& lon, double& lat) {
    // Example: lat 100, lon 10 becomes lat 80, lon 190, and the wrap below turns lon 190 into
    // -170.
    if (lat > 90) {
        lat = 180 - lat;
        lon += 180;
    }
    if (lat < -90) {
        lat = -180 - lat;
        lon += 180;
    }
    if (!std::isfinite(lon)) return;
    // As many whole turns as adding or subtracting 360 one at a time would take.
    if (lon > 180) lon -= 360 * std::ceil((lon - 180) / 360);
    if (lon < -180) lon += 360 * std::ceil((-180 - lon) / 360);
}

double MapView::gcDist(double lat1, double lon1, double lat2, double lon2) {
    const double p1 = lat1 * kDegToRad, p2 = lat2 * kDegToRad;
    const double dlat = p2 - p1, dlon = (lon2 - lon1) * kDegToRad;
    const double s1 = std::sin(dlat / 2), s2 = std::sin(dlon / 2);
    // Haversine term; the clamp keeps asin and sqrt defined when rounding pushes h just outside
    // 0..1.
    const double h = s1 * s1 + std::cos(p1) * std::cos(p2) * s2 * s2;
    const double d = 2 * EarthRadius * std::asin(std::sqrt(std::clamp(h, 0.0, 1.0)));
    // Initial true course from point 1 towards point 2, clockwise from north.
    double b = std::atan2(std::sin(dlon), std::cos(p1) * std::tan(p2) - std::sin(p1) * std::cos(dlon)) *
               kRadToDeg;
    if (b < 0) b += 360;
    // A tiny negative bearing plus 360 can round to exactly 360, which this folds back to 0.
    if (b >= 360) b -= 360;
    LastBearing = b;
    return d;
}

int32_t MapView::MetresToPixels(double metres) const {
    const double w = CanvasWidth, h = CanvasHeight;
    double px;
    // 360 degrees is 40007000 m and 180 degrees is 20003500 m at MetresPerDegree. When 2h > w the
    // flat window spans the full longitude, so the width sets the scale; otherwise the height's
    // full latitude does, matching Size's choice.
    if (FlatView) {
        px = 2 * h > w ? w * metres * Magnification / 40007000.0
                       : h * metres * Magnification / 20003500.0;
    } else {
        // At Magnification 1, asin(1) is pi/2, so the shorter side spans half the circumference.
        // max(..., 1) keeps asin's argument within range.
        px = std::min(w, h) * metres /
             (2 * 6367311.808 * std::asin(1.0 / std::max(Magnification, 1)));
    }
    return TruncToInt(px);
}

void MapView::Mcalc() {
    const double p = CenterLat * kDegToRad, l = CenterLon * kDegToRad;
    const double sp = std::sin(p), cp = std::cos(p), sl = std::sin(l), cl = std::cos(l);
    // Rows are the east, north and centre unit vectors at the centre, so the third row's product
    // is the depth towards the viewer.
    RotMatrix[0][0] = cl, RotMatrix[0][1] = 0, RotMatrix[0][2] = -sl;
    RotMatrix[1][0] = -sp * sl, RotMatrix[1][1] = cp, RotMatrix[1][2] = -sp * cl;
    RotMatrix[2][0] = cp * sl, RotMatrix[2][1] = sp, RotMatrix[2][2] = cp * cl;
    MatrixValid = true;
}

bool MapView::LtoC(int32_t& x, int32_t& y, double lon, double lat) {
    const double w = CanvasWidth, h = CanvasHeight;
    if (FlatView) {
        // Example: window -180..180 on a 720-pixel canvas puts lon 0 at x = 360 + OrgX.
        x = coord((lon - MapLeft) / (MapRight - MapLeft) * w) + OrgX;
        y = coord((MapTop - lat) / (MapTop - MapBottom) * h) + OrgY;
        return MapLeft <= lon && lon <= MapRight && MapBottom <= lat && lat <= MapTop;
    }
    double X, Y, Z;
    LtoSe(lon, lat, X, Y, Z);
    return LtoCSe(x, y, lon, lat, X, Y, Z);
}

bool MapView::LtoCSe(int32_t& x, int32_t& y, double lon, double lat, double X, double Y, double Z) {
    // In the flat view LtoC computes directly without coming back here, so the two never recurse.
    if (FlatView) return LtoC(x, y, lon, lat);
    const double w = CanvasWidth, h = CanvasHeight;
    if (!MatrixValid) Mcalc();
    const auto& m = RotMatrix;
    const double sx = m[0][0] * X + m[0][1] * Y + m[0][2] * Z;
    const double sy = m[1][0] * X + m[1][1] * Y + m[1][2] * Z;
    const double depth = m[2][0] * X + m[2][1] * Y + m[2][2] * Z;
    const double px = w * Convx / 2 * sx, py = h * Convy / 2 * sy;
    x = coord(px) + CanvasWidth / 2 + OrgX;
    // Canvas y grows downward, so the north offset is subtracted.
    y = CanvasHeight / 2 + OrgY - coord(py);
    // Negative depth means the far hemisphere, which is hidden even when it falls inside the
    // canvas.
    return depth >= 0 && std::fabs(px) <= w / 2 && std::fabs(py) <= h / 2;
}

bool MapView::CtoL(int32_t x, int32_t y, double& lon, double& lat) {
    if (CanvasWidth <= 0 || CanvasHeight <= 0) return false;
    const double w = CanvasWidth, h = CanvasHeight;
    const double cx = double(x) - OrgX, cy = double(y) - OrgY;
    if (FlatView) {
        lon = MapLeft + cx / w * (MapRight - MapLeft);
        lat = MapTop - cy / h * (MapTop - MapBottom);
        return true;
    }
    // Guards the divisions below.
    if (!(Convx > 0 && Convy > 0)) return false;
    if (!MatrixValid) Mcalc();
    const double c = (cx - w / 2) / (w * Convx / 2);
    const double d = (h / 2 - cy) / (h * Convy / 2);
    // Points outside the globe's disc map to no place.
    if (c * c + d * d > 1) return false;
    // The positive root picks the near hemisphere, the one LtoCSe shows.
    const double e = std::sqrt(1 - c * c - d * d);
    const auto& m = RotMatrix;
    // Multiplying by the transpose inverts the rotation, since its rows are orthonormal.
    const double X = c * m[0][0] + d * m[1][0] + e * m[2][0];
    const double Y = c * m[0][1] + d * m[1][1] + e * m[2][1];
    const double Z = c * m[0][2] + d * m[1][2] + e * m[2][2];
    CtoSe(lat, lon, X, Y, Z);
    Fixup(lon, lat);
    return true;
}

// ---- view operations --------------------------------------------------------

void MapView::shiftFlatTo(double lat, double lon) {
    const double dLon = lon - FlatMidLon(), dLat = lat - FlatMidLat();
    MapLeft += dLon;
    MapRight += dLon;
    MapTop += dLat;
    MapBottom += dLat;
}

void MapView::Size(int32_t width, int32_t height) {
    // An empty canvas (a minimised window) has no scale to derive.
    if (width <= 0 || height <= 0) return;
    // The shorter side gets the full radius. Example: 800x400 at Magnification 1 gives Convx 0.5
    // and Convy 1, so the globe radius is 200 pixels on both axes.
    Convx = Convy = Magnification;
    if (height < width)
        Convx = Convx * height / width;
    else
        Convy = Convy * width / height;
    // The round view leaves the flat window untouched.
    if (!FlatView) return;
    const double midLon = FlatMidLon(), midLat = FlatMidLat();
    CenterLon = midLon;
    CenterLat = midLat;
    MatrixValid = false;
    const double a = double(width) / height;
    // Example: 1000x400 (a = 2.5) gives latitudes -90..90 and longitudes -225..225 before the zoom
    // halving.
    if (a > 2) {
        MapTop = 90, MapBottom = -90, MapLeft = -90 * a, MapRight = 90 * a;
    } else {
        MapLeft = -180, MapRight = 180, MapTop = 180 / a, MapBottom = -180 / a;
    }
    // Each level above 1 halves both spans about the window's midpoint, as ZoomIn does.
    for (int i = 1; i < ZoomLevel; ++i) {
        const double sx = (MapRight - MapLeft) / 4, sy = (MapTop - MapBottom) / 4;
        MapLeft += sx, MapRight -= sx, MapTop -= sy, MapBottom += sy;
    }
    // The window was rebuilt around 0,0; this moves it back to the midpoint saved above.
    shiftFlatTo(midLat, midLon);
}

void MapView::CenterAt(double lat, double lon) {
    CenterLat = lat;
    CenterLon = lon;
    shiftFlatTo(lat, lon);
    MatrixValid = false;
}

bool MapView::ZoomIn() {
    if (ZoomLevel >= MaxZoomLevel) {
        ShowInfo(QString::fromUtf8(LoadStr(StrId::MaxZoomReached)));
        return false;
    }
    // Taking a quarter off each side halves the span and keeps the midpoint.
    const double sx = (MapRight - MapLeft) / 4, sy = (MapTop - MapBottom) / 4;
    MapLeft += sx, MapRight -= sx, MapTop -= sy, MapBottom += sy;
    ++ZoomLevel;
    Magnification *= 2;
    MatrixValid = false;
    return true;
}

bool MapView::ZoomOut() {
    if (ZoomLevel < 2) return false;
    // Adding half to each side doubles the span, undoing one ZoomIn.
    const double sx = (MapRight - MapLeft) / 2, sy = (MapTop - MapBottom) / 2;
    MapLeft -= sx, MapRight += sx, MapTop += sy, MapBottom -= sy;
    --ZoomLevel;
    Magnification /= 2;
    MatrixValid = false;
    return true;
}

void MapView::ZoomAll() {
    CenterLat = CenterLon = 0;
    MapLeft = -180, MapRight = 180, MapTop = 90, MapBottom = -90;
    Convx = Convy = 1;
    ZoomLevel = Magnification = 1;
    MatrixValid = false;
}

void MapView::SetFlatView(bool flat) {
    FlatView = flat;
    // Re-deriving the scale also makes the flat window's midpoint the centre when switching to
    // flat.
    Size(CanvasWidth, CanvasHeight);
}

std::string MapView::LocationBarText() const {
    const double lat = FlatView ? FlatMidLat() : CenterLat;
    const double lon = FlatView ? FlatMidLon() : CenterLon;
    const std::string latText = FormatLatLon(CoordLatitude, lat);
    const std::string lonText = FormatLatLon(CoordLongitude, lon);
    if (!FlatView) return FormatText("Center: %8.6f, %8.6f (%s, %s)", lat, lon, latText, lonText);
    // About 60.0057 nm per degree; the full 360-degree width reads as 21602 nm.
    const double nmPerDegree = MetresPerDegree / 1852;
    return FormatText("Center: %8.6f, %8.6f (%s, %s), Size: %d by %d nm", lat, lon, latText,
                      lonText, TruncToInt((MapRight - MapLeft) * nmPerDegree),
                      TruncToInt((MapTop - MapBottom) * nmPerDegree));
}
