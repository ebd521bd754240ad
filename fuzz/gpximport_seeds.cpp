// Writes the seed corpus of fuzz_gpximport into the folder given: routes
// written by the GPX export's own writer, and the same points as waypoints.
#include "gpxtext.h"
#include "importfuzz.h"
#include "planitems.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_gpximport_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::vector<PlanItem> plan = importfuzz::SeedPlan();
    const std::string route = gpx::writeRoute(plan);
    std::vector<PlanItem> two(plan.begin(), plan.begin() + 2);
    two.push_back(krvtest::planItem(NAV_SID_NDB, "BF", 47.5333, -122.3, 3000, "BOEING"));
    // The points of a route as the file's waypoints.
    std::string waypoints = route;
    for (const char* from : {"<rtept", "</rtept>"}) {
        const std::string to = from[1] == '/' ? "</wpt>" : "<wpt";
        for (size_t at; (at = waypoints.find(from)) != std::string::npos;) waypoints.replace(at, std::string(from).size(), to);
    }
    for (const char* tag : {"<rte>", "</rte>"})
        if (const size_t at = waypoints.find(tag); at != std::string::npos) waypoints.erase(at, std::string(tag).size());
    const bool ok = importfuzz::WriteSeed(folder + "/route.gpx", route) &&
                    importfuzz::WriteSeed(folder + "/short.gpx", gpx::writeRoute(two)) &&
                    importfuzz::WriteSeed(folder + "/waypoints.gpx", waypoints);
    return ok ? 0 : 1;
}
