// The print options dialog ("Print Flight Plan") of the flight plan window:
// the printer and the two choices of the printed log.
#pragma once
#include <QDialog>
#include <QString>
#include <QStringList>
#include <string>

class QCheckBox;
class QComboBox;
class QPrinter;

struct PrintFlightPlanOptions {
    QString printerName;        // the chosen printer; empty: a PDF file
    bool printNumbers = true;   // "&Print page numbers"
    bool printNavs = false;     // "P&rint closest navaids"

    bool operator==(const PrintFlightPlanOptions&) const = default;
};

// The two choices from section "FPLAN_PRINT" of the INI file INIPATH
// ("KORVANE.INI"); the printer name is left empty.
PrintFlightPlanOptions LoadPrintOptions(const std::string& iniPath);
// Writes the two choices; false with the system's error code in ERROR when
// the file could not be written.
bool SavePrintOptions(const std::string& iniPath, const PrintFlightPlanOptions& options, int* error = nullptr);

// The printers of the system, by name.
QStringList SystemPrinterNames();

class TfrmPrintFlightPlan : public QDialog {
    Q_OBJECT
public:
    // PRINTERS fill the list, followed by the PDF entry; the current printer
    // of PRINTER is selected. The boxes start with OPTIONS.
    TfrmPrintFlightPlan(QPrinter& printer, const QStringList& printers, const PrintFlightPlanOptions& options,
                        QWidget* parent = nullptr);

    // The dialog's choices.
    PrintFlightPlanOptions options() const;

    // Shows the dialog with the system's printers and the choices saved in
    // INIPATH. OK makes the chosen printer current in PRINTER (a PDF file when
    // none), writes the choices to INIPATH, fills OPTIONS and returns true;
    // the caller then prints. Cancel returns false and changes nothing.
    static bool Execute(QWidget* parent, QPrinter& printer, const std::string& iniPath,
                        PrintFlightPlanOptions& options);

    // Makes the listed printer current, opens the system's printer setup
    // dialog on it, then shows the current printer again.
    void btnChangeClick();
    void btnOkClick();

private:
    void applyPrinter();
    void selectCurrentPrinter();

    QPrinter& printer_;
    QComboBox* cmbPrinters_;
    QCheckBox* chkPrintNumbers_;
    QCheckBox* chkPrintNavs_;
};
