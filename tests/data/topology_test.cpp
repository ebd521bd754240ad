/*
 * Checks mkdata::decodeTopologyRings, which reads the named object of a TopoJSON topology and
 * returns one polyline per ring, built by joining the arcs that the ring lists. The helper
 * topology() wraps the given geometries in a fixed, quantized two-arc document. points() builds
 * the expected latitude-first polylines from lon/lat pairs. The tests cover joining arcs in both
 * directions, geometries without arcs, nested collections and unquantized arcs. They also cover
 * malformed input, which must fail with an error message and leave the output empty.
 */
#include "datatest.h"
#include "topology.h"

#include <gtest/gtest.h>

using datatest::parse;
using mkdata::JsonValue;
using mkdata::Polyline;

namespace {
// Two arcs forming a unit square, quantized: x = 10 + 0.5 * qx, y = 20 + 0.25 * qy.
// Arc 0 runs (10,20) (11,20) (11,21); arc 1 runs (11,21) (10,21) (10,20).
std::string topology(const std::string& geometries) {
    // With a transform, each position after an arc's first is a delta from the one before: arc 0's
    // third position sums to (2, 4), which scales to (11, 21).
    return R"({"type": "Topology",
      "transform": {"scale": [0.5, 0.25], "translate": [10, 20]},
      "arcs": [[[0, 0], [2, 0], [0, 4]], [[2, 4], [-2, 0], [0, -4]]],
      "objects": {"land": {"type": "GeometryCollection", "geometries": [)" +
           geometries + "]}}}";
}

Polyline points(std::initializer_list<std::pair<double, double>> lonLat) {
    Polyline out;
    // The JSON lists longitude first, but a Polyline holds latitude first, so each pair is
    // swapped.
    for (auto [lon, lat] : lonLat) out.push_back({lat, lon});
    return out;
}

}  // namespace

TEST(Topology, StitchesArcsForwardAndReversed) {
    // The Point has no arcs and yields no ring, so the four rings come from the Polygon, the
    // MultiPolygon's two polygons and the nested Polygon. A negative index i stands for arc ~i
    // reversed: -2 is arc 1 and -1 is arc 0.
    const JsonValue topo = parse(topology(R"(
        {"type": "Polygon", "arcs": [[0, 1]]},
        {"type": "Point", "coordinates": [0, 0]},
        {"type": "MultiPolygon", "arcs": [[[-2, -1]], [[1]]]},
        {"type": "GeometryCollection", "geometries": [{"type": "Polygon", "arcs": [[-1]]}]})"));
    std::vector<Polyline> rings;
    std::string error;
    ASSERT_TRUE(mkdata::decodeTopologyRings(topo, "land", rings, &error)) << error;
    ASSERT_EQ(rings.size(), 4u);
    // Arc 0 then arc 1: the joint (11,21) once, the ring closed.
    EXPECT_EQ(rings[0], points({{10, 20}, {11, 20}, {11, 21}, {10, 21}, {10, 20}}));
    // ~1 then ~0: both reversed, walked the other way round.
    EXPECT_EQ(rings[1], points({{10, 20}, {10, 21}, {11, 21}, {11, 20}, {10, 20}}));
    // A lone arc is returned as it runs and is not closed into a ring.
    EXPECT_EQ(rings[2], points({{11, 21}, {10, 21}, {10, 20}}));
    EXPECT_EQ(rings[3], points({{11, 21}, {11, 20}, {10, 20}}));  // nested collection
}

// Without a transform, positions are absolute: the second point is -169, not -170.5 plus -169.
TEST(Topology, UnquantizedArcsAreAbsolute) {
    const JsonValue topo = parse(R"({"type": "Topology", "arcs": [[[-170.5, 60], [-169, 61.25]]],
        "objects": {"land": {"type": "Polygon", "arcs": [[0]]}}})");
    std::vector<Polyline> rings;
    ASSERT_TRUE(mkdata::decodeTopologyRings(topo, "land", rings, nullptr));
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_EQ(rings[0], points({{-170.5, 60}, {-169, 61.25}}));
}

TEST(Topology, MalformedTopologiesAreReported) {
    // The unmarked cases are a fractional arc index, a string arc index, a Polygon with no arcs, a
    // position with a string coordinate, a position with a missing coordinate, a scale with one
    // entry, and a document that is not a Topology.
    const std::string cases[] = {
        topology(R"({"type": "Polygon", "arcs": [[2]]})"),             // index past the end
        topology(R"({"type": "Polygon", "arcs": [[-3]]})"),            // ~2 past the end
        topology(R"({"type": "Polygon", "arcs": [[0.5]]})"),
        topology(R"({"type": "Polygon", "arcs": [["0"]]})"),
        topology(R"({"type": "Polygon", "arcs": [0]})"),               // ring not a list
        topology(R"({"type": "MultiPolygon", "arcs": [[0]]})"),        // polygon not a list of rings
        topology(R"({"type": "Polygon"})"),
        R"({"type": "Topology", "arcs": [[[0, "1"]]], "objects": {"land": {"type": "Polygon", "arcs": [[0]]}}})",
        R"({"type": "Topology", "arcs": [[[0]]], "objects": {"land": {"type": "Polygon", "arcs": [[0]]}}})",
        R"({"type": "Topology", "transform": {"scale": [1]}, "arcs": [], "objects": {"land": {}}})",
        R"({"type": "Topology", "arcs": [], "objects": {"sea": {}}})",   // no such object
        R"({"type": "FeatureCollection", "arcs": [], "objects": {"land": {}}})",
    };
    for (const std::string& text : cases) {
        std::vector<Polyline> rings;
        std::string error;
        EXPECT_FALSE(mkdata::decodeTopologyRings(parse(text), "land", rings, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
        // A failed decode leaves the output empty.
        EXPECT_TRUE(rings.empty());
    }
}
