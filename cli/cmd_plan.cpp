// kvn plan: compose, route, compute, save and export a flight plan.
#include "kvn.h"

#include "aircraftfile.h"
#include "fpmodules.h"
#include "magvardb.h"
#include "navengine.h"
#include "planfile.h"
#include "programfolder.h"
#include "plangrid.h"
#include "settings.h"
#include "settingskey.h"
#include "shell/sharedtexts.h"
#include "shell/textformat.h"
#include "sidstar.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const char kHelp[] =
    "usage: kvn plan --db DB.kvd [DB.kvd ...] [IDENT ...] [options]\n"
    "\n"
    "Composes a flight plan from navaid identifiers of the loaded databases (in\n"
    "order; an identifier that several navaids share takes the one nearest the\n"
    "previous item, and an airport first for the first and last item), computes\n"
    "it for the aircraft and prints the navigation log. Headings are magnetic\n"
    "through the variation table system/MAGVAR.DB of the program folder.\n"
    "\n"
    "  --db FILE             a database to load (repeatable; further *.kvd\n"
    "                        arguments are databases too)\n"
    "  --open FILE.PLN       start from a saved plan (identifiers are appended)\n"
    "  --route               fill the legs with navaids (automatic routing)\n"
    "  --average NM          average leg of the routing (default: setting, 200)\n"
    "  --ndb / --no-ndb      use NDBs for routing (default: setting, on)\n"
    "  --fixes / --no-fixes  generate GPS fixes where no navaid serves (default: on)\n"
    "  --airports            use airports for routing too\n"
    "  --aircraft NAME       compute for this aircraft of AIRCRAFT.KVN (default:\n"
    "                        the active aircraft); the active aircraft is not changed\n"
    "  --csv                 print the log as comma separated values\n"
    "  --save FILE.PLN       write the plan file\n"
    "  --export MODULE FILE  export through a flight plan export module, named by\n"
    "                        its description or file name (e.g. \"MS GPS\")\n"
    "  --sid FILE.SID        insert a SID behind the departure, before routing\n"
    "  --star FILE.STA       insert a STAR in front of the destination, before routing\n";

// The parsed command line; the optional fields stay empty when their option is absent, so run
// falls back to the stored settings (AverageDistance, UseNdb, GenGps), while the plain flags
// default to off.
struct Options {
    std::vector<std::string> dbs, idents;
    std::string open, aircraft, save, exportModule, exportFile, sid, star;
    bool route = false, csv = false;
    std::optional<int> average;
    std::optional<bool> ndb, fixes;
    bool airports = false;
};

// Goes through unsigned char so that bytes above 127 never reach std::tolower as negative values.
std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Needs at least one character before the extension: ".kvd" alone (size 4) is not a database name,
// while "A.KVD" is, since the suffix is compared in lower case.
bool isDatabaseName(const std::string& a) {
    return a.size() > 4 && lower(a.substr(a.size() - 4)) == ".kvd";
}

// Returns an error text or nullopt. A word not starting with "--" is an identifier; after --db,
// the following words ending in .kvd are taken as further databases up to the first that does not,
// so "--db a.kvd b.KVD VOR1" loads two databases and keeps VOR1 as an identifier.
std::optional<std::string> parse(const kvn::Args& args, Options& o) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument and advances i, so the loop skips it; at the end of args it
        // returns false and leaves out untouched. An empty value is accepted here.
        auto value = [&](std::string& out) -> bool {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--db") {
            if (!value(v)) return "--db needs a file";
            o.dbs.push_back(v);
            while (i + 1 < args.size() && isDatabaseName(args[i + 1])) o.dbs.push_back(args[++i]);
        } else if (a == "--open") {
            if (!value(o.open)) return "--open needs a plan file";
        } else if (a == "--route") {
            o.route = true;
        } else if (a == "--average") {
            if (!value(v)) return "--average needs a number of nautical miles";
            char* end = nullptr;
            long n = std::strtol(v.c_str(), &end, 10);
            // strtol leaves end at the first unparsed character: "200nm" fails on *end, "0" and
            // "3000" on the range, and "" on n < 1, since strtol gives 0 for it.
            if (!end || *end || n < 1 || n > 2500) return "--average takes 1 to 2500 NM";
            o.average = int(n);
        } else if (a == "--ndb" || a == "--no-ndb") {
            // A later --ndb or --no-ndb overrides an earlier one; leaving out both keeps the
            // setting.
            o.ndb = a == "--ndb";
        } else if (a == "--fixes" || a == "--no-fixes") {
            o.fixes = a == "--fixes";
        } else if (a == "--airports") {
            o.airports = true;
        } else if (a == "--aircraft") {
            if (!value(o.aircraft)) return "--aircraft needs a name";
        } else if (a == "--csv") {
            o.csv = true;
        } else if (a == "--save") {
            if (!value(o.save)) return "--save needs a file";
        } else if (a == "--sid") {
            if (!value(o.sid)) return "--sid needs a procedure file";
        } else if (a == "--star") {
            if (!value(o.star)) return "--star needs a procedure file";
        } else if (a == "--export") {
            // Both values are required; "--export MS" at the end of the line fails even though the
            // module was read.
            if (!value(o.exportModule) || !value(o.exportFile)) return "--export needs a module and a file";
        } else if (a.rfind("--", 0) == 0) {
            return "unknown option " + a;
        } else {
            o.idents.push_back(a);
        }
    }
    if (o.dbs.empty()) return "no database: give one with --db";
    if (o.idents.empty() && o.open.empty()) return "no navaids: give identifiers or --open";
    return std::nullopt;
}

// Reads at most width bytes of a fixed field that need not end in NUL, then drops trailing spaces
// and control bytes (<= 32); "ABC  " in a field of 6 gives "ABC".
std::string trimmed(const char* text, size_t width) {
    size_t n = strnlen(text, width);
    while (n > 0 && static_cast<unsigned char>(text[n - 1]) <= 32) --n;
    return std::string(text, n);
}

// The navaid for IDENT: several candidates go to the one nearest the previous
// item; for the first and the last item an airport comes first.
int findNavaid(const std::string& ident, bool end, const PlanItem* previous) {
    // A linear scan of the whole loaded database, comparing the trimmed Id field
    // case-insensitively; the returned value indexes GetNavDatabasePtr().
    const BglItem* db = GetNavDatabasePtr();
    const int n = GetBglItemsCount();
    const std::string wanted = lower(ident);
    std::vector<int> matches;
    for (int i = 0; i < n; ++i)
        if (lower(trimmed(db[i].Id, sizeof db[i].Id)) == wanted) matches.push_back(i);
    // With end set and at least one airport among the matches, every non-airport match is dropped;
    // if none is an airport, all matches stay.
    if (end && std::any_of(matches.begin(), matches.end(), [&](int i) { return db[i].Type == NAV_APT; }))
        std::erase_if(matches, [&](int i) { return db[i].Type != NAV_APT; });
    if (matches.empty()) return -1;
    // Without a previous item, the first match in database order wins.
    if (!previous) return matches.front();
    int best = matches.front();
    // -1 marks "nothing measured yet", so the first candidate always takes it; later ones replace
    // it only on a strictly smaller distance, so a tie keeps the earlier database entry.
    double bestDist = -1;
    for (int i : matches) {
        double c = 0, d = 0;
        GetDistEx(previous->Lat, previous->Lon, db[i].Lat, db[i].Lon, &d, &c);
        if (bestDist < 0 || d < bestDist) best = i, bestDist = d;
    }
    return best;
}

PlanItem planItemOf(const BglItem& r) {
    PlanItem p;
    // Zeroing first leaves every field not copied below at 0 and NUL-terminates the name, which
    // gets at most 30 bytes of trimmed text.
    std::memset(&p, 0, sizeof p);
    p.Type = r.Type;
    p.Lat = r.Lat;
    p.Lon = r.Lon;
    p.Alt = r.Alt;
    p.Freq = r.Freq;
    std::memcpy(p.Id, r.Id, sizeof p.Id);
    // Byte 5 is forced to NUL whatever the database held, so the identifier reads as at most five
    // characters.
    p.Id[5] = '\0';
    const std::string name = trimmed(r.Name, sizeof r.Name);
    std::memcpy(p.Name, name.data(), std::min<size_t>(name.size(), 30));
    p.MagDev = r.MagDev;
    p.Course = r.Course;
    p.Range = r.Range;
    return p;
}

fs::path programFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // The executable's folder from /proc/self/exe, or the current directory when that link cannot
    // be read; either way it goes through krv::DataProgramFolder.
    return krv::DataProgramFolder(ec ? fs::current_path() : exe.parent_path());
}

fs::path systemFolder() {
    const std::string set = krv::Settings::Instance().readString(krv::SettingsKey, "ProgramPath", "");
    // The ProgramPath setting wins only when it names an existing directory; otherwise
    // programFolder()/system is used, both for MAGVAR.DB and for the aircraft file.
    if (!set.empty() && fs::is_directory(set)) return set;
    return programFolder() / "system";
}

// Computes with another aircraft without changing the user's settings: the
// process works on a copy of the settings while it lives.
class SettingsOverlay {
public:
    // Makes a unique folder with mkdtemp, copies registry.reg into it when the default folder has
    // one (a failed copy is ignored through ec), remembers the old KORVANE_SETTINGS and points the
    // variable at the new folder.
    bool begin(std::string* error) {
        const fs::path from = krv::Settings::DefaultFolder();
        char templ[] = "/tmp/kvn-settings-XXXXXX";
        if (!mkdtemp(templ)) {
            *error = "cannot make a temporary settings folder";
            return false;
        }
        dir_ = templ;
        std::error_code ec;
        if (fs::exists(from / "registry.reg")) fs::copy_file(from / "registry.reg", dir_ / "registry.reg", ec);
        const char* old = std::getenv("KORVANE_SETTINGS");
        if (old) old_ = old;
        setenv("KORVANE_SETTINGS", dir_.c_str(), 1);
        return true;
    }
    // Does nothing when begin never succeeded (dir_ empty); otherwise restores or removes the
    // variable and deletes the temporary folder.
    ~SettingsOverlay() {
        if (dir_.empty()) return;
        if (old_) setenv("KORVANE_SETTINGS", old_->c_str(), 1);
        else unsetenv("KORVANE_SETTINGS");
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

private:
    fs::path dir_;
    // Empty when the variable was unset before begin, so the destructor unsets it rather than
    // setting it to an empty value.
    std::optional<std::string> old_;
};

// The aircraft a saved plan carries: the one chosen on the command line.
class ChosenAircraft : public AircraftExchange {
public:
    explicit ChosenAircraft(const AircraftSpec& s) : spec_(s) {}
    // Plan reading and writing get the command line's aircraft as the active one, and any attempt
    // to change it is ignored.
    bool activeAircraft(AircraftSpec& out) override {
        out = spec_;
        return true;
    }
    void setActiveAircraft(const AircraftSpec&) override {}

private:
    AircraftSpec spec_;
};

// The first row holds the headers, then one row per plan item numbered from 1. CSV uses no
// thousands separator, quotes every field and ends lines with CRLF; text pads each column to its
// widest cell.
void printTable(bool csv) {
    const int n = PlanGetCount();
    std::vector<std::array<std::string, kPlanGridColumns>> rows;
    std::array<std::string, kPlanGridColumns> header;
    for (int c = 0; c < kPlanGridColumns; ++c) header[size_t(c)] = PlanGridHeaders()[size_t(c)];
    rows.push_back(header);
    const NumberStyle style = csv ? NumberStyle{"", "."} : NumberStyle{",", "."};
    for (int i = 0; i < n; ++i) {
        PlanItem p;
        PlanGetItem(&p, i);
        rows.push_back(PlanGridRow(p, i + 1, style));
    }
    if (csv) {
        for (const auto& r : rows) {
            std::string line;
            for (size_t c = 0; c < r.size(); ++c) {
                std::string f = r[c];
                size_t at = 0;
                while ((at = f.find('"', at)) != std::string::npos) f.insert(at, 1, '"'), at += 2;
                line += (c ? ",\"" : "\"") + f + "\"";
            }
            std::printf("%s\r\n", line.c_str());
        }
        return;
    }
    // Widths in characters (the degree sign is two bytes of UTF-8).
    auto width = [](const std::string& s) {
        size_t w = 0;
        // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so "12°" (4 bytes)
        // measures 3.
        for (unsigned char ch : s) w += (ch & 0xC0) != 0x80;
        return w;
    };
    std::array<size_t, kPlanGridColumns> w{};
    for (const auto& r : rows)
        for (size_t c = 0; c < r.size(); ++c) w[c] = std::max(w[c], width(r[c]));
    for (const auto& r : rows) {
        std::string line;
        for (size_t c = 0; c < r.size(); ++c) {
            const std::string& f = r[c];
            const std::string pad(w[c] - width(f), ' ');
            // Columns 1 to 3 are padded on the right and all others on the left, with two spaces
            // between columns.
            const bool left = c == 1 || c == 2 || c == 3;
            line += left ? f + pad : pad + f;
            if (c + 1 < r.size()) line += "  ";
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        std::printf("%s\n", line.c_str());
    }
}

int run(const kvn::Args& args) {
    if (kvn::wantsHelp(args)) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    Options o;
    if (auto err = parse(args, o)) return kvn::fail("plan: " + *err);
    // loadDatabases reports its own failures, so only the exit status is returned here.
    if (!kvn::loadDatabases(o.dbs)) return 1;
    // Courses and headings are magnetic through the program's variation table,
    // as in the program itself.
    if (!MagTableExists()) LoadMagVarFile((systemFolder() / "MAGVAR.DB").string());
    krv::Settings& settings = krv::Settings::Instance();
    const char* key = krv::SettingsKey;

    // The aircraft.
    std::optional<AircraftSpec> chosen;
    // Declared before the aircraft lookup so that it lives for the rest of run; once begin has
    // succeeded, every later return, failures included, runs its destructor.
    SettingsOverlay overlay;
    if (!o.aircraft.empty()) {
        krv::aircraft::AircraftFileData data;
        const std::string file = krv::aircraft::AircraftFilePath(systemFolder().string());
        if (auto e = krv::aircraft::ReadAircraftFile(file, data, nullptr))
            return kvn::fail("plan: " + e->message);
        // Names are compared case-insensitively, and the first matching record wins; its position
        // is passed on with it.
        auto it = std::find_if(data.records.begin(), data.records.end(), [&](const AircraftSpec& s) {
            return lower(krv::aircraft::CraftNameOf(s)) == lower(o.aircraft);
        });
        if (it == data.records.end()) return kvn::fail("plan: no aircraft named \"" + o.aircraft + "\" in " + file);
        std::string err;
        // begin runs before the aircraft's values are written, so the write happens while
        // KORVANE_SETTINGS points at the temporary copy.
        if (!overlay.begin(&err)) return kvn::fail("plan: " + err);
        if (!krv::aircraft::WriteActiveAircraftSettings(krv::Settings::Instance(), *it,
                                                        int(it - data.records.begin())))
            return kvn::fail("plan: cannot set up the aircraft's values");
        chosen = *it;
    }

    // The items.
    if (!PlanCreate()) return kvn::fail("plan: out of memory");
    PlanClear();
    if (!o.open.empty()) {
        // Without a chosen aircraft, keep holds an empty spec but is never used, because the
        // reader gets nullptr.
        ChosenAircraft keep(chosen.value_or(AircraftSpec{}));
        const int r = ReadPlanFile(o.open.c_str(), PlanAddItem, chosen ? &keep : nullptr);
        if (r == kNotAPlanFile) return kvn::fail("plan: " + FormatText(Txt(SharedText::InvalidPlanFormat), o.open));
        if (r != kPlanFileRead) return kvn::fail("plan: cannot read " + o.open);
    }
    for (size_t k = 0; k < o.idents.size(); ++k) {
        PlanItem prev;
        const bool hasPrev = PlanGetCount() > 0;
        if (hasPrev) PlanGetItem(&prev, PlanGetCount() - 1);
        // An identifier counts as an end when it is the first and the opened plan added nothing,
        // or when it is the last; after --open, the first identifier instead takes the navaid
        // nearest the plan's last item. A single identifier without a plan is both.
        const bool end = (k == 0 && !hasPrev) || k + 1 == o.idents.size();
        const int idx = findNavaid(o.idents[k], end, hasPrev ? &prev : nullptr);
        if (idx < 0) return kvn::fail("plan: unknown navaid \"" + o.idents[k] + "\"");
        const PlanItem item = planItemOf(GetNavDatabasePtr()[idx]);
        if (!PlanAddItem(&item)) return kvn::fail("plan: the plan is full (800 items)");
    }

    // Procedures, with the rules of the plan window's Insert Sid and Insert Star.
    for (const auto& [kind, file] : {std::pair{sidstar::KindSid, o.sid}, std::pair{sidstar::KindStar, o.star}}) {
        if (file.empty()) continue;
        std::string message = sidstar::InsertProcedure(file, kind);
        if (!message.empty()) {
            for (char& c : message)
                if (c == '\r') c = ' ';
            return kvn::fail("plan: " + message);
        }
    }

    // Routing with the options of the plan window.
    if (o.route && PlanGetCount() >= 2) {
        // Command-line values override the settings; the fallbacks are 200 NM, a deviation of 22,
        // NDBs on and fixes on.
        const int average = o.average.value_or(settings.readInt(key, "AverageDistance", 200));
        const int deviation = settings.readInt(key, "MaxDeviation", 22);
        const int ndb = o.ndb.value_or(settings.readInt(key, "UseNdb", 1) != 0);
        const int fixes = o.fixes.value_or(settings.readInt(key, "GenGps", 1) != 0);
        if (PlanGetCount() == 2) {
            PlanAutoRoute(average, ndb, fixes, deviation, o.airports, nullptr);
        } else {
            const int speedMode = settings.readInt(key, "SpeedMode", 0);
            const int manualSpeed = speedMode ? settings.readInt(key, "ManualSpeed", 280) : 0;
            const int cruise = settings.readInt(key, "CruiseAlt", 10000);
            const int mode = settings.readInt(key, "AltitudeMode", 0);
            // Each leg from the last to the first, so the indexes before it stay.
            for (int leg = PlanGetCount() - 1; leg >= 1; --leg) {
                int star = -1;
                for (int i = 0; i < PlanGetCount(); ++i) {
                    PlanItem p;
                    PlanGetItem(&p, i);
                    if (p.Type >= NAV_STAR_VOR && p.Type <= NAV_STAR_FIX) {
                        star = i;
                        break;
                    }
                }
                PlanAutoRouteEx(average, ndb, fixes, deviation, o.airports, nullptr, leg, star, speedMode,
                                manualSpeed, cruise, mode);
            }
        }
    }

    int buildState = 0;
    // A non-zero state only adds a warning on stderr; the log is still printed and the plan still
    // saved or exported.
    PlanBuild(&buildState);
    if (buildState) std::fprintf(stderr, "kvn: plan: a wind is stronger than the aircraft; times and fuel are incomplete\n");
    printTable(o.csv);

    if (!o.save.empty()) {
        ChosenAircraft keep(chosen.value_or(AircraftSpec{}));
        const int err = WritePlanFile(o.save.c_str(), PlanGetItem, chosen ? &keep : nullptr);
        // A non-zero return is a failure; a positive value is passed to SysErrorMessage as an
        // error number, and any other value is shown as EIO.
        if (err != 0) return kvn::fail("plan: cannot write " + o.save + ": " + SysErrorMessage(err > 0 ? err : EIO));
    }
    if (!o.exportModule.empty()) {
        // Messages from the module host go out through kvn::fail, and every question is answered
        // no.
        ModuleHostUi ui{[](const std::string& t) { kvn::fail("plan: " + t); },
                        [](const std::string& q) {
                            kvn::fail("plan: " + q + " (not asked here: no)");
                            return false;
                        }};
        TKRVExportFpObject host(programFolder().string(), ui);
        const int m = host.FindModule(o.exportModule);
        if (m < 0) return kvn::fail("plan: no export module \"" + o.exportModule + "\"");
        // The target is made absolute so that the module gets its folder with a trailing slash and
        // the full file path.
        fs::path target = fs::absolute(o.exportFile);
        host.SetFolder(m, target.parent_path().string() + "/");
        int error = 0;
        const int r = host.Execute(m, target.string(), &error);
        // Not calling the module and refusing are told apart; a refusal names the module and
        // includes the system text when an error number came back.
        if (r == FPL_NOT_CALLED) return kvn::fail("plan: the module was not called; nothing exported");
        if (r != FPL_OK) {
            if (error) return kvn::fail("plan: " + FormatText(Txt(SharedText::ModuleFailure), error,
                                                             host.GetDescription(m), SysErrorMessage(error)));
            return kvn::fail("plan: the module " + host.GetDescription(m) + " refused to export");
        }
    }
    return 0;
}

const kvn::Registration reg({"plan", "compose, route, compute, save and export a flight plan", run});

}  // namespace
