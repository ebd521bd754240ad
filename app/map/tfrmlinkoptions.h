// The "Link Options" dialog: seconds between map updates and between Fly To
// updates, and whether Fly To engages the autopilot's heading hold.
#pragma once
#include <QDialog>
#include <QString>

class QCheckBox;
class QPushButton;
class QSpinBox;

class TfrmLinkOptions : public QDialog {
    Q_OBJECT
public:
    // Loads "IpcMapUpdateTime" (default 5), "IpcFlyToUpdateTime" (default 5)
    // and "IpcAutoPilot" (default false). HELPFILE is opened by Help.
    explicit TfrmLinkOptions(const QString& helpFile, QWidget* parent = nullptr);

    // Shows the dialog; OK writes the three values back and returns true
    // (values that cannot be written are reported and the dialog stays),
    // Cancel writes nothing and returns false.
    static bool Execute(QWidget* parent, const QString& helpFile);

    void btnOkClick();
    void btnHelpClick();

    QSpinBox *edtMapUpdates, *edtFlyToUpdates;
    QCheckBox* chkEnableAutoPilot;
    QPushButton* btnHelp;

private:
    QString helpFile_;
};
