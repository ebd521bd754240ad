/*
 * Implements the adventure maker's save command. GenerateAdventure runs CheckPlan and
 * CheckSettings, puts the chosen callsign into the record, saves the settings, and lets the window
 * pick a write module and a source file. It then calls the module's WriteAdv and hands the written
 * source to the CompileStep. Write modules are shared libraries opened through the scoped Library
 * class: QueryModuleSpec opens the module once to get the save dialog's filter, and callWriteAdv
 * opens it again to write. A Restore guard in GenerateAdventure puts the record back from a backup
 * on every return, so only the window handle and the callsign fields keep the values set during
 * the run.
 */
#include "advgenerate.h"

#include "shell/dialogs.h"
#include "shell/settingstable.h"
#include "shell/sharedtexts.h"
#include "shell/textformat.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <sys/stat.h>

namespace adv {

namespace {

namespace fs = std::filesystem;

// CheckPlan returns these texts, and GenerateAdventure shows them unchanged.
constexpr char kTooFewLegs[] = "Invalid flight Plan. Needs at least one leg between\rdeparture and destination";
constexpr char kLastNotAirport[] = "Invalid flight Plan. Last waypoint must be airport type";
constexpr char kChatterChanged[] =
    "ATC Chatter combination file has changed.\rSave it and set it for use with current adventure?";
// FormatText fills in the two speeds as doubles, so the record's integer speeds are converted
// before formatting.
constexpr char kSpeeds[] =
    "Minimum approach speed is greater than maximum\rCurrent min. speed = %0.0f, Current max. Speed = %0.0f";
constexpr char kNoDepartureRunway[] = "You must at least add a departure runway";
constexpr char kNoArrivalRunway[] = "You must at least add an arrival runway";
constexpr char kDepMinLow[] =
    "Minimum departure altitude is too low\nCurrent Departure Altitude = %d, Current Minimum Altitude = %d";
constexpr char kDepMaxLow[] =
    "Maximum departure altitude is too low\rCurrent Departure Altitude = %d, Current Maximum Altitude = %d";
constexpr char kArrMinLow[] =
    "Minimum arrival altitude is too low\rCurrent Arrival Altitude = %d, Current Minimum Altitude = %d";
constexpr char kDepMinAboveMax[] =
    "Minimum departure altitude is greater than maximum\rCurrent min. = %d, Current max. = %d";
constexpr char kArrMinAboveMax[] =
    "Minimum arrival altitude is greater than maximum\rCurrent min. = %d, Current max. = %d";
constexpr char kMissedLow[] =
    "Missed Approach altitude must be greater than Arrival altitude\rArrival Altitude = %d, current Missed "
    "Approach Altitude = %d";

// These are the save dialog's defaults; the module's own filter and extension replace them when it
// exports GetAdventureModuleSpec.
constexpr char kSaveTitle[] = "Save adventure source as";
constexpr char kDefaultFilter[] = "Adventure Source Files (*.APL)|*.APL|All files (*.*)|*.*";
constexpr char kDefaultExt[] = "APL";
constexpr char kCreating[] = "Creating adventure source code...";
// This is filled with the module path, the error code and that code's system message.
constexpr char kNoWriteAdv[] = "Error. Can't load %s\nFunction WriteAdv() not found\rWIN32 Error #%d\r(%s)";
constexpr char kModuleError[] = "Error detected from %s";
constexpr char kCantSave[] = "Can't save adventure source";
constexpr char kCompileOff[] =
    "Adventure source saved as %s\r(Compilation switched off).\rTo compile adventure, be sure to turn on\rthe "
    "'Compile Adventure' flag on Flags tab-sheet\r\rNOTE: some adventure write modules\rhave their own "
    "compilation method and might require this flag off anyway.";
constexpr char kCantCopyBriefing[] = "Can't copy %s\rto %s";

// A library loaded for one call, released when this goes away.
class Library {
public:
    // RTLD_NOW resolves every symbol when the library loads, so a library with unresolved
    // references fails here rather than at the WriteAdv call; RTLD_LOCAL keeps its symbols out of
    // later lookups.
    explicit Library(const std::string& path) : handle_(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
    ~Library() {
        if (handle_) ::dlclose(handle_);
    }
    // Copying is not allowed because two copies would both dlclose the same handle.
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    bool loaded() const { return handle_ != nullptr; }
    // When the load failed this returns null without calling dlsym, so callers only need to test
    // the entry.
    void* entry(const char* name) const { return handle_ ? ::dlsym(handle_, name) : nullptr; }

private:
    void* handle_;
};

// The system error code for a library that would not load: the file's own
// problem, or "no loadable library".
int loadError(const std::string& path) {
    struct stat st;
    // If stat fails, its own errno is returned, for example ENOENT for a missing file; a file that
    // exists but that dlopen rejected is reported as ENOEXEC.
    return ::stat(path.c_str(), &st) != 0 ? errno : ENOEXEC;
}

QString q(const std::string& s) { return QString::fromStdString(s); }

std::string trimmed(const std::string& s) {
    // For example, "  /out \n" becomes "/out", and an all-blank text becomes empty.
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    const size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// Calls WriteAdv of MODULEPATH with SOURCE and RECORD, showing every failure.
Outcome callWriteAdv(const std::string& modulePath, const std::string& source, AdventureRecord& record) {
    // The library stays loaded until lib goes out of scope, which happens after WriteAdv has
    // returned.
    Library lib(modulePath);
    if (!lib.loaded()) {
        const int code = loadError(modulePath);
        ShowErrorFmt(Txt(SharedText::CantLoadLibrary), modulePath, code, SysErrorMessage(code));
        ShowError(kCantSave);
        return Outcome::NotLoaded;
    }
    // A missing export is reported with ENOSYS as the code.
    auto write = reinterpret_cast<WriteAdvProc>(lib.entry("WriteAdv"));
    if (!write) {
        const int code = ENOSYS;
        ShowErrorFmt(kNoWriteAdv, modulePath, code, SysErrorMessage(code));
        ShowError(kCantSave);
        return Outcome::NotLoaded;
    }
    // The module gets the live record by pointer and may change it; GenerateAdventure's restore
    // guard resets it afterwards.
    const int result = write(source.c_str(), &record);
    if (result == ADV_FAILED) {
        ShowErrorFmt(kModuleError, modulePath);
        ShowError(kCantSave);
        return Outcome::ModuleFailed;
    }
    // Any result other than ADV_FAILED and ADV_STOPPED counts as written.
    if (result == ADV_STOPPED) return Outcome::ModuleStopped;
    return Outcome::Written;
}

// The briefing next to the source goes next to the compiled adventure.
void copyBriefing(const std::string& source, const std::string& adventure) {
    fs::path from(source), to(adventure);
    // For example, /src/Trip.apl and /out/Trip.ADV give /src/Trip.brf, which is copied over
    // /out/Trip.brf.
    from.replace_extension(".brf");
    to.replace_extension(".brf");
    std::error_code ec;
    // If there is no briefing file, nothing is copied and no message is shown.
    if (!fs::is_regular_file(from, ec)) return;
    if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec))
        ShowSysError(FormatQ(kCantCopyBriefing, from.string(), to.string()), ec.value());
}

}  // namespace

std::optional<std::string> CheckPlan(const AdventureRecord& record) {
    const int count = PlanGetCount();
    int legItems = 0;
    PlanItem item;
    for (int i = 0; i < count; ++i) {
        PlanGetItem(&item, i);
        const int32_t type = item.Type;
        // Only items whose Type is neither 11 nor 12 count as legs here.
        if (type != 11 && type != 12) ++legItems;
    }
    const int32_t flags = record.Flags;
    // When ADV_FLAG_TOC_BOD is set in Flags, every item counts instead of only the leg items.
    const int counted = (flags & ADV_FLAG_TOC_BOD) ? count : legItems;
    // At least three counted items are needed. For example, departure, destination and one Type 11
    // item give 3 with ADV_FLAG_TOC_BOD set and pass, but give 2 without it and fail.
    if (counted <= 2) return kTooFewLegs;
    PlanGetItem(&item, count - 1);
    const int32_t lastType = item.Type;
    // The last item must have Type 4; otherwise the kLastNotAirport text is returned.
    if (lastType != 4) return kLastNotAirport;
    return std::nullopt;
}

std::optional<SettingProblem> CheckSettings(const AdventureRecord& r, int depElevation, int arrElevation,
                                            int departureRunways, int arrivalRunways) {
    const int32_t minSpeed = r.MinApproachSpeed, maxSpeed = r.MaxApproachSpeed;
    const int32_t depMin = r.DepMinAlt, depMax = r.DepMaxAlt, arrMin = r.ArrMinAlt, arrMax = r.ArrMaxAlt;
    const int32_t missed = r.MissedApproachAlt;
    // The checks run in a fixed order and only the first failure is returned, together with the
    // tab and control to focus. For example, speeds 90 and 80 fail here even when runways are
    // missing too. Equal speeds also fail.
    if (minSpeed >= maxSpeed)
        return SettingProblem{FormatText(kSpeeds, double(minSpeed), double(maxSpeed)), Tab::Aircraft,
                              Control::MinApproachSpeed};
    if (departureRunways <= 0) return SettingProblem{kNoDepartureRunway, Tab::Runways, Control::DepartureRunways};
    if (arrivalRunways <= 0) return SettingProblem{kNoArrivalRunway, Tab::Runways, Control::ArrivalRunways};
    // An elevation equal to a limit passes. For example, a departure elevation of 1500 with a
    // minimum of 1000 fails, and both numbers go into the text.
    if (depElevation > depMin)
        return SettingProblem{FormatText(kDepMinLow, depElevation, depMin), Tab::Altitudes, Control::DepMinAlt};
    if (depElevation > depMax)
        return SettingProblem{FormatText(kDepMaxLow, depElevation, depMax), Tab::Altitudes, Control::DepMaxAlt};
    if (arrElevation > arrMin)
        return SettingProblem{FormatText(kArrMinLow, arrElevation, arrMin), Tab::Altitudes, Control::ArrMinAlt};
    // The min/max order checks come after the elevation checks, so they are reached only once the
    // limits have passed the elevation checks.
    if (depMin > depMax)
        return SettingProblem{FormatText(kDepMinAboveMax, depMin, depMax), Tab::Altitudes, Control::DepMinAlt};
    if (arrMin > arrMax)
        return SettingProblem{FormatText(kArrMinAboveMax, arrMin, arrMax), Tab::Altitudes, Control::ArrMinAlt};
    // A missed approach altitude equal to the arrival elevation passes.
    if (arrElevation > missed)
        return SettingProblem{FormatText(kMissedLow, arrElevation, missed), Tab::Altitudes,
                              Control::MissedApproachAlt};
    return std::nullopt;
}

void PlanElevations(int& departure, int& arrival) {
    // Both stay zero when the plan is empty.
    departure = arrival = 0;
    const int count = PlanGetCount();
    if (count <= 0) return;
    PlanItem item;
    auto elevation = [&](int index) {
        PlanGetItem(&item, index);
        const double alt = item.Alt;
        // Non-finite altitudes and altitudes of 2e9 or more in size read as 0, so the int
        // conversion cannot overflow; for example, 1234.6 becomes 1235.
        return std::isfinite(alt) && std::fabs(alt) < 2e9 ? int(std::nearbyint(alt)) : 0;
    };
    departure = elevation(0);
    arrival = elevation(count - 1);
}

std::string AdventurePath(const std::string& outputFolder, const std::string& source) {
    fs::path name = fs::path(source).filename();
    name.replace_extension(".ADV");
    std::string folder = trimmed(outputFolder);
    // For example, folder " /games/adv " with source /home/p/Trip.apl gives /games/adv/Trip.ADV,
    // and an empty folder gives /home/p/Trip.ADV.
    if (folder.empty()) return (fs::path(source).parent_path() / name).string();
    if (folder.back() != '/') folder += '/';
    return folder + name.string();
}

bool QueryModuleSpec(const std::string& modulePath, ModuleSpec& spec) {
    // SPEC is cleared first, so it holds empty texts when the library would not load or has no
    // GetAdventureModuleSpec.
    std::memset(&spec, 0, sizeof spec);
    Library lib(modulePath);
    auto get = reinterpret_cast<GetAdventureModuleSpecProc>(lib.entry("GetAdventureModuleSpec"));
    if (!get) return false;
    ModuleSpec filled;
    std::memset(&filled, 0, sizeof filled);
    get(&filled);
    // The texts are copied into SPEC, cut to its field sizes, while lib still holds the library
    // open.
    SetFieldText(spec.Filter, FieldText(filled.Filter));
    SetFieldText(spec.DefaultExt, FieldText(filled.DefaultExt));
    return true;
}

GenerationInput ProgramGenerationInput(int32_t windowHandle) {
    GenerationInput in;
    PlanElevations(in.depElevation, in.arrElevation);
    in.windowHandle = windowHandle;
    // This reads the PlanPath setting; the save dialog starts in that folder.
    in.planFolder = settings::ReadString("PlanPath");
    in.outputFolder = OutputFolder();
    in.moduleList = WriteModuleListPath();
    return in;
}

GenerationResult GenerateAdventure(RecordOwner& owner, GenerationWindow& window, CompileStep& compile,
                                   const GenerationInput& input) {
    AdventureRecord& record = owner.record();
    GenerationResult result;

    // 1. The backup; whatever happens below, the record comes back from it,
    // with what the command itself sets on the way (the window handle, the
    // callsign).
    AdventureRecord kept = record;
    // This is the owner's replacement count before the work; a change afterwards means a module
    // sent in a replacement record.
    const int replacementsBefore = owner.replacements();
    // The window handle is set in both the backup and the live record, so it survives the restore.
    kept.WindowHandle = input.windowHandle;
    record.WindowHandle = input.windowHandle;
    // Restore holds this by reference, so when the guard fires it sees whether BeginWork has run.
    bool working = false;
    struct Restore {
        RecordOwner& owner;
        GenerationWindow& window;
        const AdventureRecord& kept;
        int replacementsBefore;
        const bool& working;
        // This runs on every return below. The record is put back before EndWork and
        // RecordRestored, so the window sees the backup when it refreshes and saves.
        ~Restore() {
            owner.record() = kept;
            if (working) window.EndWork();
            // A record a module sent in was taken and saved; the controls and
            // the file follow the record back.
            if (owner.replacements() != replacementsBefore) {
                window.RecordRestored();
                window.SaveSettings();
            }
        }
    } restore{owner, window, kept, replacementsBefore, working};

    // 2. The plan.
    if (auto problem = CheckPlan(record)) {
        ShowError(q(*problem));
        // Returns before the module step leave the outcome at its default, Refused.
        return result;
    }

    // 3. A changed chatter list.
    if (window.ChatterChanged() && Ask(kChatterChanged) == QMessageBox::Yes) window.SaveChatter();

    // 4. The settings.
    if (auto problem = CheckSettings(record, input.depElevation, input.arrElevation, window.DepartureRunwayCount(),
                                     window.ArrivalRunwayCount())) {
        ShowError(q(problem->text));
        window.FocusControl(problem->tab, problem->control);
        return result;
    }

    // 5. The callsign, then the settings file.
    const std::vector<Callsign> callsigns = window.Callsigns();
    if (!callsigns.empty()) {
        int index = window.SelectedCallsign();
        // A missing or out-of-range selection falls back to the first callsign.
        if (index < 0 || size_t(index) >= callsigns.size()) index = 0;
        const Callsign& c = callsigns[size_t(index)];
        record.CallsignIndex = index;
        SetFieldText(record.CallsignWav, c.file);
        // The description is cut to MaxCallsignDescription characters before it is stored.
        SetFieldText(record.CallsignName, c.name.substr(0, MaxCallsignDescription));
        // The callsign is copied into the backup as well, so the chosen callsign is what the
        // restore leaves in the record.
        kept.CallsignIndex = record.CallsignIndex;
        std::memcpy(kept.CallsignWav, record.CallsignWav, sizeof kept.CallsignWav);
        std::memcpy(kept.CallsignName, record.CallsignName, sizeof kept.CallsignName);
    }
    // The settings file is written with the callsign in place; if SaveSettings fails, the window
    // has already reported it.
    if (!window.SaveSettings()) return result;

    // 6. The write module.
    const std::optional<std::string> module = window.ChooseModule(ReadWriteModules(input.moduleList));
    // An empty path counts as cancelled too.
    if (!module || module->empty()) {
        result.outcome = Outcome::Cancelled;
        return result;
    }
    result.modulePath = *module;

    // 7. The source file.
    FileDialogOptions dlg;
    dlg.title = kSaveTitle;
    dlg.folder = q(input.planFolder);
    dlg.filter = kDefaultFilter;
    dlg.defaultExt = kDefaultExt;
    dlg.overwritePrompt = true;
    ModuleSpec spec;
    // This loads the module only to read its spec; callWriteAdv loads it again for the writing.
    if (QueryModuleSpec(*module, spec)) {
        dlg.filter = QString::fromLatin1(spec.Filter);
        dlg.defaultExt = QString::fromLatin1(spec.DefaultExt);
    }
    // A confirmed dialog with no file name is also treated as cancelled.
    if (!ChooseSaveFile(dlg) || dlg.fileName.isEmpty()) {
        result.outcome = Outcome::Cancelled;
        return result;
    }
    const std::string source = dlg.fileName.toStdString();
    result.sourcePath = source;

    // 8. The module writes the source.
    window.BeginWork(kCreating);
    // This is set right after BeginWork, so from here on the guard calls EndWork on every return.
    working = true;
    result.outcome = callWriteAdv(*module, source, record);
    // callWriteAdv has already shown any failure; ModuleStopped returns without a message.
    if (result.outcome != Outcome::Written) return result;

    // 9.-11. The compile step.
    const std::string adventure = AdventurePath(input.outputFolder, source);
    result.adventurePath = adventure;
    // The batch file is written for every written source, whatever the compile switch says.
    compile.WriteBatchFile(source, adventure, record);
    const int32_t flags = record.Flags;
    if (flags & ADV_FLAG_COMPILE_ON_SAVE) {
        std::error_code ec;
        // Any old adventure file is removed first, with errors ignored, so the compiler runs with
        // no file at ADVENTURE; the briefing is copied only on this path.
        fs::remove(adventure, ec);
        compile.Compile(source, adventure, record);
        copyBriefing(source, adventure);
    } else {
        ShowInfo(FormatQ(kCompileOff, source));
    }
    return result;
}

}  // namespace adv
