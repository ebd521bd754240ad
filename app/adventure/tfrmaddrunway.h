// The runway dialog of the adventure maker ("Add or edit a runway"): the
// identifier, heading, length and position of a runway; for an arrival
// runway also the final approach (altitude and distance) and the ILS. When
// the runway has an ILS with a glide slope, every change of the approach
// distance suggests an approach altitude on that glide slope.
#pragma once
#include "advfiles.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;

class TfrmAddRunway : public QDialog {
    Q_OBJECT
public:
    // ARRIVAL chooses the form; ELEVATION is the arrival airport's (feet),
    // the base of the suggested approach altitude.
    TfrmAddRunway(bool arrival, int elevation, QWidget* parent = nullptr);

    // Fills the controls from RUNWAY (approach values that are empty or 0
    // keep the dialog's initial values).
    void SetRunway(const adv::RunwayEntry& runway);
    // The runway the controls hold; an arrival runway gets "18" / "6500"
    // for an approach distance / altitude that is empty or 0.
    adv::RunwayEntry Runway() const;
    // Identifier, heading, length, latitude and longitude all filled in.
    bool Complete() const;
    bool Arrival() const { return arrival_; }

    // Runs the dialog (filled from INITIAL when given) and returns the
    // runway when it ended with OK and is complete.
    static std::optional<adv::RunwayEntry> Execute(QWidget* parent, bool arrival, int elevation,
                                                   const adv::RunwayEntry* initial);

    QLineEdit* edtId;
    QSpinBox *spnHeading, *spnLength;
    QSpinBox *spnLatDeg, *spnLatMin, *spnLonDeg, *spnLonMin;
    QDoubleSpinBox *spnLatSec, *spnLonSec;
    QRadioButton *rbNorth, *rbSouth, *rbEast, *rbWest;
    QGroupBox* grpApproach;
    QSpinBox *spnApprAlt, *spnApprDist;
    QLineEdit* edtIlsFreq;
    QComboBox* cbIlsType;

private:
    void suggestAltitude();
    double latitude() const;
    double longitude() const;

    bool arrival_;
    int elevation_;
    int glideSlope_ = 0;
};
