/*
 * Tools for drawing many small map symbols and labels pixel by pixel into one picture, for the
 * cases where MergeAllowed says the canvas maps them one to one onto device pixels. Lines and
 * symbols are measured once by drawing them black on a small white image with antialiasing off and
 * keeping the offsets of the non-white pixels. OneColourPicture claims those offsets in a
 * PixelMask and draws all the set bits at the end with a single drawImage. PixelMask and
 * ColumnCover answer which pixels are already taken, and the label helpers give upper bounds on
 * how far text ink can reach. Fonts, texts and symbol pixels are cached per thread.
 */
#include "pixelmerge.h"

#include "mappaint.h"
#include "layerdraw.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <algorithm>
#include <bit>
#include <cmath>
#include <charconv>
#include <climits>
#include <cstring>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace maplayer {

// Stamps are measured on unscaled images with antialiasing off, so they match the canvas only with
// a raster engine, one device pixel per logical pixel, identity transforms, no antialiasing, plain
// source-over and full opacity; any other state returns false.
bool MergeAllowed(const MapScene& s, const QPainter& canvas) {
    if (!s.MergeSymbols) return false;
    const QPaintEngine* engine = canvas.paintEngine();
    const QPaintDevice* device = canvas.device();
    return engine && device && engine->type() == QPaintEngine::Raster && device->devicePixelRatio() == 1 &&
           canvas.deviceTransform().isIdentity() && canvas.combinedTransform().isIdentity() &&
           !canvas.testRenderHint(QPainter::Antialiasing) &&
           canvas.compositionMode() == QPainter::CompositionMode_SourceOver && canvas.opacity() == 1.0;
}

// ---- PixelMask ---------------------------------------------------------------

void PixelMask::Reset(const QRect& region) {
    left_ = region.left();
    top_ = region.top();
    width_ = std::max(region.width(), 0);
    height_ = std::max(region.height(), 0);
    // Each row takes whole 64-bit words: a width of 100 gives 2 words per row, and the bits past
    // column 99 stay clear.
    words_ = (size_t(width_) + 63) / 64;
    bits_.assign(words_ * size_t(height_), 0);
}

// Pixels outside the region count as free, so true comes back for them without touching the bits.
// Inside, the pixel's bit is set and the result says whether it was clear before, so a second
// claim of the same pixel returns false.
bool PixelMask::Claim(int32_t x, int32_t y) {
    if (!Contains(x, y)) return true;
    const int64_t cx = int64_t(x) - left_;
    uint64_t& word = row(int32_t(int64_t(y) - top_))[cx >> 6];
    const uint64_t bit = uint64_t(1) << (cx & 63);
    const bool clear = !(word & bit);
    word |= bit;
    return clear;
}

namespace {

// The bits FROM..TO (inclusive, both within one word) of a word.
inline uint64_t span(int64_t from, int64_t to) {
    // The case of bit 63 is kept apart because shifting 1 by 64 is undefined. Example: from 3 and
    // to 5 give a high mask of 0x3F, and with the low three bits cleared the result is 0x38.
    const uint64_t high = (to & 63) == 63 ? ~uint64_t(0) : (uint64_t(1) << ((to & 63) + 1)) - 1;
    return high & ~((uint64_t(1) << (from & 63)) - 1);
}

}  // namespace

void PixelMask::SetRect(const QRect& rect) {
    // The rectangle is clipped to the region and turned into inclusive columns x0..x1 and rows
    // y0..y1 counted from the region's corner; int64_t keeps left plus width from overflowing.
    const int64_t x0 = std::max<int64_t>(rect.left(), left_) - left_;
    const int64_t x1 = std::min<int64_t>(int64_t(rect.left()) + rect.width(), int64_t(left_) + width_) - left_ - 1;
    const int64_t y0 = std::max<int64_t>(rect.top(), top_) - top_;
    const int64_t y1 = std::min<int64_t>(int64_t(rect.top()) + rect.height(), int64_t(top_) + height_) - top_ - 1;
    // Empty rectangles and rectangles wholly outside the region change nothing.
    if (rect.width() <= 0 || rect.height() <= 0 || x0 > x1 || y0 > y1) return;
    for (int64_t y = y0; y <= y1; ++y) {
        uint64_t* r = row(int32_t(y));
        const int64_t w0 = x0 >> 6, w1 = x1 >> 6;
        if (w0 == w1) {
            r[w0] |= span(x0, x1);
            continue;
        }
        // Example: columns 60..130 set bits 60..63 of word 0, all of word 1, and bits 0..2 of word
        // 2 (span(128, 130)).
        r[w0] |= span(x0, (w0 << 6) + 63);
        for (int64_t w = w0 + 1; w < w1; ++w) r[w] = ~uint64_t(0);
        r[w1] |= span(w1 << 6, x1);
    }
}

// An empty rectangle, or one wholly outside the region, has nothing to check, so it counts as set.
bool PixelMask::AllSet(const QRect& rect) const {
    const int64_t x0 = std::max<int64_t>(rect.left(), left_) - left_;
    const int64_t x1 = std::min<int64_t>(int64_t(rect.left()) + rect.width(), int64_t(left_) + width_) - left_ - 1;
    const int64_t y0 = std::max<int64_t>(rect.top(), top_) - top_;
    const int64_t y1 = std::min<int64_t>(int64_t(rect.top()) + rect.height(), int64_t(top_) + height_) - top_ - 1;
    if (rect.width() <= 0 || rect.height() <= 0 || x0 > x1 || y0 > y1) return true;
    const int64_t w0 = x0 >> 6, w1 = x1 >> 6;
    // The partial masks of the first and last word are the same for every row, so they are worked
    // out once.
    const uint64_t first = w0 == w1 ? span(x0, x1) : span(x0, (w0 << 6) + 63);
    const uint64_t last = span(w1 << 6, x1);
    for (int64_t y = y0; y <= y1; ++y) {
        const uint64_t* r = row(int32_t(y));
        if ((r[w0] & first) != first) return false;
        if (w0 == w1) continue;
        for (int64_t w = w0 + 1; w < w1; ++w)
            if (r[w] != ~uint64_t(0)) return false;
        if ((r[w1] & last) != last) return false;
    }
    return true;
}

// ---- ColumnCover -------------------------------------------------------------

bool ColumnCover::Reset(const QRect& region, int32_t height) {
    // Counts are single bytes. With at most 250, adding one before the cap at the height can never
    // wrap.
    if (height < 1 || height > 250) return false;
    left_ = region.left();
    top_ = region.top();
    width_ = std::max(region.width(), 0);
    height_ = std::max(region.height(), 0);
    h_ = height;
    words_ = (size_t(width_) + 63) / 64;
    // Rows are padded to whole 64-byte blocks so that updateFull and the SSE loads can read full
    // blocks without running past a row.
    stride_ = words_ * 64;
    // down_ holds one byte per pixel: how many set pixels run down the column from that row,
    // capped at the height. The extra row below the region is filled with the height.
    down_.assign(stride_ * size_t(height_ + 1), 0);
    // Below the region every pixel counts as set.
    std::fill(down_.end() - std::ptrdiff_t(stride_), down_.end(), uint8_t(h_));
    // full_ has one bit per pixel, set where the count reaches the height, which means the
    // height's rows from that pixel down are all set.
    full_.assign(words_ * size_t(height_), 0);
    return true;
}

// Answers whether columns x0..x1 are set for the height's rows starting at y. Parts outside the
// region count as set, and rows below the region count as set through the filled extra row.
bool ColumnCover::Covered(int32_t x0, int32_t x1, int32_t y) const {
    const int64_t c0 = std::max<int64_t>(x0, left_) - left_;
    const int64_t c1 = std::min<int64_t>(x1, int64_t(left_) + width_ - 1) - left_;
    const int64_t r0 = int64_t(y) - top_, r1 = r0 + h_ - 1;
    if (c0 > c1 || r1 < 0 || r0 >= height_) return true;
    if (r0 < 0) {
        // Rows above the region are not seen: the first row's count need
        // only reach the rows inside.
        const uint8_t* d = down_.data();
        // Example: with a height of 10 and y three rows above the region, r0 is -3 and r1 is 6, so
        // every column needs a count of at least 7 at row 0.
        const int64_t need = r1 + 1;
        for (int64_t c = c0; c <= c1; ++c)
            if (d[c] < need) return false;
        return true;
    }
    // Inside the region one full_ bit per column answers for all the height's rows, so only one
    // row of words is read.
    const uint64_t* row = full_.data() + size_t(r0) * words_;
    const int64_t w0 = c0 >> 6, w1 = c1 >> 6;
    const uint64_t first = w0 == w1 ? span(c0, c1) : span(c0, (w0 << 6) + 63);
    if ((row[w0] & first) != first) return false;
    if (w0 == w1) return true;
    for (int64_t w = w0 + 1; w < w1; ++w)
        if (row[w] != ~uint64_t(0)) return false;
    const uint64_t last = span(w1 << 6, c1);
    return (row[w1] & last) == last;
}

// Rebuilds the full_ bits of row cy for every word touching columns c0..c1 by comparing each count
// byte against the height. Each word reads its whole 64-byte block, which the stride keeps inside
// the row.
void ColumnCover::updateFull(int32_t cy, int32_t c0, int32_t c1) {
    const uint8_t* d = down_.data() + size_t(cy) * stride_;
    uint64_t* f = full_.data() + size_t(cy) * words_;
    const uint8_t h = uint8_t(h_);
    for (int32_t w = c0 >> 6; w <= (c1 >> 6); ++w) {
        const uint8_t* b = d + size_t(w) * 64;
        uint64_t bits = 0;
#if defined(__SSE2__)
        const __m128i hv = _mm_set1_epi8(char(h));
        for (int k = 0; k < 4; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16 * k));
            // v >= h: max(v, h) == v (unsigned)
            const __m128i ge = _mm_cmpeq_epi8(_mm_max_epu8(v, hv), v);
            // movemask takes the top bit of each of the 16 compare bytes, so the four blocks fill
            // bits 0..15, 16..31, 32..47 and 48..63 in column order.
            bits |= uint64_t(uint32_t(_mm_movemask_epi8(ge)) & 0xFFFFu) << (16 * k);
        }
#else
        for (int k = 0; k < 64; ++k) bits |= uint64_t(b[k] >= h) << k;
#endif
        f[w] = bits;
    }
}

// Marks the rectangle's pixels as set and updates the counts of the rows it affects. The counts
// depend on the row below, so the rows are worked from the bottom up.
void ColumnCover::SetRect(const QRect& rect) {
    if (rect.width() <= 0 || rect.height() <= 0) return;
    const int64_t c0 = std::max<int64_t>(rect.left(), left_) - left_;
    const int64_t c1 = std::min<int64_t>(int64_t(rect.left()) + rect.width(), int64_t(left_) + width_) - left_ - 1;
    const int64_t r0 = std::max<int64_t>(rect.top(), top_) - top_;
    const int64_t r1 = std::min<int64_t>(int64_t(rect.top()) + rect.height(), int64_t(top_) + height_) - top_ - 1;
    if (c0 > c1 || r0 > r1) return;
    const uint8_t h = uint8_t(h_);
    // From the rectangle's last row upwards: a set pixel counts one more
    // than the pixel below it, up to the height. Above the rectangle the
    // counts grow for at most the height's rows. The counts are worked out
    // 16 columns at a time over whole blocks; outside the rectangle's
    // columns that gives the counts they already hold.
    const int64_t stop = std::max<int64_t>(0, r0 - h_ + 1);
#if defined(__SSE2__)
    // c0 is rounded down and c1 up to 16-column boundaries. Because the stride is a multiple of
    // 64, b1 stays within the row.
    const int64_t b0 = c0 & ~int64_t(15), b1 = c1 | 15;  // within the stride
    // The mask of the rectangle's columns is thread_local so its storage is reused from call to
    // call.
    thread_local std::vector<uint8_t> insideCols;
    insideCols.assign(size_t(b1 - b0 + 1), 0);
    std::fill(insideCols.begin() + (c0 - b0), insideCols.begin() + (c1 - b0 + 1), uint8_t(0xFF));
    const __m128i hv = _mm_set1_epi8(char(h)), one = _mm_set1_epi8(1), zero = _mm_setzero_si128();
#endif
    for (int64_t r = r1; r >= stop; --r) {
        uint8_t* d = down_.data() + size_t(r) * stride_;
        const uint8_t* below = d + stride_;
        const bool inside = r >= r0;
        bool changed = false;
#if defined(__SSE2__)
        for (int64_t c = b0; c <= b1; c += 16) {
            const __m128i cur = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + c));
            const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(below + c));
            // A pixel stays set where its count is non-zero, and inside the rectangle the column
            // mask adds its columns.
            __m128i set = _mm_andnot_si128(_mm_cmpeq_epi8(cur, zero), _mm_set1_epi8(char(0xFF)));
            if (inside)
                set = _mm_or_si128(set, _mm_loadu_si128(reinterpret_cast<const __m128i*>(insideCols.data() + (c - b0))));
            // The new count is one more than the count below, with saturating add and capped at
            // the height, and zero where the pixel is not set. This is the same rule as the plain
            // loop.
            const __m128i n = _mm_and_si128(_mm_min_epu8(_mm_adds_epu8(low, one), hv), set);
            changed |= _mm_movemask_epi8(_mm_cmpeq_epi8(n, cur)) != 0xFFFF;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + c), n);
        }
#else
        for (int64_t c = c0; c <= c1; ++c) {
            const uint8_t n = (inside || d[c]) ? std::min<uint8_t>(h, uint8_t(below[c] + 1)) : 0;
            changed |= n != d[c];
            d[c] = n;
        }
#endif
        // Above the rectangle, a row whose counts did not change leaves every row above it
        // unchanged too, so the walk can stop. Rows inside the rectangle are always refreshed.
        if (!changed && !inside) break;
        updateFull(int32_t(r), int32_t(c0), int32_t(c1));
    }
}

// Each count covers at most the height's rows, so one row in every height's rows is checked
// against the rows still needed.
bool ColumnCover::AllSet(const QRect& rect) const {
    if (rect.width() <= 0 || rect.height() <= 0) return true;
    const int64_t c0 = std::max<int64_t>(rect.left(), left_) - left_;
    const int64_t c1 = std::min<int64_t>(int64_t(rect.left()) + rect.width(), int64_t(left_) + width_) - left_ - 1;
    const int64_t r0 = std::max<int64_t>(rect.top(), top_) - top_;
    const int64_t r1 = std::min<int64_t>(int64_t(rect.top()) + rect.height(), int64_t(top_) + height_) - top_ - 1;
    if (c0 > c1 || r0 > r1) return true;
    // A count of N at a row says the N rows from it are set (N up to the
    // height): the rows are taken a height at a time.
    for (int64_t r = r0; r <= r1; r += h_) {
        // Example: with a height of 10 and rows 0..24, rows 0 and 10 need counts of 10 and row 20
        // needs 5.
        const uint8_t need = uint8_t(std::min<int64_t>(h_, r1 - r + 1));
        const uint8_t* d = down_.data() + size_t(r) * stride_;
        for (int64_t c = c0; c <= c1; ++c)
            if (d[c] < need) return false;
    }
    return true;
}

// ---- LabelInk ----------------------------------------------------------------

const LabelInk& LabelInk::Of(const QPainter& canvas) {
    // The key is the font's key with the device's logical vertical DPI, since the metrics depend
    // on both. The cache is per thread.
    thread_local QHash<QString, LabelInk> known;
    const QFont& font = canvas.font();
    const QPaintDevice* device = canvas.device();
    const QString key = font.key() + QLatin1Char('@') + QString::number(device ? device->logicalDpiY() : 0);
    auto it = known.find(key);
    if (it != known.end()) return *it;
    // The cache is dropped whole once it holds more than 64 fonts, which bounds its size.
    if (known.size() > 64) known.clear();

    // The same metrics TextSize takes the cell from.
    const QFontMetrics fm = canvas.fontMetrics();
    const QFontMetricsF fmf(font, const_cast<QPaintDevice*>(device));
    LabelInk ink;
    ink.height = fm.height();
    double inkLeft = 0, inkRight = 0, inkTop = 0, inkBottom = 0;  // beyond the cell
    const double ascent = fm.ascent();
    // Only characters 1..255 are measured, so the advance table covers any byte of a record's
    // text.
    for (int c = 1; c < 256; ++c) {
        const QChar ch(c);
        // The larger of the fractional and the integer advance, rounded up, so the bound is never
        // smaller than either measure the text is laid out with.
        const double advance = std::max(fmf.horizontalAdvance(ch), double(fm.horizontalAdvance(ch)));
        ink.maxAdvance = std::max(ink.maxAdvance, int32_t(std::ceil(advance)));
        ink.advance[size_t(c)] = int32_t(std::ceil(advance));
        const QRectF box = fmf.boundingRect(ch);  // ink around the pen position on the baseline
        if (box.isEmpty()) continue;
        // The four values track the most that any glyph's ink goes past its cell: left of the pen
        // position, right of the advance, above the ascent, and below the line height.
        inkLeft = std::max(inkLeft, -box.left());
        inkRight = std::max(inkRight, box.right() - advance);
        inkTop = std::max(inkTop, -(ascent + box.top()));
        inkBottom = std::max(inkBottom, ascent + box.bottom() - ink.height);
    }
    // The underline, if drawn, may reach below the glyphs, so its bottom also counts.
    inkBottom = std::max(inkBottom, ascent + fmf.underlinePos() + fmf.lineWidth() - ink.height);
    // NUL and characters without an advance of their own count as the widest.
    for (int32_t& a : ink.advance)
        if (a <= 0) a = ink.maxAdvance;
    // Rounding, antialiased edges, slanted or emboldened faces the metrics
    // may not show: a margin of a quarter of the line besides.
    const int32_t spare = ink.height / 4 + 2;
    ink.left = int32_t(std::ceil(inkLeft)) + spare;
    ink.right = int32_t(std::ceil(inkRight)) + spare;
    ink.top = int32_t(std::ceil(inkTop)) + 2;
    ink.bottom = int32_t(std::ceil(inkBottom)) + 2;
    // The measured ink is rounded up and the margins are added; the entry stays in the per-thread
    // cache under its font key.
    return *known.insert(key, ink);
}

// Gives an upper bound on the characters of V written fixed with two decimals. Example: 99.999 has
// 2 integer digits, giving 6, which is just enough for the rounded "100.00". A negative value adds
// one for the sign.
int32_t FixedTwoChars(double v, int32_t width) {
    if (!std::isfinite(v)) return std::max(width, 4);
    const double a = std::fabs(v);
    int32_t digits = 1;
    // The largest finite double has 309 integer digits, so the cap of 400 only ends the loop.
    for (double limit = 10; a >= limit && digits < 400; limit *= 10) ++digits;
    // The sign, the point, two decimals and a carry from rounding.
    return std::max(width, digits + 4 + (std::signbit(v) ? 1 : 0));
}

// Gives an upper bound on the pixel width of a label made of the id, the frequency padded to
// freqField characters, and " (" and ")" when both are shown, using the widest ink advance of each
// character.
int32_t LabelWidthBound(const LabelInk& ink, bool ids, bool freqs, int32_t freqField, const BglItem& item) {
    int32_t width = 0, chars = 0;
    if (ids) {
        const char* id = item.Id;
        // The id field need not end in NUL, so strnlen stays within it, and trailing spaces are
        // not counted.
        size_t n = strnlen(id, sizeof item.Id);
        while (n > 0 && id[n - 1] == ' ') --n;
        for (size_t k = 0; k < n; ++k) width += ink.advance[uint8_t(id[k])];
        chars += int32_t(n);
    }
    if (freqs) {
        const double freq = item.Freq;
        if (std::isfinite(freq)) {
            // The characters FormatText writes: "." whatever the locale.
            char digits[400];
            const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, freq, std::chars_format::fixed, 2);
            // If to_chars fails, the full buffer's 400 characters are charged at the widest
            // advance.
            const int32_t n = ec == std::errc() ? int32_t(end - digits) : int32_t(sizeof digits);
            if (ec == std::errc()) {
                for (const char* c = digits; c < end; ++c) width += ink.advance[uint8_t(*c)];
            } else {
                width += n * ink.maxAdvance;
            }
            // Example: "112.30" is 6 characters, so with a field of 7 one space of padding is
            // charged.
            const int32_t pad = std::max(freqField - n, 0);
            width += pad * ink.advance[uint8_t(' ')];
            chars += n + pad;
        } else {
            const int32_t n = FixedTwoChars(freq, freqField);
            width += n * ink.maxAdvance;
            chars += n;
        }
        if (ids) {
            width += ink.advance[uint8_t(' ')] + ink.advance[uint8_t('(')] + ink.advance[uint8_t(')')];
            chars += 3;
        }
    }
    // Adds a pixel for every four characters and 2 more. Example: id "ABC" with "112.30" padded to
    // 7 makes 13 characters, so the slack is 13/4 + 2 = 5.
    return width + chars / 4 + 2;
}

// ---- MeasuredTextReach -------------------------------------------------------

QRect MeasuredTextReach(const QPainter& canvas, const QString& text) {
    // The metric bound: the font's ink reach around the text, joined with the cell TextSize gives,
    // both relative to the point TextOut is given.
    auto fromMetrics = [&] { return LabelInk::Of(canvas).Reach(0, 0, text) | QRect(QPoint(0, 0), TextSize(canvas, text)); };
    const QPaintDevice* device = canvas.device();
    // Text can only be rendered and scanned for an image target. Empty text and any other device
    // get the metric bound.
    if (text.isEmpty() || !device || device->devType() != QInternal::Image) return fromMetrics();
    const QImage& target = *static_cast<const QImage*>(device);
    thread_local QHash<QString, QHash<QString, QRect>> known;
    // The table of the last font asked for (the layers ask many times in a
    // row), without making the font's key every time.
    thread_local QFont lastFont;
    thread_local int lastX = 0, lastY = 0;
    thread_local QHash<QString, QRect>* last = nullptr;
    // The per-font table is looked up by key only when the font or the image's resolution differs
    // from the last call. Otherwise the kept pointer is reused.
    if (!last || lastX != target.dotsPerMeterX() || lastY != target.dotsPerMeterY() || !(lastFont == canvas.font())) {
        const QString key = canvas.font().key() + QLatin1Char('@') + QString::number(target.dotsPerMeterX()) +
                            QLatin1Char('x') + QString::number(target.dotsPerMeterY());
        // The outer cache is dropped once it holds more than 16 fonts, unless the key is already
        // there.
        if (known.size() > 16 && !known.contains(key)) known.clear();
        last = &known[key];
        lastFont = canvas.font();
        lastX = target.dotsPerMeterX();
        lastY = target.dotsPerMeterY();
    }
    QHash<QString, QRect>& texts = *last;
    auto it = texts.constFind(text);
    if (it != texts.constEnd()) return *it;
    // Each font's table of texts is cleared at 65536 entries, which bounds its memory.
    if (texts.size() >= 65536) texts.clear();
    const LabelInk& ink = LabelInk::Of(canvas);
    const QSize cell = TextSize(canvas, text);
    const QRect metrics = fromMetrics();

    // The text at (m, m) of an image that holds its metric reach with room
    // to spare; ink at the image's edge means the measure cannot be trusted.
    const int32_t m = std::max({ink.left, ink.top, ink.right, ink.bottom, 0}) + 4;
    const QRect spare = metrics.adjusted(-m, -m, m, m);
    QImage image(spare.size(), QImage::Format_RGB32);
    image.setDotsPerMeterX(target.dotsPerMeterX());
    image.setDotsPerMeterY(target.dotsPerMeterY());
    int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
    bool edge = false;
    // The text is drawn twice, black on white and white on black with its two colours swapped. Any
    // pixel that differs from its ground counts as ink, whatever colour TextOut gives it.
    for (bool dark : {false, true}) {
        const QColor ground = dark ? Qt::black : Qt::white;
        image.fill(ground);
        {
            QPainter p(&image);
            p.setFont(canvas.font());
            p.setRenderHints(canvas.renderHints());
            TextOut(p, -spare.left(), -spare.top(), text, dark ? clWhite : clBlack, dark ? clBlack : clWhite);
        }
        const QRgb g = ground.rgb();
        for (int32_t y = 0; y < image.height(); ++y) {
            const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int32_t x = 0; x < image.width(); ++x) {
                if (row[x] == g) continue;
                // Ink on the outer rows or columns may go on past the image, so such a result
                // falls back to the metric bound.
                edge |= x == 0 || y == 0 || x == image.width() - 1 || y == image.height() - 1;
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
        }
    }
    QRect reach = metrics;
    // Image pixel x stands for point x plus spare.left() relative to TextOut's point, because the
    // text was drawn at minus spare.left().
    if (!edge && x0 <= x1) {
        // Back to TextOut's point, a pixel around, and never less than the cell.
        reach = QRect(QPoint(x0 + spare.left() - 1, y0 + spare.top() - 1), QPoint(x1 + spare.left() + 1, y1 + spare.top() + 1)) |
                QRect(QPoint(0, 0), cell);
    }
    texts.insert(text, reach);
    return reach;
}

// ---- LineStamps --------------------------------------------------------------

bool LineStamps::Prepare(const QPen& pen) {
    // Only solid one-pixel pens with a solid brush are measured. A false return tells the caller
    // there are no stamps for this pen.
    if (pen.style() != Qt::SolidLine || pen.width() > 1 || pen.brush().style() != Qt::SolidPattern) return false;
    const Key key{int(pen.style()), int(pen.capStyle()), int(pen.joinStyle()), pen.width()};
    // The colour is not part of the key, since stamps are measured in black and hold only
    // positions.
    if (key == key_ && !stamps_.empty()) return true;
    key_ = key;
    // Each scratch image reaches 4 pixels past the farthest end, so caps and joins at the ends
    // stay inside the image.
    constexpr int32_t side = 2 * kReach + 1, mid = kReach + 4, size = 2 * mid + 1;
    stamps_.assign(size_t(side * side), {});
    QPen black = pen;
    black.setColor(Qt::black);
    QImage image(size, size, QImage::Format_RGB32);
    for (int32_t dy = -kReach; dy <= kReach; ++dy) {
        for (int32_t dx = -kReach; dx <= kReach; ++dx) {
            image.fill(Qt::white);
            {
                QPainter p(&image);
                p.setRenderHint(QPainter::Antialiasing, false);
                p.setPen(black);
                // The line runs from the centre to the offset (dx, dy), so each stamp holds the
                // pixels the canvas sets for a line with that vector, relative to its start.
                p.drawLine(mid, mid, mid + dx, mid + dy);
            }
            // Stamps are stored row-major by offset: (dx, dy) = (-kReach, -kReach) is entry 0, and
            // (0, 0) is the middle entry.
            std::vector<QPoint>& stamp = stamps_[size_t((dy + kReach) * side + dx + kReach)];
            for (int32_t y = 0; y < size; ++y)
                for (int32_t x = 0; x < size; ++x)
                    if (image.pixel(x, y) != QColor(Qt::white).rgb()) stamp.emplace_back(x - mid, y - mid);
        }
    }
    return true;
}

const std::vector<QPoint>* LineStamps::Stamp(int32_t dx, int32_t dy) const {
    // Returns nullptr for offsets beyond kReach and before Prepare has succeeded.
    if (dx < -kReach || dx > kReach || dy < -kReach || dy > kReach || stamps_.empty()) return nullptr;
    constexpr int32_t side = 2 * kReach + 1;
    return &stamps_[size_t((dy + kReach) * side + dx + kReach)];
}

// ---- SymbolStamp -------------------------------------------------------------

const std::vector<QPoint>& SymbolStamp(int shape, const QPen& pen, int32_t reach,
                                       const std::function<void(QPainter&, int32_t, int32_t)>& draw) {
    struct Known {
        int shape, style, cap, join, width;
        std::vector<QPoint> pixels;
    };
    // Cached per thread by shape number and pen properties. DRAW and REACH are not in the key, so
    // a shape number must always come with the same drawing and reach.
    thread_local std::vector<Known> known;
    static const std::vector<QPoint> none;
    // The empty vector means no stamp: the pen is not one that can be measured, or the symbol went
    // past its reach. The caller gets an empty vector in both cases.
    if (pen.style() != Qt::SolidLine || pen.width() > 1 || pen.brush().style() != Qt::SolidPattern) return none;
    for (const Known& k : known)
        if (k.shape == shape && k.style == int(pen.style()) && k.cap == int(pen.capStyle()) &&
            k.join == int(pen.joinStyle()) && k.width == pen.width())
            return k.pixels;
    // The cache is dropped once it holds more than 64 symbols.
    if (known.size() > 64) known.clear();
    // The scratch image leaves two pixels beyond the reach, so ink past the reach can be seen and
    // rejected.
    const int32_t mid = reach + 2, size = 2 * mid + 1;
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, false);
        QPen black = pen;
        black.setColor(Qt::black);
        p.setPen(black);
        p.setBrush(Qt::NoBrush);
        draw(p, mid, mid);
    }
    // A symbol that failed the reach check returns before push_back, so it is not cached and is
    // drawn again on its next request.
    Known k{shape, int(pen.style()), int(pen.capStyle()), int(pen.joinStyle()), pen.width(), {}};
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x)
            if (image.pixel(x, y) != QColor(Qt::white).rgb()) {
                // Beyond its reach the symbol may have been cut: not measured.
                if (std::abs(x - mid) > reach || std::abs(y - mid) > reach) return none;
                k.pixels.emplace_back(x - mid, y - mid);
            }
    known.push_back(std::move(k));
    return known.back().pixels;
}

// ---- OneColourPicture ----------------------------------------------------------

bool OneColourPicture::Begin(const QPainter& canvas, const QRect& area, const QColor& colour) {
    // Stamps can only be written as one opaque colour into a 32-bit image. For any other device,
    // format or a translucent colour, Begin returns false.
    const QPaintDevice* device = canvas.device();
    if (!device || device->devType() != QInternal::Image || colour.alpha() != 255) return false;
    const QImage::Format format = static_cast<const QImage*>(device)->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
        format != QImage::Format_ARGB32_Premultiplied)
        return false;
    area_ = area;
    colour_ = colour;
    // The mask is reset by the first Add, not here, so a picture that gets no stamps costs no
    // allocation. bottom_ below top_ marks that no rows are used.
    ready_ = false;
    top_ = 0;
    bottom_ = -1;
    return true;
}

// Sets the stamp's pixels at (x, y) in the mask and widens the range of rows the picture needs.
// Claim's result is ignored, so overlapping stamps just share pixels.
bool OneColourPicture::Add(const std::vector<QPoint>& stamp, int32_t reach, int32_t x, int32_t y) {
    if (!ready_) {
        mask_.Reset(area_);
        ready_ = true;
    }
    const int32_t m = reach + 1;
    // The stamp's whole box, its reach plus a pixel, must lie inside the area. Otherwise nothing
    // is marked and false is returned.
    if (!mask_.Contains(x - m, y - m) || !mask_.Contains(x + m, y + m)) return false;
    for (const QPoint& p : stamp) mask_.Claim(x + p.x(), y + p.y());
    const int32_t row0 = y - m - area_.top(), row1 = y + m - area_.top();
    // The first stamp sets the row range, and later stamps only widen it. The rows are counted
    // from the area's top.
    if (bottom_ < top_) {
        top_ = row0;
        bottom_ = row1;
    } else {
        top_ = std::min(top_, row0);
        bottom_ = std::max(bottom_, row1);
    }
    return true;
}

// Builds a transparent picture of only the rows in use, paints the colour at every set bit, and
// draws it onto the canvas in one call. With no stamps it draws nothing.
void OneColourPicture::Draw(QPainter& canvas) {
    if (bottom_ < top_) return;
    const int32_t width = area_.width(), rows = bottom_ - top_ + 1;
    QImage picture(width, rows, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    const QRgb pixel = colour_.rgba();
    for (int32_t r = 0; r < rows; ++r) {
        QRgb* line = reinterpret_cast<QRgb*>(picture.scanLine(r));
        const uint64_t* bits = mask_.RowBits(area_.top() + top_ + r);
        // b &= b - 1 clears the lowest set bit, so the loop visits only set pixels. Bits past the
        // area's width are never set, since Claim ignores pixels outside the region.
        for (size_t w = 0; w < mask_.Words(); ++w)
            for (uint64_t b = bits[w]; b; b &= b - 1) line[w * 64 + size_t(std::countr_zero(b))] = pixel;
    }
    // The picture starts at the area's left edge and at its first used row.
    canvas.drawImage(QPoint(area_.left(), area_.top() + top_), picture);
}

}  // namespace maplayer
