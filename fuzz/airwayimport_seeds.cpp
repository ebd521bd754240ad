// Writes the seed corpus of fuzz_airwayimport into the folder given: scenery
// files with waypoint, jet-route and victor-airway sections made by the
// tests' scenery generator, one with navaids before the chain, one large
// enough to be read in two parts. A seed's first byte picks the entry as the
// target reads it (0 the whole import, 1 the sections of the opened file).
#include "importfuzz.h"
#include "scenerygen.h"

#include <cstdio>
#include <string>

using namespace krvtest;

namespace {

WaypointEntry waypoint(const std::string& key, double lat, double lon) {
    return {waypointLatitude(lat), waypointLongitude(lon), key};
}

bool write(const std::string& path, uint8_t entry, const Bytes& bytes) {
    std::string text(1, char(entry));
    text.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return importfuzz::WriteSeed(path, text);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_airwayimport_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const WaypointEntry a = waypoint("K1SEA", 47.45, -122.3), b = waypoint("K1OLM", 46.97, -122.9),
                        c = waypoint("K1PDX", 45.59, -122.6), d = waypoint("YSALKIA", -33.9, 151.2);

    SceneryBuilder small;
    small.airways = {waypointSection({a, b, c}), jetRoute("J 1", {"K1SEA", "K1OLM", "K1PDX"}),
                     victorAirway("V23", {"K1PDX", "K1OLM"})};
    const Bytes smallFile = small.build();

    SceneryBuilder navaids = small;
    NdbRecord n;
    ndbFrequency(344.5, n);
    n.lat = rawLatitude(47);
    n.lon = rawLongitude(8);
    n.rangeCode = 2;
    n.ident = "AB";
    navaids.ndbs = {n};
    navaids.airways.push_back(waypointSection({d, a}));

    SceneryBuilder padded = small;
    padded.padding = 600;

    bool ok = true;
    for (uint8_t entry : {0, 1}) {
        const std::string tag = std::to_string(entry);
        ok = ok && write(folder + "/small" + tag + ".bgl", entry, smallFile) &&
             write(folder + "/navaids" + tag + ".bgl", entry, navaids.build()) &&
             write(folder + "/padded" + tag + ".bgl", entry, padded.build());
    }
    return ok ? 0 : 1;
}
