// The chooser of flight plan export and import modules ("Export Flight
// Plan"): lists the modules of the program's "fplexp" (export) or "fplimp"
// (import) folder, lets the user pick one and a file with the module's own
// filter, extension and folder, and calls the module.
#pragma once
#include "fpmodules.h"

#include "shell/dialogs.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

class QGroupBox;
class QListWidget;
class QPushButton;

class TfrmExpFp : public QDialog {
    Q_OBJECT
public:
    enum Mode { ExportMode = 0, ImportMode = 1 };

    // Discovers the modules of MODE below PROGRAMFOLDER and lists them.
    // FILEDIALOG is the owner's save dialog (export) or open dialog (import):
    // the chooser starts it with the module's values and gives it back as it
    // was. REFRESHPLAN refreshes the owner's plan table. OWNER owns the file
    // dialog and the chooser.
    TfrmExpFp(QWidget* owner, int mode, const std::string& programFolder, FileDialogOptions& fileDialog,
              std::function<void()> refreshPlan);
    ~TfrmExpFp() override;

    // Caption of the window and of the group around the list (the plan
    // window sets the import captions).
    void SetCaptions(const QString& caption, const QString& group);

    // Runs the chooser modally (tests drive it with ScopedPlanDialogDriver).
    int Execute();

    // "&OK" or a double click on the list.
    void btnOkClick();

    int mode() const { return mode_; }
    const TKRVExportFpObject& host() const { return *host_; }

    QGroupBox* grpFormats;
    QListWidget* lstFormats;
    QPushButton *btnOk, *btnCancel;

private:
    QWidget* owner_;
    int mode_;
    FileDialogOptions& fileDialog_;
    std::function<void()> refreshPlan_;
    std::unique_ptr<TKRVExportFpObject> host_;
};
