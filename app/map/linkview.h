// What the simulator link shows and reads, without widgets: the aircraft
// symbol and its status text, the autopilot heading of Fly To, and the
// flight track files (FLTREC data files in, "lastpath.txt" out).
#pragma once
#include "flighttrack.h"
#include "mappaint.h"

#include <QColor>
#include <QImage>
#include <QLine>
#include <QPoint>

#include <cstdint>
#include <string>
#include <vector>

class MapView;

// The five values of an aircraft symbol on the map.
struct LinkSymbol {
    double Lat = 0, Lon = 0, Heading = 0, Alt = 0, Speed = 0;
};

// The magnetic heading shown beside HEADING with the link's kept variation
// KEPT (magnetic = true + kept), as a whole number of degrees in 0..359.
double LinkMagneticHeading(double heading, double kept);

// The status text of the symbol A: with Fly To active, the distance and the
// time to the target (TARGETLAT, TARGETLON) at A's speed (1 knot when it is
// 0); else the position. VIEW gives the distance (gcDist).
std::string LinkStatusText(MapView& view, const LinkSymbol& a, double kept, bool flyToActive, double targetLat,
                           double targetLon);

// The symbol's lines on the canvas: the heading line (pen width 1), the
// fuselage and the wings (pen width 3). VISIBLE is false when the position
// is not on the map; the lines are not to be drawn then.
struct LinkSymbolLines {
    bool visible = false;
    QLine heading, fuselage, wings;
};
LinkSymbolLines AircraftSymbolLines(MapView& view, const LinkSymbol& a);

// The part of UNDER that the symbol's lines cover, drawn in pen mode not-xor
// with PEN: every covered pixel becomes NOT (pen XOR pixel), once, where the
// lines meet too. Returns the image and where it goes (an empty image when
// nothing is covered).
QImage NotXorSymbol(const QImage& under, const LinkSymbolLines& lines, QColor pen, QPoint& at);

// Fly To: the autopilot heading value that steers from the aircraft at
// (LAT, LON) toward (TARGETLAT, TARGETLON): the initial true course
// (VIEW.gcDist) less the variation of the simulator's raw value, in 0..360,
// times 65536 / 360, rounded.
int32_t FlyToHeadingValue(MapView& view, double lat, double lon, uint16_t rawMagVar, double targetLat,
                          double targetLon);

// ---- flight track files (read by ReadFlightTrack, flighttrack.h) ----
// The "lastpath.txt" text of ENTRIES: one line per entry, "number, latitude,
// longitude" with four decimals.
std::string LastPathText(const std::vector<FlightTrackEntry>& entries);
// Writes TEXT to PATH; 0 or the system's error code.
int WriteTextFile(const std::string& path, const std::string& text);
