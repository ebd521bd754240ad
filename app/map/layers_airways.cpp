// Jet routes and victor airways: each segment record is a great-circle piece
// from its start (Lat, Lon) to its end (Course, Range), named by its route
// from SymbolTransition on. The colour set has no slot for their names: they
// are written in black, as every text without a colour of its own.
#include "layerdraw.h"
#include "maplayers.h"
#include "pixelmerge.h"

#include <algorithm>
#include <cmath>

using namespace maplayer;

namespace {

// Without names a layer of segments is lines of one pen: the segments that
// are one short line go into a OneColourPicture.
class ShortLines {
public:
    ShortLines(MapScene& s, QPainter& canvas, TColor color, bool on) : view_(s.view) {
        QPen pen = canvas.pen();
        pen.setWidth(1);  // as DrawGcSegment draws
        thread_local LineStamps stamps;
        on_ = on && MergeAllowed(s, canvas) && stamps.Prepare(pen) &&
              picture_.Begin(canvas, QRect(view_.OrgX, view_.OrgY, std::max(view_.CanvasWidth, 0),
                                           std::max(view_.CanvasHeight, 0)),
                             ToQColor(color));
        stamps_ = &stamps;
    }

    bool On() const { return on_; }

    // True when the segment from A to B, whose ends LtoC puts at (X1, Y1)
    // and (X2, Y2) with the results VIS1 and VIS2, went into the picture;
    // otherwise it is to be drawn.
    bool Take(const NavCullIndex::Place& a, const NavCullIndex::Place& b, int32_t x1, int32_t y1, bool vis1,
              int32_t x2, int32_t y2, bool vis2) {
        if (!on_) return false;
        if (!std::isfinite(a.lon) || !std::isfinite(a.lat) || !std::isfinite(b.lon) || !std::isfinite(b.lat) ||
            (a.lon == b.lon && a.lat == b.lat))
            return false;
        // Where DrawGcSegment draws the segment as the one line between its
        // ends' canvas points (short: within the stamps).
        if (view_.FlatView ? !(vis1 && vis2) : !(view_.Magnification <= 1 || vis1 || vis2)) return false;
        const std::vector<QPoint>* stamp = stamps_->Stamp(x2 - x1, y2 - y1);
        return stamp && picture_.Add(*stamp, LineStamps::kReach, x1, y1);
    }

    void Draw(QPainter& canvas) {
        if (on_) picture_.Draw(canvas);
    }

private:
    MapView& view_;
    bool on_ = false;
    LineStamps* stamps_ = nullptr;
    OneColourPicture picture_;
};

void drawAirways(MapScene& s, QPainter& canvas, int type, TColor color) {
    CanvasKeeper keep(canvas);
    MapView& v = s.view;
    const bool names = v.ZoomLevel >= v.SymbolTransition && s.toggles.ShowIds;
    const BglItem* items = GetNavDatabasePtr();
    const std::span<const int32_t> candidates = s.navIndex.Candidates(v, type);
    ShortLines lines(s, canvas, color, !names && candidates.size() >= kMergeFrom);
    if (lines.On()) {
        // Both ends from the culling index's kept places: a record is read
        // only for a segment drawn by itself.
        s.navIndex.ForEachSegment(v, type,
                                  [&](int32_t i, const NavCullIndex::Place& a, const NavCullIndex::Place& b,
                                      int32_t x1, int32_t y1, bool vis1, int32_t x2, int32_t y2, bool vis2) {
                                      if (lines.Take(a, b, x1, y1, vis1, x2, y2, vis2)) {
                                          ++s.MergedRecords;
                                          return;
                                      }
                                      const BglItem& seg = items[i];
                                      DrawGcSegment(v, canvas, seg.Lon, seg.Lat, seg.Range, seg.Course, 10, color);
                                  });
        lines.Draw(canvas);
        return;
    }
    for (int32_t i : candidates) {
        const BglItem& seg = items[i];
        DrawGcSegment(v, canvas, seg.Lon, seg.Lat, seg.Range, seg.Course, 10, color);
        if (!names) continue;
        int32_t x1, y1, x2, y2;
        if (!v.LtoC(x1, y1, seg.Lon, seg.Lat) || !v.LtoC(x2, y2, seg.Range, seg.Course)) continue;
        const QString name = FieldText(seg.Id);
        if (name.isEmpty()) continue;
        const int32_t mx = (x1 + x2) / 2, my = (y1 + y2) / 2;
        v.LabelRects.AddLabelRect({x1, y1, x1 + 1, y1 + 1});
        v.LabelRects.AddLabelRect({x2, y2, x2 + 1, y2 + 1});
        const QSize size = TextSize(canvas, name);
        TRect rect{mx + 5, my + 5, mx + 5 + size.width(), my + 5 + size.height()};
        v.LabelRects.idPlacement(mx, my, false, rect);
        TextOut(canvas, rect.left + 2, rect.top, name, clBlack, s.colors.MapBackGroundColor);
    }
}

}  // namespace

void DrawJroutes(MapScene& s, QPainter& canvas) { drawAirways(s, canvas, NAV_JRT, s.colors.JRoutesColor); }

void DrawVAwys(MapScene& s, QPainter& canvas) { drawAirways(s, canvas, NAV_VAWY, s.colors.VawyColor); }
