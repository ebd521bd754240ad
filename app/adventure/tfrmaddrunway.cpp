/*
 * The runway dialog: it builds the identifier, heading, length and position controls and, for an
 * arrival runway, the approach and ILS group, fills them from a stored runway entry and turns them
 * back into one. Stored entries keep their values as text: SetRunway reads them with
 * adv::RunwayNumber and splits each coordinate into degrees, minutes and seconds with split, while
 * Runway joins the controls back together through latitude and longitude and writes text again.
 * Changing the approach distance calls suggestAltitude, which acts only after SetRunway has stored
 * a positive glide slope. Execute builds the dialog, optionally fills it, runs it and returns a
 * runway only when it ended with OK and Complete holds.
 */
#include "tfrmaddrunway.h"

#include "advrunways.h"
#include "plan/tfrmplandialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Both conversions use Latin-1; toLatin1 replaces characters outside Latin-1 with '?', so such
// characters do not survive a round trip.
QString q(const std::string& s) { return QString::fromLatin1(s.c_str()); }
std::string s(const QString& t) { return t.toLatin1().toStdString(); }

// The range is set before the value because QSpinBox clamps setValue into the current range; a
// start value outside [LO, HI] ends up at the nearer bound.
QSpinBox* spin(QWidget* parent, const char* name, int lo, int hi, int step, int value) {
    auto* b = new QSpinBox(parent);
    b->setObjectName(name);
    b->setRange(lo, hi);
    b->setSingleStep(step);
    b->setValue(value);
    return b;
}

// Seconds run from 0 to 59.99 with two decimals. The C locale makes the decimal separator a point
// whatever the system locale is.
QDoubleSpinBox* seconds(QWidget* parent, const char* name) {
    auto* b = new QDoubleSpinBox(parent);
    b->setObjectName(name);
    b->setRange(0, 59.99);
    b->setDecimals(2);
    b->setLocale(QLocale::c());
    return b;
}

// Degrees, minutes and seconds (2 decimals) of |VALUE|, the degrees at most
// MAXDEG.
struct Dms {
    int deg, min;
    double sec;
};
// Worked example: 33.5125 gives a = 33.5125, deg 33, minutes 30.75, min 30 and sec 45.00. The sign
// is dropped here, and the caller picks the hemisphere.
Dms split(double value, int maxDeg) {
    const double a = std::fabs(value);
    int deg = int(std::floor(a));
    const double minutes = (a - deg) * 60.0;
    int min = int(std::floor(minutes));
    // Seconds are rounded to hundredths to match the two decimals of the seconds box. This
    // rounding can reach 60: 10.999999 gives minutes 59.99994, min 59 and sec round(5999.64)/100 =
    // 60.00.
    double sec = std::round((minutes - min) * 60.0 * 100.0) / 100.0;
    // The carries move a rounded 60 seconds into the minutes and 60 minutes into the degrees, so
    // 10.999999 comes out as 11°0'0.00" and not 10°59'60.00".
    if (sec >= 60.0) {
        sec -= 60.0;
        ++min;
    }
    if (min >= 60) {
        min -= 60;
        ++deg;
    }
    // The degree boxes stop at 89 and 179, so a value that reaches MAXDEG+1 after the carries (for
    // example a latitude of 90) is shown as the largest value the boxes can hold.
    if (deg > maxDeg) return {maxDeg, 59, 59.99};
    return {deg, min, std::max(0.0, sec)};
}

}  // namespace

// ARRIVAL and ELEVATION are fixed for the dialog's life. They decide whether the approach group is
// shown and what base suggestAltitude uses.
TfrmAddRunway::TfrmAddRunway(bool arrival, int elevation, QWidget* parent)
    : QDialog(parent), arrival_(arrival), elevation_(elevation) {
    setObjectName("TfrmAddRunway");
    setWindowTitle("Add or edit a runway");

    auto* body = new QVBoxLayout;
    auto* runway = new QFormLayout;
    edtId = new QLineEdit(this);
    edtId->setObjectName("edtId");
    edtId->setMaxLength(3);
    // Letters, digits and blanks: a comma would split the stored entry.
    edtId->setValidator(new QRegularExpressionValidator(QRegularExpression("[A-Za-z0-9 ]{0,3}"), edtId));
    // textEdited fires only for user edits and not for setText, so the uppercase rewrite does not
    // call itself again. The cursor is put back because setText moves it to the end.
    connect(edtId, &QLineEdit::textEdited, this, [this](const QString& t) {
        const QString up = t.toUpper();
        if (up != t) {
            const int pos = edtId->cursorPosition();
            edtId->setText(up);
            edtId->setCursorPosition(pos);
        }
    });
    // 360 is the heading of a turned 180: kept as entered.
    spnHeading = spin(this, "spnHeading", 0, 360, 5, 0);
    spnLength = spin(this, "spnLength", 0, 16000, 5, 0);
    runway->addRow("&Identifier", edtId);
    runway->addRow("&Heading (\u00b0)", spnHeading);
    runway->addRow("&Length (ft)", spnLength);
    body->addLayout(runway);

    // The latitude and longitude are entered as unsigned degrees, minutes and seconds. The
    // hemisphere comes only from the radio buttons.
    auto* position = new QGroupBox("Position", this);
    auto* grid = new QGridLayout(position);
    spnLatDeg = spin(position, "spnLatDeg", 0, 89, 1, 0);
    spnLatMin = spin(position, "spnLatMin", 0, 59, 1, 0);
    spnLatSec = seconds(position, "spnLatSec");
    rbNorth = new QRadioButton("&N", position);
    rbSouth = new QRadioButton("&S", position);
    spnLonDeg = spin(position, "spnLonDeg", 0, 179, 1, 0);
    spnLonMin = spin(position, "spnLonMin", 0, 59, 1, 0);
    spnLonSec = seconds(position, "spnLonSec");
    rbEast = new QRadioButton("&E", position);
    rbWest = new QRadioButton("&W", position);
    rbNorth->setObjectName("rbNorth");
    rbSouth->setObjectName("rbSouth");
    rbEast->setObjectName("rbEast");
    rbWest->setObjectName("rbWest");
    // All four radio buttons share one parent, so without these two groups Qt's auto-exclusivity
    // would let only one of N, S, E and W be checked at a time.
    auto* ns = new QButtonGroup(this);
    ns->addButton(rbNorth);
    ns->addButton(rbSouth);
    auto* ew = new QButtonGroup(this);
    ew->addButton(rbEast);
    ew->addButton(rbWest);
    // A new runway starts in the northern and eastern hemispheres, which means positive
    // coordinates.
    rbNorth->setChecked(true);
    rbEast->setChecked(true);
    grid->addWidget(new QLabel("Deg.", position), 0, 1);
    grid->addWidget(new QLabel("Min.", position), 0, 2);
    grid->addWidget(new QLabel("Sec.", position), 0, 3);
    grid->addWidget(new QLabel("Latitude", position), 1, 0);
    grid->addWidget(spnLatDeg, 1, 1);
    grid->addWidget(spnLatMin, 1, 2);
    grid->addWidget(spnLatSec, 1, 3);
    grid->addWidget(rbNorth, 1, 4);
    grid->addWidget(rbSouth, 1, 5);
    grid->addWidget(new QLabel("Longitude", position), 2, 0);
    grid->addWidget(spnLonDeg, 2, 1);
    grid->addWidget(spnLonMin, 2, 2);
    grid->addWidget(spnLonSec, 2, 3);
    grid->addWidget(rbEast, 2, 4);
    grid->addWidget(rbWest, 2, 5);
    body->addWidget(position);

    grpApproach = new QGroupBox("Final approach and ILS", this);
    grpApproach->setObjectName("grpApproach");
    auto* approach = new QFormLayout(grpApproach);
    // The approach altitude starts at 7000 ft (1000 to 13000 in steps of 100) and the distance at
    // 18 nm (6 to 25). SetRunway overwrites them only with non-zero stored values.
    spnApprAlt = spin(grpApproach, "spnApprAlt", 1000, 13000, 100, 7000);
    spnApprDist = spin(grpApproach, "spnApprDist", 6, 25, 1, 18);
    edtIlsFreq = new QLineEdit(grpApproach);
    edtIlsFreq->setObjectName("edtIlsFreq");
    // In a Qt input mask a '0' allows a digit but does not require one, so an untouched frequency
    // field reads back as "." (Runway handles that case).
    edtIlsFreq->setInputMask("000.00");
    cbIlsType = new QComboBox(grpApproach);
    cbIlsType->setObjectName("cbIlsType");
    for (const std::string& name : adv::IlsTypeNames()) cbIlsType->addItem(q(name));
    approach->addRow("FA &Alt (ft)", spnApprAlt);
    approach->addRow("FA &Dist (nm)", spnApprDist);
    approach->addRow("ILS &Frequency", edtIlsFreq);
    approach->addRow("ILS &Type", cbIlsType);
    body->addWidget(grpApproach);
    // A departure runway keeps the approach group hidden, and Runway returns before reading any of
    // its controls.
    grpApproach->setVisible(arrival_);
    // Each change of the distance, whether typed or stepped, replaces the altitude with the
    // suggestion, so a hand-entered altitude is lost when the distance is changed afterwards.
    connect(spnApprDist, &QSpinBox::valueChanged, this, [this] { suggestAltitude(); });

    SetPlanDialogLayout(this, body, [this] { accept(); });
}

// glideSlope_ is set only by SetRunway, so a new runway (slope 0) never gets a suggestion. The
// suggestion is based on the arrival elevation given to the constructor.
void TfrmAddRunway::suggestAltitude() {
    if (!arrival_ || glideSlope_ <= 0) return;
    spnApprAlt->setValue(adv::SuggestedApproachAltitude(glideSlope_, spnApprDist->value(), elevation_));
}

// The distance box's signals are blocked so that loading the stored distance does not trigger
// suggestAltitude and replace the stored altitude. This also covers an earlier glideSlope_ from a
// previous SetRunway.
void TfrmAddRunway::SetRunway(const adv::RunwayEntry& w) {
    const QSignalBlocker block(spnApprDist);
    edtId->setText(q(adv::RunwayId(w.id)));
    spnHeading->setValue(int(std::lround(adv::RunwayNumber(w.heading))));
    spnLength->setValue(int(std::lround(adv::RunwayNumber(w.length))));
    const double lat = adv::RunwayNumber(w.lat), lon = adv::RunwayNumber(w.lon);
    // split is given the degree limits of the spin boxes, so a stored coordinate beyond them is
    // shown at the largest value the boxes allow.
    const Dms la = split(lat, 89), lo = split(lon, 179);
    spnLatDeg->setValue(la.deg);
    spnLatMin->setValue(la.min);
    spnLatSec->setValue(la.sec);
    (lat < 0 ? rbSouth : rbNorth)->setChecked(true);
    spnLonDeg->setValue(lo.deg);
    spnLonMin->setValue(lo.min);
    spnLonSec->setValue(lo.sec);
    (lon < 0 ? rbWest : rbEast)->setChecked(true);
    if (!arrival_) return;
    // Only a value that reads as non-zero replaces the initial 18 nm or 7000 ft, so an entry that
    // has no approach yet keeps the dialog's starting values.
    if (const double d = adv::RunwayNumber(w.approachDistance); d != 0) spnApprDist->setValue(int(std::lround(d)));
    if (const double a = adv::RunwayNumber(w.approachAltitude); a != 0) spnApprAlt->setValue(int(std::lround(a)));
    edtIlsFreq->setText(q(w.ilsFreq));
    // An empty ILS type is shown as adv::kNoIls. A type that is not in the list is added first,
    // because setCurrentText on a non-editable combo box selects only existing items.
    const QString type = w.ilsType.empty() ? QString(adv::kNoIls) : q(w.ilsType);
    if (cbIlsType->findText(type) < 0) cbIlsType->addItem(type);
    cbIlsType->setCurrentText(type);
    // The glide slope has no control of its own. It is kept here so that Runway writes it back
    // unchanged and so that later distance changes can suggest altitudes.
    glideSlope_ = w.glideSlope;
}

// Example: 33°30'45" with S checked gives -(33 + 30/60 + 45/3600) = -33.5125.
double TfrmAddRunway::latitude() const {
    const double v = spnLatDeg->value() + spnLatMin->value() / 60.0 + spnLatSec->value() / 3600.0;
    return rbSouth->isChecked() ? -v : v;
}

double TfrmAddRunway::longitude() const {
    const double v = spnLonDeg->value() + spnLonMin->value() / 60.0 + spnLonSec->value() / 3600.0;
    return rbWest->isChecked() ? -v : v;
}

// The identifier counts only after adv::RunwayId has processed it. For the spin boxes the check is
// on cleanText, which is empty while the user has cleared the field's text.
bool TfrmAddRunway::Complete() const {
    return !adv::RunwayId(s(edtId->text())).empty() && !spnHeading->cleanText().isEmpty() &&
           !spnLength->cleanText().isEmpty() && !spnLatDeg->cleanText().isEmpty() &&
           !spnLonDeg->cleanText().isEmpty();
}

// Heading and length are written as whole-number text, and the coordinates go through
// adv::CoordinateText from the signed decimal degrees.
adv::RunwayEntry TfrmAddRunway::Runway() const {
    adv::RunwayEntry w;
    w.id = adv::RunwayId(s(edtId->text()));
    w.heading = std::to_string(spnHeading->value());
    w.length = std::to_string(spnLength->value());
    w.lat = adv::CoordinateText(latitude());
    w.lon = adv::CoordinateText(longitude());
    if (!arrival_) return w;
    w.approachDistance = std::to_string(spnApprDist->value());
    w.approachAltitude = std::to_string(spnApprAlt->value());
    // A comma is turned into a point. The bare "." of an unfilled mask becomes an empty frequency.
    std::string freq = s(edtIlsFreq->text().trimmed());
    std::replace(freq.begin(), freq.end(), ',', '.');
    w.ilsFreq = freq == "." ? std::string() : freq;
    w.ilsType = s(cbIlsType->currentText());
    w.glideSlope = glideSlope_;
    adv::ApplyApproachDefaults(w);
    return w;
}

// The dialog lives on the stack for this one call. An OK on an incomplete form is treated like
// Cancel, so the caller never gets a runway without identifier, heading, length or position.
std::optional<adv::RunwayEntry> TfrmAddRunway::Execute(QWidget* parent, bool arrival, int elevation,
                                                       const adv::RunwayEntry* initial) {
    TfrmAddRunway dialog(arrival, elevation, parent);
    if (initial) dialog.SetRunway(*initial);
    if (RunPlanDialog(dialog) != QDialog::Accepted || !dialog.Complete()) return std::nullopt;
    return dialog.Runway();
}
