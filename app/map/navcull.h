// Which navaids of a type can be visible in the view, without walking the
// whole database: per navaid type a grid of one-degree cells over latitude and
// longitude holds the positions of the type's index list (GetSubDatabasePtr).
// The grid is built on the first query after the database changed (the
// engine's generation count, the list's address and length, or Invalidate())
// and costs one pass over the list.
//
// A query returns main-array indices in index-list order, so a layer that
// walks them draws exactly what walking the whole list would: every record
// that LtoC shows as visible is among the candidates, in the same order.
// Airway segments (types 13 and 14) are indexed by the latitude/longitude
// extent of their great-circle arc, so every segment that can leave a mark
// on the canvas is a candidate.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "navengine.h"

class MapView;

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

    // Forget every grid; call after writing records through the database
    // pointer (loads and the engine's own changes are noticed by themselves).
    void Invalidate();
    // False: queries return the whole index list (the plain walk).
    void SetEnabled(bool on) { enabled_ = on; }
    bool Enabled() const { return enabled_; }

    static constexpr int kTypes = 14;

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
    };
    // A latitude/longitude box in cells, inclusive.
    struct CellBox {
        int x0, y0, x1, y1;
    };

    static constexpr int kCols = 360, kRows = 180;
    static constexpr int kCells = kCols * kRows;

    Grid& grid(int type);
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
void NavCullIndex::ForEachVisible(MapView& view, int type, F&& f) {
    const BglItem* items = GetNavDatabasePtr();
    for (int32_t i : Candidates(view, type)) {
        const BglItem& item = items[i];
        int32_t x, y;
        if (view.LtoC(x, y, item.Lon, item.Lat)) f(item, x, y);
    }
}
