/*
 * Builds spatial indexes of navaid records and answers nearest-record and within-radius queries
 * over them. PositionIndex turns every record of one type into a unit-sphere point and places it
 * in a kd tree of boxes, split at the median of the widest axis down to leaves of at most 16
 * points. walk prunes nodes by squared chord and measures the points that remain with the engine's
 * geodesic distance. RouteIndex keeps one tree each for VORs, NDBs, airports and fixes, rebuilds
 * all four when they go stale and scans records appended since the build one by one, so results
 * cover the whole database.
 */
#include "routing/posindex.h"

#include "geodesy/geodesy_internal.h"
#include "navdb/navdb_internal.h"

#include <algorithm>
#include <cmath>

namespace routing {

namespace {

constexpr int kLeafSize = 16;
// Chord lengths only prune; every surviving record is measured with the
// engine's distance. The margin keeps rounding from pruning a record that the
// engine's distance would make the winner.
constexpr double kMargin = 1e-9;

// Squared distance from P to the nearest point of the box, 0 when P lies inside. It is a lower
// bound on the squared chord to any point in the box.
double boxDistance2(const double lo[3], const double hi[3], const double p[3]) {
    double d2 = 0;
    for (int k = 0; k < 3; ++k) {
        double d = p[k] < lo[k] ? lo[k] - p[k] : (p[k] > hi[k] ? p[k] - hi[k] : 0);
        d2 += d * d;
    }
    return d2;
}

double chord2(const double a[3], const double b[3]) {
    const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

// Squared chord on the unit sphere of a distance in metres, with room for
// rounding.
double chord2OfMetres(double metres) {
    // Above a half angle of about pi/2 the distance passes the antipode, so the bound becomes the
    // largest squared chord, 4. A half angle of 0.01 gives a chord of about 0.02, squared 0.0004.
    const double half = metres / geodesy::kTwoEarthRadii;  // half the central angle
    if (half >= 1.5707963) return 4.0 + kMargin;
    const double c = 2 * std::sin(half);
    return c * c * (1 + kMargin) + kMargin;
}

}  // namespace

// Produces the unit vector of a latitude/longitude in degrees. The chord between two such vectors
// grows with their central angle, so chords can order points for pruning.
void PositionIndex::toXyz(double lat, double lon, double out[3]) {
    const double p = lat * geodesy::kDegToRad, l = lon * geodesy::kDegToRad;
    out[0] = std::cos(p) * std::cos(l);
    out[1] = std::cos(p) * std::sin(l);
    out[2] = std::sin(p);
}

void PositionIndex::build(int type) {
    points_.clear();
    nodes_.clear();
    const BglItem* items = navdb::items();
    const int n = navdb::count();
    // Record 0 is never indexed; the linear scans in RouteIndex also start at 1.
    for (int i = 1; i < n; ++i) {
        if (items[i].Type != type) continue;
        Point pt;
        double v[3];
        toXyz(items[i].Lat, items[i].Lon, v);
        pt.x = v[0], pt.y = v[1], pt.z = v[2];
        pt.index = i;
        points_.push_back(pt);
    }
    if (!points_.empty()) {
        nodes_.reserve(points_.size() / kLeafSize * 2 + 1);
        buildNode(0, int32_t(points_.size()));
    }
}

int32_t PositionIndex::buildNode(int32_t begin, int32_t end) {
    Node node;
    // Boxes start inverted, with lo 2 and hi -2, outside the unit range, so the first point sets
    // both bounds.
    for (int k = 0; k < 3; ++k) node.lo[k] = 2, node.hi[k] = -2;
    for (int32_t i = begin; i < end; ++i) {
        const double v[3] = {points_[i].x, points_[i].y, points_[i].z};
        for (int k = 0; k < 3; ++k) node.lo[k] = std::min(node.lo[k], v[k]), node.hi[k] = std::max(node.hi[k], v[k]);
    }
    node.begin = begin;
    node.end = end;
    node.left = node.right = -1;
    const int32_t id = int32_t(nodes_.size());
    nodes_.push_back(node);
    if (end - begin > kLeafSize) {
        int axis = 0;
        for (int k = 1; k < 3; ++k)
            if (node.hi[k] - node.lo[k] > node.hi[axis] - node.lo[axis]) axis = k;
        // nth_element places the median along the widest axis at MID without a full sort, so 40
        // points split into 20 and 20.
        const int32_t mid = begin + (end - begin) / 2;
        auto key = [axis](const Point& p) { return axis == 0 ? p.x : (axis == 1 ? p.y : p.z); };
        std::nth_element(points_.begin() + begin, points_.begin() + mid, points_.begin() + end,
                         [&](const Point& a, const Point& b) { return key(a) < key(b); });
        const int32_t left = buildNode(begin, mid);
        const int32_t right = buildNode(mid, end);
        // Children are linked through nodes_[id], because NODE is a local copy and the recursion
        // can reallocate nodes_.
        nodes_[id].left = left;
        nodes_[id].right = right;
    }
    return id;
}

// Walks the tree from the root, nearer child first, skipping every node whose
// box lies farther than BOUND2 (squared chord; VISIT may lower it) and
// handing VISIT the index and engine distance of every point within it.
template <typename Visit>
void PositionIndex::walk(double lat, double lon, double& bound2, Visit visit) const {
    if (nodes_.empty()) return;
    double q[3];
    toXyz(lat, lon, q);
    const BglItem* items = navdb::items();
    // Each pop pushes at most two children, and one of them is popped next, so pending nodes grow
    // by about one per tree level.
    int32_t stack[128];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
        const Node& node = nodes_[stack[--top]];
        // BOUND2 is reread at every pop, so a bound lowered by VISIT prunes the nodes that come
        // later.
        if (boxDistance2(node.lo, node.hi, q) > bound2) continue;
        if (node.left < 0) {
            for (int32_t i = node.begin; i < node.end; ++i) {
                const Point& p = points_[i];
                const double v[3] = {p.x, p.y, p.z};
                if (chord2(v, q) > bound2) continue;
                const BglItem& r = items[p.index];
                visit(p.index, geodesy::distanceCourse(lat, lon, r.Lat, r.Lon, nullptr));
            }
            continue;
        }
        const Node& l = nodes_[node.left];
        const Node& r = nodes_[node.right];
        const bool leftFirst = boxDistance2(l.lo, l.hi, q) <= boxDistance2(r.lo, r.hi, q);
        // The farther child is pushed first so the nearer one is searched first. An early close
        // match then shrinks the bound before the farther box is tested.
        stack[top++] = leftFirst ? node.right : node.left;
        stack[top++] = leftFirst ? node.left : node.right;
    }
}

int PositionIndex::nearest(double lat, double lon, double* dist) const {
    int best = -1;
    // A starting bound of 5 exceeds the largest squared chord, 4, so nothing is pruned before the
    // first point is visited.
    double bestDist = 0, bound2 = 5.0;
    walk(lat, lon, bound2, [&](int32_t index, double d) {
        // Equal distances go to the lower database index, so the result does not depend on the
        // tree's order.
        if (best == -1 || d < bestDist || (d == bestDist && index < best)) {
            best = index;
            bestDist = d;
            // Cutting the bound to the chord of the best distance, with margin, skips boxes that
            // cannot hold a closer point.
            bound2 = chord2OfMetres(d);
        }
    });
    if (dist) *dist = bestDist;
    return best;
}

void PositionIndex::collectWithin(double lat, double lon, double radius,
                                  std::vector<int32_t>& out) const {
    double bound2 = chord2OfMetres(radius);
    walk(lat, lon, bound2, [&](int32_t index, double d) {
        // Chord pruning only narrows the candidates; the engine distance decides, and a point
        // exactly at RADIUS is left out.
        if (d < radius) out.push_back(index);
    });
}

RouteIndex& RouteIndex::instance() {
    static RouteIndex index;
    return index;
}

PositionIndex* RouteIndex::forType(int type) {
    switch (type) {
    case NAV_VOR: return &vor_;
    case NAV_NDB: return &ndb_;
    case NAV_APT: return &apt_;
    case NAV_FIX: return &fix_;
    default: return nullptr;
    }
}

void RouteIndex::refresh() {
    const int count = navdb::count();
    // Rebuilds when the generation changes, when records were removed, or when more than an eighth
    // plus 256 were appended. With 8000 records built, up to 1256 new records are scanned linearly
    // before a rebuild.
    const bool stale = generation_ != navdb::generation() || count < builtCount_ ||
                       count - builtCount_ > builtCount_ / 8 + 256;
    if (!stale) return;
    vor_.build(NAV_VOR);
    ndb_.build(NAV_NDB);
    apt_.build(NAV_APT);
    fix_.build(NAV_FIX);
    generation_ = navdb::generation();
    builtCount_ = count;
}

int RouteIndex::nearest(const std::vector<int>& types, double lat, double lon, double* dist) {
    refresh();
    int best = -1;
    double bestDist = 0;
    auto consider = [&](int index, double d) {
        if (index < 0) return;
        if (best == -1 || d < bestDist || (d == bestDist && index < best)) best = index, bestDist = d;
    };
    for (int t : types) {
        if (PositionIndex* ix = forType(t)) {
            double d = 0;
            const int i = ix->nearest(lat, lon, &d);
            consider(i, d);
        }
    }
    // Records appended since the index was built.
    const BglItem* items = navdb::items();
    // Appended records are scanned linearly. Taking the max with 1 skips record 0 even when
    // nothing has been built.
    for (int i = std::max(builtCount_, 1); i < navdb::count(); ++i) {
        if (std::find(types.begin(), types.end(), int(items[i].Type)) == types.end()) continue;
        consider(i, geodesy::distanceCourse(lat, lon, items[i].Lat, items[i].Lon, nullptr));
    }
    if (dist) *dist = bestDist;
    return best;
}

int RouteIndex::firstNear(const std::vector<int>& types, double lat, double lon, double radius) {
    refresh();
    const BglItem* items = navdb::items();
    // A 0.2-degree latitude/longitude box, used alongside the radius test for every accepted
    // record.
    auto inBox = [&](int i) {
        return std::fabs(items[i].Lat - lat) < 0.2 && std::fabs(items[i].Lon - lon) < 0.2;
    };
    int best = -1;
    for (int t : types) {
        if (PositionIndex* ix = forType(t)) {
            const int i = ix->firstWithin(lat, lon, radius, inBox);
            // Across the types, the lowest database index wins.
            if (i >= 0 && (best == -1 || i < best)) best = i;
        }
    }
    for (int i = std::max(builtCount_, 1); i < navdb::count(); ++i) {
        // Appended records have indexes at or above builtCount_. Past a BEST already found, none
        // can have a lower index, so the scan stops.
        if (best != -1 && i > best) break;
        if (std::find(types.begin(), types.end(), int(items[i].Type)) == types.end()) continue;
        if (inBox(i) && geodesy::distanceCourse(lat, lon, items[i].Lat, items[i].Lon, nullptr) < radius) {
            best = i;
            break;
        }
    }
    return best;
}

}  // namespace routing
