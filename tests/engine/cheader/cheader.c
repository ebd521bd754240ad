/* Compiled as C11: the public headers use C types only. */
#include "craftdlg.h"
#include "fplmodule.h"
#include "navengine.h"

int c_record_sizes(int which) {
    switch (which) {
    case 0: return (int)sizeof(BglItem);
    case 1: return (int)sizeof(PlanItem);
    case 2: return (int)sizeof(AircraftSpec);
    case 3: return (int)sizeof(FplModuleInfo);
    default: return (int)offsetof(PlanItem, Speed);
    }
}

/* A C caller of the engine. */
int c_count_after_add(void) {
    BglItem b = {0};
    b.Type = NAV_VOR;
    b.Lat = 10.0;
    b.Lon = 20.0;
    InitBglArray(4);
    return AddBglItem(&b);
}
