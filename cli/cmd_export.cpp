// kvn export fltpln|navdash|efis98|squawkbox OUT DB.kvd [DB.kvd ...]
#include "kvn.h"

#include "search/dataexports.h"

#include "navengine.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace {

// Printed by run on a help request. The kind names it lists are the ones matched against kKinds.
const char kHelp[] =
    "usage: kvn export fltpln|navdash|efis98|squawkbox OUT DB.kvd [DB.kvd ...]\n"
    "\n"
    "Loads the database files in order, as the program's Open does, and writes the\n"
    "whole database for another tool, as the navaids database window's Export does:\n"
    "  fltpln     OUT is the FltPln 4.0 database file (.fpd)\n"
    "  navdash    OUT is a folder: apt.txt, nav.txt, fix.txt\n"
    "  efis98     OUT is a folder: Krv_Airports.txt, KRV_Ndb.txt, Krv_Fixes.txt, Krv_Vor.txt\n"
    "  squawkbox  OUT is a folder: Airports.dat, Ndb.dat, Fixes.dat, Vor.dat\n"
    "A folder is created when missing. Every file is written whole or not at all.\n";

using Export = ExportOutcome (*)(const std::string&, const ExportHooks&);

// One export kind: the name as typed on the command line, the function that writes it, and whether
// OUT is a folder that must be created first.
struct Kind {
    const char* name;
    Export run;
    bool folder;
};

const Kind kKinds[] = {
    {"fltpln", ExportFltPln, false},
    {"navdash", ExportNavDash, true},
    {"efis98", ExportEfis98, true},
    {"squawkbox", ExportSquawkBox, true},
};

int run(const kvn::Args& args) {
    if (kvn::wantsHelp(args)) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    // A kind, OUT and at least one database make at least three arguments.
    if (args.size() < 3) return kvn::fail("export: needs a kind, OUT and at least one DB.kvd");
    const Kind* kind = nullptr;
    for (const Kind& k : kKinds)
        if (args[0] == k.name) kind = &k;
    if (!kind) return kvn::fail("export: unknown kind '" + args[0] + "' (fltpln, navdash, efis98, squawkbox)");
    const std::string& out = args[1];
    if (!kvn::loadDatabases(kvn::Args(args.begin() + 2, args.end()))) return 1;
    // Folder kinds get OUT created first, with any missing parents. create_directories reports no
    // error for a folder that already exists.
    if (kind->folder) {
        std::error_code ec;
        std::filesystem::create_directories(out, ec);
        if (ec) return kvn::fail(kvn::oneLine(CantCreateText(out, ec.value())));
    }
    ExportHooks hooks;
    bool reported = false;
    hooks.Error = [&](const std::string& message) {
        // The first failure is the one-line error; the command fails.
        if (!reported) kvn::fail(kvn::oneLine(message));
        reported = true;
    };
    // The local time of the run is handed to the exporter in hooks.When.
    const std::time_t now = std::time(nullptr);
    localtime_r(&now, &hooks.When);
    const ExportOutcome outcome = kind->run(out, hooks);
    if (outcome == ExportOutcome::Written) return 0;
    // An outcome other than Written with no error reported still fails, with a generic message.
    if (!reported) kvn::fail("export: stopped");
    return 1;
}

const kvn::Registration reg({"export", "write the database for FltPln, NavDash, EFIS 98 or SquawkBox", run});

}  // namespace
