// Drawing many symbols of one kind once per pixel. When a layer shows more
// records than the canvas has room for, most of them land on a pixel that a
// symbol of the same kind already takes, or under the label cell of a later
// record. These helpers let a layer leave such records out while painting
// exactly the same pixels:
//
//  - PixelMask: one bit per canvas pixel; a layer marks the points where a
//    symbol of a kind is drawn (the same symbol at the same point again is
//    the same pixels), or the cells a later label fills opaquely (anything
//    drawn earlier only there is wiped).
//  - LabelInk: how far a one-line text written with TextOut can reach at
//    most, from the font's metrics, without laying the text out.
//  - LineStamps: the pixels a short line of a one-pixel solid pen sets,
//    measured once by drawing every short line into a small image, so a
//    layer of one-colour lines can skip a line whose pixels are all set.
//
// All of it holds only for a raster canvas without a transform, opaque pens
// and antialiasing off, which MergeAllowed checks.
#pragma once
#include <QPen>
#include <QRect>
#include <cstdint>
#include <vector>

class QPainter;
struct MapScene;

namespace maplayer {

// True when SCENE asks for symbols to be merged and CANVAS paints pixels in
// a way that makes leaving out a covered or repeated symbol invisible.
bool MergeAllowed(const MapScene& scene, const QPainter& canvas);

class PixelMask {
public:
    // Clears the mask over REGION (the canvas).
    void Reset(const QRect& region);
    bool Contains(int32_t x, int32_t y) const {
        return x >= left_ && y >= top_ && int64_t(x) < int64_t(left_) + width_ &&
               int64_t(y) < int64_t(top_) + height_;
    }
    bool Test(int32_t x, int32_t y) const {
        const int64_t cx = int64_t(x) - left_, cy = int64_t(y) - top_;
        return (row(int32_t(cy))[cx >> 6] >> (cx & 63)) & 1;
    }
    // Sets (X, Y); true when it was clear or lies outside the region (a
    // point outside is never taken, so its symbol is always drawn).
    bool Claim(int32_t x, int32_t y);
    // Sets every pixel of RECT inside the region.
    void SetRect(const QRect& rect);
    // True when every pixel of RECT inside the region is set; pixels outside
    // the region are never seen and count as set.
    bool AllSet(const QRect& rect) const;

private:
    const uint64_t* row(int32_t cy) const { return bits_.data() + size_t(cy) * words_; }
    uint64_t* row(int32_t cy) { return bits_.data() + size_t(cy) * words_; }
    int32_t left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    size_t words_ = 0;
    std::vector<uint64_t> bits_;
};

// The reach of a text written with TextOut at (0, 0) in the canvas font,
// from the font's metrics: its cell is at most Width(chars) wide and
// Height() high, and its ink stays within the cell grown by the margins.
struct LabelInk {
    int32_t height = 0;     // the cell height TextSize gives
    int32_t maxAdvance = 0; // the widest single-byte character, rounded up
    int32_t left = 0, right = 0, top = 0, bottom = 0;  // margins around the cell

    // The font of CANVAS (kept per font and resolution).
    static const LabelInk& Of(const QPainter& canvas);
    // An upper bound of the cell width of a text of CHARS characters.
    int32_t Width(int32_t chars) const { return chars * maxAdvance + chars / 4 + 2; }
    // Every pixel a text of CHARS characters at (X, Y) can change.
    QRect Reach(int32_t x, int32_t y, int32_t chars) const {
        return QRect(x - left, y - top, Width(chars) + left + right, height + top + bottom);
    }
};

// Characters of printf's "%.2f" of V (WIDTH: the field width, as "%6.2f"),
// or one more.
int32_t FixedTwoChars(double v, int32_t width = 0);

class LineStamps {
public:
    static constexpr int32_t kReach = 3;  // lines up to 3 pixels along each axis

    // The stamps of PEN (its colour aside); false when they do not apply (a
    // dashed or wide pen).
    bool Prepare(const QPen& pen);
    // The pixels (offsets from the start point) of the line from (0, 0) to
    // (DX, DY), or nullptr when the line is longer than the stamps.
    const std::vector<QPoint>* Stamp(int32_t dx, int32_t dy) const;

private:
    struct Key {
        int style = -1, cap = -1, join = -1, width = -1;
        bool operator==(const Key&) const = default;
    };
    Key key_;
    std::vector<std::vector<QPoint>> stamps_;  // (2 kReach + 1)^2, by (dy, dx)
};

}  // namespace maplayer
