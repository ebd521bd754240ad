// The navaid layers: VOR roses, NDB, ATIS, marker beacons, ILS feathers and
// fixes, each walking the visible records of its type through the culling
// index.
#include "layerdraw.h"
#include "maplayers.h"
#include "mapmath.h"
#include "pixelmerge.h"

#include <QLine>
#include <QRect>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

using namespace maplayer;

namespace {

// The label of a VOR, NDB or ILS on one line: "ID (FREQ)", "ID" or "FREQ".
QString idFreqLine(const MapToggles& t, const QString& id, double freq) {
    if (t.ShowIds && t.ShowFreqs) return Fmt("%s (%6.2f)", id, freq);
    if (t.ShowIds) return id;
    return Fmt("%6.2f", freq);
}

bool anyLabels(const MapToggles& t) { return t.ShowIds || t.ShowFreqs; }

// The one-line label of a VOR with small symbols: "ID (FREQ)", "ID" or
// "FREQ", the frequency with two decimals.
QString vorLine(const MapToggles& t, const BglItem& item) {
    const QString id = FieldText(item.Id);
    if (t.ShowIds && t.ShowFreqs) return id + " (" + Fmt("%.2f", item.Freq) + ")";
    return t.ShowIds ? id : Fmt("%.2f", item.Freq);
}

// The zoomed-out symbols: a VOR's square, an NDB's cross, the mark of an
// ILS, a fix's triangle.
void vorBox(QPainter& canvas, int32_t x, int32_t y) {
    Polyline(canvas, {{x - 2, y - 2}, {x + 1, y - 2}, {x + 1, y + 1}, {x - 2, y + 1}, {x - 2, y - 2}});
}
void ndbCross(QPainter& canvas, int32_t x, int32_t y) {
    Line(canvas, x - 2, y, x + 4, y);
    Line(canvas, x, y - 2, x, y + 4);
}
void ilsMark(QPainter& canvas, int32_t x, int32_t y) {
    Line(canvas, x - 1, y - 1, x + 3, y + 3);
    Line(canvas, x + 2, y - 1, x - 2, y + 3);
}
void fixTriangle(QPainter& canvas, int32_t x, int32_t y) {
    Polyline(canvas, {{x - 3, y + 3}, {x, y - 3}, {x + 3, y + 3}, {x - 3, y + 3}});
}

// A visible record with its canvas point and a bound of its label's cell
// width, in drawing order.
struct Shown {
    int32_t item, x, y, width;
};

QRect canvasArea(const MapView& v) {
    return QRect(v.OrgX, v.OrgY, std::max(v.CanvasWidth, 0), std::max(v.CanvasHeight, 0));
}

// The visible records of TYPE with the width bounds of their labels (kept
// by the culling index per font and toggles, and made only for a layer with
// enough records to merge), without reading a record.
std::vector<Shown> visibleRecords(MapScene& s, QPainter& canvas, int type, int32_t freqField) {
    std::vector<Shown> shown;
    std::vector<int32_t> positions;
    s.navIndex.ForEachVisiblePosition(s.view, type, [&](int32_t p, int32_t i, int32_t x, int32_t y) {
        shown.push_back({i, x, y, 0});
        positions.push_back(p);
    });
    const MapToggles& t = s.toggles;
    if (shown.size() < kMergeFrom || !anyLabels(t)) return shown;
    const LabelInk& ink = LabelInk::Of(canvas);
    const QPaintDevice* device = canvas.device();
    const std::string key = (canvas.font().key() + QLatin1Char('@') +
                             QString::number(device ? device->logicalDpiY() : 0))
                                .toStdString() +
                            (t.ShowIds ? "/ids" : "") + (t.ShowFreqs ? "/freqs" : "");
    const int32_t* widths = s.navIndex.PerRecord(
        type, key, [&](const BglItem& item) { return LabelWidthBound(ink, t.ShowIds, t.ShowFreqs, freqField, item); });
    if (widths)
        for (size_t k = 0; k < shown.size(); ++k) shown[k].width = widths[positions[k]];
    return shown;
}

// Which records of SHOWN a zoomed-out VOR or NDB layer draws for the same
// picture. Each record draws a symbol within SYMBOL around its point and,
// with LABELS, then a text at 4 pixels below it on an opaque cell (LINE
// gives the text). Walking backwards: a record whose pixels all lie under
// the cells of later records, or (without labels) whose symbol a later
// record draws at the same point, is left out. A record's pixels lie within
// the bounding box of its symbol and its label's reach (LabelInk) from the
// width bound; that box has the same rows for every record, so the cells
// go into a ColumnCover and each record costs a word or two.
template <typename Line>
std::vector<char> recordsToDraw(MapScene& s, QPainter& canvas, const std::vector<Shown>& shown, QRect symbol,
                                const std::vector<QPoint>& stamp, bool labels, Line line) {
    if (shown.size() < kMergeFrom) return std::vector<char>(shown.size(), 1);
    std::vector<char> draw(shown.size(), 0);
    const BglItem* items = GetNavDatabasePtr();
    if (!labels) {
        PixelMask mask;
        mask.Reset(canvasArea(s.view));
        for (size_t i = shown.size(); i-- > 0;) draw[i] = mask.Claim(shown[i].x, shown[i].y);
        return draw;
    }
    const LabelInk& ink = LabelInk::Of(canvas);
    // Rows and columns of the box around a record's point.
    const int32_t top = std::min(symbol.top(), 4 - ink.top);
    const int32_t bottom = std::max(symbol.bottom(), 4 - ink.top + ink.height + ink.top + ink.bottom - 1);
    const int32_t left = std::min(symbol.left(), -ink.left);
    ColumnCover cover;
    const bool fast = cover.Reset(canvasArea(s.view), bottom - top + 1);
    // The points whose symbol's box lies inside the canvas with a pixel to
    // spare.
    const QRect stampRegion = canvasArea(s.view).adjusted(1 - symbol.left(), 1 - symbol.top(), -1 - symbol.right(),
                                                          -1 - symbol.bottom());
    PixelMask mask;
    if (!fast) mask.Reset(canvasArea(s.view));
    for (size_t i = shown.size(); i-- > 0;) {
        const Shown& r = shown[i];
        const int32_t right = std::max(symbol.right(), r.width + ink.right - 1);
        if (fast ? cover.Covered(r.x + left, r.x + right, r.y + top)
                 : mask.AllSet(QRect(QPoint(r.x + left, r.y + top), QPoint(r.x + right, r.y + bottom))))
            continue;
        const QString text = line(items[r.item]);
        if (text.isEmpty()) {
            draw[i] = 1;
            continue;
        }
        // Once more with the pixels this very text was measured to change,
        // which along the round view's rim (where labels stick out of the
        // globe) leaves many more out than the bound from the width.
        // A symbol's pixels are its measured stamp (or, unmeasured, its
        // box); the symbols of later records drawn set theirs opaquely in
        // the one colour, so they count as cover too.
        const QRect reach = MeasuredTextReach(canvas, text).translated(r.x, r.y + 4);
        // Near the canvas's edges the clip may cut a symbol otherwise than
        // its stamp: there its box stands for it.
        const bool stamped = fast && !stamp.empty() && stampRegion.contains(r.x, r.y);
        if (stamped) {
            bool covered = cover.AllSet(reach);
            for (size_t k = 0; covered && k < stamp.size(); ++k) {
                const int64_t px = int64_t(r.x) + stamp[k].x(), py = int64_t(r.y) + stamp[k].y();
                covered = !cover.Contains(px, py) || cover.Test(int32_t(px), int32_t(py));
            }
            if (covered) continue;
        } else if (fast ? cover.AllSet(symbol.translated(r.x, r.y) | reach)
                        : mask.AllSet(symbol.translated(r.x, r.y) | reach)) {
            continue;
        }
        draw[i] = 1;
        const QRect cell(QPoint(r.x, r.y + 4), TextSize(canvas, text));
        if (fast) {
            cover.SetRect(cell);
            if (stamped)
                for (const QPoint& k : stamp) cover.SetRect(QRect(r.x + k.x(), r.y + k.y(), 1, 1));
        } else {
            mask.SetRect(cell);
        }
    }
    return draw;
}

// The lines of a VOR's or NDB's label box with large symbols: the name and
// IDFREQ (both on) or the identifier (ids only); the frequency alone.
QStringList boxLines(const MapToggles& t, const BglItem& item, const QString& id, const QString& idFreq) {
    if (t.ShowIds) return {FieldText(item.Name), t.ShowFreqs ? idFreq : id};
    return {Fmt("%6.2f", item.Freq)};
}

// The compass rose of a VOR at (X, Y) with radius R, turned by the station's
// variation MAGDEV (degrees).
void drawRose(QPainter& canvas, int32_t x, int32_t y, int32_t r, double magDev, bool large) {
    std::vector<QLine> lines;
    const double md = magDev * kDegToRad;
    lines.emplace_back(x, y, x + TruncCoord(-std::sin(md) * r), y + TruncCoord(-std::cos(md) * r));
    // A tick from radius R0 to R1 at ANGLE (degrees), and its mirror image
    // through the centre.
    auto tick = [&](double angle, double r0, double r1) {
        const double a = angle * kDegToRad, sn = std::sin(a), cs = std::cos(a);
        const int32_t x0 = TruncCoord(sn * r0), y0 = TruncCoord(cs * r0);
        const int32_t x1 = TruncCoord(sn * r1), y1 = TruncCoord(cs * r1);
        lines.emplace_back(x + x0, y + y0, x + x1, y + y1);
        lines.emplace_back(x - x0, y - y0, x - x1, y - y1);
    };
    const int step = large ? 10 : 30;
    for (int w = 0; w < 180; w += step) {
        tick(w + magDev, r, (w % 30 == 0 ? 0.8 : 0.9) * r);
        if (large) tick(w + magDev + step / 2.0, r, 0.96 * r);
    }
    const QBrush brush = canvas.brush();
    canvas.setBrush(Qt::NoBrush);
    CanvasEllipse(canvas, x - r, y - r, x + r, y + r);
    canvas.setBrush(brush);
    canvas.drawLines(lines.data(), int(lines.size()));
}

}  // namespace

namespace maplayer {

void BeginVor(MapScene& s, QPainter& canvas) {
    SetPen(canvas, s.colors.VorColor);
    SetBrush(canvas, s.colors.MapBackGroundColor);
}

void DrawVorItem(MapScene& s, QPainter& canvas, const BglItem& item, int32_t x, int32_t y) {
    const MapView& v = s.view;
    const MapToggles& t = s.toggles;
    vorBox(canvas, x, y);
    const bool in = ZoomedIn(v);
    int32_t o = 0;
    if (in) {
        drawRose(canvas, x, y, v.SymbolSize, item.MagDev, v.LargeSymbols);
        o = v.SymbolSize - 2;
    }
    if (!anyLabels(t)) return;
    const QString id = FieldText(item.Id);
    if (in && v.LargeSymbols) {
        PlaceLabelBox(s, canvas, x, y, o, boxLines(t, item, id, Fmt("%s (%6.2f)", id, item.Freq)),
                      s.colors.VorTextColor);
        return;
    }
    TextOut(canvas, x, y + o + 4, vorLine(t, item), s.colors.VorTextColor, s.colors.MapBackGroundColor);
}

void BeginNdb(MapScene& s, QPainter& canvas) {
    SetPen(canvas, s.colors.NdbColor);
    SetBrush(canvas, s.colors.MapBackGroundColor);
}

void DrawNdbItem(MapScene& s, QPainter& canvas, const BglItem& item, int32_t x, int32_t y) {
    const MapView& v = s.view;
    const MapToggles& t = s.toggles;
    const bool in = ZoomedIn(v);
    int32_t o = 0;
    if (in) {
        const int32_t r1 = v.SymbolSize / 3, r2 = v.SymbolSize / 6;
        SetBrush(canvas, clSilver);
        CanvasEllipse(canvas, x - r1, y - r1, x + r1, y + r1);
        SetBrush(canvas, s.colors.MapBackGroundColor);
        CanvasEllipse(canvas, x - r2, y - r2, x + r2, y + r2);
        o = r1 - 2;
    } else {
        ndbCross(canvas, x, y);
    }
    if (!anyLabels(t)) return;
    const QString id = FieldText(item.Id);
    if (in && v.LargeSymbols) {
        PlaceLabelBox(s, canvas, x, y, o, boxLines(t, item, id, Fmt("%6.2f %s", item.Freq, id)),
                      s.colors.NdbTextColor);
        return;
    }
    TextOut(canvas, x, y + o + 4, idFreqLine(t, id, item.Freq), s.colors.NdbTextColor,
            s.colors.MapBackGroundColor);
}

void BeginFix(MapScene& s, QPainter& canvas) {
    SetPen(canvas, s.colors.FixesColor);
    if (ZoomedIn(s.view) && s.toggles.ShowIds) {
        QFont font = canvas.font();
        font.setItalic(true);
        canvas.setFont(font);
    }
}

void DrawFixItem(MapScene& s, QPainter& canvas, const BglItem& item, int32_t x, int32_t y,
                 TColor zoomedOutPixel) {
    const MapView& v = s.view;
    if (v.ZoomLevel < v.SymbolTransition) {
        const QPen pen = canvas.pen();
        SetPen(canvas, zoomedOutPixel);
        canvas.drawPoint(x, y);
        canvas.setPen(pen);
        return;
    }
    fixTriangle(canvas, x, y);
    if (ZoomedIn(v) && s.toggles.ShowIds)
        TextOut(canvas, x - 5, y + 6, FieldText(item.Id), s.colors.FixesTextColor,
                s.colors.MapBackGroundColor);
}

}  // namespace maplayer

void DrawVor(MapScene& s, QPainter& canvas) {
    CanvasKeeper keep(canvas);
    BeginVor(s, canvas);
    const MapToggles& t = s.toggles;
    if (ZoomedIn(s.view) || !MergeAllowed(s, canvas)) {
        s.navIndex.ForEachVisible(s.view, NAV_VOR, [&](const BglItem& item, int32_t x, int32_t y) {
            DrawVorItem(s, canvas, item, x, y);
        });
        return;
    }
    // Zoomed out: the square (x-2, y-2)..(x+1, y+1) and the line below.
    if (!anyLabels(t) &&
        DrawOneColourLayer(s, canvas, NAV_VOR, kStampVorBox, 3, vorBox, [](const NavCullIndex::Place&) { return true; }))
        return;
    const std::vector<Shown> shown = visibleRecords(s, canvas, NAV_VOR, 0);
    const std::vector<QPoint> stamp =
        SymbolStamp(kStampVorBox, canvas.pen(), 3, [](QPainter& p, int32_t x, int32_t y) { vorBox(p, x, y); });
    const std::vector<char> draw = recordsToDraw(s, canvas, shown, QRect(-3, -3, 6, 6), stamp, anyLabels(t),
                                                 [&](const BglItem& item) { return vorLine(t, item); });
    const BglItem* items = GetNavDatabasePtr();
    for (size_t i = 0; i < shown.size(); ++i) {
        if (draw[i])
            DrawVorItem(s, canvas, items[shown[i].item], shown[i].x, shown[i].y);
        else
            ++s.MergedRecords;
    }
}

void DrawNdb(MapScene& s, QPainter& canvas) {
    CanvasKeeper keep(canvas);
    BeginNdb(s, canvas);
    const MapToggles& t = s.toggles;
    if (ZoomedIn(s.view) || !MergeAllowed(s, canvas)) {
        s.navIndex.ForEachVisible(s.view, NAV_NDB, [&](const BglItem& item, int32_t x, int32_t y) {
            DrawNdbItem(s, canvas, item, x, y);
        });
        return;
    }
    // Zoomed out: the cross (x-2..x+4, y-2..y+4) and the line below.
    if (!anyLabels(t) &&
        DrawOneColourLayer(s, canvas, NAV_NDB, kStampNdbCross, 5, ndbCross, [](const NavCullIndex::Place&) { return true; }))
        return;
    const std::vector<Shown> shown = visibleRecords(s, canvas, NAV_NDB, 6);
    const std::vector<char> draw =
        recordsToDraw(s, canvas, shown, QRect(-3, -3, 9, 9),
                      std::vector<QPoint>(SymbolStamp(kStampNdbCross, canvas.pen(), 5,
                                                      [](QPainter& p, int32_t x, int32_t y) { ndbCross(p, x, y); })),
                      anyLabels(t),
                      [&](const BglItem& item) { return idFreqLine(t, FieldText(item.Id), item.Freq); });
    const BglItem* items = GetNavDatabasePtr();
    for (size_t i = 0; i < shown.size(); ++i) {
        if (draw[i])
            DrawNdbItem(s, canvas, items[shown[i].item], shown[i].x, shown[i].y);
        else
            ++s.MergedRecords;
    }
}

void DrawAtis(MapScene& s, QPainter& canvas) {
    if (!ZoomedIn(s.view)) return;
    CanvasKeeper keep(canvas);
    SetPen(canvas, s.colors.AtisColor);
    SetBrush(canvas, s.colors.MapBackGroundColor);
    const MapToggles& t = s.toggles;
    s.navIndex.ForEachVisible(s.view, NAV_ATIS, [&](const BglItem& item, int32_t x, int32_t y) {
        Polyline(canvas, {{x - 1, y - 1}, {x + 2, y - 1}, {x + 2, y + 2}, {x - 1, y + 2}, {x - 1, y - 1}});
        if (!anyLabels(t)) {
            Line(canvas, x - 1, y, x + 2, y);
            Line(canvas, x, y - 1, x, y + 2);
            return;
        }
        QString text;
        if (t.ShowIds && t.ShowFreqs)
            text = Fmt("Atis (%0.2f Mhz)", item.Freq);
        else
            text = t.ShowIds ? QStringLiteral("ATIS") : Fmt("%0.2f Mhz", item.Freq);
        s.view.LabelRects.AddLabelRect({x, y, x + 1, y + 1});
        const QSize size = TextSize(canvas, text);
        TRect rect{x + 10, y + 10, x + 10 + size.width() + 4, y + 10 + size.height()};
        s.view.LabelRects.idPlacement(x, y, false, rect);
        DrawLabelBox(canvas, rect, {text}, s.colors.AtisTextColor, s.colors.MapBackGroundColor);
    });
}

void DrawMarkers(MapScene& s, QPainter& canvas, int type) {
    if (!ZoomedIn(s.view)) return;
    const TColor color = type == NAV_IM ? s.colors.ImColor : type == NAV_MM ? s.colors.MmColor : s.colors.OmColor;
    CanvasKeeper keep(canvas);
    std::vector<QRect> boxes;
    s.navIndex.ForEachVisible(s.view, type, [&](const BglItem&, int32_t x, int32_t y) {
        boxes.emplace_back(x - 2, y - 2, 3, 3);  // the rectangle (x-2, y-2, x+2, y+2)
    });
    if (boxes.empty()) return;
    if (boxes.size() >= kMergeFrom && MergeAllowed(s, canvas)) {
        // A filled box covers its neighbours drawn before it: the last box at
        // a point stays, in its place in the order.
        PixelMask taken;
        taken.Reset(canvasArea(s.view));
        size_t kept = boxes.size();
        for (size_t i = boxes.size(); i-- > 0;)
            if (taken.Claim(boxes[i].x() + 2, boxes[i].y() + 2)) boxes[--kept] = boxes[i];
        boxes.erase(boxes.begin(), boxes.begin() + std::ptrdiff_t(kept));
        s.MergedRecords += int64_t(kept);
    }
    SetPen(canvas, color);
    SetBrush(canvas, clSilver);
    canvas.drawRects(boxes.data(), int(boxes.size()));
}

void DrawIls(MapScene& s, QPainter& canvas) {
    CanvasKeeper keep(canvas);
    SetPen(canvas, s.colors.IlsColor);
    SetBrush(canvas, s.colors.MapBackGroundColor);
    MapView& v = s.view;
    const MapToggles& t = s.toggles;
    const bool in = ZoomedIn(v);
    const int32_t length = in ? v.MetresToPixels(4000) : 0;
    // Zoomed out every ILS is the same mark in one pen.
    if (!in && DrawOneColourLayer(s, canvas, NAV_ILS, kStampIlsMark, 4, ilsMark, [](const NavCullIndex::Place&) { return true; }))
        return;
    s.navIndex.ForEachVisible(v, NAV_ILS, [&](const BglItem& item, int32_t x, int32_t y) {
        ilsMark(canvas, x, y);
        if (!in) return;
        const double course = item.Course * kDegToRad;
        int32_t dx = RoundToInt(std::sin(course) * length);
        const int32_t dy = RoundToInt(-std::cos(course) * length);
        if (v.FlatView) dx = RoundToInt(dx / std::cos(item.Lat * kDegToRad));
        Polyline(canvas, {{x, y},
                          {x - dx - dy / 16, y + dx / 16 - dy},
                          {x + dy / 16 - dx, y - dy - dx / 16},
                          {x, y}});
        Line(canvas, x, y, x - dx, y - dy);
        if (!anyLabels(t)) return;
        const QString text = idFreqLine(t, FieldText(item.Id), item.Freq);
        const QSize size = TextSize(canvas, text);
        const int32_t tipX = x - dx, tipY = y - dy;
        TRect rect;
        rect.left = RoundToInt(x - 1.5 * dx);
        rect.top = RoundToInt(y - 1.5 * dy);
        rect.right = rect.left + size.width() + 4;
        rect.bottom = rect.top + size.height();
        v.LabelRects.idPlacement(tipX, tipY, true, rect);
        const int32_t left = rect.left, top = rect.top - 1;
        const int32_t right = rect.left + size.width() + 4, bottom = rect.top + size.height() + 1;
        CanvasRectangle(canvas, left, top, right, bottom);
        // The leader line to the nearest corner; on equal distance the
        // earlier corner.
        const QPoint corners[] = {{left, top}, {left, bottom}, {right, top}, {right, bottom}};
        QPoint nearest = corners[0];
        double best = -1;
        for (const QPoint& c : corners) {
            const double d = std::hypot(double(c.x()) - tipX, double(c.y()) - tipY);
            if (best < 0 || d < best) {
                best = d;
                nearest = c;
            }
        }
        Line(canvas, tipX, tipY, nearest.x(), nearest.y());
        TextOut(canvas, rect.left + 2, rect.top, text, s.colors.IlsTextColor, s.colors.MapBackGroundColor);
    });
}

void DrawGps(MapScene& s, QPainter& canvas) {
    CanvasKeeper keep(canvas);
    MapView& v = s.view;
    auto every = [](const NavCullIndex::Place&) { return true; };
    if (v.ZoomLevel < v.SymbolTransition) {
        // One grey pixel per fix, in one call.
        SetPen(canvas, clGray);
        auto point = [](QPainter& c, int32_t x, int32_t y) { c.drawPoint(x, y); };
        if (DrawOneColourLayer(s, canvas, NAV_FIX, kStampFixPoint, 1, point, every)) return;
        std::vector<QPoint> points;
        s.navIndex.ForEachVisible(v, NAV_FIX, [&](const BglItem&, int32_t x, int32_t y) { points.emplace_back(x, y); });
        if (!points.empty()) canvas.drawPoints(points.data(), int(points.size()));
        return;
    }
    BeginFix(s, canvas);
    // Without identifiers every fix is the same triangle in one pen.
    if (!(ZoomedIn(v) && s.toggles.ShowIds) &&
        DrawOneColourLayer(s, canvas, NAV_FIX, kStampFixTriangle, 4, fixTriangle, every))
        return;
    s.navIndex.ForEachVisible(v, NAV_FIX, [&](const BglItem& item, int32_t x, int32_t y) {
        DrawFixItem(s, canvas, item, x, y, clGray);
    });
}
