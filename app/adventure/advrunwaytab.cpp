/*
 * Connects the Runways tab's lists and commands to the runway helpers. Proposals come from the
 * first and last plan items and are shown as rows of ProposalColumns text, which
 * RunwayFromProposal turns back into an entry. Installed runways live in the window's departure
 * and arrival vectors, whose order matches the rows of lstDepartureRwy and lstArrivalRwy. A
 * command that changes a vector calls RunwaysChanged afterwards, and a refused or cancelled
 * command returns before that call.
 */
#include "advrunwaytab.h"

#include "advrunways.h"
#include "navengine.h"
#include "shell/dialogs.h"
#include "shell/sharedtexts.h"
#include "tfrmaddrunway.h"

#include <QCheckBox>
#include <QTreeWidget>

namespace adv {

namespace {

// Latin-1 is used both here and in selectedCells, so cell text round-trips byte for byte.
QString q(const std::string& s) { return QString::fromLatin1(s.c_str()); }

void fillList(QTreeWidget* list, const std::vector<RunwayProposal>& proposals) {
    list->clear();
    for (const RunwayProposal& p : proposals) {
        QStringList cells;
        for (const std::string& c : ProposalColumns(p)) cells << q(c);
        list->addTopLevelItem(new QTreeWidgetItem(cells));
    }
}

// The cells of the selected row of LIST; empty when nothing is selected.
std::vector<std::string> selectedCells(QTreeWidget* list) {
    std::vector<std::string> out;
    if (QTreeWidgetItem* item = list->currentItem())
        for (int c = 0; c < list->columnCount(); ++c) out.push_back(item->text(c).toLatin1().toStdString());
    return out;
}

// The index of the selected entry of LIST, -1 for none.
int selectedIndex(QTreeWidget* list, size_t entries) {
    QTreeWidgetItem* item = list->currentItem();
    // A row at or beyond the vector's size gives -1, so a list out of step with its vector cannot
    // index past the end.
    const int i = item ? list->indexOfTopLevelItem(item) : -1;
    return i >= 0 && size_t(i) < entries ? i : -1;
}

void noSelection() { ShowError(Txt(SharedText::NoItemsSelected)); }

// Adds RUNWAY to LIST; says so when its identifier is taken.
bool install(std::vector<RunwayEntry>& list, const RunwayEntry& runway) {
    if (AddRunway(list, runway) == RunwayRefusal::Exists) {
        ShowError(Txt(SharedText::ItemExists));
        return false;
    }
    return true;
}

void installDepartureProposal(TfrmAdvMain& w) {
    const std::vector<std::string> cells = selectedCells(w.lstDepProposals);
    if (cells.empty()) return noSelection();
    const RunwayEntry runway = RunwayFromProposal(cells);
    bool changed = install(w.DepartureRunways(), runway);
    // The opposite end is tried even when the selected runway was refused; install stands before
    // || so it always runs, and RunwaysChanged follows if either end was added.
    if (w.chkDepOpposite->isChecked())
        if (const std::optional<RunwayEntry> other = OppositeRunway(runway))
            changed = install(w.DepartureRunways(), *other) || changed;
    if (changed) w.RunwaysChanged();
}

void installArrivalProposal(TfrmAdvMain& w) {
    const std::vector<std::string> cells = selectedCells(w.lstArrProposals);
    if (cells.empty()) return noSelection();
    RunwayEntry proposal = RunwayFromProposal(cells);
    // The ILS is looked up before the dialog opens, so the dialog starts with the proposal's
    // frequency, type and glide slope; cancelling changes nothing.
    ApplyIls(proposal, FindRunwayIls(proposal));
    const std::optional<RunwayEntry> runway = TfrmAddRunway::Execute(&w, true, w.ArrElevation(), &proposal);
    if (!runway) return;
    bool changed = install(w.ArrivalRunways(), *runway);
    if (w.chkArrOpposite->isChecked())
        if (std::optional<RunwayEntry> other = OppositeRunway(*runway)) {
            // The opposite end gets the approach defaults and its own ILS search, because its
            // turned heading and identifier differ from the dialog's runway.
            ApplyApproachDefaults(*other);
            ApplyIls(*other, FindRunwayIls(*other));
            changed = install(w.ArrivalRunways(), *other) || changed;
        }
    if (changed) w.RunwaysChanged();
}

void addRunway(TfrmAdvMain& w, bool arrival) {
    const std::optional<RunwayEntry> runway = TfrmAddRunway::Execute(&w, arrival, w.ArrElevation(), nullptr);
    if (runway && install(arrival ? w.ArrivalRunways() : w.DepartureRunways(), *runway)) w.RunwaysChanged();
}

void editRunway(TfrmAdvMain& w, bool arrival) {
    std::vector<RunwayEntry>& list = arrival ? w.ArrivalRunways() : w.DepartureRunways();
    const int i = selectedIndex(arrival ? w.lstArrivalRwy : w.lstDepartureRwy, list.size());
    if (i < 0) return noSelection();
    // On cancel or a taken identifier the entry stays as it was.
    const RunwayEntry current = list[size_t(i)];
    const std::optional<RunwayEntry> runway = TfrmAddRunway::Execute(&w, arrival, w.ArrElevation(), &current);
    if (!runway) return;
    if (ReplaceRunway(list, size_t(i), *runway) == RunwayRefusal::Exists) {
        ShowError(Txt(SharedText::ItemExists));
        return;
    }
    w.RunwaysChanged();
}

void deleteRunway(TfrmAdvMain& w, bool arrival) {
    std::vector<RunwayEntry>& list = arrival ? w.ArrivalRunways() : w.DepartureRunways();
    const int i = selectedIndex(arrival ? w.lstArrivalRwy : w.lstDepartureRwy, list.size());
    if (i < 0) return noSelection();
    list.erase(list.begin() + i);
    w.RunwaysChanged();
}

}  // namespace

void FillRunwayProposals(TfrmAdvMain& w) {
    RunwayProposals proposals;
    // With an empty plan both lists are cleared and left empty.
    const int count = PlanGetCount();
    if (count > 0) {
        PlanItem first{}, last{};
        PlanGetItem(&first, 0);
        PlanGetItem(&last, count - 1);
        proposals = ProposeRunways(first.Lat, first.Lon, last.Lat, last.Lon);
    }
    fillList(w.lstDepProposals, proposals.departure);
    fillList(w.lstArrProposals, proposals.arrival);
}

void RunRunwayCommand(TfrmAdvMain& w, RunwayCommand command) {
    switch (command) {
    case RunwayCommand::AddDepartureProposal: return installDepartureProposal(w);
    case RunwayCommand::AddArrivalProposal: return installArrivalProposal(w);
    case RunwayCommand::AddDeparture: return addRunway(w, false);
    case RunwayCommand::EditDeparture: return editRunway(w, false);
    case RunwayCommand::DeleteDeparture: return deleteRunway(w, false);
    case RunwayCommand::AddArrival: return addRunway(w, true);
    case RunwayCommand::EditArrival: return editRunway(w, true);
    case RunwayCommand::DeleteArrival: return deleteRunway(w, true);
    }
}

void InstallRunwayHooks(AdventureHooks& hooks) {
    hooks.fillRunwayProposals = FillRunwayProposals;
    hooks.runwayCommand = RunRunwayCommand;
}

}  // namespace adv
