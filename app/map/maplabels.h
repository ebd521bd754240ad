// Label placement: the rectangles taken by symbols and labels during one
// paint, and the search that moves a new label to the least-covered place.
//
// Counting the rectangles that meet a new one goes through a grid of canvas
// cells, so a paint with many labels costs what each label's neighbourhood
// holds, not what the whole map holds. The counts, and therefore the places
// chosen, are exactly those of testing every rectangle; SetIndexed(false)
// does that plain walk (tests and benchmarks compare the two).
#pragma once
#include <cstdint>
#include <vector>

// Left, top, right, bottom, as the drawing code uses them.
struct TRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    friend bool operator==(const TRect&, const TRect&) = default;
};

class LabelPlacer {
public:
    LabelPlacer();

    // Empties the list and fits the grid to a canvas of WIDTH x HEIGHT at
    // (ORGX, ORGY). Rectangles may lie anywhere; the canvas only sizes the
    // grid.
    void Reset(int32_t orgX, int32_t orgY, int32_t width, int32_t height);
    // Empties the list (the grid keeps its size).
    void Clear();

    // Number of rectangles in the list that meet RECT; touching counts.
    int32_t OverLaps(const TRect& rect) const;
    // Appends RECT to the list.
    void AddLabelRect(const TRect& rect);
    // Moves RECT (a label at its default place, belonging to the symbol at
    // ANCHOR) to the least-covered place found and appends it: a free
    // default place is kept; otherwise the candidates lie up and to the right
    // of the anchor on growing arcs, or (ROTATIONAL) on both sides of the
    // default direction at the default distance.
    void idPlacement(int32_t anchorX, int32_t anchorY, bool rotational, TRect& rect);

    const std::vector<TRect>& Rects() const { return rects_; }
    int32_t Count() const { return int32_t(rects_.size()); }

    // False: every count walks the whole list (the reference behaviour).
    void SetIndexed(bool on);
    bool Indexed() const { return indexed_; }

private:
    struct CellRange {
        int32_t x0, y0, x1, y1;
    };
    // Rectangles covering more cells than this are kept aside and tested
    // with every query.
    static constexpr int32_t kMaxCellsPerRect = 64;
    static constexpr int64_t kMaxCells = 1 << 16;

    CellRange cellsOf(const TRect& r) const;
    // min(OverLaps(RECT), LIMIT): the count stops once LIMIT is reached.
    int32_t countUpTo(const TRect& rect, int32_t limit) const;

    // A rectangle as a cell holds it, with its first cell.
    struct Entry {
        TRect rect;
        int32_t x0, y0;
    };

    std::vector<TRect> rects_;
    bool indexed_ = true;
    int64_t orgX_ = 0, orgY_ = 0;
    int shift_ = 6;                  // cell size 1 << shift_ pixels
    int32_t nx_ = 0, ny_ = 0;
    std::vector<std::vector<Entry>> cells_;  // the rectangles meeting each cell
    std::vector<TRect> big_;                 // rectangles kept aside
};
