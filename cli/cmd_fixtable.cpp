// kvn fix-table: the main window's fix and airway table commands without
// windows, on the same code (tables/fixtables.h).
#include "kvn.h"

#include "fixtables.h"
#include "navengine.h"

#include <cstdio>
#include <cstring>

namespace {

// Printed by run on a help request.
const char kHelp[] =
    "usage: kvn fix-table save fixes|jet-routes|victor-airways OUT.txt DB.kvd [DB.kvd ...]\n"
    "       kvn fix-table import fixes|squawkbox|jet-routes|victor-airways IN.txt OUT.kvd\n"
    "\n"
    "save    loads the database files in order, as the program's Open does, and\n"
    "        writes the loaded fixes, jet-route segments or victor-airway segments\n"
    "        as quoted comma text:\n"
    "          fixes:  \"Id\", \"Name\", \"lat\", \"lon\"\n"
    "          routes: \"Id\", \"Name\", \"lat\", \"lon\", \"end lat\", \"end lon\"\n"
    "import  reads such a table (fixes, jet-routes, victor-airways) or a SquawkBox\n"
    "        waypoint file (squawkbox: \"NAME LAT LON\" lines, \";\" comments) and\n"
    "        writes its items as a new database file. Lines that cannot be read\n"
    "        are skipped.\n"
    "\n"
    "Coordinates may be decimal degrees (47.45, -122.3, N47.45, W122.3),\n"
    "degrees:minutes (N47:27) or degrees:minutes:seconds (W122:18:00).\n"
    "Nothing is written when no item is found or a file cannot be read; an\n"
    "existing output file is replaced only by a complete one.\n";

// Prefixes every usage error with the command name and a pointer to the help, and returns
// kvn::fail's status.
int usageError(const std::string& what) { return kvn::fail("fix-table: " + what + " (see 'kvn fix-table --help')"); }

// args[0] is "save", so the kind, OUT and at least one database make at least four arguments.
int save(const kvn::Args& args) {
    if (args.size() < 4) return usageError("save needs a table kind, OUT.txt and at least one DB.kvd");
    const std::string& kind = args[1];
    int type;
    if (kind == "fixes") type = NAV_FIX;
    else if (kind == "jet-routes") type = NAV_JRT;
    else if (kind == "victor-airways") type = NAV_VAWY;
    else return usageError("unknown table '" + kind + "'");
    const std::string& out = args[2];
    if (!kvn::loadDatabases(kvn::Args(args.begin() + 3, args.end()))) return 1;
    // Fixes have their own table writer. Both route kinds share SaveAirwayTable, which is given
    // the navaid type to select.
    const TableResult r = type == NAV_FIX ? SaveFixTable(out) : SaveAirwayTable(out, type);
    if (r.status != TableResult::Written) {
        std::string message = kvn::oneLine(TableMessage(r, out));
        // A nonzero code is added as its strerror text.
        if (r.code) message += " (" + std::string(std::strerror(r.code)) + ")";
        return kvn::fail("fix-table: " + message);
    }
    // r.items is the count of table lines written.
    std::printf("%s: %zu table lines written\n", out.c_str(), r.items);
    return 0;
}

int import(const kvn::Args& args) {
    // Exactly four arguments: "import", the kind, IN and OUT. Unlike save, extra arguments are
    // refused.
    if (args.size() != 4) return usageError("import needs a table kind, IN.txt and OUT.kvd");
    const std::string& kind = args[1];
    TableImport what;
    if (kind == "fixes") what = TableImport::Fixes;
    else if (kind == "squawkbox") what = TableImport::SquawkBox;
    else if (kind == "jet-routes") what = TableImport::JetRoutes;
    else if (kind == "victor-airways") what = TableImport::VictorAirways;
    else return usageError("unknown table '" + kind + "'");
    const std::string &in = args[2], &out = args[3];
    const TableResult r = ImportTable(what, in, out);
    // Read failures and inputs without items are reported against IN. Every other status counts as
    // a write failure and names OUT.
    switch (r.status) {
    case TableResult::Written:
        std::printf("%s: %zu items written (%zu lines read)\n", out.c_str(), r.items, r.lines);
        return 0;
    case TableResult::CantRead:
        return kvn::fail("fix-table: " + TableMessage(r, in) + " (" + std::strerror(r.code) + ")");
    // No system error is involved when nothing is found, so no strerror text is added.
    case TableResult::NoItems:
        return kvn::fail("fix-table: " + TableMessage(r, in));
    default:
        return kvn::fail("fix-table: " + kvn::oneLine(TableMessage(r, out)) + " (" + std::strerror(r.code) + ")");
    }
}

// Dispatches on the action word. save and import get the whole argument list, action included, so
// their own arguments start at index 1.
int run(const kvn::Args& args) {
    if (kvn::wantsHelp(args)) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (args.empty()) return usageError("needs save or import");
    if (args[0] == "save") return save(args);
    if (args[0] == "import") return import(args);
    return usageError("unknown action '" + args[0] + "'");
}

const kvn::Registration reg({"fix-table", "save or import fix, jet-route and victor-airway tables", run});

}  // namespace
