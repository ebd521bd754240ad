/*
 * Builds the coastline map file from TopoJSON polygon rings. buildWorldMap decodes the rings and
 * cuts each one with splitAtMapEdges, so no segment wraps across the 180th meridian and the cut
 * edges along that meridian or a polar cap are not drawn. encodeWorldMap then converts the pieces
 * to map units and writes 8-byte records, with a (0, 0) record after each piece.
 * writeFileAtomically stores the result and reports the errno text on failure.
 */
#include "worldmap.h"

#include "wholefile.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace mkdata {

namespace {

constexpr double kTwo31 = 2147483648.0;

// Points closer than this to the 180th meridian lie on it (about a
// millimetre; the map unit is 8.4e-8 degree).
constexpr double kMeridianTolerance = 1e-8;
// The source closes polar caps a little short of the pole.
constexpr double kPolarCap = 89.99;

// Example: rawMapLat(45) gives 45 * 2^31 / 90 = 2^30 = 1073741824. An input of +90 gives 2^31, one
// past INT32_MAX, and is clamped by the next line.
int32_t toUnits(double degrees, double range) {
    // degrees * 2^31 is exact; the division rounds once.
    const double units = std::nearbyint(degrees * kTwo31 / range);
    // This comparison fails both for NaN and for values of 2^31 or more; the second test tells
    // them apart.
    if (!(units < kTwo31)) return units >= kTwo31 ? INT32_MAX : 0;  // NaN -> 0
    if (units < -kTwo31) return INT32_MIN;
    return int32_t(units);
}

bool onMeridian(double lon) { return std::fabs(lon) >= 180.0 - kMeridianTolerance; }

void putI32(std::vector<uint8_t>& out, int32_t v) {
    const uint32_t u = uint32_t(v);
    // Least significant byte first, so the file is little-endian whatever the host order.
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(u >> (8 * i)));
}

}  // namespace

int32_t rawMapLat(double degrees) { return toUnits(degrees, 90.0); }
int32_t rawMapLon(double degrees) { return toUnits(degrees, 180.0); }

std::vector<Polyline> splitAtMapEdges(const Polyline& ring) {
    // Put points on the 180th meridian on the side of their neighbour: the
    // previous point, or for leading ones the first point off the meridian.
    Polyline pts = ring;
    // A ring lying wholly on the meridian keeps this default and goes to +180.
    double side = 1.0;
    for (const GeoPoint& p : pts) {
        if (!onMeridian(p.lon)) {
            side = p.lon < 0 ? -1.0 : 1.0;
            break;
        }
    }
    for (GeoPoint& p : pts) {
        if (onMeridian(p.lon)) p.lon = 180.0 * side;
        else side = p.lon < 0 ? -1.0 : 1.0;
    }

    std::vector<Polyline> pieces;
    Polyline current;
    auto add = [&](GeoPoint p) {
        if (current.empty() || !(current.back() == p)) current.push_back(p);
    };
    auto endPiece = [&] {
        if (current.size() >= 2) pieces.push_back(std::move(current));
        current.clear();
    };
    for (size_t i = 0; i < pts.size(); ++i) {
        const GeoPoint q = pts[i];
        if (i > 0) {
            const GeoPoint p = pts[i - 1];
            // After the snapping above, two meridian points on the same side hold the identical
            // value ±180, so equality is enough.
            const bool alongMeridian = onMeridian(p.lon) && onMeridian(q.lon) && p.lon == q.lon;
            const bool alongCap = std::fabs(p.lat) >= kPolarCap && std::fabs(q.lat) >= kPolarCap &&
                                  (p.lat < 0) == (q.lat < 0);
            const double dlon = q.lon - p.lon;
            // Example of a crossing: p.lon=170, q.lon=-170 gives dlon=-340, so edge=180 and
            // qlon=190; t=(180-170)/(190-170)=0.5, and the cut falls at the latitude midway
            // between p and q.
            if (alongMeridian || alongCap) {
                endPiece();
            } else if (std::fabs(dlon) > 180.0) {
                // The short way round crosses the edge of the map.
                const double edge = dlon > 0 ? -180.0 : 180.0;
                const double qlon = dlon > 0 ? q.lon - 360.0 : q.lon + 360.0;
                const double t = (edge - p.lon) / (qlon - p.lon);
                const double lat = p.lat + t * (q.lat - p.lat);
                add({lat, edge});
                // The piece so far ends on one edge, and the next one starts from the same
                // latitude on the opposite edge.
                endPiece();
                add({lat, -edge});
            }
        }
        add(q);
    }
    // Pieces are not joined across the ring's closing point, so a ring cut once yields two pieces.
    endPiece();
    return pieces;
}

std::vector<uint8_t> encodeWorldMap(const std::vector<Polyline>& polylines) {
    std::vector<uint8_t> out;
    for (const Polyline& line : polylines) {
        if (line.empty()) continue;
        for (const GeoPoint& p : line) {
            const int32_t lat = rawMapLat(p.lat);
            int32_t lon = rawMapLon(p.lon);
            if (lat == 0 && lon == 0) lon = 1;
            putI32(out, lat);
            putI32(out, lon);
        }
        putI32(out, 0);
        putI32(out, 0);
    }
    return out;
}

bool buildWorldMap(const JsonValue& topology, std::string_view objectName,
                   std::vector<uint8_t>& bytes, std::string* error) {
    std::vector<Polyline> rings;
    if (!decodeTopologyRings(topology, objectName, rings, error)) return false;
    std::vector<Polyline> lines;
    for (const Polyline& ring : rings)
        for (Polyline& piece : splitAtMapEdges(ring)) lines.push_back(std::move(piece));
    bytes = encodeWorldMap(lines);
    return true;
}

bool writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes,
                         std::string* error) {
    int err = 0;
    // err receives the errno-style code that strerror turns into the message below.
    if (krv::WriteWholeFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                            err))
        return true;
    if (error) *error = "cannot write " + path + ": " + std::strerror(err);
    return false;
}

}  // namespace mkdata
