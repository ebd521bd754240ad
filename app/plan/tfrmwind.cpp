/*
 * Converts between the wind stored on plan items and the compass values the dialog shows, and runs
 * the dialog itself. WindOfPlanItem turns the stored direction the wind blows to into the
 * direction it blows from. SetWindDirection maps the dialog's 0..359 back to SetWind's 1..360,
 * with 0 kept for calm. TfrmWind only shows and returns WindValues and checks nothing on OK.
 */
#include "tfrmwind.h"

#include "tfrmplandialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

namespace {

// A whole number of degrees in 0..359 (NaN counts as 0).
int wrapDegrees(double degrees) {
    // NaN and infinities both give 0.
    if (!std::isfinite(degrees)) return 0;
    // Rounded first, then wrapped; for example -90.4 rounds to -90, fmod keeps -90, adding 360
    // gives 270, and 359.6 rounds to 360, which wraps to 0.
    double d = std::fmod(std::nearbyint(degrees), 360.0);
    if (d < 0) d += 360.0;
    return int(d) % 360;
}

QSpinBox* rangeEdit(const char* name, int high, const QString& suffix) {
    auto* edit = new QSpinBox;
    edit->setObjectName(name);
    edit->setRange(0, high);
    edit->setSuffix(suffix);  // PageUp/PageDown step by ten
    return edit;
}

}  // namespace

WindValues WindOfPlanItem(const PlanItem& item) {
    WindValues v;
    v.speed = std::isfinite(item.WindSpeed) ? int(std::nearbyint(item.WindSpeed)) : 0;
    // Stored directions run 1..360 (360: blowing north, from the south).
    const double stored = std::isfinite(item.WindDir) ? std::nearbyint(item.WindDir) : 0.0;
    // Example: stored 90 (blowing east) gives 90 - 180 = -90, wrapped to 270 (from the west);
    // stored 360 gives 180; stored 0 stays calm.
    v.direction = stored == 0 ? 0 : wrapDegrees(stored - 180.0);
    return v;
}

int SetWindDirection(const WindValues& values) {
    // Direction 0 with speed 15 gives 360 (from the north), 0 with speed 0 stays 0 (calm), and 270
    // is passed through unchanged whatever the speed.
    return values.direction == 0 && values.speed > 0 ? 360 : values.direction;
}

TfrmWind::TfrmWind(const WindValues& values, QWidget* parent) : QDialog(parent) {
    setObjectName("TfrmWind");
    setWindowTitle("Winds");

    spmWindSpeed_ = rangeEdit("spmWindSpeed", 180, " kt");
    // Out-of-range speeds are clamped, so 200 shows as 180 and -5 as 0.
    spmWindSpeed_->setValue(std::clamp(values.speed, 0, 180));
    spnWindDir_ = rangeEdit("spnWindDir", 359, "\u00b0");
    spnWindDir_->setWrapping(true);
    // Wrapped rather than clamped, so 370 shows as 10; wrapping also lets the arrows step from 359
    // to 0.
    spnWindDir_->setValue(wrapDegrees(values.direction));
    chkSetAll_ = NamedCheckBox("chkSetAll", "&Set for all waypoints", values.setForAll);

    auto* form = new QFormLayout;
    form->addRow("Speed", spmWindSpeed_);
    form->addRow("Wind from", spnWindDir_);
    form->addRow(chkSetAll_);

    SetPlanDialogLayout(this, form, [this] { btnOkClick(); });
}

WindValues TfrmWind::values() const {
    return {spmWindSpeed_->value(), spnWindDir_->value(), chkSetAll_->isChecked()};
}

// There is nothing to check; Execute reads the values after the dialog has accepted.
void TfrmWind::btnOkClick() { accept(); }

bool TfrmWind::Execute(QWidget* parent, WindValues& values) {
    TfrmWind dialog(values, parent);
    if (RunPlanDialog(dialog) != QDialog::Accepted) return false;
    values = dialog.values();
    return true;
}
