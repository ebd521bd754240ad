// Writes the seed corpus of fuzz_xplaneimport into the folder given: flight
// plan files written by the X-Plane export's own writer, and one in the
// older version 3 form (the same entries without their "reached by" field).
#include "fmstext.h"
#include "importfuzz.h"
#include "planitems.h"

#include <cstdio>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_xplaneimport_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::vector<PlanItem> plan = importfuzz::SeedPlan();
    std::vector<bool> named(plan.size(), true);
    named[5] = false;  // a generated fix: a latitude and longitude entry
    const std::string v1100 = fms::writePlan(plan, named, fms::cycleOf(2026, 12));
    const std::vector<PlanItem> ends = {plan.front(), plan.back()};
    // Version 3: "3 version", no ADEP/ADES lines, entries without the field.
    std::string v3 = "I\n3 version\n1\n" + std::to_string(plan.size() - 1) + "\n";
    for (const PlanItem& p : plan) {
        const int type = p.Type == NAV_APT ? 1 : p.Type == NAV_NDB ? 2 : p.Type == NAV_VOR ? 3 : 28;
        char line[160];
        std::snprintf(line, sizeof line, "%d %s %.6f %.6f %.6f\n", type, p.Id, double(p.Alt), double(p.Lat),
                      double(p.Lon));
        v3 += line;
    }
    const bool ok = importfuzz::WriteSeed(folder + "/plan.fms", v1100) &&
                    importfuzz::WriteSeed(folder + "/ends.fms", fms::writePlan(ends, {true, true}, 2612)) &&
                    importfuzz::WriteSeed(folder + "/v3.fms", v3);
    return ok ? 0 : 1;
}
