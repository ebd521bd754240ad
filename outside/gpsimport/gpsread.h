// Reads the simulator's GPS flight plan text ("[flightplan]").
#pragma once
#include "navengine.h"

#include <string>
#include <vector>

namespace gpsread {

// "N47* 26.940'" -> 47.449; false when the text is no such coordinate.
bool parseCoordinate(const std::string& text, double* degrees);

// The waypoints of TEXT in order, as plan items: type from the letter (A
// airport, V VOR, N NDB, I fix), Id, position, altitude; the departure and
// destination take their names from the file. False when TEXT holds no
// "[flightplan]" section or a waypoint line cannot be read.
bool parse(const std::string& text, std::vector<PlanItem>* items, std::string* error);

}  // namespace gpsread
