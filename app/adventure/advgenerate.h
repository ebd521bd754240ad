// Generation of an adventure source: the "Save" command of the adventure
// maker window, as plain code. The window (or a test) supplies what only it
// knows through GenerationWindow, and the compile step through CompileStep;
// message boxes and the save dialog go through the shell's dialog functions.
//
// The sequence: back up the record and put the window handle in; check the
// plan (leg count, last item an airport); offer to save a changed chatter
// list; check the settings (approach speeds, runways, altitudes) and focus
// the control of the first failing one; take the callsign into the record
// and save the settings; let the user choose a write module and the source
// file; call the module's WriteAdv; hand the source to the compile step (the
// batch file always, the compiler when the record's compile switch is on,
// else a notice). At the end the record is set back to the backup, except
// the callsign fields and WindowHandle set on the way.
#pragma once
#include "advfiles.h"
#include "advmessages.h"
#include "advrecord.h"

#include <optional>
#include <string>
#include <vector>

namespace adv {

// Tabs and controls that a failed check focuses.
enum class Tab { Flags, Weather, Frequencies, CallSign, Properties, Altitudes, Aircraft, Runways, AtcChatter, AddOns, Alternate };
enum class Control {
    MinApproachSpeed,
    DepartureRunways,
    ArrivalRunways,
    DepMinAlt,
    DepMaxAlt,
    ArrMinAlt,
    MissedApproachAlt,
};

// An item of the callsign list: its description and its file column (the
// sound file's name without extension).
struct Callsign {
    std::string name;
    std::string file;
};

// What the generation asks of the adventure maker window.
class GenerationWindow {
public:
    virtual ~GenerationWindow() = default;
    virtual int DepartureRunwayCount() = 0;
    virtual int ArrivalRunwayCount() = 0;
    // The chatter list changed since it was last saved; SaveChatter runs the
    // chatter list's save command.
    virtual bool ChatterChanged() = 0;
    virtual void SaveChatter() = 0;
    virtual std::vector<Callsign> Callsigns() = 0;
    virtual int SelectedCallsign() = 0;  // -1 when none is selected
    // Switches to TAB and focuses CONTROL.
    virtual void FocusControl(Tab tab, Control control) = 0;
    // Saves the settings file from the record; false when it could not be
    // written (the window has said so).
    virtual bool SaveSettings() = 0;
    // The module choice dialog "Choose adventure format" over MODULES: the
    // chosen library path, or nothing when cancelled.
    virtual std::optional<std::string> ChooseModule(const std::vector<WriteModule>& modules) = 0;
    // Hourglass and CAPTION while the module works; EndWork puts both back.
    virtual void BeginWork(const std::string& caption) = 0;
    virtual void EndWork() = 0;
    // The record was set back after a module had replaced it: refresh the
    // controls.
    virtual void RecordRestored() = 0;
};

// The compile step that follows a written source.
class CompileStep {
public:
    virtual ~CompileStep() = default;
    // The compiler batch file next to SOURCE; after every written source.
    virtual void WriteBatchFile(const std::string& source, const std::string& adventure,
                                const AdventureRecord& record) = 0;
    // The compiler run; only when the record's compile switch is on. An
    // existing file at ADVENTURE has been deleted before.
    virtual void Compile(const std::string& source, const std::string& adventure, const AdventureRecord& record) = 0;
};

struct GenerationInput {
    // Elevations of the first and last plan item, rounded, as taken when the
    // plan was loaded into the window (PlanElevations).
    int depElevation = 0;
    int arrElevation = 0;
    int32_t windowHandle = 0;
    std::string planFolder;    // where the save dialog starts ("PlanPath")
    std::string outputFolder;  // the adventure output folder ("AdvOutPut")
    std::string moduleList;    // the write module list file (WriteModuleListPath)
};

enum class Outcome {
    Refused,        // a plan or setting check failed, or the settings could not be saved
    Cancelled,      // module choice or save dialog cancelled
    NotLoaded,      // the library or its WriteAdv could not be loaded
    ModuleStopped,  // WriteAdv returned 2
    ModuleFailed,   // WriteAdv returned 7
    Written,        // source written and handed to the compile step
};

struct GenerationResult {
    Outcome outcome = Outcome::Refused;
    std::string modulePath;
    std::string sourcePath;
    std::string adventurePath;
};

// The input as the program's settings give it: the plan folder ("PlanPath"),
// the output folder, the module list and the plan store's elevations.
GenerationInput ProgramGenerationInput(int32_t windowHandle);

GenerationResult GenerateAdventure(RecordOwner& owner, GenerationWindow& window, CompileStep& compile,
                                   const GenerationInput& input);

// ---- the steps, for the window and the tests ----

// The plan check that fails first (the text of its message), or nothing.
std::optional<std::string> CheckPlan(const AdventureRecord& record);

struct SettingProblem {
    std::string text;
    Tab tab;
    Control control;
};
// The setting check that fails first, or nothing.
std::optional<SettingProblem> CheckSettings(const AdventureRecord& record, int depElevation, int arrElevation,
                                            int departureRunways, int arrivalRunways);

// The rounded Alt of the first and the last plan item (0 for an empty plan).
void PlanElevations(int& departure, int& arrival);

// OUTPUTFOLDER (trimmed, with a trailing "/") plus the file name of SOURCE
// with the extension ".ADV". An empty output folder keeps the adventure in
// the source's folder.
std::string AdventurePath(const std::string& outputFolder, const std::string& source);

// Asks the library at MODULEPATH for its ModuleSpec: true and SPEC filled
// (texts cut to their fields) when it exports GetAdventureModuleSpec.
bool QueryModuleSpec(const std::string& modulePath, ModuleSpec& spec);

}  // namespace adv
