// Navaid records and plan items for tests, all other fields zero.
#pragma once
#include "navengine.h"

#include <cstring>

namespace krvtest {

// NAME defaults to the identifier.
inline BglItem navaid(int type, const char* id, double lat, double lon, const char* name = nullptr) {
    BglItem b;
    std::memset(&b, 0, sizeof b);
    b.Type = int16_t(type);
    std::memcpy(b.Id, id, strnlen(id, 5));
    if (!name) name = id;
    std::memcpy(b.Name, name, strnlen(name, 30));
    b.Lat = lat;
    b.Lon = lon;
    return b;
}

inline PlanItem planItem(int type, const char* id, double lat, double lon, double alt = 0,
                         const char* name = nullptr) {
    PlanItem p;
    std::memset(&p, 0, sizeof p);
    p.Type = type;
    std::memcpy(p.Id, id, strnlen(id, 5));
    if (!name) name = id;
    std::memcpy(p.Name, name, strnlen(name, 30));
    p.Lat = lat;
    p.Lon = lon;
    p.Alt = alt;
    return p;
}

}  // namespace krvtest
