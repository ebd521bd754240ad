// kvn import-airways: the main window's "I&mport Fixes and Routes" without
// windows, on the same import code (TBglScanObject::BuildAirwayNetwork).
#include "kvn.h"

#include "bglscan.h"
#include "magvardb.h"
#include "navengine.h"
#include "scenerypath.h"
#include "shell/programpaths.h"

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The help text; run prints it to stdout and returns 0 when kvn::wantsHelp reports a help request,
// before any other argument is checked.
const char kHelp[] =
    "usage: kvn import-airways --fs-path DIR [--out-dir DIR]\n"
    "\n"
    "Reads the fixes, jet routes and victor airways of the simulator's scenery, as the\n"
    "program's \"Import Fixes and Routes\" does, and writes below the output folder:\n"
    "\n"
    "  system/awyfiles.txt      the scenery files read\n"
    "  database/jroutes.kvd     one jet-route leg per record\n"
    "  system/jroutes.rt        the jet-route legs as text\n"
    "  database/vroutes.kvd     one victor-airway leg per record\n"
    "  system/vroutes.rt        the victor-airway legs as text\n"
    "  Database/Waypoints.kvd   one fix per waypoint\n"
    "  system/jroutes.txt       the jet routes, one line each\n"
    "  system/vroutes.txt       the victor airways, one line each\n"
    "\n"
    "Folders and files that exist are matched without regard to case.\n"
    "\n"
    "  --fs-path   the simulator folder (the one that holds the scenery)\n"
    "  --out-dir   the folder to write below, instead of the program folder; the\n"
    "              fixes take their magnetic variation from its system/MAGVAR.DB\n"
    "\n"
    "Damaged scenery files are reported on standard error and read as far as they go.\n"
    "A failure stops the import; the files completed before stay.\n";

// True only when stat succeeds on the host form of the path and the entry is a directory; a
// missing path, a regular file or a failing stat all give false, which run reports as "no such
// folder".
bool isFolder(const std::string& path) {
    struct stat st;
    return ::stat(HostPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes the host form of the path absolute and lexically normal, e.g. "a/../b" in /work becomes
// /work/b; if fs::absolute reports an error, the argument comes back unchanged.
std::string absolute(const std::string& path) {
    std::error_code ec;
    const fs::path p = fs::absolute(HostPath(path), ec);
    return ec ? path : p.lexically_normal().string();
}

int run(const kvn::Args& args) {
    if (kvn::wantsHelp(args)) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    std::string fsPath, outDir;
    // Each recognised option takes the next argument as its value and skips it; a repeated option
    // keeps its last value, and any other argument, a bare word included, fails at once.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string* into = a == "--fs-path" ? &fsPath : a == "--out-dir" ? &outDir : nullptr;
        if (!into) return kvn::fail("import-airways: unknown argument '" + a + "'");
        // An option at the end of the line, or one followed by an empty string, fails here instead
        // of reading past args or storing an empty value.
        if (i + 1 >= args.size() || args[i + 1].empty()) return kvn::fail("import-airways: " + a + " needs a value");
        *into = args[++i];
    }
    if (fsPath.empty()) return kvn::fail("import-airways: --fs-path is missing");
    if (!isFolder(fsPath)) return kvn::fail("import-airways: --fs-path " + fsPath + ": no such folder");
    if (!outDir.empty() && !isFolder(outDir))
        return kvn::fail("import-airways: --out-dir " + outDir + ": no such folder");
    // Without --out-dir, output goes below ProgramFolder(); otherwise the folder is made absolute
    // and given a trailing separator by WithSlash, so ProgramEntry can join "system" to it.
    const std::string out = outDir.empty() ? ProgramFolder() : WithSlash(absolute(outDir));

    // The fixes' variation comes from the output folder's table.
    InitMvTable(65160);
    // The table comes from out/system/MAGVAR.DB, so choosing --out-dir also chooses the variation
    // the fixes take; FreeMvTable runs after the scan whatever its outcome.
    LoadMagVarFile(ProgramEntry(WithSlash(ProgramEntry(out, "system")), "MAGVAR.DB"));

    TBglScanObject scanner;
    scanner.ImportSimFolder = absolute(fsPath);
    scanner.ImportFolder = out;
    // Each damaged-file report is printed to stderr on a single line through kvn::oneLine.
    scanner.OnBglErrorEvent = [](TBglScanObject*, uint32_t, const std::string& text) {
        std::fprintf(stderr, "kvn: import-airways: %s\n", kvn::oneLine(text).c_str());
    };
    // Progress messages are wired only when stderr is a terminal, so redirected runs print just
    // error reports and the final summary.
    if (::isatty(STDERR_FILENO))
        scanner.OnWayPointSaveEvent = [](TBglScanObject*, const std::string& text) {
            std::fprintf(stderr, "import-airways: %s\n", text.c_str());
        };
    const AirwayImportResult r = scanner.BuildAirwayNetwork();
    FreeMvTable();
    // Any outcome other than Imported ends through kvn::fail with the result's message and prints
    // no counts.
    if (r.outcome != AirwayImportResult::Outcome::Imported)
        return kvn::fail("import-airways: " + kvn::oneLine(r.message));
    std::printf("%zu scenery files, %zu waypoints, %zu jet routes (%zu legs), %zu victor airways (%zu legs)\n",
                r.files, r.waypoints, r.jetRoutes, r.jetLegs, r.victorAirways, r.victorLegs);
    return 0;
}

// This namespace-scope Registration object hands the command name, its one-line description and
// run to kvn when the program starts.
const kvn::Registration reg({"import-airways", "import the simulator's fixes, jet routes and victor airways", run});

}  // namespace
