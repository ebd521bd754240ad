/*
 * Picks a printer or PDF output together with two print flags, and keeps the flags in a section of
 * an ini file. The combo box lists each system printer with its name as data, then a PDF entry
 * whose data is empty; throughout the code an empty name means PDF. applyPrinter writes the combo
 * box choice into the shared QPrinter and selectCurrentPrinter reads it back, so the Change button
 * can round-trip through the system print dialog. Execute loads the flags, runs the dialog, and on
 * OK returns the options and saves the flags, reporting a failed write but still returning true.
 */
#include "tfrmprintflightplan.h"

#include "tfrmplandialog.h"

#include "profile.h"
#include "shell/dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr const char* kSection = "FPLAN_PRINT";
constexpr const char* kPrintNumbers = "chkPrintNumbers";
constexpr const char* kPrintNavs = "chkPrintNavs";
constexpr const char* kPdfEntry = "PDF file";

}  // namespace

PrintFlightPlanOptions LoadPrintOptions(const std::string& iniPath) {
    krv::Profile ini(iniPath);
    PrintFlightPlanOptions o;
    // The default passed to readInt is the struct default, so a missing entry keeps it.
    o.printNumbers = ini.readInt(kSection, kPrintNumbers, o.printNumbers ? 1 : 0) != 0;
    o.printNavs = ini.readInt(kSection, kPrintNavs, o.printNavs ? 1 : 0) != 0;
    return o;
}

bool SavePrintOptions(const std::string& iniPath, const PrintFlightPlanOptions& o, int* error) {
    krv::Profile ini(iniPath);
    // If the first write fails, the second is not tried, and the error comes from the write that
    // failed.
    const bool ok = ini.writeInt(kSection, kPrintNumbers, o.printNumbers ? 1 : 0) &&
                    ini.writeInt(kSection, kPrintNavs, o.printNavs ? 1 : 0);
    if (error) *error = ok ? 0 : ini.lastError();
    return ok;
}

QStringList SystemPrinterNames() { return QPrinterInfo::availablePrinterNames(); }

TfrmPrintFlightPlan::TfrmPrintFlightPlan(QPrinter& printer, const QStringList& printers,
                                         const PrintFlightPlanOptions& options, QWidget* parent)
    : QDialog(parent), printer_(printer) {
    setObjectName("TfrmPrintFlightPlan");
    setWindowTitle("Print Flight Plan");

    cmbPrinters_ = new QComboBox;
    cmbPrinters_->setObjectName("cmbPrinters");
    cmbPrinters_->setMinimumContentsLength(28);
    for (const QString& name : printers) cmbPrinters_->addItem(name, name);
    // Always the last row; its empty data is what applyPrinter and selectCurrentPrinter take to
    // mean PDF.
    cmbPrinters_->addItem(kPdfEntry, QString());
    auto* btnChange = new QPushButton("Change");
    btnChange->setObjectName("btnChange");
    // Without auto-default, Enter still triggers OK rather than Change.
    btnChange->setAutoDefault(false);
    connect(btnChange, &QPushButton::clicked, this, &TfrmPrintFlightPlan::btnChangeClick);
    auto* printerRow = new QHBoxLayout;
    printerRow->addWidget(cmbPrinters_, 1);
    printerRow->addWidget(btnChange);
    auto* printerGroup = new QGroupBox("Printer");
    printerGroup->setLayout(printerRow);

    chkPrintNumbers_ = NamedCheckBox("chkPrintNumbers", "&Print page numbers", options.printNumbers);
    chkPrintNavs_ = NamedCheckBox("chkPrintNavs", "P&rint closest navaids", options.printNavs);
    auto* optionsBox = new QVBoxLayout;
    optionsBox->addWidget(chkPrintNumbers_);
    optionsBox->addWidget(chkPrintNavs_);
    auto* optionsGroup = new QGroupBox("Options");
    optionsGroup->setLayout(optionsBox);

    auto* body = new QVBoxLayout;
    body->addWidget(printerGroup);
    body->addWidget(optionsGroup);
    SetPlanDialogLayout(this, body, [this] { btnOkClick(); });
    selectCurrentPrinter();
}

PrintFlightPlanOptions TfrmPrintFlightPlan::options() const {
    return {cmbPrinters_->currentData().toString(), chkPrintNumbers_->isChecked(), chkPrintNavs_->isChecked()};
}

void TfrmPrintFlightPlan::selectCurrentPrinter() {
    // A printer with an empty name also counts as file output and selects the PDF row.
    const bool toFile = printer_.outputFormat() == QPrinter::PdfFormat || printer_.printerName().isEmpty();
    int row = cmbPrinters_->findData(toFile ? QString() : printer_.printerName());
    if (row < 0) row = 0;  // a printer that is gone: the first of the list
    cmbPrinters_->setCurrentIndex(row);
}

void TfrmPrintFlightPlan::applyPrinter() {
    const QString name = cmbPrinters_->currentData().toString();
    if (name.isEmpty())
        printer_.setOutputFormat(QPrinter::PdfFormat);
    else
        printer_.setPrinterName(name);
}

void TfrmPrintFlightPlan::btnChangeClick() {
    // Applied first so the system dialog opens on the printer that the combo box shows.
    applyPrinter();
    QPrintDialog setup(&printer_, this);
    // The result is ignored: after either OK or Cancel the combo box reads back whatever printer
    // the QPrinter now holds.
    RunPlanDialog(setup);
    // A printer chosen in the system dialog that is not in the list falls back to the first row.
    selectCurrentPrinter();
}

void TfrmPrintFlightPlan::btnOkClick() {
    applyPrinter();
    accept();
}

bool TfrmPrintFlightPlan::Execute(QWidget* parent, QPrinter& printer, const std::string& iniPath,
                                  PrintFlightPlanOptions& options) {
    TfrmPrintFlightPlan dialog(printer, SystemPrinterNames(), LoadPrintOptions(iniPath), parent);
    if (RunPlanDialog(dialog) != QDialog::Accepted) return false;
    options = dialog.options();
    int error = 0;
    // A failed write is reported, but the options were accepted, so Execute still returns true.
    if (!SavePrintOptions(iniPath, options, &error))
        ShowSysError(QString("Can't write ") + QString::fromStdString(iniPath), error);
    return true;
}
