// The map's paint pipeline: background, world outline, the layers in their
// fixed order, the centre mark and the Fly To target, on the screen's
// off-screen image or on a print job's canvas.
#pragma once
#include "colorset.h"
#include "flighttrack.h"
#include "mapoutline.h"
#include "maptoggles.h"
#include "mapview.h"
#include "navcull.h"

#include <QString>
#include <cstdint>
#include <vector>

class QPainter;

// The map font: face, size in points (3..48) and style.
struct MapFont {
    QString family = QStringLiteral("Arial");
    int size = 8;
    bool bold = false, italic = false, underline = false;
};


// Everything a paint reads. The main window owns one and keeps it current
// (view, toggles, colours, coastlines, font); the layers read it too.
struct MapScene {
    MapView view;
    MapToggles toggles;
    ColorSet colors = DefaultColorSet;
    MapOutline outline;
    MapFont font;
    NavCullIndex navIndex;  // visible navaids by type, for the layers
    std::vector<FlightTrackEntry> FlightTrack;  // the imported track (toggles.TrackShown)
    bool FirstPaint = true;
    // Symbols of a kind that fall on one pixel, or under a later label cell,
    // are drawn once (the same picture); false draws every record.
    bool MergeSymbols = true;
    int64_t MergedRecords = 0;  // records the last paint left out that way
};

// Where a paint goes. The screen: origin (0, 0), the paint box's size, the
// map background colour. A print job (PRINTING): white, with the origin and
// size the job sets.
struct PaintTarget {
    bool printing = false;
    int32_t orgX = 0, orgY = 0;
    int32_t width = 0, height = 0;
};

// Paints the whole map onto CANVAS. Whatever a layer throws, the canvas
// state comes back and the label list is emptied before it goes on.
void DrawMapPaint(MapScene& scene, QPainter& canvas, const PaintTarget& target);

// One great-circle segment from (LON1, LAT1) to (LON2, LAT2) in COLOR, pen
// width 1, split at its midpoint while it is long on screen. True when all
// of it was drawn. Airways start at depth 10, the flight plan at 1.
bool DrawGcSegment(MapView& view, QPainter& canvas, double lon1, double lat1, double lon2,
                   double lat2, int32_t depth, TColor color);

// True when the segment (X1, Y1)-(X2, Y2) meets one of the four edges of the
// rectangle LEFT, TOP, RIGHT, BOTTOM (end points included).
bool SegmentCrossesRectEdge(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t left,
                            int32_t top, int32_t right, int32_t bottom);

// The drawing primitives of the layers, with the extents of the Windows
// canvas: a rectangle or ellipse covers LEFT..RIGHT-1 and TOP..BOTTOM-1,
// outlined with the pen and filled with the brush.
void CanvasRectangle(QPainter& canvas, int32_t left, int32_t top, int32_t right, int32_t bottom);
void CanvasEllipse(QPainter& canvas, int32_t left, int32_t top, int32_t right, int32_t bottom);
// The pen colour of CANVAS as a colour value, and setting it (style and width
// kept).
TColor PenColor(const QPainter& canvas);
void SetPenColor(QPainter& canvas, TColor color);
