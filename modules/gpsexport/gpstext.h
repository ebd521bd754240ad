// The text forms of the simulator's GPS flight plan.
#pragma once
#include "navengine.h"

#include <string>
#include <vector>

namespace gps {

// Id or Name with trailing blanks and control characters removed.
std::string trimmed(const char* text, size_t capacity);
// "N47* 26.940'" / "W122* 15.000'".
std::string latitudeText(double lat);
std::string longitudeText(double lon);
// "+429.00": a plus sign and at most nine characters of the altitude.
std::string altitudeText(double alt);
// 'A' airport, 'V' VOR, 'N' NDB, 'I' anything else.
char typeLetter(int type);
// The highest altitude (whole feet, at least 0), raised to a multiple of 1000.
int cruisingAltitude(const std::vector<PlanItem>& items);
// The whole "[flightplan]" text, lines ending in CR LF.
std::string flightPlanText(const std::vector<PlanItem>& items);

}  // namespace gps
