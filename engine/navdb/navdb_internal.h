// Read access to the navaid database for other parts of the engine.
#pragma once
#include "navengine.h"
#include "geodesy/geodesy_internal.h"

namespace navdb {

const BglItem* items();
int count();
int capacity();
// Changes when records may have moved or changed; appends leave it alone.
unsigned generation();
int subCapacity(int type);
// Makes room for NEEDED records at once (same final capacity as the growth
// rule reaches step by step); a failure is left to the insertions.
void reserve(int needed);

inline double distanceMetres(double lat1, double lon1, double lat2, double lon2) {
    return geodesy::distanceCourse(lat1, lon1, lat2, lon2, nullptr);
}

}  // namespace navdb
