// What the small modal dialogs of the flight plan share: how they are run
// (so that tests can drive them), their OK/Cancel row, and the conversion of
// record texts.
//
// Every dialog has a static Execute function that builds the dialog, runs it
// through RunPlanDialog and hands back what the user confirmed. Under a test
// nobody can click; a test installs a driver (ScopedPlanDialogDriver) that is
// called with the visible dialog from inside its modal loop and acts on it as
// a user would: fill fields, press OK or Cancel. A dialog the driver leaves
// open is cancelled when the driver returns, so nothing ever waits.
#pragma once
#include <QDialog>
#include <QString>
#include <functional>
#include <string>

class QCheckBox;
class QDialogButtonBox;
class QLayout;
class QPushButton;

using PlanDialogDriver = std::function<void(QDialog&)>;

// Installs DRIVER for its lifetime; the driver before it comes back afterwards.
class ScopedPlanDialogDriver {
public:
    explicit ScopedPlanDialogDriver(PlanDialogDriver driver);
    ~ScopedPlanDialogDriver();
    ScopedPlanDialogDriver(const ScopedPlanDialogDriver&) = delete;
    ScopedPlanDialogDriver& operator=(const ScopedPlanDialogDriver&) = delete;

private:
    PlanDialogDriver previous_;
};

// Runs DIALOG modally and returns QDialog::Accepted or QDialog::Rejected.
// With a driver installed, the driver acts on the shown dialog. Under a test
// (DialogTestMode) without a driver the program aborts naming the dialog,
// as an unanswered message box does.
int RunPlanDialog(QDialog& dialog);

// The OK and Cancel buttons ("btnOk", "btnCancel") with the program's
// captions and hints. OK calls ONOK (which accepts the dialog when its checks
// pass), Cancel rejects.
QDialogButtonBox* PlanDialogButtons(QDialog* dialog, std::function<void()> onOk);

// Lays out a fixed-size dialog: BODY above the OK/Cancel row of
// PlanDialogButtons.
void SetPlanDialogLayout(QDialog* dialog, QLayout* body, std::function<void()> onOk);

// A check box named NAME with CAPTION, ticked when CHECKED.
QCheckBox* NamedCheckBox(const char* name, const QString& caption, bool checked);

// The dialog's OK button (null when it has none).
QPushButton* OkButton(QDialog& dialog);
QPushButton* CancelButton(QDialog& dialog);

// Record texts (fixed single-byte fields) and widget texts.
QString RecordText(const char* field, size_t size);
// TEXT as single-byte characters into FIELD of SIZE bytes: at most SIZE - 1
// characters, the rest of the field zero.
void SetRecordText(char* field, size_t size, const QString& text);
