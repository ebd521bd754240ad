/*
 * Works out what the simulator link shows: the aircraft's magnetic heading and status text, its
 * symbol as three canvas lines, those lines drawn not-xor over a piece of the map image, the
 * autopilot heading value for Fly To, and the track text and its file write. The output of
 * AircraftSymbolLines is the input of NotXorSymbol, which needs nothing else from the view. The
 * functions keep no state of their own; MapView gives the projection and the great-circle
 * distances. FlyToHeadingValue reads view.LastBearing, so it must call gcDist first.
 */
#include "linkview.h"

#include "mapmath.h"
#include "mapview.h"

#include "shell/coordtext.h"
#include "shell/textformat.h"
#include "simlink/fsvalues.h"
#include "wholefile.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Offsets from the symbol's point are held within +-2^24 pixels, so that the
// point (within +-2^30) plus an offset stays an int.
constexpr double kLimit = 16777216.0;

int32_t roundToInt(double v) { return TruncToInt(std::nearbyint(v), kLimit); }

}  // namespace

double LinkMagneticHeading(double heading, double kept) {
    // Rounding comes before the wrap so that a value just under 360 wraps too: heading 359.6 with
    // kept 0 rounds to 360, and fmod gives 0.
    double m = std::nearbyint(heading + kept);
    // An infinite or NaN sum is returned as it is, because fmod would turn it into NaN.
    if (!std::isfinite(m)) return m;
    m = std::fmod(m, 360.0);
    // fmod keeps the sign of its first operand, so a negative sum needs one add: -5 becomes 355.
    if (m < 0) m += 360;
    return m == 0 ? 0.0 : m;  // never "-0"
}

std::string LinkStatusText(MapView& view, const LinkSymbol& a, double kept, bool flyToActive, double targetLat,
                           double targetLon) {
    const double magnetic = LinkMagneticHeading(a.Heading, kept);
    if (!flyToActive)
        return FormatText("(%s, %s), %6.0f deg (%.0f mag), %6.0f ft, %4.0f kts", FormatLatLon(1, a.Lat),
                          FormatLatLon(2, a.Lon), a.Heading, magnetic, a.Alt, a.Speed);
    // Dividing by 1852 turns gcDist's metres into nautical miles.
    const double nm = view.gcDist(a.Lat, a.Lon, targetLat, targetLon) / 1852.0;
    // At A.Speed knots this gives hours, so 120 nm at 240 kts is 0.5 hours.
    const double hoursToGo = nm / (a.Speed == 0 ? 1.0 : a.Speed);
    double hours = std::trunc(hoursToGo);
    // Minutes as shown (one decimal); 59.96 minutes make the next hour, not
    // "60.0" minutes.
    double minutes = std::nearbyint((hoursToGo - hours) * 600.0) / 10.0;
    if (minutes >= 60) {
        hours += 1;
        minutes -= 60;
    }
    // %04.1f pads the minutes to two digits before the point, so 5.3 minutes shows as "05.3".
    return FormatText("FlyTo: %0.1f nm,  ETA: %0.0f:%04.1f, %0.0f deg (%0.0f mag), %0.0f ft, %0.0f kts", nm, hours,
                      minutes, a.Heading, magnetic, a.Alt, a.Speed);
}

LinkSymbolLines AircraftSymbolLines(MapView& view, const LinkSymbol& a) {
    LinkSymbolLines out;
    int32_t px = 0, py = 0;
    out.visible = view.LtoC(px, py, a.Lon, a.Lat);
    const double h = a.Heading * kDegToRad;
    // The heading line is 100 pixels long; canvas y grows downward, so north is -y.
    double sx = 100 * std::sin(h), sy = -100 * std::cos(h);
    double theta = h;
    if (view.FlatView) {
        // East-west is stretched on the flat map away from the equator.
        sx = std::clamp(std::nearbyint(double(roundToInt(sx)) / std::cos(view.FlatMidLat() * kDegToRad)), -kLimit,
                        kLimit);
        // A NaN from the division gets through std::clamp unchanged, so it is set to 0 here.
        if (!std::isfinite(sx)) sx = 0;
        // The angle is taken again from the stretched line so that the fuselage and wings point
        // along the heading line as drawn; sx is east and -sy is north.
        theta = std::atan2(sx, -sy);
    }
    const QPoint p(px, py);
    // Each offset is rounded on its own and added to the symbol's point.
    auto at = [&p](double dx, double dy) { return p + QPoint(roundToInt(dx), roundToInt(dy)); };
    out.heading = QLine(p, at(sx, sy));
    const double s = std::sin(theta), c = std::cos(theta);
    // The fuselage runs 7 pixels ahead of the point and 12 behind it; the wings reach 15 pixels to
    // each side, at right angles to it.
    out.fuselage = QLine(at(7 * s, -7 * c), at(-12 * s, 12 * c));
    out.wings = QLine(at(-15 * c, -15 * s), at(15 * c, 15 * s));
    return out;
}

QImage NotXorSymbol(const QImage& under, const LinkSymbolLines& lines, QColor pen, QPoint& at) {
    QRect box;
    // Each line's end points can come in any order, so each rect is normalized before the union.
    for (const QLine& l : {lines.heading, lines.fuselage, lines.wings}) box |= QRect(l.p1(), l.p2()).normalized();
    // The 3-pixel margin takes in the width-3 round-capped pen beyond the end points; the box is
    // then clipped to the image. AT is set even when the box comes out empty.
    box = box.adjusted(-3, -3, 3, 3) & under.rect();
    at = box.topLeft();
    if (box.isEmpty()) return {};
    // Which pixels the lines cover: each is inverted once.
    QImage mask(box.size(), QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter m(&mask);
        // Moves canvas coordinates into the box's own coordinates.
        m.translate(-box.topLeft());
        m.setPen(QPen(Qt::black, 1));
        m.drawLine(lines.heading);
        m.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::RoundCap));
        m.drawLine(lines.fuselage);
        m.drawLine(lines.wings);
    }
    // RGB32 makes each pixel one 0xffRRGGBB word, which the loop below reads and writes directly.
    QImage part = under.copy(box).convertToFormat(QImage::Format_RGB32);
    const QRgb ink = pen.rgb() & 0xFFFFFFu;
    for (int y = 0; y < part.height(); ++y) {
        const QRgb* mk = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        QRgb* px = reinterpret_cast<QRgb*>(part.scanLine(y));
        for (int x = 0; x < part.width(); ++x)
            if (qAlpha(mk[x])) px[x] = (~(ink ^ px[x]) & 0xFFFFFFu) | 0xFF000000u;
    }
    return part;
}

int32_t FlyToHeadingValue(MapView& view, double lat, double lon, uint16_t rawMagVar, double targetLat,
                          double targetLon) {
    // Called only for its side effect: it sets LastBearing, which is read on the next line.
    view.gcDist(lat, lon, targetLat, targetLon);
    const double course = view.LastBearing;
    const double v = fsvalue::MagVarFromValue(rawMagVar);
    // Only one wrap is made in each direction: course 10 with v = 15 gives 355, and exactly 360
    // stays 360.
    double c = course - v;
    if (c < 0) c += 360;
    if (c > 360) c -= 360;
    return fsvalue::AutopilotHeadingValue(c);
}

std::string LastPathText(const std::vector<FlightTrackEntry>& entries) {
    std::string text;
    for (const FlightTrackEntry& e : entries) {
        const int32_t number = e.Number;
        const double lat = e.Lat, lon = e.Lon;
        text += FormatText("%d, %.4f, %.4f\n", number, lat, lon);
    }
    return text;
}

int WriteTextFile(const std::string& path, const std::string& text) {
    int err = 0;
    // A failure that leaves err at 0 is reported as EIO, so 0 is returned only when the write
    // succeeded.
    if (krv::WriteWholeFile(path, text, err)) return 0;
    return err ? err : EIO;
}
