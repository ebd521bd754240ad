// krvmkdata: writes the program's default navigation database and coastline
// map from the airport list and the land outlines.
//
//   krvmkdata AIRPORTS.json LAND.json OUT.kvd OUT.MAP
#include "airports.h"
#include "json.h"
#include "worldmap.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

int fail(const std::string& message) {
    std::fprintf(stderr, "krvmkdata: %s\n", message.c_str());
    return 1;
}

bool loadJson(const char* path, mkdata::JsonValue& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = std::string("cannot open ") + path;
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    if (in.bad()) {
        error = std::string("cannot read ") + path;
        return false;
    }
    if (!mkdata::parseJson(text.data(), text.size(), out, &error)) {
        error = std::string(path) + ": " + error;
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: krvmkdata AIRPORTS.json LAND.json OUT.kvd OUT.MAP\n");
        return 2;
    }
    std::string error;

    // Both inputs are checked before anything is written.
    mkdata::JsonValue airports, land;
    if (!loadJson(argv[1], airports, error) || !loadJson(argv[2], land, error)) return fail(error);

    std::vector<BglItem> items;
    std::vector<std::string> warnings;
    if (!mkdata::airportsToItems(airports, items, warnings, &error))
        return fail(std::string(argv[1]) + ": " + error);
    for (const std::string& w : warnings) std::fprintf(stderr, "krvmkdata: %s\n", w.c_str());
    airports = {};

    std::vector<uint8_t> map;
    if (!mkdata::buildWorldMap(land, "land", map, &error))
        return fail(std::string(argv[2]) + ": " + error);
    land = {};

    if (!mkdata::writeDatabase(items, argv[3], &error)) return fail(error);
    if (!mkdata::writeFileAtomically(argv[4], map, &error)) return fail(error);
    std::printf("krvmkdata: %zu airports -> %s; %zu map points -> %s\n", items.size(), argv[3],
                map.size() / 8, argv[4]);
    return 0;
}
