// kvn sidstar: procedure files and the NavDash 2.5 SID/STAR exchange, on the
// code of the flight plan window's Sid/Star menu.
#include "kvn.h"

#include "navengine.h"
#include "planfile.h"
#include "shell/settingstable.h"
#include "shell/sharedtexts.h"
#include "shell/textformat.h"
#include "sidstar.h"

#include <cstdio>
#include <ctime>
#include <optional>

namespace {

// The help text; run prints it to stderr with status 1 when no arguments are given, and to stdout
// with status 0 on a help request.
const char kHelp[] =
    "usage: kvn sidstar save --kind sid|star [--comment TEXT] OUT PLAN.PLN\n"
    "       kvn sidstar navdash-import IN.txt OUT.PLN\n"
    "       kvn sidstar navdash-export --kind sid|star PLAN.PLN OUT.txt\n"
    "\n"
    "save            saves the VOR, NDB and fix items of a plan file as a SID (.SID)\n"
    "                or STAR (.STA) procedure file; the comment (59 characters at\n"
    "                most) goes into the file's header\n"
    "navdash-import  reads a NavDash 2.5 SID/STAR text file into a new plan file;\n"
    "                lines without speed or altitude take the plan window's default\n"
    "                speed and altitude (\"ManualSpeed\", \"ManualAltitude\")\n"
    "navdash-export  writes the SID or STAR items of a plan file as NavDash 2.5 text\n"
    "\n"
    "Nothing is written when a command fails.\n";

// Reading a plan here leaves the active aircraft alone.
class KeepAircraft : public AircraftExchange {
public:
    // Returning false hands no aircraft to the plan reader, and any aircraft the file carries is
    // dropped by the empty setter.
    bool activeAircraft(AircraftSpec&) override { return false; }
    void setActiveAircraft(const AircraftSpec&) override {}
};

// A message of the window on one line.
std::string oneLine(std::string text) {
    // Each run of CR and LF characters becomes one ": ", so "Cannot open\r\n\r\nX" gives "Cannot
    // open: X".
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            while (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n')) ++i;
            out += ": ";
        } else {
            out += text[i];
        }
    }
    return out;
}

int failWith(const std::string& message) { return kvn::fail("sidstar: " + oneLine(message)); }

std::optional<int> kindOf(const std::string& word) {
    if (word == "sid") return sidstar::KindSid;
    if (word == "star") return sidstar::KindStar;
    return std::nullopt;
}

// Options of the subcommands: --kind, --comment and the file names.
struct Parsed {
    std::optional<int> kind;
    std::optional<std::string> comment;
    std::vector<std::string> files;
    std::string error;
};

// takesKind and takesComment decide whether --kind and --comment are recognised; when they are
// not, they fail as unknown options. Parsing stops at the first error, a repeated option keeps its
// last value, and exactly two file names are required.
Parsed parse(const kvn::Args& args, bool takesKind, bool takesComment) {
    Parsed p;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (takesKind && a == "--kind") {
            // A missing word or one other than sid or star fails here; the assignment inside the
            // test leaves p.kind empty for a bad word.
            if (i + 1 >= args.size() || !(p.kind = kindOf(args[++i]))) {
                p.error = "--kind takes sid or star";
                return p;
            }
        } else if (takesComment && a == "--comment") {
            if (i + 1 >= args.size()) {
                p.error = "--comment needs a text";
                return p;
            }
            p.comment = args[++i];
        } else if (a.rfind("--", 0) == 0) {
            p.error = "unknown option " + a;
            return p;
        } else {
            p.files.push_back(a);
        }
    }
    // A missing kind is reported before a wrong number of files.
    if (takesKind && !p.kind) p.error = "--kind sid|star is needed";
    else if (p.files.size() != 2) p.error = "two files are needed (see 'kvn sidstar --help')";
    return p;
}

// Starts each read from a new, cleared plan filled through PlanAddItem; a file that is not a plan
// and a file that cannot be read give different messages.
bool readPlan(const std::string& file, std::string& error) {
    if (!PlanCreate()) {
        error = "out of memory";
        return false;
    }
    PlanClear();
    KeepAircraft keep;
    switch (ReadPlanFile(file.c_str(), PlanAddItem, &keep)) {
    case kPlanFileRead: return true;
    case kNotAPlanFile: error = FormatText(Txt(SharedText::InvalidPlanFormat), file); return false;
    default: error = Txt(SharedText::CantOpen) + file; return false;
    }
}

std::tm localNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r writes into the caller's zero-initialised struct.
    localtime_r(&now, &local);
    return local;
}

int save(const kvn::Args& args) {
    const Parsed p = parse(args, true, true);
    if (!p.error.empty()) return failWith("save: " + p.error);
    // The output comes first and the plan second, as in "save ... OUT PLAN.PLN".
    const std::string& out = p.files[0];
    std::string error;
    if (!readPlan(p.files[1], error)) return failWith("save: " + error);
    // Only a warning is printed; the comment is passed on uncut.
    if (p.comment && p.comment->size() > 59)
        std::fprintf(stderr, "kvn: sidstar: save: the comment is cut to 59 characters\n");
    // A non-zero code means nothing was saved and is turned into system error text.
    if (const int code = sidstar::SaveProcedure(out, *p.kind, p.comment.value_or("")))
        return failWith("save: " + std::string(sidstar::NotSaved) + ": " + SysErrorMessage(code));
    std::printf("%s%s\n", sidstar::SavedAs, out.c_str());
    return 0;
}

int navdashImport(const kvn::Args& args) {
    const Parsed p = parse(args, false, false);
    if (!p.error.empty()) return failWith("navdash-import: " + p.error);
    const std::string &in = p.files[0], &out = p.files[1];
    // Lines without a speed or altitude take these two settings, converted to double.
    const sidstar::NavDashDefaults defaults{double(settings::ReadInt("ManualSpeed")),
                                            double(settings::ReadInt("ManualAltitude"))};
    const sidstar::NavDashFile file = sidstar::ReadNavDashFile(in, defaults);
    // Checks run in order: the file could not be read, a line is bad, no items came out.
    if (file.readError)
        return failWith(std::string("navdash-import: ") + Txt(SharedText::CantOpen) + in + ": " + SysErrorMessage(file.readError));
    if (file.errorLine) return failWith("navdash-import: " + in + ": " + sidstar::NavDashErrorText(file));
    if (file.items.empty()) return failWith("navdash-import: " + in + ": " + sidstar::NoItemsInFile);
    if (!PlanCreate()) return failWith("navdash-import: out of memory");
    PlanClear();
    // The result of PlanAddItem is not checked here.
    for (const PlanItem& item : file.items) PlanAddItem(&item);
    if (const std::string leftOut = sidstar::NavDashLeftOutText(file); !leftOut.empty())
        std::fprintf(stderr, "kvn: sidstar: navdash-import: %s\n", leftOut.c_str());
    if (const int code = WritePlanFile(out.c_str()))
        return failWith("navdash-import: cannot write " + out + ": " + SysErrorMessage(code > 0 ? code : EIO));
    std::printf("%d items imported from %s into %s\n", PlanGetCount(), in.c_str(), out.c_str());
    return 0;
}

int navdashExport(const kvn::Args& args) {
    const Parsed p = parse(args, true, false);
    if (!p.error.empty()) return failWith("navdash-export: " + p.error);
    const std::string &plan = p.files[0], &out = p.files[1];
    std::string error;
    if (!readPlan(plan, error)) return failWith("navdash-export: " + error);
    // An empty plan is reported before a plan that holds no item of the requested kind.
    if (PlanGetCount() == 0) return failWith("navdash-export: " + std::string(Txt(SharedText::TooFewToExport)));
    if (!sidstar::PlanHasKind(*p.kind)) {
        // The window's advice names its menu; the first sentence says it here.
        const std::string text = sidstar::NoProcedureToExportText(*p.kind);
        // Keeps the text up to the first CR, or all of it when there is none.
        return failWith("navdash-export: " + text.substr(0, text.find('\r')));
    }
    if (const int code = sidstar::WriteNavDashFile(out, *p.kind, localNow()))
        return failWith("navdash-export: " + sidstar::CantCreateText(out, code));
    return 0;
}

int run(const kvn::Args& args) {
    if (args.empty()) {
        std::fputs(kHelp, stderr);
        return 1;
    }
    if (kvn::wantsHelp(args)) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    const std::string& what = args[0];
    // The first argument picks the subcommand, and the rest goes to it with that word removed.
    const kvn::Args rest(args.begin() + 1, args.end());
    if (what == "save") return save(rest);
    if (what == "navdash-import") return navdashImport(rest);
    if (what == "navdash-export") return navdashExport(rest);
    return failWith("unknown subcommand '" + what + "' (see 'kvn sidstar --help')");
}

const kvn::Registration reg({"sidstar", "SID/STAR procedure files and the NavDash 2.5 exchange", run});

}  // namespace
