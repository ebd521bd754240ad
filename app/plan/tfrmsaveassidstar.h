// "Save As Sid Star": saves the plan's VOR, NDB and fix items as a departure
// (SID, ".SID") or arrival (STAR, ".STA") procedure file with an optional
// comment. The type chosen last is kept in section "SID_STAR" of
// "KORVANE.INI".
#pragma once
#include <QDialog>

#include "shell/dialogs.h"

class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TfrmSaveAsSidStar : public QDialog {
    Q_OBJECT
public:
    // Makes the program folder's procedure folder when it is missing and
    // takes the type chosen last.
    explicit TfrmSaveAsSidStar(QWidget* parent = nullptr);

    // Runs the dialog; true when a procedure file was saved.
    static bool Execute(QWidget* parent);

    // 1 SID, 2 STAR.
    int Kind() const;
    // The file saved by OK (empty before).
    QString SavedFile() const { return saved_; }

    // Asks for the file (starting in "LastSidStar", else the procedure
    // folder), remembers its folder and saves; the dialog closes when saved
    // and stays open when the file dialog is cancelled or saving fails.
    void btnOkClick();
    void btnHelpClick();
    // A type button: the file dialog's filter and extension follow it.
    void rbTypeClick();

    QLineEdit* edtComment;
    QGroupBox* grpType;
    QRadioButton *rbSid, *rbStar;
    QPushButton* btnHelp;
    FileDialogOptions dlgSave;

protected:
    void done(int result) override;

private:
    QString saved_;
};
