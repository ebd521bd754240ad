// "Flight Profile": the altitude of every plan item in plan order, charted
// by TXGraph. The tool bar switches the chart type, sets the colour of the
// line or bars (colour 1 of scheme 1 in "COMPASS.INI"), prints and closes.
// The colour and the chart's DefaultGraphType are kept in section
// "FLIGHT_PROFILE" of "KORVANE.INI".
#pragma once
#include "chartscheme.h"

#include <QDialog>
#include <memory>

class QAction;
class QComboBox;
class QMainWindow;
class QPrinter;
class QToolBar;
class TXGraph;

class TtFrmBend : public QDialog {
    Q_OBJECT
public:
    explicit TtFrmBend(QWidget* parent = nullptr);
    ~TtFrmBend() override;

    // Shows the chart of the engine's plan modally (through RunPlanDialog).
    static int Execute(QWidget* parent);

    TXGraph* Chart;
    QToolBar* tlbChart;
    QAction *btnOk, *btnPrint, *btnShoAsLines, *btnShowAsBar, *btnShowAsAve, *btnShowAsStackedBars, *btnShowAsPie,
        *btnShowAsDelta;
    QComboBox* ColorComboBox;

    // The colour of the line or bars chosen in the colour box.
    SchemeColor ColorValue() const;
    // Selects COLOR in the colour box (added when it is none of the box's).
    void SetColorValue(SchemeColor color);

    // Charts the plan: colour 1 of scheme 1 from the colour box, the plan's
    // altitudes with their labels, as lines with markers.
    void FormActivate();
    void btnPrintClick();
    void ColorComboBoxChange();

    // The printer of btnPrint: the system's, or a PDF file in the home folder
    // when there is none.
    QPrinter& Printer();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void restoreState();
    void saveState();

    QMainWindow* frame_;
    bool filled_ = false;
    std::unique_ptr<QPrinter> printer_;
};

// NAME in proper case: a letter is upper case when it starts the text or
// follows a blank or one of ! " ' , . : ; ?, lower case otherwise.
QString ProperCase(const QString& name);
// The chart label of a plan item: its name without trailing blanks in
// proper case, then " @ FL" and the flight level from 18000 ft up, else
// " @ " and the altitude in whole feet.
QString ProfilePointLabel(const QString& name, double altitude);
