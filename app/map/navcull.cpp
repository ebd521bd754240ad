#include "navcull.h"

#include "mapmath.h"

#include <algorithm>
#include <cmath>

namespace {

// Degrees added around every box, so rounding in the projections never
// loses a record on the edge (and a point at longitude 180 is found where
// -180 is shown, and the reverse).
constexpr double kMarginDeg = 0.01;
// A segment spread over more cells than this is returned by every query.
constexpr int kMaxSegmentCells = 4096;

struct DegBox {
    double lat0, lon0, lat1, lon1;
};

int col(double lon) { return std::clamp(int(std::floor(lon + 180.0)), 0, 359); }
int row(double lat) { return std::clamp(int(std::floor(lat + 90.0)), 0, 179); }

bool onEarth(double lat, double lon) {
    return std::isfinite(lat) && std::isfinite(lon) && std::fabs(lat) <= 90 && std::fabs(lon) <= 180;
}

// Splits longitudes LO..HI (HI >= LO, any turn) into boxes within -180..180.
void addLonRange(double lat0, double lat1, double lo, double hi, std::vector<DegBox>& out) {
    lat0 = std::max(lat0, -90.0);
    lat1 = std::min(lat1, 90.0);
    if (lat0 > lat1) return;
    if (hi - lo >= 360) {
        out.push_back({lat0, -180, lat1, 180});
        return;
    }
    const double turns = std::floor((lo + 180) / 360);
    lo -= 360 * turns;
    hi -= 360 * turns;
    if (hi <= 180) {
        out.push_back({lat0, lo, lat1, hi});
    } else {
        out.push_back({lat0, lo, lat1, 180});
        out.push_back({lat0, -180, lat1, hi - 360});
    }
}

struct Vec {
    double x, y, z;
};
Vec cross(const Vec& a, const Vec& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec unit(double lat, double lon) {
    Vec v;
    MapView::LtoSe(lon, lat, v.x, v.y, v.z);
    return v;
}

// The latitude/longitude boxes holding the great-circle arc from (LAT1, LON1)
// to (LAT2, LON2), widened by the margin; false when the arc is undefined
// (antipodes, points off the earth) and must always be tried.
bool arcBoxes(double lat1, double lon1, double lat2, double lon2, std::vector<DegBox>& out) {
    if (!onEarth(lat1, lon1) || !onEarth(lat2, lon2)) return false;
    const Vec a = unit(lat1, lon1), b = unit(lat2, lon2);
    const Vec n = cross(a, b);
    const double nLen = std::sqrt(dot(n, n));
    double latMin = std::min(lat1, lat2), latMax = std::max(lat1, lat2);
    if (nLen < 1e-12) {
        if (dot(a, b) < 0) return false;  // antipodes: no defined arc
        // One place on the sphere, but its longitudes may differ (at a pole
        // any longitude names it).
        latMin -= kMarginDeg;
        latMax += kMarginDeg;
        if (latMax >= 90 || latMin <= -90)
            addLonRange(latMin, latMax, -180, 180, out);
        else
            addLonRange(latMin, latMax, std::min(lon1, lon2) - kMarginDeg, std::max(lon1, lon2) + kMarginDeg, out);
        return true;
    }
    // The arc's northernmost point of its circle (the southernmost is its
    // opposite), when it lies between the ends.
    const Vec nn = {n.x / nLen, n.y / nLen, n.z / nLen};
    Vec p = {-nn.y * nn.x, 1 - nn.y * nn.y, -nn.y * nn.z};
    const double pLen = std::sqrt(dot(p, p));
    bool pole = false;
    if (pLen > 1e-12) {
        p = {p.x / pLen, p.y / pLen, p.z / pLen};
        const Vec q = {-p.x, -p.y, -p.z};
        auto onArc = [&](const Vec& v) { return dot(cross(a, v), n) >= 0 && dot(cross(v, b), n) >= 0; };
        const double vertex = std::asin(std::clamp(p.y, -1.0, 1.0)) * kRadToDeg;
        if (onArc(p)) latMax = std::max(latMax, vertex);
        if (onArc(q)) latMin = std::min(latMin, -vertex);
    }
    latMin -= kMarginDeg;
    latMax += kMarginDeg;
    if (latMax >= 90 || latMin <= -90) pole = true;
    double dlon = std::remainder(lon2 - lon1, 360.0);
    if (pole || std::fabs(dlon) >= 180 - 1e-9) {
        addLonRange(latMin, latMax, -180, 180, out);
        return true;
    }
    const double lo = dlon >= 0 ? lon1 : lon1 + dlon;
    addLonRange(latMin, latMax, lo - kMarginDeg, lo + std::fabs(dlon) + kMarginDeg, out);
    return true;
}

bool segmentType(int type) { return type == NAV_JRT || type == NAV_VAWY; }

}  // namespace

NavCullIndex::NavCullIndex() = default;

void NavCullIndex::Invalidate() {
    for (Grid& g : grids_) g.built = false;
}

NavCullIndex::Grid& NavCullIndex::grid(int type) {
    Grid& g = grids_[type];
    const uint32_t generation = GetNavDatabaseGeneration();
    const BglItem* items = GetNavDatabasePtr();
    const int itemCount = GetBglItemsCount();
    const int32_t* list = GetSubDatabasePtr(type);
    const int listCount = list ? GetSubArrayCount(type) : 0;
    if (!g.built || g.generation != generation || g.items != items || g.itemCount != itemCount ||
        g.list != list || g.listCount != listCount) {
        g.generation = generation;
        g.items = items;
        g.itemCount = itemCount;
        g.list = list;
        g.listCount = listCount;
        build(g, type);
        g.built = true;
    }
    return g;
}

NavCullIndex::FlatProjection::FlatProjection(const MapView& v)
    : left_(v.MapLeft), right_(v.MapRight), top_(v.MapTop), bottom_(v.MapBottom), w_(v.CanvasWidth),
      h_(v.CanvasHeight), orgX_(v.OrgX), orgY_(v.OrgY) {}

NavCullIndex::RoundProjection::RoundProjection(MapView& v) {
    if (!v.MatrixValid) v.Mcalc();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m_[r][c] = v.RotMatrix[r][c];
    w_ = v.CanvasWidth;
    h_ = v.CanvasHeight;
    ax_ = w_ * v.Convx / 2;
    ay_ = h_ * v.Convy / 2;
    halfW_ = v.CanvasWidth / 2;
    halfH_ = v.CanvasHeight / 2;
    orgX_ = v.OrgX;
    orgY_ = v.OrgY;
}

const NavCullIndex::Unit* NavCullIndex::endUnits(Grid& g) {
    if (g.endUnits.size() != g.ends.size()) {
        g.endUnits.resize(g.ends.size());
        for (size_t p = 0; p < g.ends.size(); ++p)
            MapView::LtoSe(g.ends[p].lon, g.ends[p].lat, g.endUnits[p].x, g.endUnits[p].y, g.endUnits[p].z);
    }
    return g.endUnits.data();
}

const std::vector<NavCullPlace>& NavCullIndex::Places(int type) {
    static const std::vector<NavCullPlace> none;
    if (type < 1 || type > kTypes) return none;
    return grid(type).places;
}

const NavCullIndex::Unit* NavCullIndex::units(Grid& g) {
    if (g.units.size() != g.places.size()) {
        g.units.resize(g.places.size());
        for (size_t p = 0; p < g.places.size(); ++p)
            MapView::LtoSe(g.places[p].lon, g.places[p].lat, g.units[p].x, g.units[p].y, g.units[p].z);
    }
    return g.units.data();
}

void NavCullIndex::build(Grid& g, int type) {
    g.always.clear();
    g.units.clear();
    g.endUnits.clear();
    g.extraKey.clear();
    g.extra.clear();
    g.places.assign(size_t(g.listCount), Place{NAN, NAN});
    g.ends.clear();
    if (segmentType(type)) g.ends.assign(size_t(g.listCount), Place{NAN, NAN});
    g.cellStart.assign(kCells + 1, 0);
    g.cellPos.clear();
    // (cell, position) pairs, sorted by cell below with a counting sort.
    std::vector<std::pair<int32_t, int32_t>> entries;
    entries.reserve(size_t(g.listCount));
    std::vector<DegBox> boxes;
    for (int32_t p = 0; p < g.listCount; ++p) {
        const int32_t i = g.list[p];
        if (i < 0 || i >= g.itemCount) continue;  // a stale index names no record
        const BglItem& item = g.items[i];
        g.places[size_t(p)] = {item.Lat, item.Lon};
        if (!segmentType(type)) {
            if (onEarth(item.Lat, item.Lon))
                entries.emplace_back(row(item.Lat) * kCols + col(item.Lon), p);
            else
                g.always.push_back(p);
            continue;
        }
        g.ends[size_t(p)] = {item.Course, item.Range};
        boxes.clear();
        if (!arcBoxes(item.Lat, item.Lon, item.Course, item.Range, boxes)) {
            g.always.push_back(p);
            continue;
        }
        long cells = 0;
        for (const DegBox& b : boxes)
            cells += long(col(b.lon1) - col(b.lon0) + 1) * (row(b.lat1) - row(b.lat0) + 1);
        if (cells > kMaxSegmentCells) {
            g.always.push_back(p);
            continue;
        }
        for (const DegBox& b : boxes)
            for (int y = row(b.lat0); y <= row(b.lat1); ++y)
                for (int x = col(b.lon0); x <= col(b.lon1); ++x) entries.emplace_back(y * kCols + x, p);
    }
    for (const auto& e : entries) ++g.cellStart[size_t(e.first) + 1];
    for (int c = 0; c < kCells; ++c) g.cellStart[size_t(c) + 1] += g.cellStart[size_t(c)];
    g.cellPos.resize(entries.size());
    std::vector<int32_t> next(g.cellStart.begin(), g.cellStart.end() - 1);
    for (const auto& e : entries) g.cellPos[size_t(next[size_t(e.first)]++)] = e.second;
}

bool NavCullIndex::viewBoxes(MapView& view, bool segments, std::vector<CellBox>& out) const {
    std::vector<DegBox> boxes;
    if (view.FlatView) {
        double lon0 = view.MapLeft, lon1 = view.MapRight, lat0 = view.MapBottom, lat1 = view.MapTop;
        if (!(lon0 <= lon1 && lat0 <= lat1)) return false;
        if (segments) {
            const double w = std::max(view.CanvasWidth, 1), h = std::max(view.CanvasHeight, 1);
            // On a canvas where half the world is short on screen, a piece
            // over the date line may be drawn straight across the map.
            if (180 * w / (lon1 - lon0) < 80 * std::sqrt(double(view.Magnification))) return false;
            // A short piece is drawn as a straight pixel line; its pixels lie
            // within a pixel or two of its ends.
            const double mx = 2 * (lon1 - lon0) / w + kMarginDeg, my = 2 * (lat1 - lat0) / h + kMarginDeg;
            lon0 -= mx, lon1 += mx, lat0 -= my, lat1 += my;
        }
        lon0 = std::max(lon0, -180.0), lon1 = std::min(lon1, 180.0);
        lat0 = std::max(lat0, -90.0), lat1 = std::min(lat1, 90.0);
        if (lon0 <= lon1 && lat0 <= lat1) boxes.push_back({lat0, lon0, lat1, lon1});
    } else {
        if (!(view.Convx > 0 && view.Convy > 0)) return false;
        // At the first level short pieces between two far-side points are
        // drawn too: everything can show.
        if (segments && view.Magnification <= 1) return false;
        // Visible points lie within ALPHA of the centre: |sx| <= 1/Convx,
        // |sy| <= 1/Convy on the near side.
        const double s2 = 1 / (view.Convx * view.Convx) + 1 / (view.Convy * view.Convy);
        const double alpha = (s2 >= 1 ? 90.0 : std::asin(std::sqrt(s2)) * kRadToDeg) + kMarginDeg;
        if (!view.MatrixValid) view.Mcalc();
        const auto& m = view.RotMatrix;
        const double lat = std::asin(std::clamp(m[2][1], -1.0, 1.0)) * kRadToDeg;
        const double lon = std::atan2(m[2][0], m[2][2]) * kRadToDeg;
        if (!std::isfinite(lat) || !std::isfinite(lon)) return false;
        if (lat + alpha >= 90 || lat - alpha <= -90) {
            addLonRange(lat - alpha, lat + alpha, -180, 180, boxes);
        } else {
            const double s = std::sin(alpha * kDegToRad) / std::cos(lat * kDegToRad);
            const double half = std::asin(std::min(s, 1.0)) * kRadToDeg + kMarginDeg;
            addLonRange(lat - alpha, lat + alpha, lon - half, lon + half, boxes);
        }
    }
    long cells = 0;
    out.clear();
    for (const DegBox& b : boxes) {
        out.push_back({col(b.lon0), row(b.lat0), col(b.lon1), row(b.lat1)});
        cells += long(out.back().x1 - out.back().x0 + 1) * (out.back().y1 - out.back().y0 + 1);
    }
    // A view of most of the world: walking the list is cheaper than sorting.
    return cells <= kCells / 4;
}

NavCullIndex::Grid* NavCullIndex::walk(MapView& view, int type, bool& all) {
    positions_.clear();
    if (type < 1 || type > kTypes) return nullptr;
    Grid& g = grid(type);
    all = !enabled_ || !viewBoxes(view, segmentType(type), boxes_);
    if (all) return &g;
    for (const CellBox& b : boxes_) {
        for (int y = b.y0; y <= b.y1; ++y) {
            const int32_t* first = g.cellPos.data() + g.cellStart[size_t(y * kCols + b.x0)];
            const int32_t* last = g.cellPos.data() + g.cellStart[size_t(y * kCols + b.x1 + 1)];
            positions_.insert(positions_.end(), first, last);
        }
    }
    positions_.insert(positions_.end(), g.always.begin(), g.always.end());
    std::sort(positions_.begin(), positions_.end());
    positions_.erase(std::unique(positions_.begin(), positions_.end()), positions_.end());
    return &g;
}

std::span<const int32_t> NavCullIndex::Candidates(MapView& view, int type) {
    result_.clear();
    bool all = false;
    const Grid* g = walk(view, type, all);
    if (!g) return {};
    auto take = [&](int32_t p) {
        const int32_t i = g->list[p];
        if (i >= 0 && i < g->itemCount) result_.push_back(i);
    };
    if (all) {
        result_.reserve(size_t(g->listCount));
        for (int32_t p = 0; p < g->listCount; ++p) take(p);
    } else {
        result_.reserve(positions_.size());
        for (int32_t p : positions_) take(p);
    }
    return result_;
}
