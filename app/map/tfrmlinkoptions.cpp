/*
 * Edits three link settings and writes them back on OK. The constructor loads each value with its
 * default, lays out the form through SetPlanDialogLayout and adds Help to the button box that call
 * made. btnOkClick writes the values and accepts; btnHelpClick opens the help file in the desktop
 * viewer.
 */
#include "tfrmlinkoptions.h"

#include "plan/tfrmplandialog.h"
#include "shell/dialogs.h"
#include "shell/settingstable.h"
#include "shell/sharedtexts.h"

#include "settings.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QUrl>

namespace {

QSpinBox* seconds(const char* name, int value, const char* hint) {
    auto* e = new QSpinBox;
    e->setObjectName(name);
    // The spin box clamps a stored value outside 1..10, and OK writes it back clamped.
    e->setRange(1, 10);
    e->setValue(value);
    e->setToolTip(hint);
    return e;
}

}  // namespace

TfrmLinkOptions::TfrmLinkOptions(const QString& helpFile, QWidget* parent) : QDialog(parent), helpFile_(helpFile) {
    setObjectName("TfrmLinkOptions");
    setWindowTitle("Link Options");
    setProperty("helpContext", 14000);
    edtMapUpdates = seconds("edtMapUpdates", settings::ReadInt("IpcMapUpdateTime", 5),
                            "Amount of time between retrievals of aircraft data from FS6");
    edtFlyToUpdates = seconds("edtFlyToUpdates", settings::ReadInt("IpcFlyToUpdateTime", 5),
                              "Interval at which Nav updates the auto pilot data in FS6");
    chkEnableAutoPilot = NamedCheckBox("chkEnableAutoPilot", "&Fly-To enables Autopilot Heading Hold",
                                       settings::ReadBool("IpcAutoPilot", false));
    chkEnableAutoPilot->setToolTip("Enable automatic heading to next way-point");
    auto* form = new QFormLayout;
    form->addRow("&Seconds between map updates", edtMapUpdates);
    form->addRow("S&econds between Fly-To updates", edtFlyToUpdates);
    form->addRow(chkEnableAutoPilot);
    SetPlanDialogLayout(this, form, [this] { btnOkClick(); });
    // Finds the button box by the name "buttons"; the help role makes the box emit helpRequested
    // rather than close the dialog.
    auto* buttons = findChild<QDialogButtonBox*>("buttons");
    btnHelp = buttons->addButton(Txt(SharedText::Help), QDialogButtonBox::HelpRole);
    btnHelp->setObjectName("btnHelp");
    btnHelp->setToolTip(Txt(SharedText::HintHelp));
    connect(buttons, &QDialogButtonBox::helpRequested, this, &TfrmLinkOptions::btnHelpClick);
}

void TfrmLinkOptions::btnOkClick() {
    krv::Settings& store = krv::Settings::Instance();
    bool ok = settings::WriteInt("IpcMapUpdateTime", edtMapUpdates->value());
    // Each write comes before "&& ok", so it runs even after an earlier failure: all three writes
    // are attempted, and one report covers any failure while the dialog stays open.
    ok = settings::WriteInt("IpcFlyToUpdateTime", edtFlyToUpdates->value()) && ok;
    ok = settings::WriteBool("IpcAutoPilot", chkEnableAutoPilot->isChecked()) && ok;
    if (!ok) {
        ShowSysError("Can't save the link options to " + QString::fromStdString(store.file().string()),
                     store.lastError());
        return;
    }
    accept();
}

void TfrmLinkOptions::btnHelpClick() {
    // A missing file is reported here with its path rather than left to the desktop opener.
    if (!QFileInfo::exists(helpFile_)) {
        ShowError(Txt(SharedText::CantOpen) + helpFile_);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(helpFile_));
}

bool TfrmLinkOptions::Execute(QWidget* parent, const QString& helpFile) {
    TfrmLinkOptions dialog(helpFile, parent);
    return RunPlanDialog(dialog) == QDialog::Accepted;
}
