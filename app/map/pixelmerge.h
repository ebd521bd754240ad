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
//  - LineStamps and SymbolStamp: the pixels a short line or a small symbol
//    of a one-pixel solid pen sets, measured once by drawing it into a small
//    image.
//  - OneColourPicture: a layer that draws nothing but symbols in one opaque
//    pen gives the same pixels whatever the order and however often a pixel
//    is set; it collects the stamps of its symbols in a mask and draws the
//    mask once, so its cost follows the pixels rather than the records.
//
// All of it holds only for a raster canvas without a transform, opaque pens
// and antialiasing off, which MergeAllowed checks.
#pragma once
#include "mappaint.h"

#include <QPainter>
#include <QPen>
#include <QRect>
#include <QString>
#include <array>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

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
    // The bits of row Y (inside the region), bit i of word w being column
    // left + 64 w + i.
    const uint64_t* RowBits(int32_t y) const { return row(y - top_); }
    size_t Words() const { return words_; }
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

// A PixelMask for one question asked many times: are all pixels of
// columns X0..X1 and the HEIGHT rows from Y set, for one height? Beside the
// pixels it keeps per pixel how many set pixels follow from it downwards (up
// to the height) and per row a bit per column that says whether that count
// reaches the height, so the question costs a word or two whatever the
// height, and setting a rectangle costs its columns times its rows and the
// height.
class ColumnCover {
public:
    // Clears the pixels of REGION (the canvas) for questions of HEIGHT rows
    // (1..250); false for another height, where the cover does not apply.
    bool Reset(const QRect& region, int32_t height);
    // True when every pixel of columns X0..X1, rows Y..Y+height-1 that lies
    // inside the region is set (pixels outside are never seen).
    bool Covered(int32_t x0, int32_t x1, int32_t y) const;
    // Sets every pixel of RECT inside the region.
    void SetRect(const QRect& rect);
    // True when every pixel of RECT (any height) inside the region is set.
    bool AllSet(const QRect& rect) const;
    bool Contains(int64_t x, int64_t y) const {
        return x >= left_ && y >= top_ && x < int64_t(left_) + width_ && y < int64_t(top_) + height_;
    }
    // Whether pixel (X, Y) is set (inside the region).
    bool Test(int32_t x, int32_t y) const { return down_[size_t(y - top_) * stride_ + size_t(x - left_)] != 0; }

private:
    // Sets the full-height bits of row CY for columns C0..C1 from the counts.
    void updateFull(int32_t cy, int32_t c0, int32_t c1);
    int32_t left_ = 0, top_ = 0, width_ = 0, height_ = 0, h_ = 1;
    size_t words_ = 0, stride_ = 0;
    std::vector<uint8_t> down_;   // (height_ + 1) rows of stride_ bytes; the last one says "set"
    std::vector<uint64_t> full_;  // height_ rows of words_ words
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
    QRect Reach(int32_t x, int32_t y, int32_t chars) const { return reach(x, y, Width(chars)); }
    // An upper bound of the cell width of TEXT from the advances of its
    // characters, no wider than Width(TEXT.size()).
    int32_t TextWidth(const QString& text) const {
        int32_t w = 0;
        for (QChar c : text) w += c.unicode() < 256 ? advance[c.unicode()] : maxAdvance;
        return w + int32_t(text.size()) / 4 + 2;
    }
    // Every pixel TEXT at (X, Y) can change: usually much narrower than the
    // reach from its length.
    QRect Reach(int32_t x, int32_t y, const QString& text) const { return reach(x, y, TextWidth(text)); }

    std::array<int32_t, 256> advance{};  // per single-byte character, rounded up

private:
    QRect reach(int32_t x, int32_t y, int32_t width) const {
        return QRect(x - left, y - top, width + left + right, height + top + bottom);
    }
};

// An upper bound of LabelInk::TextWidth of the one-line label of a VOR or
// NDB record written zoomed out, from the record's bytes without making the
// text: its identifier as FieldText gives it (IDS), " (" and ")" with both,
// and its frequency (FREQS) as printf's "%.2f" (FREQFIELD 0) or "%6.2f" (6),
// each character of the number counted as the widest a number prints.
int32_t LabelWidthBound(const LabelInk& ink, bool ids, bool freqs, int32_t freqField, const BglItem& item);

// Every pixel TextOut(canvas, 0, 0, TEXT, ...) can change, the cell
// included, measured once per font and text by writing the text into a small
// image (black on white and white on black; a pixel of any coverage changes
// in one of them) and grown by a pixel; the reach from the font's metrics
// where the measure does not apply (a canvas that is not an image, ink at
// the edge of the measuring image). Usually much tighter than that reach:
// most faces keep their ink inside the cell.
QRect MeasuredTextReach(const QPainter& canvas, const QString& text);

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

// The pixels (offsets from the point) that DRAW(painter, x, y) sets when it
// paints symbol SHAPE at (x, y) with PEN on a clean canvas, the symbol staying within
// REACH pixels of its point. Measured once per shape (each caller its own
// number) and pen; empty when the pen is not a solid one-pixel pen.
const std::vector<QPoint>& SymbolStamp(int shape, const QPen& pen, int32_t reach,
                                       const std::function<void(QPainter&, int32_t, int32_t)>& draw);

class OneColourPicture {
public:
    // Collects symbols for CANVAS over AREA (the canvas) in COLOUR; false
    // when the canvas is not an image of 32-bit pixels (the caller then
    // draws each symbol itself).
    bool Begin(const QPainter& canvas, const QRect& area, const QColor& colour);
    // Sets the pixels of STAMP (within REACH of the point) at (X, Y); false
    // when the stamp is not wholly inside the area with a pixel to spare,
    // where the clip may cut a line differently: the caller draws it.
    bool Add(const std::vector<QPoint>& stamp, int32_t reach, int32_t x, int32_t y);
    // Paints the collected pixels onto CANVAS in one image.
    void Draw(QPainter& canvas);

private:
    PixelMask mask_;
    bool ready_ = false;  // the mask is set up at the first symbol
    QRect area_;
    QColor colour_;
    int32_t top_ = 0, bottom_ = -1;  // rows set, within the area
};

// Below this many visible records a layer draws them one by one: merging
// costs a pass over the canvas, more than drawing a few hundred symbols.
constexpr size_t kMergeFrom = 256;

// Shapes of SymbolStamp.
enum StampShape { kStampIlsMark = 1, kStampZoneMark, kStampFixPoint, kStampFixTriangle, kStampVorBox, kStampNdbCross };

// Draws the visible records of TYPE whose kept place (NavCullIndex::Place)
// WANTED(place) accepts as MARK(canvas,
// x, y), a symbol within REACH pixels of its point drawn in the canvas pen
// alone, through one OneColourPicture. False, with nothing drawn, where that
// does not apply (the caller draws the records one by one).
template <typename Mark, typename Wanted>
bool DrawOneColourLayer(MapScene& s, QPainter& canvas, int type, int shape, int32_t reach, Mark mark,
                        Wanted wanted) {
    if (!MergeAllowed(s, canvas)) return false;
    const QPen pen = canvas.pen();
    const std::vector<QPoint>& stamp =
        SymbolStamp(shape, pen, reach, [&](QPainter& p, int32_t x, int32_t y) { mark(p, x, y); });
    const MapView& v = s.view;
    OneColourPicture picture;
    if (stamp.empty() ||
        !picture.Begin(canvas, QRect(v.OrgX, v.OrgY, std::max(v.CanvasWidth, 0), std::max(v.CanvasHeight, 0)),
                       pen.color()))
        return false;
    std::vector<QPoint> points;
    const NavCullIndex::Place* places = s.navIndex.Places(type).data();
    s.navIndex.ForEachVisiblePosition(s.view, type, [&](int32_t p, int32_t, int32_t x, int32_t y) {
        if (wanted(places[p])) points.emplace_back(x, y);
    });
    const bool few = points.size() < kMergeFrom;
    for (const QPoint& p : points) {
        if (!few && picture.Add(stamp, reach, p.x(), p.y()))
            ++s.MergedRecords;
        else
            mark(canvas, p.x(), p.y());
    }
    if (!few) picture.Draw(canvas);
    return true;
}

}  // namespace maplayer
