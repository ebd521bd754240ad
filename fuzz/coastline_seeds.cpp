// Writes the seed corpus of fuzz_coastline into the folder given: coastline
// files made by the map maker's encoder (mkdata::encodeWorldMap), each after
// the byte that picks the view (see coastline_fuzz.cpp).
#include "worldmap.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

void write(const std::string& folder, const std::string& name, uint8_t view, const std::vector<uint8_t>& bytes) {
    std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
    out.put(char(view));
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_coastline_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    // A coast across the date line, cut there by the encoder's helper.
    const mkdata::Polyline ring = {{60, 170}, {61, 179}, {62, -175}, {63, -170}, {60, 170}};
    std::vector<mkdata::Polyline> lines = mkdata::splitAtMapEdges(ring);
    // Near the poles, on the equator and at the origin (moved one unit east).
    lines.push_back({{89.5, -10}, {89.9, 0}, {89.5, 10}});
    lines.push_back({{-1, -1}, {0, 0}, {1, 1}, {0, 90}, {-89.95, 45}});
    lines.push_back({{47.5, -122.3}, {47.6, -122.2}});
    const std::vector<uint8_t> bytes = mkdata::encodeWorldMap(lines);
    write(folder, "flat-world.map", 0x00, bytes);                         // flat, level 1, (0, 0)
    write(folder, "round-dateline.map", 0x01 | (3 << 1) | (7 << 5), bytes); // round, level 4, (60, 179.5)
    write(folder, "flat-zoomed.map", (13 << 1) | (1 << 5), bytes);          // flat, level 14, Seattle
    std::vector<uint8_t> partial = bytes;
    partial.resize(partial.size() - 3);  // a record cut short
    write(folder, "partial.map", 0x01 | (5 << 5), partial);
    return 0;
}
