/*
 * Loads and saves the routing options and shows them in a dialog. Loading reads four integer
 * settings with defaults and turns the two flags into bools, while useAirports keeps its struct
 * default. The dialog copies the options into its controls, options() reads them back, and Execute
 * replaces the caller's options only on OK.
 */
#include "tfrmplanoptions.h"

#include "tfrmplandialog.h"

#include "settings.h"
#include "settingskey.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QSpinBox>

RoutingOptions LoadRoutingOptions() {
    auto& s = krv::Settings::Instance();
    RoutingOptions o;
    o.averageDistance = s.readInt(krv::SettingsKey, "AverageDistance", 200);
    o.maxDeviation = s.readInt(krv::SettingsKey, "MaxDeviation", 22);
    // Any nonzero stored value counts as true, so 2 reads as true and is written back as 1.
    o.useNdb = s.readInt(krv::SettingsKey, "UseNdb", 1) != 0;
    // generateFixes is stored under the key "GenGps".
    o.generateFixes = s.readInt(krv::SettingsKey, "GenGps", 1) != 0;
    return o;
}

bool SaveRoutingOptions(const RoutingOptions& o) {
    auto& s = krv::Settings::Instance();
    // Every value is tried, so one failure does not lose the others.
    bool ok = s.writeInt(krv::SettingsKey, "AverageDistance", o.averageDistance);
    // writeInt is called before "&& ok" so it always runs; the other order would short-circuit and
    // skip every write after the first failure.
    ok = s.writeInt(krv::SettingsKey, "MaxDeviation", o.maxDeviation) && ok;
    ok = s.writeInt(krv::SettingsKey, "UseNdb", o.useNdb ? 1 : 0) && ok;
    ok = s.writeInt(krv::SettingsKey, "GenGps", o.generateFixes ? 1 : 0) && ok;
    return ok;
}

TfrmPlanOptions::TfrmPlanOptions(const RoutingOptions& options, QWidget* parent) : QDialog(parent) {
    setObjectName("TfrmPlanOptions");
    setWindowTitle("Plan Options");

    spnDist_ = new QSpinBox;
    spnDist_->setObjectName("spnDist");
    // QSpinBox clamps the value to its range, so a stored 3000 shows as 2500, and OK then returns
    // the clamped value.
    spnDist_->setRange(0, 2500);
    spnDist_->setSingleStep(10);
    spnDist_->setValue(options.averageDistance);

    spnDev_ = new QSpinBox;
    spnDev_->setObjectName("spnDev");
    spnDev_->setRange(0, 359);
    spnDev_->setValue(options.maxDeviation);
    // The deviation is shown only; options() still returns its value, clamped to 0..359.
    spnDev_->setReadOnly(true);
    spnDev_->setEnabled(false);

    chkUseNdb_ = NamedCheckBox("chkUseNdb", "&Use NDB for routing", options.useNdb);
    chkGenFix_ = NamedCheckBox("chkGenFix", "&Generate FIXes", options.generateFixes);
    chkUseApt_ = NamedCheckBox("chkUseApt", "U&se airports as well", options.useAirports);

    auto* form = new QFormLayout;
    form->addRow("Average distance (nm)", spnDist_);
    form->addRow("Max deviation (\u00b0)", spnDev_);
    form->addRow(chkUseNdb_);
    form->addRow(chkGenFix_);
    form->addRow(chkUseApt_);

    SetPlanDialogLayout(this, form, [this] { btnOkClick(); });
}

RoutingOptions TfrmPlanOptions::options() const {
    RoutingOptions o;
    o.averageDistance = spnDist_->value();
    o.maxDeviation = spnDev_->value();
    o.useNdb = chkUseNdb_->isChecked();
    o.generateFixes = chkGenFix_->isChecked();
    o.useAirports = chkUseApt_->isChecked();
    return o;
}

// Has no checks, so OK always accepts.
void TfrmPlanOptions::btnOkClick() { accept(); }

bool TfrmPlanOptions::Execute(QWidget* parent, RoutingOptions& options) {
    TfrmPlanOptions dialog(options, parent);
    if (RunPlanDialog(dialog) != QDialog::Accepted) return false;
    // Copies all five options, including useAirports, which is not stored in the settings.
    options = dialog.options();
    return true;
}
