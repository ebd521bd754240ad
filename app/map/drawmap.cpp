/*
 * Draws the map once into an off-screen image and copies that image to the widget on every paint.
 * The image is painted again only after Invalidate or a change of the widget's size. The measuring
 * band and the overlay go on top of each copy, never into the image, so removing them needs no map
 * repaint. Mouse presses, moves and releases are passed on as signals with integer pixel
 * positions.
 */
#include "drawmap.h"

#include "mappaint.h"

#include <QMouseEvent>
#include <QPainter>
#include <exception>

DrawMap::DrawMap(MapScene& scene, QWidget* parent) : QWidget(parent), scene_(scene) {
    setObjectName(QStringLiteral("DrawMap"));
    // The whole area is painted every time: no background erase in between.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

void DrawMap::PaintBitmap() {
    const QSize size = this->size();
    // The image is reallocated only when the size changes. A widget of zero width or height still
    // gets a 1x1 image, which never matches its size, so every paint of such a widget paints the
    // map again.
    if (ScreenBitmap.size() != size)
        ScreenBitmap = QImage(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    QPainter canvas(&ScreenBitmap);
    PaintTarget target;
    target.width = size.width();
    target.height = size.height();
    try {
        DrawMapPaint(scene_, canvas, target);
    } catch (const std::exception&) {
        // A failed layer leaves the picture as far as it got; the paint
        // itself already put the canvas and the label list back.
    }
}

void DrawMap::Invalidate() {
    valid_ = false;
    update();
}

void DrawMap::SetBand(std::vector<QPolygon> lines) {
    // Nothing to do when no band is shown and none is set, so clearing an absent band causes no
    // screen update.
    if (lines.empty() && band_.empty()) return;
    band_ = std::move(lines);
    update();
}

void DrawMap::drawBand(QPainter& screen) {
    // Every pixel of the band inverted once, where lines meet too.
    QRect box;
    for (const QPolygon& line : band_) box |= line.boundingRect();
    // One pixel of margin round the lines, clipped to the image.
    box = box.adjusted(-1, -1, 1, 1) & ScreenBitmap.rect();
    if (box.isEmpty()) return;
    QImage mask(box.size(), QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    QPainter pen(&mask);
    pen.translate(-box.topLeft());
    pen.setPen(QPen(Qt::black, 0));
    for (const QPolygon& line : band_) pen.drawPolyline(line);
    pen.end();
    QImage part = ScreenBitmap.copy(box).convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < part.height(); ++y) {
        const QRgb* m = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        QRgb* p = reinterpret_cast<QRgb*>(part.scanLine(y));
        for (int x = 0; x < part.width(); ++x)
            if (qAlpha(m[x])) p[x] = ~p[x] | 0xFF000000u;
    }
    screen.drawImage(box.topLeft(), part);
}

void DrawMap::paintEvent(QPaintEvent*) {
    if (!valid_ || ScreenBitmap.size() != size()) {
        PaintBitmap();
        // Set even when a layer threw, since PaintBitmap catches the exception and keeps the
        // partial picture.
        valid_ = true;
    }
    QPainter screen(this);
    screen.drawImage(0, 0, ScreenBitmap);
    if (!band_.empty()) drawBand(screen);
    if (overlay) overlay(screen);
    emit Painted();
}

void DrawMap::mousePressEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    emit MouseDown(e->button(), e->modifiers(), p.x(), p.y());
}

void DrawMap::mouseMoveEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    emit MouseMove(e->modifiers(), p.x(), p.y());
}

void DrawMap::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    emit MouseUp(e->button(), e->modifiers(), p.x(), p.y());
}
