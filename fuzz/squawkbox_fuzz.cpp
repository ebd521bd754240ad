// Fuzz target: the import of a SquawkBox waypoint file (ImportTable with
// TableImport::SquawkBox), each input as the whole file; the database file
// is written to a temporary folder.
#include "fixtables.h"
#include "importfuzz.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string in = importfuzz::Folder() + "/waypoints.dat";
    static const std::string out = importfuzz::Folder() + "/waypoints.kvd";
    importfuzz::WriteInput(in, data, size);
    const TableResult r = ImportTable(TableImport::SquawkBox, in, out);
    if (r.status != TableResult::Written && r.status != TableResult::NoItems) std::abort();
    (void)TableMessage(r, in);
    return 0;
}
