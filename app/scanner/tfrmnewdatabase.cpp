/*
 * A four-page wizard builds a navigation database from a simulator's scenery: simulator, library
 * file, area list, then the build. ExecUpdateDatabase rebuilds an existing database file from the
 * settings stored with it. areasRead_ tells whether areas_ still belongs to the current library.
 * building_ and abortRequested_ keep handlers from running twice while TDatabaseBuild::Run pumps
 * events from its progress callback. The choices are written to the "FrmNewDatabase" section of
 * the ini file whenever the dialog ends outside a build, and read back when it opens.
 */
#include "tfrmnewdatabase.h"

#include "dbbuild.h"
#include "navengine.h"
#include "profile.h"
#include "scenerypath.h"
#include "shell/programpaths.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDesktopServices>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdio>
#include <set>
#include <sys/stat.h>

namespace {

constexpr const char* kSection = "FrmNewDatabase";
constexpr const char* kKeySimType = "grpSimType.ItemIndex";
constexpr const char* kKeyPath = "edtSceneryDbPath.Text";
constexpr const char* kKeyDuplicates = "chkRemoveDuplicates.Checked";

// Radio ids of the simulator group: FS98 is id 1 although FS2002 is the newer simulator.
constexpr int kFs2000 = 0, kFs98 = 1, kFs2002 = 2;
constexpr int kPages = 4;

OpenDocumentProc& openDocumentProc() {
    // The default opener hands the file to the desktop's handler; SetOpenDocumentProc replaces it
    // for every later call.
    static OpenDocumentProc proc = [](const std::string& path) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
    };
    return proc;
}

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& q) { return q.toStdString(); }

bool isExistingFile(const QString& path) {
    struct stat st;
    // True only for an existing regular file; an empty text or a folder gives false.
    return !path.isEmpty() && ::stat(HostPath(s(path)).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

QLabel* wrappedLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    return label;
}

QPushButton* namedButton(const char* name, const QString& text) {
    auto* b = new QPushButton(text);
    b->setObjectName(name);
    // With autoDefault off, pressing Enter in the dialog does not press whichever of these buttons
    // has focus.
    b->setAutoDefault(false);
    return b;
}

}  // namespace

OpenDocumentProc SetOpenDocumentProc(OpenDocumentProc proc) {
    // The old procedure is returned so the caller can put it back.
    OpenDocumentProc previous = std::move(openDocumentProc());
    openDocumentProc() = std::move(proc);
    return previous;
}

bool ExecNewDatabaseWizard(QWidget* parent, std::string* builtPath) {
    TfrmNewDatabase wizard(parent);
    // The exec result is not used; whether a database was built is asked of the wizard after it
    // closes.
    wizard.exec();
    if (builtPath) *builtPath = wizard.builtPath();
    return wizard.built();
}

// False when no file is chosen, its stored settings cannot be read, or its areas are gone;
// otherwise whether the build wrote the file.
bool ExecUpdateDatabase(QWidget* parent) {
    FileDialogOptions dlg;
    dlg.title = "Choose database to update";
    dlg.filter = "KRV Data Files (*.KVD)|*.KVD|All files (*.*)|*.*";
    dlg.defaultExt = "KVD";
    dlg.folder = q(DatabaseFolder());
    dlg.owner = parent;
    if (!ChooseOpenFile(dlg)) return false;
    const std::string path = s(dlg.fileName);

    SceneryIndexSettings settings;
    std::string why;
    if (!ReadBuildSettings(path, settings, why)) {
        ShowError(q("Can't update " + path + ": " + why + ".\rBuild it anew with \"&New\"."));
        return false;
    }
    TBglScanObject scanner;
    scanner.OnShowError = [](const std::string& text) { ShowError(q(text)); };
    TDatabaseBuild build(scanner);
    build.Simulator = BuildSimulator(settings.simulator);
    build.Library = settings.library;
    build.SimulatorFolder = settings.fsFolder;
    build.UpdateFrom = path;
    build.OnErrorBox = [](const std::string& text) { ShowError(q(text)); };
    // The areas are read again from the library as it is now, so areas added since then are listed
    // unchecked and removed ones drop out.
    ReadBuildAreas(build.Simulator, settings.library, build.Areas, settings.fsFolder);
    const std::set<std::string> chosen(settings.areas.begin(), settings.areas.end());
    bool any = false;
    for (const std::string& mask : build.Areas.AreaPaths) {
        // An area is checked only when its current mask equals a stored one exactly; Checked stays
        // parallel to AreaPaths.
        build.Checked.push_back(chosen.count(mask) > 0);
        any = any || build.Checked.back();
    }
    // The update is refused only when areas were stored and none of them still matches.
    if (!any && !chosen.empty()) {
        ShowError(q("Can't update " + path + ": none of the areas it was built from is in " + settings.library +
                    " any more."));
        return false;
    }

    // The update runs with the duplicate removal the database was built with.
    const int mode = GetDuplicateMode();
    // The user's mode for new builds is saved before Run and put back after it.
    SetDuplicateMode(settings.removeDuplicates ? 1 : 0);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TDatabaseBuild::Result result = build.Run(path);
    QApplication::restoreOverrideCursor();
    SetDuplicateMode(mode);

    if (!build.ErrorLines.empty()) {
        // The build's error lines go to Errors.txt in the program folder, which is then opened;
        // when writing fails, the system error in err is shown instead.
        const std::string errors = ProgramFolder() + "Errors.txt";
        int err = 0;
        if (WriteErrorLines(errors, build.ErrorLines, err))
            openDocumentProc()(errors);
        else
            ShowSysError("Can't write " + q(errors), err);
    }
    // CantCreate and Failed show their message here; the other outcomes are left to the build.
    if (result.outcome == TDatabaseBuild::Outcome::CantCreate || result.outcome == TDatabaseBuild::Outcome::Failed)
        ShowError(q(result.message));
    if (result.written() && !result.notice.empty()) ShowInfo(q(result.notice));
    return result.written();
}

TfrmNewDatabase::TfrmNewDatabase(QWidget* parent) : QDialog(parent) {
    setObjectName("TfrmNewDatabase");
    setWindowTitle("Make new database wizard");

    // Page 0: the simulator.
    auto* pageSim = new QWidget;
    pageSim->setObjectName("SimulatorType");
    auto* grpBox = new QGroupBox("Choose simulator type");
    grpBox->setObjectName("grpSimType");
    grpSimType_ = new QButtonGroup(this);
    auto* grpLayout = new QVBoxLayout(grpBox);
    // Button ids follow this list: 0 FS2000, 1 FS98, 2 FS2002, matching kFs2000, kFs98 and
    // kFs2002.
    const char* const items[] = {"&1 - FS2000", "&2 - FS98 and older", "&3 - FS2002"};
    for (int i = 0; i < 3; ++i) {
        auto* rb = new QRadioButton(items[i]);
        rb->setObjectName(QString("grpSimType%1").arg(i));
        grpSimType_->addButton(rb, i);
        grpLayout->addWidget(rb);
    }
    auto* simLayout = new QVBoxLayout(pageSim);
    simLayout->addWidget(wrappedLabel("This wizard builds a new navigation database from the scenery of your "
                                      "flight simulator: airports, runways, VOR, ILS, NDB, marker beacons and "
                                      "ATIS stations.\n\nWhich simulator's scenery shall it read?"));
    simLayout->addWidget(grpBox);
    simLayout->addStretch();

    // Page 1: the scenery library file.
    auto* pageLib = new QWidget;
    pageLib->setObjectName("DatabaseType");
    edtSceneryDbPath_ = new QLineEdit;
    edtSceneryDbPath_->setObjectName("edtSceneryDbPath");
    btnSceneryDbPath_ = new QToolButton;
    btnSceneryDbPath_->setObjectName("edtSceneryDbPathButton");
    btnSceneryDbPath_->setText("...");
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(edtSceneryDbPath_);
    pathRow->addWidget(btnSceneryDbPath_);
    auto* libLayout = new QVBoxLayout(pageLib);
    libLayout->addWidget(wrappedLabel("The scenery library lists the scenery areas of the simulator: the file "
                                      "scenery.cfg for FS2000 and FS2002, a VIS file for FS98 and older."));
    auto* pathLabel = new QLabel("Scenery &library file:");
    pathLabel->setBuddy(edtSceneryDbPath_);
    libLayout->addWidget(pathLabel);
    libLayout->addLayout(pathRow);
    libLayout->addStretch();

    // Page 2: the areas.
    auto* pageAreas = new QWidget;
    pageAreas->setObjectName("AreasToInclude");
    lstIncludeAreas_ = new QListWidget;
    lstIncludeAreas_->setObjectName("lstIncludeAreas");
    btnSelectAll_ = namedButton("btnSelectAll", "&All");
    btnSelectNone_ = namedButton("btnSelectNone", "N&one");
    lblFsPath_ = new QLabel;
    lblFsPath_->setObjectName("lblFsPath");
    lblFsPath_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* areaLabel = new QLabel("&Select areas you wish to include in database");
    areaLabel->setBuddy(lstIncludeAreas_);
    auto* selectRow = new QHBoxLayout;
    selectRow->addWidget(btnSelectAll_);
    selectRow->addWidget(btnSelectNone_);
    selectRow->addStretch();
    auto* areaLayout = new QVBoxLayout(pageAreas);
    areaLayout->addWidget(areaLabel);
    areaLayout->addWidget(lstIncludeAreas_, 1);
    areaLayout->addLayout(selectRow);
    areaLayout->addWidget(lblFsPath_);

    // Page 3: ready to build.
    auto* pageDone = new QWidget;
    pageDone->setObjectName("WizardComplete");
    lblWizardText_ = wrappedLabel("The wizard has all it needs. Press Finish to choose the new database file "
                                  "and build it. Scanning the scenery can take several minutes.");
    lblWizardText_->setObjectName("lblWizardText");
    chkRemoveDuplicates_ = new QCheckBox("&Remove Duplicates");
    chkRemoveDuplicates_->setObjectName("chkRemoveDuplicates");
    chkRemoveDuplicates_->setToolTip(
        "By having this switch on, duplicates will not be added to database. Not recommended for FS2000.");
    lblProgress_ = new QLabel("Progress");
    lblProgress_->setObjectName("lblProgress");
    ProgressBar_ = new QProgressBar;
    ProgressBar_->setObjectName("ProgressBar");
    ProgressBar_->setRange(0, 100);
    auto* doneLayout = new QVBoxLayout(pageDone);
    doneLayout->addWidget(lblWizardText_);
    doneLayout->addWidget(chkRemoveDuplicates_);
    doneLayout->addStretch();
    doneLayout->addWidget(lblProgress_);
    doneLayout->addWidget(ProgressBar_);

    Notebook_ = new QStackedWidget;
    Notebook_->setObjectName("Notebook");
    // page() returns the index in this order: 0 simulator, 1 library, 2 areas, 3 build.
    for (QWidget* page : {pageSim, pageLib, pageAreas, pageDone}) Notebook_->addWidget(page);

    lblStepCounter_ = new QLabel;
    lblStepCounter_->setObjectName("lblStepCounter");
    btnPrev_ = namedButton("btnPrev", "&Prev");
    btnNext_ = namedButton("btnNext", "&Next");
    btnOk_ = namedButton("btnOk", "&Finish");
    btnCancel_ = namedButton("btnCancel", "Cancel");
    btnAbortScan_ = namedButton("btnAbortScan", "&Abort");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblStepCounter_);
    buttons->addStretch();
    for (QPushButton* b : {btnPrev_, btnNext_, btnOk_, btnAbortScan_, btnCancel_}) buttons->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Notebook_, 1);
    layout->addLayout(buttons);
    resize(520, 400);

    // idClicked comes only from the user's clicks, so setSimType calls grpSimTypeClick itself
    // after checking a button.
    connect(grpSimType_, &QButtonGroup::idClicked, this, [this] { grpSimTypeClick(); });
    connect(btnNext_, &QPushButton::clicked, this, [this] { btnNextClick(); });
    connect(btnPrev_, &QPushButton::clicked, this, [this] { btnPrevClick(); });
    // A library chosen by browsing has its areas read at once. QLineEdit::textEdited fires only
    // for typed changes and not for setText, so filling the box from code keeps areasRead_.
    connect(btnSceneryDbPath_, &QToolButton::clicked, this, [this] { edtSceneryDbPathButtonClick(); });
    // Another library typed in: its areas are read anew.
    connect(edtSceneryDbPath_, &QLineEdit::textEdited, this, [this] { areasRead_ = false; });
    connect(lstIncludeAreas_, &QListWidget::currentRowChanged, this, [this] { lstIncludeAreasClick(); });
    connect(btnSelectAll_, &QPushButton::clicked, this, [this] { btnSelectAllClick(); });
    connect(btnSelectNone_, &QPushButton::clicked, this, [this] { btnSelectNoneClick(); });
    connect(chkRemoveDuplicates_, &QCheckBox::clicked, this, [this] { chkRemoveDuplicatesClick(); });
    connect(btnOk_, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel_, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(btnAbortScan_, &QPushButton::clicked, this, [this] { btnAbortScanClick(); });

    FormCreate();
}

TfrmNewDatabase::~TfrmNewDatabase() = default;

void TfrmNewDatabase::FormCreate() {
    // The progress widgets and Abort are shown only while a build runs.
    lblProgress_->hide();
    ProgressBar_->hide();
    btnAbortScan_->hide();
    areas_.Clear();
    lstIncludeAreas_->clear();
    scanner_.OnShowError = [](const std::string& text) { ShowError(q(text)); };
    // FS2000 is set first, so the box holds its library (or FS98's empty one when FS2000 is not
    // installed) before restoreSettings may override both.
    setSimType(kFs2000);
    restoreSettings();
    // From the start, the duplicate mode follows the restored check box.
    SetDuplicateMode(chkRemoveDuplicates_->isChecked() ? 1 : 0);
    showPage(SimulatorType);
}

int TfrmNewDatabase::page() const { return Notebook_->currentIndex(); }

int TfrmNewDatabase::simType() const { return grpSimType_->checkedId(); }

void TfrmNewDatabase::setSimType(int index) {
    if (QAbstractButton* b = grpSimType_->button(index)) b->setChecked(true);
    // setChecked does not emit idClicked, so the handler is run directly.
    grpSimTypeClick();
}

void TfrmNewDatabase::grpSimTypeClick() {
    const int sim = simType();
    if (sim == kFs2000 || sim == kFs2002) {
        const std::string folder = sim == kFs2000 ? Fs2000Folder() : Fs2002Folder();
        // Example: with FS2002 chosen and no registry folder, FS98 is checked and the handler runs
        // again; it takes the FS98 branch and ends there.
        if (folder.empty()) {
            // Not installed: FS98 is what is left.
            grpSimType_->button(kFs98)->setChecked(true);
            return grpSimTypeClick();
        }
        browseDlg_.filter = sim == kFs2000 ? "FS2000 CFG Files (*.CFG)|*.cfg|All files (*.*)|*.*"
                                           : "FS2002 CFG Files (*.CFG)|*.cfg|All files (*.*)|*.*";
        browseDlg_.defaultExt = "CFG";
        // A trailing "\" or "/" is kept: "c:\fs" gives "c:\fs\scenery.cfg", and "c:\fs\" gives the
        // same.
        const bool slash = folder.back() == '\\' || folder.back() == '/';
        edtSceneryDbPath_->setText(q(folder + (slash ? "" : "\\") + "scenery.cfg"));
    } else {
        browseDlg_.filter = "FS98 or - VIS Files (*.VIS)|*.vis|All files (*.*)|*.*";
        browseDlg_.defaultExt = "vis";
        // FS98 has no default library; the box is emptied, so readAreas will ask for a VIS file.
        edtSceneryDbPath_->clear();
    }
    browseDlg_.filterIndex = 1;
}

void TfrmNewDatabase::showPage(int page) {
    Notebook_->setCurrentIndex(page);
    // Prev is enabled only after page 0, Finish only on the last page, and Next on every page but
    // the last.
    btnPrev_->setEnabled(page > SimulatorType);
    btnOk_->setEnabled(page == WizardComplete);
    btnNext_->setEnabled(page < WizardComplete);
    lblStepCounter_->setText(QString("Step %1").arg(page + 1));
    // Going back to the first page makes the areas be read again, since the simulator may change.
    if (page == SimulatorType) areasRead_ = false;
}

void TfrmNewDatabase::btnNextClick() {
    if (page() >= WizardComplete) return;
    showPage(page() + 1);
    // Areas are read once per pass: FS2000 and FS98 from page 1 on, FS2002
    // from page 2 on (also when a library typed in made the list stale).
    const int from = simType() == kFs2002 ? AreasToInclude : DatabaseType;
    // Example: for FS98, Next from page 0 to page 1 reads at once and asks for a VIS file if the
    // box holds no existing file. FS2002 waits until page 2, so its library path can still be
    // edited on page 1.
    if (!areasRead_ && page() >= from) readAreas();
}

void TfrmNewDatabase::btnPrevClick() {
    if (page() > SimulatorType) showPage(page() - 1);
}

void TfrmNewDatabase::readAreas() {
    // The flag is set before reading, so a cancelled VIS prompt is not repeated on the next Next.
    // areas_ stays empty until the user browses or returns to page 0.
    areasRead_ = true;
    if (simType() == kFs98 && !isExistingFile(edtSceneryDbPath_->text())) {
        ShowInfo("Please select a VIS file to open now");
        FileDialogOptions dlg;
        dlg.title = "Choose VIS file to Open";
        dlg.filter = "VIS Files (*.vis)|*.vis|All files (*.*)|*.*";
        if (!ChooseOpenFile(dlg)) {
            ShowWarning("WARNING: you need to open a VIS file NOW");
            areas_.Clear();
            fillAreaList();
            return;
        }
        edtSceneryDbPath_->setText(dlg.fileName);
    }
    ReadBuildAreas(BuildSimulator(simType()), s(edtSceneryDbPath_->text()), areas_);
    fillAreaList();
}

void TfrmNewDatabase::fillAreaList() {
    // The rows are rebuilt from areas_ in the same order, so row i is AreaPaths[i]; every row
    // starts unchecked.
    lstIncludeAreas_->clear();
    for (const std::string& title : areas_.Titles) {
        auto* item = new QListWidgetItem(q(title), lstIncludeAreas_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    lblFsPath_->clear();
}

void TfrmNewDatabase::edtSceneryDbPathButtonClick() {
    browseDlg_.fileName = edtSceneryDbPath_->text();
    // A cancelled browse changes nothing.
    if (!ChooseOpenFile(browseDlg_)) return;
    edtSceneryDbPath_->setText(browseDlg_.fileName);
    ReadBuildAreas(BuildSimulator(simType()), s(browseDlg_.fileName), areas_);
    fillAreaList();
    areasRead_ = true;
}

void TfrmNewDatabase::lstIncludeAreasClick() {
    const int row = lstIncludeAreas_->currentRow();
    // Guards against -1 (no current row) and against rows left from a list that areas_ no longer
    // matches.
    if (row < 0 || size_t(row) >= areas_.AreaPaths.size()) return;
    lblFsPath_->setText("Path: " + q(LowerAscii(areas_.AreaPaths[size_t(row)])));
}

void TfrmNewDatabase::btnSelectAllClick() {
    for (int i = 0; i < lstIncludeAreas_->count(); ++i) lstIncludeAreas_->item(i)->setCheckState(Qt::Checked);
}

void TfrmNewDatabase::btnSelectNoneClick() {
    for (int i = 0; i < lstIncludeAreas_->count(); ++i) lstIncludeAreas_->item(i)->setCheckState(Qt::Unchecked);
}

void TfrmNewDatabase::chkRemoveDuplicatesClick() { SetDuplicateMode(chkRemoveDuplicates_->isChecked() ? 1 : 0); }

// The single switch between the wizard's controls and the build's progress controls; building_
// also changes the way Cancel and closing behave.
void TfrmNewDatabase::setBuildingControls(bool building) {
    building_ = building;
    btnOk_->setEnabled(!building);
    btnAbortScan_->setVisible(building);
    lblWizardText_->setVisible(!building);
    chkRemoveDuplicates_->setEnabled(!building);
    lblProgress_->setVisible(building);
    ProgressBar_->setVisible(building);
    btnPrev_->setVisible(!building);
    btnNext_->setVisible(!building);
}

void TfrmNewDatabase::btnOkClick() {
    // Events are pumped during the build, so a second Finish click can land here; building_ makes
    // it do nothing.
    if (building_) return;
    SetDuplicateMode(chkRemoveDuplicates_->isChecked() ? 1 : 0);
    saveDlg_.defaultExt = "KVD";
    saveDlg_.filter = "KRV Data Files (*.KVD)|*.KVD|All files (*.*)|*.*";
    saveDlg_.overwritePrompt = true;
    saveDlg_.folder = q(DatabaseFolder());
    if (!ChooseSaveFile(saveDlg_)) return;
    const std::string path = s(saveDlg_.fileName);

    abortRequested_ = false;
    setBuildingControls(true);
    ProgressBar_->setValue(0);
    // The title is saved because OnFileScan overwrites it for each file.
    const QString caption = windowTitle();
    QApplication::setOverrideCursor(Qt::WaitCursor);

    TDatabaseBuild build(scanner_);
    build.Simulator = BuildSimulator(simType());
    build.Areas = areas_;
    build.Library = s(edtSceneryDbPath_->text());
    for (int i = 0; i < lstIncludeAreas_->count(); ++i)
        build.Checked.push_back(lstIncludeAreas_->item(i)->checkState() == Qt::Checked);
    build.OnFileScan = [this](const std::string& file) { setWindowTitle("Analyzing " + q(file)); };
    build.OnErrorBox = [](const std::string& text) { ShowError(q(text)); };
    build.OnAreaDone = [this, &build](int percent, int) {
        ProgressBar_->setValue(percent);
        QCoreApplication::processEvents();  // Cancel and Abort are answered here
        // The abort is handed to the build at the next area boundary.
        if (abortRequested_) build.Abort = true;
    };
    const TDatabaseBuild::Result result = build.Run(path);
    QApplication::restoreOverrideCursor();

    if (!build.ErrorLines.empty()) {
        const std::string errors = ProgramFolder() + "Errors.txt";
        int err = 0;
        if (WriteErrorLines(errors, build.ErrorLines, err))
            openDocumentProc()(errors);
        else
            ShowSysError("Can't write " + q(errors), err);
    }
    setWindowTitle(caption);
    // The controls are restored before reject(), because done() would otherwise take the close as
    // a request to abort.
    setBuildingControls(false);

    switch (result.outcome) {
    case TDatabaseBuild::Outcome::Built:
    case TDatabaseBuild::Outcome::Aborted:
        // An aborted build records its path too, and in both cases the wizard closes through
        // reject().
        builtPath_ = path;
        reject();
        break;
    case TDatabaseBuild::Outcome::CantCreate:
    case TDatabaseBuild::Outcome::Failed:
        ShowError(q(result.message));
        break;
    case TDatabaseBuild::Outcome::NotInstalled:
    case TDatabaseBuild::Outcome::NoFolder:
        break;  // the build showed its box
    }
}

void TfrmNewDatabase::btnCancelClick() {
    // During a build, Cancel asks to abort instead of closing.
    if (building_)
        btnAbortScanClick();
    else
        reject();
}

void TfrmNewDatabase::btnAbortScanClick() {
    // The question is asked at most once per build; after Yes the button hides, and OnAreaDone
    // passes the flag to the build.
    if (!building_ || abortRequested_) return;
    if (Ask("Abort file scan. Are you sure?") != QMessageBox::Yes) return;
    abortRequested_ = true;
    btnAbortScan_->hide();
}

// Escape, the close button, Cancel and the reject after a build all end in done, so every path
// that closes the dialog comes through here.
void TfrmNewDatabase::done(int result) {
    // While the build runs, closing the wizard means asking to abort it.
    if (building_) return btnAbortScanClick();
    // The choices are saved on every close outside a build, including a cancel.
    saveSettings();
    QDialog::done(result);
}

// The choices are a convenience for the next run: a program folder that
// cannot be written costs them, which is said on the error stream only.
void TfrmNewDatabase::saveSettings() {
    krv::Profile ini(DefaultIniPath());
    // && stops at the first failed write, so the keys after it are not written then.
    const bool ok = ini.writeInt(kSection, kKeySimType, simType()) &&
                    ini.writeString(kSection, kKeyPath, s(edtSceneryDbPath_->text())) &&
                    ini.writeInt(kSection, kKeyDuplicates, chkRemoveDuplicates_->isChecked() ? 1 : 0);
    if (!ok)
        std::fprintf(stderr, "korvane: cannot keep the database wizard's choices in %s (%s)\n",
                     ini.path().c_str(), SysErrorMessage(ini.lastError()).c_str());
}

void TfrmNewDatabase::restoreSettings() {
    krv::Profile ini(DefaultIniPath());
    // -1 means nothing is stored; a missing or out-of-range value leaves FS2000 from FormCreate.
    const int sim = ini.readInt(kSection, kKeySimType, -1);
    if (sim >= kFs2000 && sim <= kFs2002) setSimType(sim);
    // The stored library goes with the stored simulator only.
    const auto path = ini.getString(kSection, kKeyPath);
    // When setSimType fell back to FS98 because the stored simulator is not installed, simType()
    // differs from sim and the stored path is ignored.
    if (path && simType() == sim) edtSceneryDbPath_->setText(q(*path));
    chkRemoveDuplicates_->setChecked(ini.readInt(kSection, kKeyDuplicates, 0) != 0);
}
