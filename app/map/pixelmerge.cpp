#include "pixelmerge.h"

#include "mappaint.h"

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

namespace maplayer {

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
    words_ = (size_t(width_) + 63) / 64;
    bits_.assign(words_ * size_t(height_), 0);
}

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
    const uint64_t high = (to & 63) == 63 ? ~uint64_t(0) : (uint64_t(1) << ((to & 63) + 1)) - 1;
    return high & ~((uint64_t(1) << (from & 63)) - 1);
}

}  // namespace

void PixelMask::SetRect(const QRect& rect) {
    const int64_t x0 = std::max<int64_t>(rect.left(), left_) - left_;
    const int64_t x1 = std::min<int64_t>(int64_t(rect.left()) + rect.width(), int64_t(left_) + width_) - left_ - 1;
    const int64_t y0 = std::max<int64_t>(rect.top(), top_) - top_;
    const int64_t y1 = std::min<int64_t>(int64_t(rect.top()) + rect.height(), int64_t(top_) + height_) - top_ - 1;
    if (rect.width() <= 0 || rect.height() <= 0 || x0 > x1 || y0 > y1) return;
    for (int64_t y = y0; y <= y1; ++y) {
        uint64_t* r = row(int32_t(y));
        const int64_t w0 = x0 >> 6, w1 = x1 >> 6;
        if (w0 == w1) {
            r[w0] |= span(x0, x1);
            continue;
        }
        r[w0] |= span(x0, (w0 << 6) + 63);
        for (int64_t w = w0 + 1; w < w1; ++w) r[w] = ~uint64_t(0);
        r[w1] |= span(w1 << 6, x1);
    }
}

bool PixelMask::AllSet(const QRect& rect) const {
    const int64_t x0 = std::max<int64_t>(rect.left(), left_) - left_;
    const int64_t x1 = std::min<int64_t>(int64_t(rect.left()) + rect.width(), int64_t(left_) + width_) - left_ - 1;
    const int64_t y0 = std::max<int64_t>(rect.top(), top_) - top_;
    const int64_t y1 = std::min<int64_t>(int64_t(rect.top()) + rect.height(), int64_t(top_) + height_) - top_ - 1;
    if (rect.width() <= 0 || rect.height() <= 0 || x0 > x1 || y0 > y1) return true;
    const int64_t w0 = x0 >> 6, w1 = x1 >> 6;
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

// ---- LabelInk ----------------------------------------------------------------

const LabelInk& LabelInk::Of(const QPainter& canvas) {
    thread_local QHash<QString, LabelInk> known;
    const QFont& font = canvas.font();
    const QPaintDevice* device = canvas.device();
    const QString key = font.key() + QLatin1Char('@') + QString::number(device ? device->logicalDpiY() : 0);
    auto it = known.find(key);
    if (it != known.end()) return *it;
    if (known.size() > 64) known.clear();

    // The same metrics TextSize takes the cell from.
    const QFontMetrics fm = canvas.fontMetrics();
    const QFontMetricsF fmf(font, const_cast<QPaintDevice*>(device));
    LabelInk ink;
    ink.height = fm.height();
    double inkLeft = 0, inkRight = 0, inkTop = 0, inkBottom = 0;  // beyond the cell
    const double ascent = fm.ascent();
    for (int c = 1; c < 256; ++c) {
        const QChar ch(c);
        const double advance = std::max(fmf.horizontalAdvance(ch), double(fm.horizontalAdvance(ch)));
        ink.maxAdvance = std::max(ink.maxAdvance, int32_t(std::ceil(advance)));
        ink.advance[size_t(c)] = int32_t(std::ceil(advance));
        const QRectF box = fmf.boundingRect(ch);  // ink around the pen position on the baseline
        if (box.isEmpty()) continue;
        inkLeft = std::max(inkLeft, -box.left());
        inkRight = std::max(inkRight, box.right() - advance);
        inkTop = std::max(inkTop, -(ascent + box.top()));
        inkBottom = std::max(inkBottom, ascent + box.bottom() - ink.height);
    }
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
    return *known.insert(key, ink);
}

int32_t FixedTwoChars(double v, int32_t width) {
    if (!std::isfinite(v)) return std::max(width, 4);
    const double a = std::fabs(v);
    int32_t digits = 1;
    for (double limit = 10; a >= limit && digits < 400; limit *= 10) ++digits;
    // The sign, the point, two decimals and a carry from rounding.
    return std::max(width, digits + 4 + (std::signbit(v) ? 1 : 0));
}

// ---- LineStamps --------------------------------------------------------------

bool LineStamps::Prepare(const QPen& pen) {
    if (pen.style() != Qt::SolidLine || pen.width() > 1 || pen.brush().style() != Qt::SolidPattern) return false;
    const Key key{int(pen.style()), int(pen.capStyle()), int(pen.joinStyle()), pen.width()};
    if (key == key_ && !stamps_.empty()) return true;
    key_ = key;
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
                p.drawLine(mid, mid, mid + dx, mid + dy);
            }
            std::vector<QPoint>& stamp = stamps_[size_t((dy + kReach) * side + dx + kReach)];
            for (int32_t y = 0; y < size; ++y)
                for (int32_t x = 0; x < size; ++x)
                    if (image.pixel(x, y) != QColor(Qt::white).rgb()) stamp.emplace_back(x - mid, y - mid);
        }
    }
    return true;
}

const std::vector<QPoint>* LineStamps::Stamp(int32_t dx, int32_t dy) const {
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
    thread_local std::vector<Known> known;
    static const std::vector<QPoint> none;
    if (pen.style() != Qt::SolidLine || pen.width() > 1 || pen.brush().style() != Qt::SolidPattern) return none;
    for (const Known& k : known)
        if (k.shape == shape && k.style == int(pen.style()) && k.cap == int(pen.capStyle()) &&
            k.join == int(pen.joinStyle()) && k.width == pen.width())
            return k.pixels;
    if (known.size() > 64) known.clear();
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
    const QPaintDevice* device = canvas.device();
    if (!device || device->devType() != QInternal::Image || colour.alpha() != 255) return false;
    const QImage::Format format = static_cast<const QImage*>(device)->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
        format != QImage::Format_ARGB32_Premultiplied)
        return false;
    area_ = area;
    colour_ = colour;
    ready_ = false;
    top_ = 0;
    bottom_ = -1;
    return true;
}

bool OneColourPicture::Add(const std::vector<QPoint>& stamp, int32_t reach, int32_t x, int32_t y) {
    if (!ready_) {
        mask_.Reset(area_);
        ready_ = true;
    }
    const int32_t m = reach + 1;
    if (!mask_.Contains(x - m, y - m) || !mask_.Contains(x + m, y + m)) return false;
    for (const QPoint& p : stamp) mask_.Claim(x + p.x(), y + p.y());
    const int32_t row0 = y - m - area_.top(), row1 = y + m - area_.top();
    if (bottom_ < top_) {
        top_ = row0;
        bottom_ = row1;
    } else {
        top_ = std::min(top_, row0);
        bottom_ = std::max(bottom_, row1);
    }
    return true;
}

void OneColourPicture::Draw(QPainter& canvas) {
    if (bottom_ < top_) return;
    const int32_t width = area_.width(), rows = bottom_ - top_ + 1;
    QImage picture(width, rows, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    const QRgb pixel = colour_.rgba();
    for (int32_t r = 0; r < rows; ++r) {
        QRgb* line = reinterpret_cast<QRgb*>(picture.scanLine(r));
        const uint64_t* bits = mask_.RowBits(area_.top() + top_ + r);
        for (size_t w = 0; w < mask_.Words(); ++w)
            for (uint64_t b = bits[w]; b; b &= b - 1) line[w * 64 + size_t(std::countr_zero(b))] = pixel;
    }
    canvas.drawImage(QPoint(area_.left(), area_.top() + top_), picture);
}

}  // namespace maplayer
