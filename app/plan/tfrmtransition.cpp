/*
 * Asks for the symbol transition number in a spin box held to the header's range. On OK the number
 * is written to the settings as "SymbolTransition" before the dialog accepts. Execute hands the
 * number to the caller only after that write has succeeded.
 */
#include "tfrmtransition.h"

#include "tfrmplandialog.h"

#include "settings.h"
#include "settingskey.h"
#include "shell/dialogs.h"

#include <QFormLayout>
#include <QSpinBox>

namespace {
constexpr const char* kValueName = "SymbolTransition";
}

TfrmTransition::TfrmTransition(QWidget* parent) : QDialog(parent) {
    setObjectName("TfrmTransition");
    setWindowTitle("Transition");

    spnTransition_ = new QSpinBox;
    spnTransition_->setObjectName("spnTransition");
    spnTransition_->setRange(MinSymbolTransition, MaxSymbolTransition);
    // The dialog always opens at the initial value; the stored setting is not read here.
    spnTransition_->setValue(InitialSymbolTransition);
    spnTransition_->setMinimumWidth(80);
    spnTransition_->setToolTip("Enter the amount of transition you wish. Range is 4 to 10.");

    auto* form = new QFormLayout;
    form->addRow("Set Symbols transition", spnTransition_);

    SetPlanDialogLayout(this, form, [this] { btnOkClick(); });
}

int TfrmTransition::value() const { return spnTransition_->value(); }

void TfrmTransition::btnOkClick() {
    auto& settings = krv::Settings::Instance();
    // On a failed write the file name and the system error code are shown, and the dialog stays
    // open so the user can try again or cancel.
    if (!settings.writeInt(krv::SettingsKey, kValueName, value())) {
        ShowSysError(QString("Can't write ") + QString::fromStdString(settings.file().string()),
                     settings.lastError());
        return;
    }
    accept();
}

bool TfrmTransition::Execute(QWidget* parent, int* value) {
    TfrmTransition dialog(parent);
    if (RunPlanDialog(dialog) != QDialog::Accepted) return false;
    // VALUE may be null when the caller needs only the stored setting.
    if (value) *value = dialog.value();
    return true;
}
