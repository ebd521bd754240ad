// The routing options dialog ("Plan Options") of the flight plan window.
#pragma once
#include <QDialog>

class QCheckBox;
class QSpinBox;

// The options of automatic routing. They live in memory while the program
// runs; the main window loads them at start and saves them at exit (only the
// first four are kept in the settings).
struct RoutingOptions {
    int averageDistance = 200;  // nm between waypoints, 0..2500 in the dialog
    int maxDeviation = 22;      // degrees, 0..359 (shown, not edited)
    bool useNdb = true;
    bool generateFixes = true;
    bool useAirports = false;

    bool operator==(const RoutingOptions&) const = default;
};

// "AverageDistance", "MaxDeviation", "UseNdb" and "GenGps" from the settings
// (defaults 200, 22, true, true); "use airports" starts off.
RoutingOptions LoadRoutingOptions();
// Writes those four values; false when the settings file could not be written.
bool SaveRoutingOptions(const RoutingOptions& options);

class TfrmPlanOptions : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPlanOptions(const RoutingOptions& options, QWidget* parent = nullptr);

    // The options as the controls hold them.
    RoutingOptions options() const;

    // Shows the dialog with OPTIONS; OK replaces them with the dialog's
    // values and returns true; Cancel leaves them and returns false.
    static bool Execute(QWidget* parent, RoutingOptions& options);

    void btnOkClick();

private:
    QSpinBox* spnDist_;
    QSpinBox* spnDev_;
    QCheckBox* chkUseNdb_;
    QCheckBox* chkGenFix_;
    QCheckBox* chkUseApt_;
};
