/*
 * Edits a latitude and a longitude in two text fields and hands them back only when both parse.
 * Execute runs the dialog on the stack and copies the values out after OK. btnOkClick parses into
 * locals and stores them in lat_ and lon_ only after both fields read, so a failed OK leaves the
 * kept position unchanged.
 */
#include "tfrmcntat.h"

#include "plan/tfrmplandialog.h"
#include "shell/coordtext.h"
#include "shell/dialogs.h"
#include "shell/sharedtexts.h"

#include <QFormLayout>
#include <QLineEdit>

namespace {

QLineEdit* field(const char* name, double value, const char* hint) {
    auto* e = new QLineEdit(QString::fromStdString(FormatCoordinate(1, value)));
    e->setObjectName(name);
    e->setToolTip(hint);
    e->setMinimumWidth(160);
    return e;
}

}  // namespace

TfrmCntAt::TfrmCntAt(double lat, double lon, QWidget* parent) : QDialog(parent), lat_(lat), lon_(lon) {
    setObjectName("TfrmCntAt");
    setWindowTitle("Center at");
    setProperty("helpContext", 6800);
    edtLat = field("edtLat", lat, "Center Latitude (either decimal, DD:MM or DD:MM:SS format)");
    edtLon = field("edtLon", lon, "Center Longitude (either decimal, DD:MM or DD:MM:SS format)");
    auto* form = new QFormLayout;
    form->addRow("Latitude", edtLat);
    form->addRow("Longitude", edtLon);
    SetPlanDialogLayout(this, form, [this] { btnOkClick(); });
}

void TfrmCntAt::btnOkClick() {
    double lat = 0, lon = 0;
    const struct {
        QLineEdit* edit;
        double* value;
        bool isLongitude;
        SharedText error;
    } fields[] = {{edtLat, &lat, false, SharedText::ErrorInLatitude},
                  {edtLon, &lon, true, SharedText::ErrorInLongitude}};
    for (const auto& f : fields) {
        const int code = ParseCoordinate(f.edit->text().toStdString(), *f.value, f.isLongitude);
        if (code != CoordOk) {
            // An error code outside the text table shows the CoordInternal text instead of reading
            // past the table.
            const size_t at = size_t(code) < CoordinateErrorText.size() ? size_t(code) : size_t(CoordInternal);
            ShowError(QString(Txt(f.error)) + CoordinateErrorText[at]);
            // The first failing field stops the loop, gets the focus and keeps the dialog open.
            f.edit->setFocus();
            return;
        }
    }
    lat_ = lat;
    lon_ = lon;
    accept();
}

bool TfrmCntAt::Execute(QWidget* parent, double& lat, double& lon) {
    TfrmCntAt dialog(lat, lon, parent);
    if (RunPlanDialog(dialog) != QDialog::Accepted) return false;
    lat = dialog.lat();
    lon = dialog.lon();
    return true;
}
