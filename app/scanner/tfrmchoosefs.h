// "Choose simulator": asked by the fix and route import when both FS2000 and
// FS2002 are installed.
#pragma once
#include <QDialog>

class QButtonGroup;
class QPushButton;

class TfrmChooseFs : public QDialog {
    Q_OBJECT
public:
    explicit TfrmChooseFs(QWidget* parent = nullptr);

    // The item of the radio group "FS": 0 "&FS 2000", 1 "F&S 2002".
    int choice() const;
    void setChoice(int item);

private:
    QButtonGroup* FS_;
    QPushButton *btnOk_, *btnCancel_;
};

// Shows the dialog modally over PARENT: 0 for FS2000, 1 for FS2002, -1 when
// it was cancelled.
int ExecChooseFs(QWidget* parent);
