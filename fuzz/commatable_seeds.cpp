// Writes the seed corpus of fuzz_commatable into the folder given: FIX,
// jet-route and victor-airway tables saved by the program's own table
// writers from a small loaded database. A seed's first byte picks the table
// kind as the target reads it.
#include "fixtables.h"
#include "importfuzz.h"
#include "navitems.h"

#include <cstdio>
#include <string>

namespace {

BglItem segment(int type, const char* id, const char* name, double lat, double lon, double endLat, double endLon) {
    BglItem b = krvtest::navaid(type, id, lat, lon, name);
    b.Course = endLat;
    b.Range = endLon;
    return b;
}

std::string readAll(const std::string& path) {
    std::string text;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
        std::fclose(f);
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_commatable_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    InitBglArray(64);
    InitSubArray();
    const BglItem items[] = {
        krvtest::navaid(NAV_FIX, "ALKIA", 47.4512, -122.3101, "ALKIA"),
        krvtest::navaid(NAV_FIX, "DOBNI", -33.75, 151.5, "DOBNI INTERSECTION"),
        krvtest::navaid(NAV_FIX, "", 0.5, -0.25, "NONAME"),
        segment(NAV_JRT, "J1", "J1", 47.45, -122.3, 45.59, -122.6),
        segment(NAV_JRT, "J501", "J501", -10.5, 179.9, -11.25, -179.5),
        segment(NAV_VAWY, "V23", "V23", 47.45, -122.3, -33.9, 151.2),
    };
    for (const BglItem& b : items) AddBglItem(&b);
    MainArrayToSubArrays();

    const std::string scratch = importfuzz::Folder() + "/table.txt";
    bool ok = true;
    const auto save = [&](char kind, const TableResult& r, const std::string& name) {
        ok = ok && r.status == TableResult::Written &&
             importfuzz::WriteSeed(folder + "/" + name, std::string(1, kind) + readAll(scratch));
    };
    save(0, SaveFixTable(scratch), "fixes.txt");
    save(1, SaveAirwayTable(scratch, NAV_JRT), "jroutes.txt");
    save(2, SaveAirwayTable(scratch, NAV_VAWY), "vroutes.txt");
    // Coordinates in the other forms the reader takes.
    ok = ok && importfuzz::WriteSeed(folder + "/forms.txt",
                                     std::string(1, '\0') +
                                         "\"ABC\", \"Abc\", \"N47:27:00\", \"W122:18\"\n"
                                         "DEF,Def,S33.5,E151,5\r\n"
                                         "\"GHI\" , \"Ghi\" , \"+47,45\" , \"-122,3\"");
    std::remove(scratch.c_str());
    return ok ? 0 : 1;
}
