// The wind dialog ("Winds") of the flight plan window.
#pragma once
#include <QDialog>

#include "navengine.h"

class QCheckBox;
class QSpinBox;

// What the dialog shows and returns; the flight plan window hands the values
// to SetWind.
struct WindValues {
    int speed = 0;      // knots, 0..180
    int direction = 0;  // degrees the wind blows from, 0..359
    bool setForAll = false;

    bool operator==(const WindValues&) const = default;
};

// The wind of a plan item as the dialog opens with it: the speed rounded, and
// the direction the wind blows from, i.e. the stored direction (where it
// blows to) turned back by 180 degrees, 0 (calm) staying 0.
WindValues WindOfPlanItem(const PlanItem& item);

// The direction to hand to SetWind for VALUES. SetWind takes where the wind
// comes from as 1..360 and 0 for calm, while the dialog shows the compass,
// 0..359 with 0 the north: 0 with a speed is a wind from the north (360), 0
// without one stays calm.
int SetWindDirection(const WindValues& values);

class TfrmWind : public QDialog {
    Q_OBJECT
public:
    // The controls start with VALUES, the speed held to 0..180 and the
    // direction brought into 0..359.
    explicit TfrmWind(const WindValues& values, QWidget* parent = nullptr);

    WindValues values() const;

    // Shows the dialog with VALUES; OK replaces them with the dialog's values
    // (the "Set for all waypoints" box as it is at that moment) and returns
    // true; Cancel leaves them and returns false.
    static bool Execute(QWidget* parent, WindValues& values);

    void btnOkClick();

private:
    QSpinBox* spmWindSpeed_;
    QSpinBox* spnWindDir_;
    QCheckBox* chkSetAll_;
};
