/*
 * Lists every item of the engine's plan as "identifier, tab, name" and lets the user pick the item
 * a navaid is inserted before. SendToPlanIndex holds the choice rule apart from the widgets.
 * btnOkClick feeds it the list size and the selected row, stores the result in chosenIndex_ and
 * accepts. Execute builds the lines, runs the dialog and hands back the index.
 */
#include "tfrmsendtoplan.h"

#include "tfrmplandialog.h"

#include "shell/dialogs.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

QString SendToPlanLine(const PlanItem& item) {
    // Id and Name are fixed-size arrays, and their sizes bound the text taken from each.
    return RecordText(item.Id, sizeof item.Id) + '\t' + RecordText(item.Name, sizeof item.Name);
}

QStringList SendToPlanLines() {
    QStringList lines;
    const int count = PlanGetCount();
    for (int i = 0; i < count; ++i) {
        PlanItem item;
        PlanGetItem(&item, i);
        lines << SendToPlanLine(item);
    }
    return lines;
}

std::optional<int> SendToPlanIndex(int itemCount, int selectedRow) {
    // An empty plan needs no selection: (0, -1) gives 0, so OK succeeds and the navaid is
    // appended.
    if (itemCount <= 0) return 0;
    // With three lines, (3, -1) gives nothing and the warning follows; (3, 2) gives 2.
    if (selectedRow < 0 || selectedRow >= itemCount) return std::nullopt;
    return selectedRow;
}

TfrmSendToPlan::TfrmSendToPlan(const QStringList& lines, QWidget* parent) : QDialog(parent) {
    setObjectName("TfrmSendToPlan");
    setWindowTitle("Send navaid to flight plan");

    lstWaypoints_ = new QListWidget;
    lstWaypoints_->setObjectName("lstWaypoints");
    lstWaypoints_->setSelectionMode(QAbstractItemView::SingleSelection);
    lstWaypoints_->addItems(lines);
    lstWaypoints_->setMinimumSize(300, 220);
    connect(lstWaypoints_, &QListWidget::itemDoubleClicked, this, [this] { btnOkClick(); });

    auto* caption = new QLabel("Insert &before:");
    caption->setBuddy(lstWaypoints_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addWidget(lstWaypoints_, 1);
    layout->addWidget(PlanDialogButtons(this, [this] { btnOkClick(); }));
    lstWaypoints_->setFocus();
}

void TfrmSendToPlan::btnOkClick() {
    const QList<QListWidgetItem*> selected = lstWaypoints_->selectedItems();
    // -1 stands for no selection; SendToPlanIndex turns it into a warning unless the list is
    // empty.
    const int row = selected.isEmpty() ? -1 : lstWaypoints_->row(selected.first());
    const std::optional<int> index = SendToPlanIndex(lstWaypoints_->count(), row);
    if (!index) {
        ShowWarning("You need to select a waypoint");
        lstWaypoints_->setFocus();
        return;
    }
    chosenIndex_ = *index;
    accept();
}

bool TfrmSendToPlan::Execute(QWidget* parent, int& index) {
    TfrmSendToPlan dialog(SendToPlanLines(), parent);
    if (RunPlanDialog(dialog) != QDialog::Accepted) return false;
    index = dialog.chosenIndex();
    return true;
}
