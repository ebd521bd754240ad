// TopoJSON decoding: the rings of the polygons of one object of a topology,
// with the shared arcs stitched back together.
#pragma once
#include "json.h"

#include <string>
#include <string_view>
#include <vector>

namespace mkdata {

struct GeoPoint {
    double lat;
    double lon;
    bool operator==(const GeoPoint&) const = default;
};
using Polyline = std::vector<GeoPoint>;

// Every ring of every Polygon and MultiPolygon of object OBJECTNAME of
// TOPOLOGY (GeometryCollections are walked; other geometry types are
// ignored), in document order, each ring closed as the topology gives it.
// Quantized topologies (with "transform") are delta-decoded and scaled.
// A negative arc index ~i means arc i reversed; where two arcs of a ring
// meet, the shared point appears once.
// False (with ERROR) on anything malformed: a missing object, an arc index
// out of range, a position that is not a pair of numbers.
bool decodeTopologyRings(const JsonValue& topology, std::string_view objectName,
                         std::vector<Polyline>& rings, std::string* error);

}  // namespace mkdata
