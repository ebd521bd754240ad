// kvn export-csv OUT.txt DB.kvd [DB.kvd ...]
#include "kvn.h"

#include "navengine.h"

#include <cstdio>

namespace {

const char kHelp[] =
    "usage: kvn export-csv OUT.txt DB.kvd [DB.kvd ...]\n"
    "\n"
    "Loads the database files in order, as the program's Open does, and writes the\n"
    "whole database as a comma file: a header line, then one quoted line per navaid\n"
    "(type, latitude, longitude, altitude, frequency, id, name, variation, course,\n"
    "range). Nothing is written when a database cannot be read.\n";

int run(const kvn::Args& args) {
    if (kvn::wantsHelp(args)) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (args.size() < 2) return kvn::fail("export-csv: needs OUT.txt and at least one DB.kvd");
    if (!kvn::loadDatabases(kvn::Args(args.begin() + 1, args.end()))) return 1;
    // The export writes the file whole: a failure leaves an earlier file as it was.
    if (ExportFile(args[0].c_str()) != 1) return kvn::fail(args[0] + ": cannot write the comma file");
    return 0;
}

const kvn::Registration reg({"export-csv", "write a database as a comma file", run});

}  // namespace
