// The coastline map file: 8-byte records (int32 latitude, int32 longitude,
// little-endian) in units of 90/2^31 and 180/2^31 degree; a (0, 0) record
// ends each polyline.
#pragma once
#include "topology.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mkdata {

// Degrees to map units, rounded to nearest (halves to even). +90 and +180
// are one unit beyond the int32 range and become INT32_MAX; -90 and -180
// are exactly INT32_MIN. Out-of-range input is clamped the same way.
int32_t rawMapLat(double degrees);
int32_t rawMapLon(double degrees);

// Cuts a ring into the pieces worth drawing as coastline: a segment that
// crosses the 180th meridian is split there (the piece ends on one side of
// the map and the next starts on the other), and segments that only follow
// the 180th meridian or the polar cap (cuts made by the source data, not
// shores) are left out. A point on the 180th meridian counts on the side of
// its neighbour. Pieces of fewer than two points are dropped.
std::vector<Polyline> splitAtMapEdges(const Polyline& ring);

// The file bytes of POLYLINES, each followed by (0, 0). A point that
// would itself be (0, 0) is moved one unit east so that it does not end its
// polyline. Empty polylines are skipped.
std::vector<uint8_t> encodeWorldMap(const std::vector<Polyline>& polylines);

// The map of the polygon outlines of object OBJECTNAME of TOPOLOGY: every
// ring, cut at the map edges, encoded. False (with ERROR) when the topology
// cannot be decoded.
bool buildWorldMap(const JsonValue& topology, std::string_view objectName,
                   std::vector<uint8_t>& bytes, std::string* error);

// Writes BYTES to PATH through a temporary file: PATH is complete or untouched.
bool writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes,
                         std::string* error);

}  // namespace mkdata
