// What the mouse does on the map, without widgets: the measuring band along
// the great circle, its status text, the nearest shown navaid, and the plan
// item made from a navaid of the map.
#pragma once
#include "mapview.h"
#include "maptoggles.h"

#include "navengine.h"

#include <QPolygon>
#include <cstdint>
#include <string>
#include <vector>

// The lines of the measuring band from canvas point (X1, Y1) to (X2, Y2):
// the great circle between the two geographic points, one step every three
// pixels of the straight line, drawn from the start; in the flat view a jump
// of more than 100 degrees of longitude starts a new line. Nothing when the
// points are equal, lie less than 6 pixels apart or one is off the globe.
std::vector<QPolygon> RubberBandLines(MapView& view, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// The status text of a measurement from (LAT1, LON1) to (LAT2, LON2):
// "(%8.6f, %8.6f) to (%8.6f, %8.6f), %10.1f nm,  %1.1f degrees (%1.1f magnetic)"
// with the great-circle distance, the true course at the start and the
// magnetic course (the engine's variation at the start point added).
std::string MeasureText(MapView& view, double lat1, double lon1, double lat2, double lon2);

// Which navaids a nearest-navaid search counts.
enum class NearestFor {
    Center,  // fixes, VOR, NDB, ILS, airports, markers, jet routes, victor airways
    Plan,    // VOR, NDB, airports, fixes (what may become a plan item)
};

// True when a record of TYPE counts for KIND with the layers TOGGLES shows.
bool NearestCounts(int type, NearestFor kind, const MapToggles& toggles);

// The main-array index of the navaid nearest to (LAT, LON) among those that
// count, closer than 10001750 m (the earlier record on equal distance); -1
// when none qualifies.
int NearestNavaid(MapView& view, const MapToggles& toggles, double lat, double lon, NearestFor kind);

// The values of the plan settings a new plan item takes.
struct NewItemSettings {
    bool manualAltitude = false;  // altitude mode "Manual Altitudes"
    int manualAltitude_ft = 10000;
    bool manualSpeed = false;
    int manualSpeed_kt = 250;
};

// The plan item of navaid RECORD: all zero but identifier (5 characters),
// name (30), position, type, frequency (NDB and VOR only), altitude (the
// manual altitude for a navaid that is not an airport when the altitude mode
// is manual), speed (the manual speed when it is on) and variation.
PlanItem PlanItemOfNavaid(const BglItem& record, const NewItemSettings& settings);

// Indexes of the plan items whose identifier and name (blanks trimmed, upper
// case) both equal those of RECORD.
std::vector<int> PlanItemsLike(const BglItem& record);
