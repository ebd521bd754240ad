/*
 * Keeps the rectangles taken during a paint and counts how many meet a new one, either by walking
 * the whole list or through a grid of square canvas cells. Reset sizes the grid for the canvas,
 * AddLabelRect files each rectangle in every cell it covers (or aside when it spans many cells),
 * and countUpTo reads the same cells back. idPlacement uses those counts to choose the
 * least-covered candidate place for a label before appending it.
 */
#include "maplabels.h"

#include "mapmath.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

namespace {

bool meets(const TRect& a, const TRect& b) {
    return a.right >= b.left && b.right >= a.left && a.bottom >= b.top && b.bottom >= a.top;
}

// Indices before or past the grid fold to 0 or N-1; N is at least 1 once Reset has run, which the
// constructor does.
int32_t clampCell(int64_t v, int32_t n) {
    return int32_t(std::clamp<int64_t>(v, 0, n - 1));
}

}  // namespace

LabelPlacer::LabelPlacer() { Reset(0, 0, 0, 0); }

void LabelPlacer::SetIndexed(bool on) { indexed_ = on; }

void LabelPlacer::Reset(int32_t orgX, int32_t orgY, int32_t width, int32_t height) {
    rects_.clear();
    big_.clear();
    orgX_ = orgX;
    orgY_ = orgY;
    // Width and height are raised to at least 1, so the grid always has at least one cell.
    const int64_t w = std::max<int64_t>(width, 1), h = std::max<int64_t>(height, 1);
    // 64-pixel cells (a label or two across), coarser on very large canvases
    // (print jobs) so the grid stays small.
    shift_ = 6;
    while (((w >> shift_) + 1) * ((h >> shift_) + 1) > kMaxCells) ++shift_;
    // Example: a 1000 x 800 canvas at shift 6 gives 1000>>6 = 15 and 800>>6 = 12, so a 16 x 13
    // grid of 208 cells, far under kMaxCells.
    const int32_t nx = int32_t((w >> shift_) + 1), ny = int32_t((h >> shift_) + 1);
    // The cell vectors are reallocated only when the grid shape changes; otherwise they are
    // emptied in place and keep their capacity.
    if (nx != nx_ || ny != ny_) {
        nx_ = nx;
        ny_ = ny;
        cells_.assign(size_t(nx_) * size_t(ny_), {});
    } else {
        for (auto& c : cells_) c.clear();
    }
}

void LabelPlacer::Clear() {
    rects_.clear();
    big_.clear();
    for (auto& c : cells_) c.clear();
}

LabelPlacer::CellRange LabelPlacer::cellsOf(const TRect& r) const {
    // Min and max make a rectangle with swapped sides map to the same cells; 64-bit values keep
    // the subtraction of the origin from overflowing.
    const int64_t l = std::min(r.left, r.right), rt = std::max(r.left, r.right);
    const int64_t t = std::min(r.top, r.bottom), b = std::max(r.top, r.bottom);
    // Cells outside the canvas fold onto the border cells; that keeps every
    // pair of meeting rectangles in at least one common cell.
    return {clampCell((l - orgX_) >> shift_, nx_), clampCell((t - orgY_) >> shift_, ny_),
            clampCell((rt - orgX_) >> shift_, nx_), clampCell((b - orgY_) >> shift_, ny_)};
}

int32_t LabelPlacer::OverLaps(const TRect& rect) const { return countUpTo(rect, INT32_MAX); }

int32_t LabelPlacer::countUpTo(const TRect& rect, int32_t limit) const {
    int32_t count = 0;
    // The plain walk also stops at the limit, so both paths return the same capped count.
    if (!indexed_) {
        for (const TRect& r : rects_)
            if (meets(rect, r) && ++count >= limit) return count;
        return count;
    }
    const CellRange q = cellsOf(rect);
    for (int32_t cy = q.y0; cy <= q.y1; ++cy) {
        for (int32_t cx = q.x0; cx <= q.x1; ++cx) {
            for (const Entry& e : cells_[size_t(cy) * size_t(nx_) + size_t(cx)]) {
                // A rectangle spread over several cells is counted in the
                // first cell it shares with the query only.
                if (cx != std::max(e.x0, q.x0) || cy != std::max(e.y0, q.y0)) continue;
                if (meets(rect, e.rect) && ++count >= limit) return count;
            }
        }
    }
    // Rectangles kept aside sit in no cell, so each query tests every one of them.
    for (const TRect& r : big_)
        if (meets(rect, r) && ++count >= limit) return count;
    return count;
}

void LabelPlacer::AddLabelRect(const TRect& rect) {
    // Every rectangle also goes into rects_, which the plain walk and Rects() use, so indexing can
    // be switched off at any time.
    rects_.push_back(rect);
    const CellRange r = cellsOf(rect);
    // Example at shift 6: a rectangle spanning cells 0..9 across and 0..1 down covers 20 cells and
    // is filed in each; one covering 9 x 8 = 72 cells goes aside.
    const int64_t cells = int64_t(r.x1 - r.x0 + 1) * int64_t(r.y1 - r.y0 + 1);
    if (cells > kMaxCellsPerRect) {
        big_.push_back(rect);
        return;
    }
    for (int32_t cy = r.y0; cy <= r.y1; ++cy)
        for (int32_t cx = r.x0; cx <= r.x1; ++cx)
            cells_[size_t(cy) * size_t(nx_) + size_t(cx)].push_back({rect, r.x0, r.y0});
}

void LabelPlacer::idPlacement(int32_t anchorX, int32_t anchorY, bool rotational, TRect& rect) {
    // A default place that meets nothing is kept unchanged.
    if (OverLaps(rect) == 0) {
        AddLabelRect(rect);
        return;
    }
    const double dx = double(rect.left) - anchorX, dy = double(rect.top) - anchorY;
    const double angle0 = std::atan2(dy, dx);
    // The search radius is the default offset's length, but at least the label's height, so a
    // label placed on its anchor still moves away from it.
    const double dist = std::max(std::sqrt(dx * dx + dy * dy), double(rect.bottom) - rect.top);
    const int64_t width = int64_t(rect.right) - rect.left, height = int64_t(rect.bottom) - rect.top;

    TRect best = rect;
    int32_t bestCount = INT32_MAX;  // no candidate yet
    // Tries the candidate at ANGLE (radians) and radius R; true once one is free.
    auto tryAt = [&](double angle, double r) {
        TRect c;
        c.left = TruncToInt(anchorX + double(TruncToInt(std::cos(angle) * r)));
        c.top = TruncToInt(anchorY + double(TruncToInt(std::sin(angle) * r)));
        c.right = TruncToInt(double(c.left) + double(width));
        c.bottom = TruncToInt(double(c.top) + double(height));
        // Counting stops at the best count so far, because a candidate with as many overlaps is
        // never kept; the first of equally good candidates wins.
        const int32_t n = countUpTo(c, bestCount);
        if (n < bestCount) {
            best = c;
            bestCount = n;
        }
        return n == 0;
    };
    constexpr double kDeg = std::numbers::pi / 180.0;
    // Pairs at 15, 22.5, ... 90 degrees either side of the default direction: at most 22
    // candidates.
    if (rotational) {
        for (int k = 0; k <= 10; ++k) {
            const double a = (15.0 + 7.5 * k) * kDeg;
            if (tryAt(angle0 + a, dist) || tryAt(angle0 - a, dist)) break;
        }
    } else {
        bool found = false;
        // Ten directions from -75 to -7.5 degrees on radii growing by 15% from 1 to under 5 times
        // the base distance: 12 radii, at most 120 candidates.
        for (double f = 1.0; f < 5.0 && !found; f *= 1.15) {
            for (int k = 0; k < 10 && !found; ++k)
                found = tryAt((-75.0 + 7.5 * k) * kDeg, f * dist);
        }
    }
    // A free candidate ends the search; otherwise the least-covered candidate tried is the one
    // kept.
    rect = best;
    AddLabelRect(rect);
}
