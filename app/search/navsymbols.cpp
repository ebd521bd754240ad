/*
 * Paints the 16-by-16 symbol of each navaid type into a transparent, antialiased image and keeps
 * it. NavSymbol is the only entry point: it draws a type's image the first time that type is asked
 * for and returns the same stored image on later calls. It draws through draw, which picks one
 * painting routine by type code. The routines work in the image's own pixel coordinates, centred
 * on (8, 8), and each sets its own pen and brush, so no state passes between them. Types without a
 * routine, and codes outside 0..14, get a null image.
 */
#include "navsymbols.h"

#include "navengine.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <array>
#include <cmath>

namespace {

void drawAirport(QPainter& p) {
    // A disc with two crossing runways.
    p.setPen(QPen(QColor(0, 0, 150), 1.2));
    p.setBrush(QColor(40, 80, 200));
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(4, 8), QPointF(12, 8));
    p.drawLine(QPointF(6, 4.5), QPointF(10, 11.5));
}

void drawNdb(QPainter& p) {
    const QColor c(140, 40, 120);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // Twelve outer dots at radius 6, one every 30 degrees; the eight inner dots at radius 3.4 are
    // turned by 22.5 degrees so that they fall between the outer ones.
    for (int i = 0; i < 12; ++i) {
        const double a = i * M_PI / 6;
        p.drawEllipse(QPointF(8 + 6 * std::cos(a), 8 + 6 * std::sin(a)), 0.9, 0.9);
    }
    for (int i = 0; i < 8; ++i) {
        const double a = i * M_PI / 4 + M_PI / 8;
        p.drawEllipse(QPointF(8 + 3.4 * std::cos(a), 8 + 3.4 * std::sin(a)), 0.7, 0.7);
    }
    p.drawEllipse(QPointF(8, 8), 1.4, 1.4);
}

void drawVor(QPainter& p) {
    QPolygonF hex;
    // Corners every 60 degrees from angle 0, at (14.5, 8) first, so that the hexagon's top and
    // bottom edges are flat.
    for (int i = 0; i < 6; ++i) {
        const double a = i * M_PI / 3;
        hex << QPointF(8 + 6.5 * std::cos(a), 8 + 6.5 * std::sin(a));
    }
    p.setPen(QPen(QColor(0, 70, 200), 1.4));
    p.setBrush(QColor(225, 235, 255));
    p.drawPolygon(hex);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 70, 200));
    p.drawEllipse(QPointF(8, 8), 1.6, 1.6);
}

void drawLetter(QPainter& p, const QRectF& box, const QString& letter, const QColor& ink) {
    QFont f;
    // The font is 2 pixels smaller than the box: the ATIS box of height 11 gives 9, and a marker
    // box of 9.5 truncates to 9 and gives 7.
    f.setPixelSize(int(box.height()) - 2);
    f.setBold(true);
    p.setFont(f);
    p.setPen(ink);
    p.drawText(box, Qt::AlignCenter, letter);
}

void drawAtis(QPainter& p) {
    p.setPen(QPen(QColor(0, 120, 60), 1.2));
    p.setBrush(QColor(210, 245, 220));
    p.drawRoundedRect(QRectF(1.5, 2.5, 13, 11), 3, 3);
    drawLetter(p, QRectF(1.5, 2.5, 13, 11), "A", QColor(0, 100, 50));
}

void drawIls(QPainter& p) {
    QPolygonF feather;
    feather << QPointF(2, 8) << QPointF(14, 3) << QPointF(11, 8) << QPointF(14, 13);
    p.setPen(QPen(QColor(190, 30, 30), 1.2));
    p.setBrush(QColor(255, 200, 200));
    p.drawPolygon(feather);
    p.drawLine(QPointF(2, 8), QPointF(11, 8));
}

void drawMarker(QPainter& p, const QColor& fill, const QString& letter) {
    p.setPen(QPen(QColor(60, 60, 60), 1.1));
    p.setBrush(fill);
    p.drawEllipse(QRectF(1.5, 3.5, 13, 9));
    drawLetter(p, QRectF(1.5, 3.5, 13, 9.5), letter, QColor(20, 20, 20));
}

void drawSegment(QPainter& p, const QColor& c, const QString& letter) {
    p.setPen(QPen(c, 1.6));
    p.drawLine(QPointF(1.5, 14.5), QPointF(14.5, 1.5));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(2, 14), 1.6, 1.6);
    p.drawEllipse(QPointF(14, 2), 1.6, 1.6);
    // The letter goes in the upper-left 9-pixel box, above the diagonal line.
    drawLetter(p, QRectF(0, 0, 9, 9), letter, c);
}

void drawFix(QPainter& p) {
    QPolygonF tri;
    tri << QPointF(8, 2) << QPointF(14, 13.5) << QPointF(2, 13.5);
    p.setPen(QPen(QColor(0, 110, 0), 1.4));
    p.setBrush(QColor(215, 245, 215));
    p.drawPolygon(tri);
}

QImage draw(int type) {
    QImage pm(NavSymbolSize, NavSymbolSize, QImage::Format_ARGB32_Premultiplied);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (type) {
    case NAV_APT: drawAirport(p); break;
    case NAV_NDB: drawNdb(p); break;
    case NAV_VOR: drawVor(p); break;
    case NAV_ATIS: drawAtis(p); break;
    case NAV_ILS: drawIls(p); break;
    case NAV_IM: drawMarker(p, QColor(250, 250, 250), "I"); break;
    case NAV_MM: drawMarker(p, QColor(255, 190, 60), "M"); break;
    case NAV_OM: drawMarker(p, QColor(120, 170, 255), "O"); break;
    case NAV_JRT: drawSegment(p, QColor(20, 40, 140), "J"); break;
    case NAV_VAWY: drawSegment(p, QColor(0, 120, 110), "V"); break;
    case NAV_FIX: drawFix(p); break;
    // A null image for type codes without a routine, after painting on the unused image has ended.
    default: p.end(); return QImage();
    }
    return pm;
}

}  // namespace

const QImage& NavSymbol(int type) {
    // Indexed by type code 0..14. The drawn flags mark filled slots, so a type whose image is null
    // is still drawn only once.
    static std::array<QImage, 15> symbols;
    static std::array<bool, 15> drawn{};
    // Returned by reference for out-of-range codes, so the caller always receives a living image.
    static const QImage none;
    if (type < 0 || type >= int(symbols.size())) return none;
    if (!drawn[size_t(type)]) {
        symbols[size_t(type)] = draw(type);
        drawn[size_t(type)] = true;
    }
    return symbols[size_t(type)];
}
