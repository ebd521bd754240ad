/*
 * Finds the positions in a type's index list whose navaids fall in a latitude/longitude box, using
 * one grid of 1-degree cells per type. grid rebuilds a type's grid after Invalidate, or when the
 * engine's generation, item array, item count, list or list count differs from the last build.
 * build counting-sorts list positions into cells. Query collects the covered cells row by row.
 * Shared returns the single process-wide instance.
 */
#include "navposindex.h"

#include "navengine.h"

#include <algorithm>
#include <cmath>

namespace {

// Coordinates beyond the range fall into the edge cells: longitude 180 gives column 359, latitude
// 90 gives row 179, and -200 gives column 0.
int col(double lon) { return int(std::clamp(std::floor(lon + 180.0), 0.0, 359.0)); }
int row(double lat) { return int(std::clamp(std::floor(lat + 90.0), 0.0, 179.0)); }

}  // namespace

NavPositionIndex& NavPositionIndex::Shared() {
    static NavPositionIndex index;
    return index;
}

void NavPositionIndex::Invalidate() {
    for (Grid& g : grids_) g.built = false;
}

NavPositionIndex::Grid& NavPositionIndex::grid(int type) {
    Grid& g = grids_[type];
    const uint32_t generation = GetNavDatabaseGeneration();
    const BglItem* items = GetNavDatabasePtr();
    // A null array or list counts as 0 entries, so a missing database builds an empty grid.
    const int itemCount = items ? GetBglItemsCount() : 0;
    const int32_t* list = GetSubDatabasePtr(type);
    const int listCount = list ? GetSubArrayCount(type) : 0;
    if (!g.built || g.generation != generation || g.items != items || g.itemCount != itemCount ||
        g.list != list || g.listCount != listCount) {
        g.generation = generation;
        g.items = items;
        g.itemCount = itemCount;
        g.list = list;
        g.listCount = listCount;
        build(g);
        g.built = true;
    }
    return g;
}

void NavPositionIndex::build(Grid& g) {
    const auto* items = static_cast<const BglItem*>(g.items);
    g.cellStart.assign(kCells + 1, 0);
    g.cellPos.clear();
    // The cell of every position (-1: none), then a counting sort by cell,
    // which keeps the positions of a cell ascending.
    std::vector<int32_t> cells(size_t(g.listCount), -1);
    for (int32_t p = 0; p < g.listCount; ++p) {
        const int32_t i = g.list[p];
        if (i < 0 || i >= g.itemCount) continue;  // a stale index names no record
        const double lat = items[i].Lat, lon = items[i].Lon;
        if (!std::isfinite(lat) || !std::isfinite(lon)) continue;
        const int32_t c = row(lat) * kCols + col(lon);
        cells[size_t(p)] = c;
        // The count goes one slot ahead, so the prefix sum below leaves cell c's range at
        // cellStart[c] to cellStart[c+1].
        ++g.cellStart[size_t(c) + 1];
    }
    for (int c = 0; c < kCells; ++c) g.cellStart[size_t(c) + 1] += g.cellStart[size_t(c)];
    g.cellPos.resize(size_t(g.cellStart[kCells]));
    // A write cursor for each cell, starting at the cell's first slot.
    std::vector<int32_t> next(g.cellStart.begin(), g.cellStart.end() - 1);
    for (int32_t p = 0; p < g.listCount; ++p)
        if (const int32_t c = cells[size_t(p)]; c >= 0) g.cellPos[size_t(next[size_t(c)]++)] = p;
}

void NavPositionIndex::Query(int type, double lat0, double lat1, double lon0, double lon1,
                             std::vector<int32_t>& positions) {
    positions.clear();
    if (type < 1 || type > kTypes) return;
    // Comparisons with NaN are false, so such a box returns nothing. So does a box with lon0 >
    // lon1, as when it crosses the antimeridian.
    if (!(lat0 <= lat1 && lon0 <= lon1)) return;  // also a box that is not a number
    const Grid& g = grid(type);
    if (g.cellPos.empty()) return;
    const int x0 = col(lon0), x1 = col(lon1), y0 = row(lat0), y1 = row(lat1);
    for (int y = y0; y <= y1; ++y) {
        // Cells of one row are adjacent (row x kCols + column), so columns x0 to x1 form one range
        // per row.
        const int32_t* first = g.cellPos.data() + g.cellStart[size_t(y * kCols + x0)];
        const int32_t* last = g.cellPos.data() + g.cellStart[size_t(y * kCols + x1 + 1)];
        positions.insert(positions.end(), first, last);
    }
    // Whole cells are returned, so positions can lie up to a degree outside the box. A single cell
    // is already ascending; several cells need the sort.
    if (y1 > y0 || x1 > x0) std::sort(positions.begin(), positions.end());
}
