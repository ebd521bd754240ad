// Writes the seed corpus of fuzz_squawkbox into the folder given: the
// SquawkBox data files ("Airports.dat", "Ndb.dat", "Fixes.dat", "Vor.dat")
// written by the program's own SquawkBox export from a small loaded
// database, and lines of the forms the waypoint import takes besides.
#include "importfuzz.h"
#include "navitems.h"
#include "search/dataexports.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_squawkbox_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    InitBglArray(64);
    InitSubArray();
    BglItem ndb = krvtest::navaid(NAV_NDB, "AB", 45.5, -122.5, "ABBEY");
    ndb.Freq = 345;
    BglItem vor = krvtest::navaid(NAV_VOR, "SEA", 47.5, -122, "SEATTLE");
    vor.Freq = 113.9;
    BglItem apt = krvtest::navaid(NAV_APT, "KBFI", 47.53, -122.3, "BOEING FIELD");
    apt.Alt = 21;
    const BglItem items[] = {
        krvtest::navaid(NAV_FIX, "ALPHA", -5.5, -12.25, "ALPHA"),
        krvtest::navaid(NAV_FIX, "ZED", 10, 20, "ZED"),
        ndb, vor, apt,
    };
    for (const BglItem& b : items) AddBglItem(&b);
    MainArrayToSubArrays();

    ExportHooks hooks;
    hooks.Caption = [](const std::string&) {};
    hooks.Pump = [] { return true; };
    hooks.Error = [](const std::string& message) { std::fprintf(stderr, "%s\n", message.c_str()); };
    hooks.When.tm_year = 126;
    hooks.When.tm_mday = 1;
    // The export writes its four files straight into the seed folder.
    if (ExportSquawkBox(folder, hooks) != ExportOutcome::Written) return 1;
    bool ok = true;
    ok = ok && importfuzz::WriteSeed(folder + "/forms.dat",
                                     "; waypoints\r\n  K1ABCDE   -33.5 -70.25  extra \r\n"
                                     "\tABC N47:27:00 W122:18\nDEF 47.45-122.3");
    return ok ? 0 : 1;
}
