// The flight calculator: seven small pilot's calculations on the pages of a
// tab control. Nothing is stored; each page computes from its own fields
// (the rate of climb as the user types, the others on "Compute") through
// the functions of calcformulas.h.
#pragma once
#include <QDialog>
#include <QStringList>

class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

class TCalcMain : public QDialog {
    Q_OBJECT
public:
    // HELPFILE: the program's help file, opened by "&Help" and F1.
    explicit TCalcMain(const QString& helpFile, QWidget* parent = nullptr);

    // Runs the calculator modally (through RunPlanDialog, so tests can drive it).
    static void Execute(QWidget* parent, const QString& helpFile);

    QTabWidget* PageControl;

    // "R.0.C./R.O.D"
    QDoubleSpinBox *edtRocTas, *edtRocCurAlt, *edtRocDesAlt, *edtRocDistance;
    QLabel* lblRocResult;
    // "DD/MM/SS->Dec. Degrees"
    QLineEdit *edtDmsInput, *edtDmsResult;
    QPushButton* btnDmsCompute;
    // "Dec. Degrees->DD/MM/SS"
    QLineEdit *edtDecInput, *edtDecResult;
    QPushButton* btnDecCompute;
    // "Distance(GCC)"
    QLineEdit *edtStartLat, *edtStartLon, *edtEndLat, *edtEndLon, *edtGccResult;
    QPushButton* btnGccCompute;
    // "Turn/Pivotal"
    QDoubleSpinBox *edtRadTas, *edtRadBank, *edtRateTas, *edtRateRadius, *edtPivTas;
    QPushButton *btnRadCompute, *btnRateCompute, *btnPivCompute;
    QLabel *lblRadResult, *lblRateResult, *lblPivResult;
    // "Ias/Tas/Mach"
    QDoubleSpinBox *edtT2iTas, *edtT2iAlt, *edtT2iOat;
    QDoubleSpinBox *edtI2tIas, *edtI2tAlt, *edtI2tOat;
    QDoubleSpinBox *edtMachMach, *edtMachAlt, *edtMachOat;
    QPushButton *btnT2iCompute, *btnI2tCompute, *btnMachCompute;
    QLabel *lblT2iResult, *lblI2tResult, *lblMachResult;
    // "WCA"
    QDoubleSpinBox *edtWindFrom, *edtWindSpeed, *edtWindTas, *edtWindCourse;
    QPushButton* btnWindCompute;
    QLabel *lblHeadWind, *lblCrossWind, *lblWca;

    QPushButton *btnOk, *btnCalculator, *btnHelp;

    void RocChange();
    void btnDmsComputeClick();
    void btnDecComputeClick();
    void btnGccComputeClick();
    void btnRadComputeClick();
    void btnRateComputeClick();
    void btnPivComputeClick();
    void btnT2iComputeClick();
    void btnI2tComputeClick();
    void btnMachComputeClick();
    void btnWindComputeClick();
    void btnCalculatorClick();
    void btnHelpClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* createRocPage();
    QWidget* createDmsPage();
    QWidget* createDecPage();
    QWidget* createGccPage();
    QWidget* createTurnPage();
    QWidget* createSpeedPage();
    QWidget* createWindPage();
    QLineEdit* coordinateEdit(const char* name);
    QPushButton* computeButton(const char* name);
    void pageChanged(int index);

    QString helpFile_;
    QList<QPushButton*> pageButtons_;  // per page: the Compute button that Enter presses (or null)
};

// The names of the desktop calculators looked for, in order of preference.
QStringList DesktopCalculatorNames();
// The first desktop calculator found as an executable program in SEARCHPATHS
// (empty: the PATH); empty when there is none.
QString FindDesktopCalculator(const QStringList& searchPaths = {});
// True when KEY may be typed into a coordinate field: "+,-.0123456789:ENSW",
// "#", "$", "%" and "'".
bool CoordinateKeyAllowed(QChar key);
