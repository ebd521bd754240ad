// The "Make new database wizard": the simulator generation, its scenery
// library file and the areas to include, then the build of a new database
// file from them (TDatabaseBuild, the same build "kvn build-db" runs).
//
// The build runs inside Finish, on the UI thread; after each area the
// wizard lets pending events run, so the progress shows and Cancel (or
// Abort) can ask whether to stop. Finish returns when the build has ended.
#pragma once
#include "bglscan.h"
#include "scenerylib.h"
#include "shell/dialogs.h"

#include <QDialog>
#include <functional>
#include <string>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;

// Opens the wizard modally over PARENT. True when it built a database file
// (its path in BUILTPATH when given); false when it was closed without one.
bool ExecNewDatabaseWizard(QWidget* parent, std::string* builtPath = nullptr);

// "Up&date database": asks for a database file that the wizard (or
// "kvn build-db") built and brings it up to date with the scenery: the build
// kept in its scenery index runs again as an update, scanning only the
// scenery files that are new or changed. True when the file was written.
bool ExecUpdateDatabase(QWidget* parent);

// Opens a file with the desktop's "open" action ("Errors.txt" after a
// build). Tests put their own in its place; returns the one before.
using OpenDocumentProc = std::function<void(const std::string& path)>;
OpenDocumentProc SetOpenDocumentProc(OpenDocumentProc proc);

class TfrmNewDatabase : public QDialog {
    Q_OBJECT
public:
    enum Page { SimulatorType, DatabaseType, AreasToInclude, WizardComplete };

    explicit TfrmNewDatabase(QWidget* parent = nullptr);
    ~TfrmNewDatabase() override;

    // ---- handlers ----
    void FormCreate();
    void grpSimTypeClick();
    void btnNextClick();
    void btnPrevClick();
    void edtSceneryDbPathButtonClick();
    void lstIncludeAreasClick();
    void btnSelectAllClick();
    void btnSelectNoneClick();
    void chkRemoveDuplicatesClick();
    void btnOkClick();
    void btnCancelClick();
    void btnAbortScanClick();

    // ---- state ----
    int page() const;
    int simType() const;  // item index of grpSimType: 0 FS2000, 1 FS98, 2 FS2002
    void setSimType(int index);
    const SceneryAreaList& areas() const { return areas_; }
    bool building() const { return building_; }
    // True once a build wrote a database file; its path.
    bool built() const { return !builtPath_.empty(); }
    const std::string& builtPath() const { return builtPath_; }
    TBglScanObject& scanner() { return scanner_; }

    void done(int result) override;

private:
    void showPage(int page);
    void readAreas();
    void fillAreaList();
    void setBuildingControls(bool building);
    void saveSettings();
    void restoreSettings();

    TBglScanObject scanner_;
    SceneryAreaList areas_;
    bool areasRead_ = false;
    bool building_ = false;
    bool abortRequested_ = false;
    std::string builtPath_;
    FileDialogOptions browseDlg_;
    FileDialogOptions saveDlg_;

    QButtonGroup* grpSimType_;
    QLineEdit* edtSceneryDbPath_;
    QToolButton* btnSceneryDbPath_;
    QListWidget* lstIncludeAreas_;
    QPushButton* btnSelectAll_;
    QPushButton* btnSelectNone_;
    QCheckBox* chkRemoveDuplicates_;
    QLabel* lblFsPath_;
    QLabel* lblWizardText_;
    QLabel* lblProgress_;
    QProgressBar* ProgressBar_;
    QStackedWidget* Notebook_;
    QLabel* lblStepCounter_;
    QPushButton* btnPrev_;
    QPushButton* btnNext_;
    QPushButton* btnOk_;
    QPushButton* btnCancel_;
    QPushButton* btnAbortScan_;
};
