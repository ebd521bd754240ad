// Fuzz target: procedure files, read by InsertSidStar into a plan of two
// airports. Each input is the whole file; one in the old layout is converted
// in place first, as the engine does with any old file it is given.
#include "binary_tempfile.h"
#include "navengine.h"

#include <cstring>
#include <memory>

namespace {

std::unique_ptr<FuzzInputFile> g_file;

void addAirport(const char* id, double lat, double lon) {
    PlanItem p;
    std::memset(&p, 0, sizeof p);
    p.Type = NAV_APT;
    std::strncpy(p.Id, id, sizeof p.Id - 1);
    p.Lat = lat;
    p.Lon = lon;
    PlanAddItem(&p);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_file = std::make_unique<FuzzInputFile>("PROC.SID");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PlanClear();
    addAirport("KAAA", 47, -122);
    addAirport("KBBB", 48, -123);
    InsertSidStar(g_file->write(data, size).c_str());
    // A procedure goes between the departure and the destination.
    PlanItem first, last;
    PlanGetItem(&first, 0);
    PlanGetItem(&last, PlanGetCount() - 1);
    if (std::strcmp(first.Id, "KAAA") != 0 || std::strcmp(last.Id, "KBBB") != 0) __builtin_trap();
    return 0;
}
