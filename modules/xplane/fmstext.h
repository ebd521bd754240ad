// Plans as X-Plane 11 flight plans (".fms", version 1100):
//
//   I
//   1100 Version
//   CYCLE 2612
//   ADEP KSEA            (DEP when the plan does not start at an airport)
//   ADES KPDX            (DES when it does not end at one)
//   NUMENR 3
//   1 KSEA ADEP 433.000000 47.449889 -122.311778
//   3 SEA DRCT 9000.000000 47.435372 -122.309658
//   1 KPDX ADES 31.000000 45.588722 -122.597500
//
// An entry is the type (1 airport, 2 NDB, 3 VOR, 11 fix, 28 latitude and
// longitude), the identifier, how it is reached (ADEP, DRCT, ADES), the
// altitude in feet, the latitude and the longitude.
#pragma once
#include "navengine.h"

#include <string>
#include <vector>

namespace fms {

// The file of a plan. NAMED tells, item by item, whether a fix is one the
// simulator's own database can know (a fix of the navaid store); other fixes,
// and the plan's top of climb and beginning of descent, become latitude and
// longitude entries. CYCLE is the four-digit navigation data cycle written.
std::string writePlan(const std::vector<PlanItem>& items, const std::vector<bool>& named, int cycle);

// The plan of a flight plan file (version 1100, or the older version 3 whose
// entries lack the "reached by" field). Latitude and longitude entries become
// fixes named after their position, or the plan's markers when their
// identifier is "TOC" or "BOD". False with ERROR for anything else, an entry
// that cannot be read, or fewer entries than NUMENR announces.
bool readPlan(const std::string& text, std::vector<PlanItem>* items, std::string* error);

// The cycle for a date: two digits of the year and two of the month.
int cycleOf(int year, int month);

}  // namespace fms
