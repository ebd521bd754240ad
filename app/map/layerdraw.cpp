/*
 * Carries out the shared drawing helpers: coordinate rounding held within 2^30, an on-canvas test
 * for ellipses, trimming of fixed-width record texts, and text output through a per-thread cache
 * of laid-out texts keyed by font, resolution and text. TextSize, TextOut and TextOutClear all
 * look texts up through laidOut, so measuring a label and drawing it reuse one layout.
 * DrawLabelBox and PlaceLabelBox build on these: PlaceLabelBox measures every line, registers the
 * symbol's point, lets LabelRects place the box, then has DrawLabelBox fill it and write the
 * lines.
 */
#include "layerdraw.h"

#include "mapmath.h"

#include <QFontMetrics>
#include <QCoreApplication>
#include <QHash>
#include <QPaintDevice>
#include <QStaticText>
#include <QThread>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace maplayer {

namespace {

constexpr double kCoordLimit = 1073741824.0;  // 2^30

}  // namespace

int32_t RoundToInt(double v) {
    if (std::isnan(v)) return 0;
    return TruncToInt(std::nearbyint(v), kCoordLimit);
}

int32_t TruncCoord(double v) {
    if (std::isnan(v)) return 0;
    return TruncToInt(v, kCoordLimit);
}

bool EllipseOnCanvas(const MapView& v, int64_t x, int64_t y, int64_t rx, int64_t ry) {
    constexpr int64_t kMaxRadius = int64_t(1) << 24;
    // Radii are bounded before the sums, so with any int64 centre within the canvas range the edge
    // sums cannot overflow; e.g. x = -3, rx = 5, OrgX = 0 gives x + rx = 2, which still reaches
    // the canvas.
    if (rx < 0 || ry < 0 || rx > kMaxRadius || ry > kMaxRadius) return false;
    return x + rx >= v.OrgX && x - rx <= int64_t(v.OrgX) + v.CanvasWidth && y + ry >= v.OrgY &&
           y - ry <= int64_t(v.OrgY) + v.CanvasHeight;
}

QString FieldText(const char* field, size_t size) {
    // strnlen reads at most SIZE bytes, so a field without a NUL is still safe to read; "AB  " in
    // a 4-byte field gives n = 2, "AB".
    size_t n = strnlen(field, size);
    while (n > 0 && field[n - 1] == ' ') --n;
    return QString::fromLatin1(field, qsizetype(n));
}

namespace {

// The laid-out texts of the recent paints, by font (with the device's
// resolution) and text: labels come back at every paint, and laying a text
// out (shaping) costs more than drawing it. Each thread keeps its own.
class TextCache {
public:
    struct Entry {
        QStaticText text;
        QSize size;
    };

    const Entry& get(const QPainter& canvas, const QString& text) {
        const QFont& font = canvas.font();
        const int dpi = canvas.device() ? canvas.device()->logicalDpiY() : 0;
        // current_ is null on the first call and after clear(), which forces a fresh look-up of
        // the font's table.
        if (!current_ || font != currentFont_ || dpi != currentDpi_) {
            currentFont_ = font;
            currentDpi_ = dpi;
            const QString key = font.key() + QLatin1Char('@') + QString::number(dpi);
            // Past 64 fonts a new key drops every font's texts at once; a key already held is
            // reused without clearing.
            if (fonts_.size() > kMaxFonts && !fonts_.contains(key)) clear();
            current_ = &fonts_[key];
        }
        auto it = current_->find(text);
        if (it != current_->end()) return *it;
        // A full table is emptied wholesale rather than evicting single entries.
        if (current_->size() >= kMaxTexts) current_->clear();
        Entry e;
        e.text.setText(text);
        e.text.setTextFormat(Qt::PlainText);
        e.text.setPerformanceHint(QStaticText::AggressiveCaching);
        // Laying the text out now, with the identity transform and this font, keeps the shaping
        // cost out of the later draw calls.
        e.text.prepare(QTransform(), font);
        const QFontMetrics fm = canvas.fontMetrics();
        // The size comes from the font metrics (advance width and line height), so a cell is as
        // tall as a line even for text without ascenders.
        e.size = QSize(fm.horizontalAdvance(text), fm.height());
        // The returned reference is good only until the next get on this thread, which may insert
        // or clear; callers use it at once.
        return *current_->insert(text, e);
    }

    void clear() {
        fonts_.clear();
        current_ = nullptr;
    }

private:
    static constexpr qsizetype kMaxFonts = 64, kMaxTexts = 65536;
    QHash<QString, QHash<QString, Entry>> fonts_;
    QHash<QString, Entry>* current_ = nullptr;
    QFont currentFont_;
    int currentDpi_ = 0;
};

TextCache& textCache() {
    thread_local TextCache cache;
    // The application's thread lets go of its texts (and their fonts) with
    // the application, not after it.
    thread_local bool registered = false;
    // Without an application object yet, registration is simply tried again on a later call.
    if (!registered && qApp && QThread::currentThread() == qApp->thread()) {
        qAddPostRoutine([] { textCache().clear(); });
        registered = true;
    }
    return cache;
}

const TextCache::Entry& laidOut(const QPainter& canvas, const QString& text) {
    return textCache().get(canvas, text);
}

}  // namespace

QSize TextSize(const QPainter& canvas, const QString& text) { return laidOut(canvas, text).size; }

void TextOut(QPainter& canvas, int32_t x, int32_t y, const QString& text, TColor color,
             TColor background) {
    if (text.isEmpty()) return;
    // One look-up for both the cell and the text.
    const TextCache::Entry& e = laidOut(canvas, text);
    // The cell and the text share the top-left corner (X, Y), matching the header's anchoring.
    canvas.fillRect(QRect(QPoint(x, y), e.size), ToQColor(background));
    // The text colour is taken from the pen, so the caller's pen is saved around it.
    const QPen old = canvas.pen();
    canvas.setPen(ToQColor(color));
    canvas.drawStaticText(QPoint(x, y), e.text);
    canvas.setPen(old);
}

void TextOutClear(QPainter& canvas, int32_t x, int32_t y, const QString& text, TColor color) {
    if (text.isEmpty()) return;
    const QPen old = canvas.pen();
    canvas.setPen(ToQColor(color));
    canvas.drawStaticText(QPoint(x, y), laidOut(canvas, text).text);
    canvas.setPen(old);
}

void SetPen(QPainter& canvas, TColor color) {
    canvas.setPen(QPen(ToQColor(color), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
}

void SetBrush(QPainter& canvas, TColor color) { canvas.setBrush(ToQColor(color)); }

void Polyline(QPainter& canvas, std::initializer_list<QPoint> points) {
    canvas.drawPolyline(points.begin(), int(points.size()));
}

void DrawLabelBox(QPainter& canvas, const TRect& rect, const QStringList& lines, TColor textColor,
                  TColor background) {
    const QBrush oldBrush = canvas.brush();
    SetBrush(canvas, background);
    CanvasRectangle(canvas, rect.left, rect.top, rect.right, rect.bottom);
    canvas.setBrush(oldBrush);
    int32_t y = rect.top;
    for (const QString& line : lines) {
        // Each line is advanced by its own height: two 13-pixel lines at top 100 land at 100 and
        // 113.
        TextOutClear(canvas, rect.left + 2, y, line, textColor);
        y += TextSize(canvas, line).height();
    }
}

void PlaceLabelBox(MapScene& s, QPainter& canvas, int32_t x, int32_t y, int32_t o,
                   const QStringList& lines, TColor textColor) {
    int32_t width = 0, height = 0;
    for (const QString& line : lines) {
        const QSize size = TextSize(canvas, line);
        width = std::max(width, size.width());
        height += size.height();
    }
    // The symbol's own point is registered first, so the box is placed clear of it.
    s.view.LabelRects.AddLabelRect({x, y, x + 1, y + 1});
    TRect rect;
    rect.left = x - o;
    rect.top = y + o / 2;
    // Four extra pixels: two of left margin from DrawLabelBox and two on the right. With x = 50, y
    // = 80, o = 10 and width 30 the box spans 40..74, starting at top 85.
    rect.right = rect.left + width + 4;
    rect.bottom = rect.top + height;
    s.view.LabelRects.idPlacement(x, y, false, rect);
    DrawLabelBox(canvas, rect, lines, textColor, s.colors.MapBackGroundColor);
}

}  // namespace maplayer
