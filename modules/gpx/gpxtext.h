// Plans as GPX 1.1 routes: one <rtept> per plan item with the identifier as
// <name>, the navaid's name as <cmt>, the item type (and the frequency, where
// there is one) as <desc> and <type>, the altitude as <ele> in metres.
#pragma once
#include "navengine.h"

#include <string>
#include <vector>

namespace gpx {

// The type word of a plan item type ("VOR", "SID_NDB", "TOC", ...), or "TYPE"
// and the number for a type without one.
std::string typeWord(int type);
// The type of a type word; -1 when the word is none of ours.
int typeOfWord(const std::string& word);

// The GPX document of a plan; the route is named after its first and last
// identifiers.
std::string writeRoute(const std::vector<PlanItem>& items);

// The plan in a GPX document: the points of its first route, or its
// waypoints when it has no route. Points without our type words become fixes;
// a fix without a name is named after its position, as generated fixes are.
// False with ERROR for a document that is no GPX, holds no point or has a
// point without a valid position.
bool readRoute(const std::string& text, std::vector<PlanItem>* items, std::string* error);

}  // namespace gpx
