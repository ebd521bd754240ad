// The dialog that asks before which plan item a navaid from the map goes
// ("Send navaid to flight plan").
#pragma once
#include <QDialog>
#include <QStringList>
#include <optional>

#include "navengine.h"

class QListWidget;

// One line of the list: the item's identifier, a tab and its name.
QString SendToPlanLine(const PlanItem& item);
// The lines of every item of the engine's plan store, in plan order.
QStringList SendToPlanLines();

// Where the navaid goes when OK is pressed with SELECTEDROW (-1: no line
// selected) in a list of ITEMCOUNT lines: the index of the chosen item (the
// navaid goes before it), 0 for an empty plan (appending there), or nothing
// when a line must be selected first.
std::optional<int> SendToPlanIndex(int itemCount, int selectedRow);

class TfrmSendToPlan : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSendToPlan(const QStringList& lines, QWidget* parent = nullptr);

    // The chosen index after OK, else -1.
    int chosenIndex() const { return chosenIndex_; }

    // Lists the engine's plan. OK (or a double click on a line) with a line
    // selected returns true and INDEX = the chosen item's index, to give to
    // PlanInsertItem; an empty plan returns true with INDEX 0 (appending).
    // Cancel returns false.
    static bool Execute(QWidget* parent, int& index);

    // Without a selection: the warning "You need to select a waypoint", focus
    // on the list, the dialog stays open.
    void btnOkClick();

private:
    QListWidget* lstWaypoints_;
    int chosenIndex_ = -1;
};
