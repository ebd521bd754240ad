// A spatial index over the positions of navaids of one type in the main
// array, answering "nearest to a point" and "within a radius" with exactly
// the results of a scan of the whole array in array order, using the
// engine's own distance.
#pragma once
#include <cstdint>
#include <vector>

namespace routing {

class PositionIndex {
public:
    // Indexes the records of TYPE among main[0..count). Record 0 is never
    // indexed (the searches skip it).
    void build(int type);

    // The record nearest to (lat, lon), ties going to the lower index;
    // -1 when the index is empty. DIST gets its distance in metres.
    int nearest(double lat, double lon, double* dist) const;

    // The lowest index among records closer than RADIUS metres that ACCEPT
    // takes; -1 when none.
    template <typename Accept>
    int firstWithin(double lat, double lon, double radius, Accept accept) const;

    int size() const { return int(points_.size()); }

private:
    struct Point {
        double x, y, z;
        int32_t index;
    };
    struct Node {
        double lo[3], hi[3];
        int32_t begin, end;  // points of the node
        int32_t left, right; // children; -1 for a leaf
    };
    int32_t buildNode(int32_t begin, int32_t end);
    void collectWithin(double lat, double lon, double radius, std::vector<int32_t>& out) const;
    template <typename Visit>
    void walk(double lat, double lon, double& bound2, Visit visit) const;

    std::vector<Point> points_;
    std::vector<Node> nodes_;

public:
    // Unit-sphere point of a position, with the engine's angle factor.
    static void toXyz(double lat, double lon, double out[3]);
};

template <typename Accept>
int PositionIndex::firstWithin(double lat, double lon, double radius, Accept accept) const {
    std::vector<int32_t> found;
    collectWithin(lat, lon, radius, found);
    int best = -1;
    for (int32_t i : found)
        if ((best == -1 || i < best) && accept(i)) best = i;
    return best;
}

// The indexes of every routable type, kept in step with the database: rebuilt
// when records changed or the array shrank; records appended since the last
// build are searched one by one until there are many of them.
class RouteIndex {
public:
    static RouteIndex& instance();

    // Nearest record of an allowed type (TYPES: type codes) to (lat, lon):
    // the smallest distance, the lowest index on equal distances, record 0
    // skipped; -1 when there is none.
    int nearest(const std::vector<int>& types, double lat, double lon, double* dist);

    // The first record (lowest index) of one of TYPES within 0.2 degrees in
    // latitude and longitude and closer than RADIUS metres; -1 when none.
    int firstNear(const std::vector<int>& types, double lat, double lon, double radius);

private:
    void refresh();
    PositionIndex* forType(int type);

    unsigned generation_ = 0;
    int builtCount_ = -1;
    PositionIndex vor_, ndb_, apt_, fix_;
};

}  // namespace routing
