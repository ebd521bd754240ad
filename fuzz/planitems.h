// A small plan of every kind of item the plan import modules write, for
// their seed writers: airports at both ends, a VOR, an NDB, fixes of the
// navaid store and generated ones, the top of climb and the beginning of
// descent.
#pragma once
#include "navitems.h"

#include <vector>

namespace importfuzz {

inline std::vector<PlanItem> SeedPlan() {
    using krvtest::planItem;
    std::vector<PlanItem> items = {
        planItem(NAV_APT, "KSEA", 47.449889, -122.311778, 433),
        planItem(NAV_TOC, "TOC", 47.2, -122.35, 9000),
        planItem(NAV_VOR, "SEA", 47.435372, -122.309658, 9000),
        planItem(NAV_NDB, "AB", 46.5, -122.4, 9000),
        planItem(NAV_FIX, "ALKIA", 46.1, -122.45, 9000),
        planItem(NAV_FIX, "N45W122", 45.9, -122.5, 9000),
        planItem(NAV_BOD, "BOD", 45.8, -122.55, 9000),
        planItem(NAV_APT, "KPDX", 45.588722, -122.5975, 31),
    };
    items[2].Freq = 116.8;
    items[3].Freq = 344.5;
    return items;
}

}  // namespace importfuzz
