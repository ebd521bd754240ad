/*
 * Decodes one object of a TopoJSON topology into rings of latitude/longitude points.
 * decodeTopologyRings checks the document type and the named object, then drives a Decoder in a
 * fixed order. readTransform sets the quantization that readArcs applies while turning every arc
 * into absolute points. walk then resolves each ring's arc indices against those decoded arcs, so
 * it must come after readArcs. A failing step stores its message through fail, and
 * decodeTopologyRings passes that message to the caller after clearing the rings.
 */
#include "topology.h"

#include <cmath>

namespace mkdata {

namespace {

// Keeps the transform and the decoded arcs between the steps; one instance serves one decode.
class Decoder {
public:
    // Holds the message of the first failure; the steps are chained with &&, so nothing runs after
    // it.
    std::string error;

    bool fail(std::string message) {
        error = std::move(message);
        return false;
    }

    bool readTransform(const JsonValue& topology) {
        const JsonValue* t = topology.find("transform");
        // Without a transform the positions are already absolute, and the default scale 1 and
        // translate 0 go unused.
        if (!t) return true;
        const JsonValue* scale = t->find("scale");
        const JsonValue* translate = t->find("translate");
        if (!scale || !translate || !pair(*scale, sx_, sy_) || !pair(*translate, tx_, ty_))
            return fail("the transform needs a scale and a translate pair");
        quantized_ = true;
        return true;
    }

    bool readArcs(const JsonValue& topology) {
        const JsonValue* arcs = topology.find("arcs");
        if (!arcs || !arcs->isArray()) return fail("the topology has no arc list");
        arcs_.reserve(arcs->items.size());
        for (size_t i = 0; i < arcs->items.size(); ++i) {
            const JsonValue& arc = arcs->items[i];
            if (!arc.isArray()) return fail("arc " + std::to_string(i) + " is not an array");
            Polyline points;
            points.reserve(arc.items.size());
            double x = 0, y = 0;
            for (const JsonValue& pos : arc.items) {
                double px, py;
                if (!pair(pos, px, py))
                    return fail("arc " + std::to_string(i) + " holds a position that is not a pair of numbers");
                // Example: with scale (0.001, 0.002), translate (-180, -90) and positions [100,
                // 50], [10, -5], the running sums are x=100, y=50, giving lat -89.9, lon -179.9;
                // then x=110, y=45, giving lat -89.91, lon -179.89.
                if (quantized_) {
                    x += px;  // delta-encoded integers: the sums stay exact
                    y += py;
                    points.push_back({y * sy_ + ty_, x * sx_ + tx_});
                } else {
                    // Positions are [longitude, latitude], while GeoPoint stores latitude first,
                    // hence the swap.
                    points.push_back({py, px});
                }
            }
            arcs_.push_back(std::move(points));
        }
        return true;
    }

    bool walk(const JsonValue& geometry, std::vector<Polyline>& rings) {
        if (!geometry.isObject()) return fail("a geometry is not an object");
        const std::string_view type = stringMember(geometry, "type");
        if (type == "GeometryCollection") {
            const JsonValue* list = geometry.find("geometries");
            if (!list || !list->isArray()) return fail("a GeometryCollection has no geometries");
            for (const JsonValue& g : list->items)
                if (!walk(g, rings)) return false;
            return true;
        }
        const bool multi = type == "MultiPolygon";
        if (!multi && type != "Polygon") return true;  // points and lines draw no outline
        const JsonValue* arcs = geometry.find("arcs");
        if (!arcs || !arcs->isArray()) return fail(std::string(type) + " without arcs");
        // A Polygon's arcs are a list of rings; a MultiPolygon's arcs hold one such list per
        // polygon.
        if (!multi) return polygon(*arcs, rings);
        for (const JsonValue& p : arcs->items)
            if (!polygon(p, rings)) return false;
        return true;
    }

private:
    bool quantized_ = false;
    double sx_ = 1, sy_ = 1, tx_ = 0, ty_ = 0;
    std::vector<Polyline> arcs_;

    // Elements beyond the first two, such as a third coordinate, are ignored.
    static bool pair(const JsonValue& v, double& a, double& b) {
        if (!v.isArray() || v.items.size() < 2 || v.items[0].kind != JsonValue::Kind::Number ||
            v.items[1].kind != JsonValue::Kind::Number)
            return false;
        a = v.items[0].number;
        b = v.items[1].number;
        return true;
    }

    bool polygon(const JsonValue& polygon, std::vector<Polyline>& rings) {
        if (!polygon.isArray()) return fail("a polygon is not a list of rings");
        for (const JsonValue& ring : polygon.items) {
            if (!ring.isArray()) return fail("a ring is not a list of arc indices");
            Polyline points;
            for (const JsonValue& index : ring.items) {
                // A non-number becomes NaN, and NaN == floor(NaN) is false, so it fails the check
                // below like a fractional index.
                const double d = index.kind == JsonValue::Kind::Number ? index.number : NAN;
                if (!(d == std::floor(d)) || d >= double(arcs_.size()) ||
                    -d - 1 >= double(arcs_.size()))
                    return fail("arc index out of range");
                // Example: with 3 arcs, -1 selects arc 0 reversed and -3 selects arc 2; -4 and 3
                // were rejected above.
                const bool reversed = d < 0;
                const Polyline& arc = arcs_[size_t(reversed ? -d - 1 : d)];
                // The first point of a following arc is the last one of the arc before.
                const size_t skip = points.empty() ? 0 : 1;
                // For a reversed arc k counts from the end, so skipping k=0 drops the arc's last
                // point, which is the first one walked.
                for (size_t k = skip; k < arc.size(); ++k)
                    points.push_back(reversed ? arc[arc.size() - 1 - k] : arc[k]);
            }
            // A ring with no arc indices yields no points and is left out.
            if (!points.empty()) rings.push_back(std::move(points));
        }
        return true;
    }
};

}  // namespace

bool decodeTopologyRings(const JsonValue& topology, std::string_view objectName,
                         std::vector<Polyline>& rings, std::string* error) {
    // Cleared here and again on failure, so the caller never receives rings from an earlier call
    // or a partial decode.
    rings.clear();
    Decoder d;
    const JsonValue* objects = topology.find("objects");
    // A topology without "objects" falls through to the missing-object error.
    const JsonValue* object = objects ? objects->find(objectName) : nullptr;
    bool ok;
    if (stringMember(topology, "type") != "Topology")
        ok = d.fail("not a TopoJSON topology");
    else if (!object)
        ok = d.fail("the topology has no object \"" + std::string(objectName) + "\"");
    else
        ok = d.readTransform(topology) && d.readArcs(topology) && d.walk(*object, rings);
    if (!ok) {
        rings.clear();
        if (error) *error = d.error;
    }
    return ok;
}

}  // namespace mkdata
