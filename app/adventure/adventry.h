// The adventure maker's entry command (the main window's "A&dventures" and
// the flight plan window's adventure button): the plan being edited is kept
// in "kvadv32.tmp", the user chooses the plan to make an adventure of, the
// named shared memory "TFRMADVMAIN" keeps a second adventure maker out, the
// window runs modally, and afterwards the kept plan is back in the plan
// store whatever the adventure maker loaded.
#pragma once
#include <functional>
#include <string>

class QWidget;
class TfrmAdvMain;

namespace adv {

inline constexpr const char* kKeptPlanName = "kvadv32.tmp";
inline constexpr const char* kMakerMemoryName = "TFRMADVMAIN";

enum class EntryOutcome {
    NotKept,         // the plan could not be kept: nothing else happened
    Cancelled,       // no plan chosen
    InvalidPlan,     // the chosen file is no plan file
    AlreadyRunning,  // the shared memory could not be made (another maker runs)
    Shown,           // the window ran
};

struct EntryResult {
    EntryOutcome outcome = EntryOutcome::Cancelled;
    bool restored = false;  // the kept plan is back in the plan store
};

// Runs the command. WHILEOPEN (tests) runs once the window is shown, in
// place of the user; the window is closed after it unless it closed itself.
EntryResult RunAdventureMaker(QWidget* parent, const std::function<void(TfrmAdvMain&)>& whileOpen = {});

}  // namespace adv
