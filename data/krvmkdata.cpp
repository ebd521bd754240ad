// krvmkdata: writes the program's default navigation database and coastline
// map from the airport list and the land outlines.
//
//   krvmkdata AIRPORTS.json LAND.json OUT.kvd OUT.MAP
//   krvmkdata --magvar COEFFICIENTS.js OUT.DB [YEAR]
//
// The second form writes the magnetic variation file from the World Magnetic
// Model coefficients, for decimal YEAR; without it, for the moment given by
// SOURCE_DATE_EPOCH when that is set (reproducible builds), else for now.
#include "airports.h"
#include "json.h"
#include "magvar.h"
#include "worldmap.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Returns exit status 1, so "return fail(...)" both reports the error and ends main or
// makeVariationFile.
int fail(const std::string& message) {
    std::fprintf(stderr, "krvmkdata: %s\n", message.c_str());
    return 1;
}

// Reads the whole file in binary mode and parses it. Every error message names PATH.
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

int makeVariationFile(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: krvmkdata --magvar COEFFICIENTS.js OUT.DB [YEAR]\n");
        return 2;
    }
    double year = 0;
    if (argc == 5) {
        char* end = nullptr;
        year = std::strtod(argv[4], &end);
        // The whole argument must be a number strictly between 1900 and 2200. Trailing text, an
        // empty argument or exactly 1900 is refused.
        if (end == argv[4] || *end != '\0' || !(year > 1900 && year < 2200))
            return fail(std::string("not a year: ") + argv[4]);
    } else {
        int64_t now = static_cast<int64_t>(std::time(nullptr));
        // An unset or empty variable leaves the current time in place.
        if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch && *epoch) {
            char* end = nullptr;
            const long long v = std::strtoll(epoch, &end, 10);
            // Any text after the digits makes the variable an error rather than being ignored.
            if (*end != '\0') return fail(std::string("SOURCE_DATE_EPOCH is not a number: ") + epoch);
            now = v;
        }
        year = mkdata::decimalYear(now);
    }
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) return fail(std::string("cannot open ") + argv[2]);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    if (in.bad()) return fail(std::string("cannot read ") + argv[2]);
    mkdata::MagModel model;
    std::string error;
    if (!mkdata::parseMagModel(text, model, &error)) return fail(std::string(argv[2]) + ": " + error);
    // A year outside the model's five-year span only prints a warning; the table is still computed
    // and written.
    if (year < model.epoch || year >= model.epoch + 5)
        std::fprintf(stderr, "krvmkdata: %.3f lies outside the model's five years from %.1f\n", year,
                     model.epoch);
    const auto bytes = mkdata::variationFileBytes(mkdata::variationTable(model, year));
    if (!mkdata::writeFileAtomically(argv[3], bytes, &error)) return fail(error);
    std::printf("krvmkdata: magnetic variation for %.3f -> %s\n", year, argv[3]);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // "--magvar" selects the second form only as the first argument.
    if (argc >= 2 && std::string(argv[1]) == "--magvar") return makeVariationFile(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: krvmkdata AIRPORTS.json LAND.json OUT.kvd OUT.MAP\n");
        return 2;
    }
    std::string error;

    // Both inputs are checked before anything is written.
    mkdata::JsonValue airports, land;
    // Both files are read and parsed before any conversion, so a bad LAND file stops the run
    // before anything is written.
    if (!loadJson(argv[1], airports, error) || !loadJson(argv[2], land, error)) return fail(error);

    std::vector<BglItem> items;
    std::vector<std::string> warnings;
    if (!mkdata::airportsToItems(airports, items, warnings, &error))
        return fail(std::string(argv[1]) + ": " + error);
    for (const std::string& w : warnings) std::fprintf(stderr, "krvmkdata: %s\n", w.c_str());
    // The parsed trees are released once they are converted; only items and map are needed for
    // writing.
    airports = {};

    std::vector<uint8_t> map;
    if (!mkdata::buildWorldMap(land, "land", map, &error))
        return fail(std::string(argv[2]) + ": " + error);
    land = {};

    // The database is written before the map. If writing the map fails, the new database stays in
    // place.
    if (!mkdata::writeDatabase(items, argv[3], &error)) return fail(error);
    if (!mkdata::writeFileAtomically(argv[4], map, &error)) return fail(error);
    std::printf("krvmkdata: %zu airports -> %s; %zu map points -> %s\n", items.size(), argv[3],
                map.size() / 8, argv[4]);
    return 0;
}
