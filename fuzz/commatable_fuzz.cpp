// Fuzz target: the import of comma tables (ImportTable) as FIX, jet-route
// and victor-airway tables. The first input byte picks the table kind
// (0 fixes, 1 jet routes, 2 victor airways, by its value modulo 3), the rest
// is the file read; the database file is written to a temporary folder.
#include "fixtables.h"
#include "importfuzz.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const std::string in = importfuzz::Folder() + "/table.txt";
    static const std::string out = importfuzz::Folder() + "/table.kvd";
    static const TableImport kinds[] = {TableImport::Fixes, TableImport::JetRoutes, TableImport::VictorAirways};
    importfuzz::WriteInput(in, data + 1, size - 1);
    const TableResult r = ImportTable(kinds[data[0] % 3], in, out);
    if (r.status != TableResult::Written && r.status != TableResult::NoItems) std::abort();
    (void)TableMessage(r, in);
    return 0;
}
