// The commands of the adventure maker's "Runways" tab: the proposal lists
// filled from the navigation database at every load, installing proposals
// (with their opposite ends when asked for), and adding, editing and
// deleting installed runways through the runway dialog. Every change saves
// the settings file; a refused entry changes nothing.
#pragma once
#include "tfrmadvmain.h"

namespace adv {

// Fills the two proposal lists for the window's plan: departure at the
// first plan item, arrival at the last.
void FillRunwayProposals(TfrmAdvMain& window);
// Runs one command of the tab.
void RunRunwayCommand(TfrmAdvMain& window, RunwayCommand command);
// Sets the runway hooks of HOOKS.
void InstallRunwayHooks(AdventureHooks& hooks);

}  // namespace adv
