// kvn build-db: the database build of the "Make new database wizard",
// without windows, on the same build code (TDatabaseBuild).
#include "kvn.h"

#include "dbbuild.h"
#include "navengine.h"
#include "scenerypath.h"
#include "shell/programpaths.h"
#include "winpath.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Printed to standard output by run when kvn::wantsHelp accepts the arguments. The defaults it
// states, all areas and --out taken from --update, are the ones Options and parseOptions apply.
const char kHelp[] =
    "usage: kvn build-db --sim fs2000|fs2002|fs98 --library SCENERY.CFG|FILE.VIS --out OUT.kvd\n"
    "                    [--areas all|1,3,...] [--remove-duplicates] [--load DB.kvd ...]\n"
    "                    [--fs-path DIR] [--errors FILE] [--update OLD.kvd]\n"
    "\n"
    "Builds a database file from the simulator's scenery, as the program's\n"
    "\"Make new database wizard\" does.\n"
    "\n"
    "  --sim                the simulator generation of the scenery\n"
    "  --library            its scenery library: scenery.cfg (FS2000, FS2002) or a VIS\n"
    "                       file (FS98)\n"
    "  --out                the database file to write\n"
    "  --areas              the library's areas to scan, numbered from 1 in list order\n"
    "                       (default: all); they are scanned from the last to the first\n"
    "  --remove-duplicates  leave out VORs, NDBs and runways that repeat one scanned before\n"
    "  --load               database files loaded first: their airports are not written again\n"
    "  --fs-path            the simulator folder, instead of the one in the settings\n"
    "  --errors             where the scan errors go (three lines each), else standard error\n"
    "  --update             update OLD.kvd: scenery files unchanged since it was built are\n"
    "                       taken from its scenery index (OLD.kvx) instead of being scanned\n"
    "                       again; the result equals a full build. --out defaults to OLD.kvd.\n"
    "                       Without a usable index every file is scanned (said once)\n"
    "\n"
    "A progress line per area goes to standard error when it is a terminal. The magnetic\n"
    "variation table of the scenery is written to MAGVAR.DB in the program's system\n"
    "folder. Nothing is written to OUT.kvd unless the build succeeds. Beside OUT.kvd the\n"
    "build keeps its scenery index OUT.kvx for later updates.\n";

// Filled by parseOptions straight from the arguments. An empty string means the option was not
// given, and sim stays empty until --sim is read, which is how a missing --sim is told apart from
// the others.
struct Options {
    std::optional<BuildSimulator> sim;
    std::string library, out, areas = "all", fsPath, errors, update;
    bool removeDuplicates = false;
    std::vector<std::string> load;
};

// A host path made absolute (the build enters the simulator folder); a
// Windows path with a drive letter stays as it is.
std::string absoluteHost(const std::string& path) {
    // An empty path is returned unchanged, so unset options such as --errors or --update still
    // read as not given after run makes the paths absolute.
    if (path.empty() || krv::HasDriveLetter(path)) return path;
    std::error_code ec;
    const fs::path p = fs::absolute(path, ec);
    // If the current folder cannot be read, the path is kept as typed rather than failing the
    // command.
    return ec ? path : p.string();
}

// Walks the arguments once, left to right, and stops at the first bad one with error set. A
// repeated option overwrites its earlier value, except --load, which appends. Returns true only
// when error is still empty after the checks for required options.
bool parseOptions(const kvn::Args& args, Options& o, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as the option's value and moves i past it. An empty next
        // argument counts as missing, so '--out ""' fails with "--out needs a value".
        auto value = [&](std::string& into) {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                error = a + " needs a value";
                return false;
            }
            into = args[++i];
            return true;
        };
        if (a == "--sim") {
            std::string sim;
            if (!value(sim)) return false;
            if (sim == "fs2000")
                o.sim = BuildSimulator::Fs2000;
            else if (sim == "fs2002")
                o.sim = BuildSimulator::Fs2002;
            else if (sim == "fs98")
                o.sim = BuildSimulator::Fs98;
            else {
                error = "--sim must be fs2000, fs2002 or fs98, not '" + sim + "'";
                return false;
            }
        } else if (a == "--library") {
            if (!value(o.library)) return false;
        } else if (a == "--out") {
            if (!value(o.out)) return false;
        } else if (a == "--areas") {
            if (!value(o.areas)) return false;
        } else if (a == "--fs-path") {
            if (!value(o.fsPath)) return false;
        } else if (a == "--errors") {
            if (!value(o.errors)) return false;
        } else if (a == "--update") {
            if (!value(o.update)) return false;
        } else if (a == "--remove-duplicates") {
            o.removeDuplicates = true;
        } else if (a == "--load") {
            const size_t before = o.load.size();
            while (i + 1 < args.size() && args[i + 1].compare(0, 2, "--") != 0) o.load.push_back(args[++i]);
            if (o.load.size() == before) {
                error = "--load needs at least one database file";
                return false;
            }
        } else {
            error = "unknown argument '" + a + "'";
            return false;
        }
    }
    // With '--update OLD.kvd' and no --out, the new database is written over OLD.kvd.
    if (o.out.empty()) o.out = o.update;
    // The checks run in this order, so only the first missing required option is reported.
    if (!o.sim) error = "--sim is missing";
    else if (o.library.empty()) error = "--library is missing";
    else if (o.out.empty()) error = "--out is missing";
    return error.empty();
}

// The areas to scan: "all", or numbers from 1 separated by commas.
bool parseAreas(const std::string& text, size_t count, std::vector<bool>& checked, std::string& error) {
    // For "all" every area starts checked. Otherwise every area starts unchecked and each listed
    // number sets its own entry.
    checked.assign(count, text == "all");
    if (text == "all") return true;
    size_t start = 0;
    // The <= lets a trailing comma yield an empty last item, which is then rejected: '1,' fails on
    // ''.
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        const std::string item = text.substr(start, end - start);
        char* stop = nullptr;
        const long n = item.empty() ? 0 : std::strtol(item.c_str(), &stop, 10);
        // strtol must consume the whole item, so '3a' stops at 'a' and fails. A leading '+' or '-'
        // is refused even though strtol would read it.
        if (item.empty() || *stop != '\0' || item[0] == '+' || item[0] == '-') {
            error = "--areas: '" + item + "' is not an area number";
            return false;
        }
        // Numbers are 1-based. With 4 areas, '4' sets checked[3], while '0' or '5' fails. A number
        // too big for long comes back from strtol as LONG_MAX and fails here too. A repeated
        // number just sets the same entry again.
        if (n < 1 || size_t(n) > count) {
            error = "--areas: there is no area " + item + " (the library has " + std::to_string(count) + ")";
            return false;
        }
        checked[size_t(n - 1)] = true;
        start = end + 1;
    }
    return true;
}

// stat follows symbolic links, so a link to a regular file passes. A folder or a missing path does
// not.
bool isRegularFile(const std::string& hostPath) {
    struct stat st;
    return ::stat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Nothing changes state until the options are parsed and made absolute and the library and folder
// are checked. The areas are read from the library before --areas can be matched against their
// count. The --load databases are loaded before the build runs.
int run(const kvn::Args& args) {
    if (kvn::wantsHelp(args)) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    Options o;
    std::string error;
    if (!parseOptions(args, o, error)) return kvn::fail("build-db: " + error);
    // Made absolute here, before the build enters the simulator folder, so relative paths keep
    // meaning the folder the command was started in.
    o.library = absoluteHost(o.library);
    o.out = absoluteHost(o.out);
    o.errors = absoluteHost(o.errors);
    o.update = absoluteHost(o.update);
    if (!isRegularFile(HostPath(o.library))) return kvn::fail("build-db: " + o.library + ": no such file");
    // For FS98, --fs-path is not checked here.
    if (!o.fsPath.empty() && o.sim != BuildSimulator::Fs98) {
        struct stat st;
        if (::stat(HostPath(o.fsPath).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return kvn::fail("build-db: --fs-path " + o.fsPath + ": no such folder");
    }

    TBglScanObject scanner;
    TDatabaseBuild build(scanner);
    build.Simulator = *o.sim;
    build.SimulatorFolder = o.fsPath;
    build.Library = o.library;
    build.UpdateFrom = o.update;
    // Fills build.Areas from the library. Its number of AreaPaths is the upper bound parseAreas
    // checks --areas against.
    ReadBuildAreas(*o.sim, o.library, build.Areas, o.fsPath);
    if (!parseAreas(o.areas, build.Areas.AreaPaths.size(), build.Checked, error))
        return kvn::fail("build-db: " + error);

    if (!kvn::loadDatabases(o.load)) return 1;
    // 1 leaves out repeated VORs, NDBs and runways, as --remove-duplicates asks; 0 keeps them.
    SetDuplicateMode(o.removeDuplicates ? 1 : 0);
    ForceFolders(SystemFolder());  // "MAGVAR.DB" goes there

    // Progress lines are printed only when standard error is a terminal, so redirected standard
    // error holds only error lines and messages.
    if (::isatty(STDERR_FILENO)) {
        // The callback is given a 0-based area index. It prints area + 1 to match the numbering of
        // --areas and looks up that area's title in build.Areas.
        build.OnAreaDone = [&build](int percent, int area) {
            std::fprintf(stderr, "build-db: %3d%%  area %d: %s\n", percent, area + 1,
                         build.Areas.Titles[size_t(area)].c_str());
        };
    }
    const TDatabaseBuild::Result result = build.Run(o.out);

    // Stays true when the error lines go to standard error, so only a failed write to the --errors
    // file changes the exit status.
    bool errorsWritten = true;
    if (!o.errors.empty()) {
        int err = 0;
        errorsWritten = WriteErrorLines(HostPath(o.errors), build.ErrorLines, err);
        // The failure is reported but not returned, so the build's own result is still checked and
        // reported below.
        if (!errorsWritten) kvn::fail("build-db: " + o.errors + ": cannot write the error lines (" +
                                      std::to_string(err) + ")");
    } else {
        for (const std::string& line : build.ErrorLines) std::fprintf(stderr, "%s\n", line.c_str());
    }
    // A build that wrote nothing fails the command, even when its error lines were saved.
    if (!result.written()) return kvn::fail("build-db: " + kvn::oneLine(result.message));
    if (!result.notice.empty()) std::fprintf(stderr, "build-db: %s\n", kvn::oneLine(result.notice).c_str());
    // A written database still gives exit status 1 when the error lines could not be saved.
    return errorsWritten ? 0 : 1;
}

// Passes the command's name, its one-line description and run to kvn::Registration, as a
// namespace-scope object built at static initialisation.
const kvn::Registration reg({"build-db", "build a database file from the simulator's scenery", run});

}  // namespace
