// Which navaids of a type can be visible in the view, without walking the
// whole database: per navaid type a grid of one-degree cells over latitude and
// longitude holds the positions of the type's index list (GetSubDatabasePtr).
// The grid is built on the first query after the database changed (the
// engine's generation count, the list's address and length, or Invalidate())
// and costs one pass over the list. Beside the cells it keeps the positions
// of the list's records in list order (and, once a round view asks, their
// unit vectors), so that a walk over many records streams through small
// arrays instead of the 105-byte records and the round view needs no sine
// or cosine per record; a record is read only when it is visible.
//
// A query returns main-array indices in index-list order, so a layer that
// walks them draws exactly what walking the whole list would: every record
// that LtoC shows as visible is among the candidates, in the same order.
// Airway segments (types 13 and 14) are indexed by the latitude/longitude
// extent of their great-circle arc, so every segment that can leave a mark
// on the canvas is a candidate.
#pragma once
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "mapmath.h"
#include "navengine.h"

class MapView;

struct NavCullPlace {
    double lat, lon;
};

class NavCullIndex {
public:
    NavCullIndex();

    // Main-array indices of the records of TYPE (1..14) that can be visible
    // in VIEW, in index-list order. Valid until the next query of TYPE.
    std::span<const int32_t> Candidates(MapView& view, int type);

    // Calls F(item, x, y) for every record of TYPE that LtoC shows as visible,
    // in index-list order, with its canvas point.
    template <typename F>
    void ForEachVisible(MapView& view, int type, F&& f);
    // The same as F(position, item, x, y) without reading the record: the
    // position in the index list (for PerRecord and Places), the main-array
    // index of the record.
    template <typename F>
    void ForEachVisiblePosition(MapView& view, int type, F&& f);

    // Airway segments (types 13 and 14): calls F(item, from, to, x1, y1,
    // vis1, x2, y2, vis2) for every candidate of the view, in index-list
    // order, with the kept places of its start (Lat, Lon) and its end
    // (Course, Range) and their MapView::LtoC points and results, without
    // reading the record.
    template <typename F>
    void ForEachSegment(MapView& view, int type, F&& f);

    // One value per record of TYPE by index-list position, made once by
    // MAKE(record) for KEY (what the values depend on besides the record)
    // and kept with the grid: made again after the database changed or for
    // another key. Positions naming no record hold 0.
    template <typename Make>
    const int32_t* PerRecord(int type, const std::string& key, Make make);
    // The kept positions of TYPE by index-list position.
    const std::vector<struct NavCullPlace>& Places(int type);

    // Forget every grid; call after writing records through the database
    // pointer (loads and the engine's own changes are noticed by themselves).
    void Invalidate();
    // False: queries return the whole index list (the plain walk).
    void SetEnabled(bool on) { enabled_ = on; }
    bool Enabled() const { return enabled_; }

    static constexpr int kTypes = 14;

    // A record's place as kept by the index: its latitude and longitude and
    // its MapView::LtoSe vector.
    using Place = NavCullPlace;
    struct Unit {
        double x, y, z;
    };

    // MapView::LtoC of a flat view, with the view's parameters read once;
    // the same arithmetic, so the same points.
    class FlatProjection {
    public:
        explicit FlatProjection(const MapView& v);
        bool operator()(int32_t& x, int32_t& y, const Place& p) const {
            x = TruncToInt((p.lon - left_) / (right_ - left_) * w_, kCanvasCoordLimit) + orgX_;
            y = TruncToInt((top_ - p.lat) / (top_ - bottom_) * h_, kCanvasCoordLimit) + orgY_;
            return left_ <= p.lon && p.lon <= right_ && bottom_ <= p.lat && p.lat <= top_;
        }
        bool Full(int32_t& x, int32_t& y, const Place& p) const { return (*this)(x, y, p); }

    private:
        double left_, right_, top_, bottom_, w_, h_;
        int32_t orgX_, orgY_;
    };
    // MapView::LtoCSe of a round view, likewise.
    class RoundProjection {
    public:
        explicit RoundProjection(MapView& v);
        bool operator()(int32_t& x, int32_t& y, const Unit& u) const {
            const double depth = m_[2][0] * u.x + m_[2][1] * u.y + m_[2][2] * u.z;
            if (!(depth >= 0)) return false;
            const double sx = m_[0][0] * u.x + m_[0][1] * u.y + m_[0][2] * u.z;
            const double sy = m_[1][0] * u.x + m_[1][1] * u.y + m_[1][2] * u.z;
            const double px = ax_ * sx, py = ay_ * sy;
            x = TruncToInt(px, kCanvasCoordLimit) + halfW_ + orgX_;
            y = halfH_ + orgY_ - TruncToInt(py, kCanvasCoordLimit);
            return std::fabs(px) <= w_ / 2 && std::fabs(py) <= h_ / 2;
        }
        // The point of a far-side place too (LtoCSe always sets it).
        bool Full(int32_t& x, int32_t& y, const Unit& u) const {
            const double sx = m_[0][0] * u.x + m_[0][1] * u.y + m_[0][2] * u.z;
            const double sy = m_[1][0] * u.x + m_[1][1] * u.y + m_[1][2] * u.z;
            const double depth = m_[2][0] * u.x + m_[2][1] * u.y + m_[2][2] * u.z;
            const double px = ax_ * sx, py = ay_ * sy;
            x = TruncToInt(px, kCanvasCoordLimit) + halfW_ + orgX_;
            y = halfH_ + orgY_ - TruncToInt(py, kCanvasCoordLimit);
            return depth >= 0 && std::fabs(px) <= w_ / 2 && std::fabs(py) <= h_ / 2;
        }

    private:
        double m_[3][3];
        double ax_, ay_, w_, h_;
        int32_t halfW_, halfH_, orgX_, orgY_;
    };

private:
    struct Grid {
        bool built = false;
        uint32_t generation = 0;
        const BglItem* items = nullptr;
        int itemCount = 0;
        const int32_t* list = nullptr;
        int listCount = 0;
        std::vector<int32_t> cellStart;  // kCells + 1 offsets into cellPos
        std::vector<int32_t> cellPos;    // index-list positions by cell
        std::vector<int32_t> always;     // positions every query returns
        std::vector<Place> places;       // by list position (NaN: no record)
        std::vector<Unit> units;         // by list position, made on demand
        std::vector<Place> ends;         // segments: the far end by list position
        std::vector<Unit> endUnits;      // their vectors, made on demand
        std::string extraKey;            // PerRecord's key ("" none)
        std::vector<int32_t> extra;      // PerRecord's values
    };
    // A latitude/longitude box in cells, inclusive.
    struct CellBox {
        int x0, y0, x1, y1;
    };

    static constexpr int kCols = 360, kRows = 180;
    static constexpr int kCells = kCols * kRows;

    Grid& grid(int type);
    const Unit* units(Grid& g);
    const Unit* endUnits(Grid& g);
    // The grid of TYPE and whether VIEW must walk its whole list (true) or
    // the positions left in positions_ (false); nullptr for no type.
    Grid* walk(MapView& view, int type, bool& all);
    void build(Grid& g, int type);
    // The cell boxes the view can show records in; false when the view can
    // show (almost) everything, so the plain walk is as good.
    bool viewBoxes(MapView& view, bool segments, std::vector<CellBox>& boxes) const;

    bool enabled_ = true;
    Grid grids_[kTypes + 1];
    std::vector<int32_t> result_;
    std::vector<int32_t> positions_;
    std::vector<CellBox> boxes_;
};

#include "mapview.h"

template <typename F>
void NavCullIndex::ForEachVisiblePosition(MapView& view, int type, F&& f) {
    bool all = false;
    Grid* g = walk(view, type, all);
    if (!g) return;
    const int32_t* list = g->list;
    const int32_t itemCount = g->itemCount;
    auto visit = [&](const auto& project, const auto* at) {
        auto one = [&](int32_t p) {
            int32_t x, y;
            if (!project(x, y, at[p])) return;
            const int32_t i = list[p];
            if (i >= 0 && i < itemCount) f(p, i, x, y);
        };
        if (all) {
            for (int32_t p = 0, n = g->listCount; p < n; ++p) one(p);
        } else {
            for (int32_t p : positions_) one(p);
        }
    };
    if (view.FlatView)
        visit(FlatProjection(view), g->places.data());
    else
        visit(RoundProjection(view), units(*g));
}

template <typename F>
void NavCullIndex::ForEachVisible(MapView& view, int type, F&& f) {
    const BglItem* items = GetNavDatabasePtr();
    ForEachVisiblePosition(view, type, [&](int32_t, int32_t i, int32_t x, int32_t y) { f(items[i], x, y); });
}

template <typename F>
void NavCullIndex::ForEachSegment(MapView& view, int type, F&& f) {
    bool all = false;
    Grid* g = walk(view, type, all);
    if (!g || g->ends.size() != g->places.size()) return;
    const int32_t* list = g->list;
    const int32_t itemCount = g->itemCount;
    const Place* from = g->places.data();
    const Place* to = g->ends.data();
    auto visit = [&](const auto& project, const auto* a, const auto* b) {
        auto one = [&](int32_t p) {
            const int32_t i = list[p];
            if (i < 0 || i >= itemCount) return;
            int32_t x1, y1, x2, y2;
            const bool vis1 = project.Full(x1, y1, a[p]);
            const bool vis2 = project.Full(x2, y2, b[p]);
            f(i, from[p], to[p], x1, y1, vis1, x2, y2, vis2);
        };
        if (all) {
            for (int32_t p = 0, n = g->listCount; p < n; ++p) one(p);
        } else {
            for (int32_t p : positions_) one(p);
        }
    };
    if (view.FlatView) {
        visit(FlatProjection(view), g->places.data(), g->ends.data());
    } else {
        const Unit* a = units(*g);
        visit(RoundProjection(view), a, endUnits(*g));
    }
}

template <typename Make>
const int32_t* NavCullIndex::PerRecord(int type, const std::string& key, Make make) {
    if (type < 1 || type > kTypes) return nullptr;
    Grid& g = grid(type);
    if (g.extraKey != key || g.extra.size() != size_t(g.listCount)) {
        g.extra.assign(size_t(g.listCount), 0);
        for (int32_t p = 0; p < g.listCount; ++p) {
            const int32_t i = g.list[p];
            if (i >= 0 && i < g.itemCount) g.extra[size_t(p)] = make(g.items[i]);
        }
        g.extraKey = key;
    }
    return g.extra.data();
}
