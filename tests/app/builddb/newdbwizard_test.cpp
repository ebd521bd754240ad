// The "Make new database wizard" driven offscreen through its controls;
// message boxes and file dialogs are answered by a DialogRecorder.
//
// With KRV_WIZARD_SHOTS set to a folder, the pages are saved there as PNG.
#include "buildfixture.h"

#include "dbbuild.h"
#include "shell/dialoghooks.h"
#include "tfrmnewdatabase.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

using namespace buildtest;

namespace {

// Creates the one QApplication of the test process on first use; later calls find qApp set and do
// nothing. argc and argv are static because QApplication keeps them for its whole life, and the
// application is never deleted.
void needApp() {
    static int argc = 1;
    static char name[] = "test_newdbwizard";
    static char* argv[] = {name, nullptr};
    if (!qApp) new QApplication(argc, argv);
}

// Finds a descendant by object name with findChild. When none matches it records a non-fatal
// failure naming the object and returns null.
template <class W = QWidget> W* child(QWidget* w, const char* name) {
    W* c = w->findChild<W*>(name);
    EXPECT_TRUE(c) << name;
    return c;
}

// Goes through QAbstractButton, so push buttons, radio buttons, tool buttons and check boxes are
// all clicked the same way, with their click handlers run before the call returns.
void click(QWidget* w, const char* button) { child<QAbstractButton>(w, button)->click(); }

// The texts of lstIncludeAreas in row order. The list is empty when the wizard has read no areas.
QStringList areaTitles(QWidget* w) {
    QStringList titles;
    auto* list = child<QListWidget>(w, "lstIncludeAreas");
    for (int i = 0; i < list->count(); ++i) titles << list->item(i)->text();
    return titles;
}

// Each test gets a fresh installation, a dialog recorder that answers message boxes and file
// dialogs from queues, and a record of the documents the wizard asks the shell to open.
class WizardTest : public Installation {
protected:
    // Held by pointer so that freshDialogs can replace it, and so that TearDown can drop it before
    // the installation goes.
    std::unique_ptr<DialogRecorder> dialogs;
    // Paths handed to the open-document hook, in call order. FinishBuildsAndCloses expects
    // "Errors.txt" here.
    std::vector<std::string> opened;
    OpenDocumentProc previousOpen;

    // The application must exist before any widget, so needApp runs first. The recorder is made
    // after the installation, and TearDown removes them in the reverse order.
    void SetUp() override {
        needApp();
        Installation::SetUp();
        dialogs = std::make_unique<DialogRecorder>();
        // Keeps the hook that was in place so TearDown can restore it. Until then, documents are
        // recorded and not opened.
        previousOpen = SetOpenDocumentProc([this](const std::string& path) { opened.push_back(path); });
    }
    void TearDown() override {
        SetOpenDocumentProc(previousOpen);
        dialogs.reset();
        Installation::TearDown();
    }

    // FS2002 in C:\FS2002 with four areas A..D in its scenery.cfg, one file each.
    void fs2002() {
        // The registry value the wizard uses to find FS2002 and to fill the library edit with
        // "C:\FS2002\scenery.cfg".
        setKey(kFs2002Key, "EXE path", "C:\\FS2002");
        std::vector<CfgArea> areas;
        int n = 1;
        // Area X lives in Scenery\AreaX with one scenery file X.bgl holding an NDB whose ident is
        // X. n runs from 1 to 4, giving entries Area.001 to Area.004 titled "Area A" to "Area D".
        for (std::string name : {"A", "B", "C", "D"}) {
            drive.put("FS2002/Scenery/Area" + name + "/scenery/" + name + ".bgl", ndbFile(name));
            areas.push_back({"Area.00" + std::to_string(n++), "Area " + name, "Scenery\\Area" + name, ""});
        }
        drive.put("FS2002/scenery.cfg", sceneryCfg(areas));
    }

    // A wizard for FS2002 on its last page with every area checked.
    std::unique_ptr<TfrmNewDatabase> readyToBuild() {
        // Shown so that the visibility checks on the buttons and the progress bar mean something.
        // Three Next clicks go from page 0 to page 3. The areas are read when page 2 is reached,
        // so btnSelectAll, clicked after that, has all four to check.
        auto w = std::make_unique<TfrmNewDatabase>();
        w->show();
        w->setSimType(2);
        for (int i = 0; i < 3; ++i) click(w.get(), "btnNext");
        click(w.get(), "btnSelectAll");
        return w;
    }

    // A recorder of its own for what follows (the old one goes first, so
    // that its hooks do not come back over the new ones).
    void freshDialogs() {
        dialogs.reset();
        dialogs = std::make_unique<DialogRecorder>();
    }

    // Queues PATH as the answer of the next file dialog, normally the save dialog that Finish
    // opens. With nothing queued, a file dialog counts as cancelled, as FailuresKeepTheWizardOpen
    // relies on.
    void answerSave(const std::string& path) { dialogs->fileAnswers.push_back({QString::fromStdString(path)}); }

    // Only when KRV_WIZARD_SHOTS names a folder. The widget is rendered with grab, which works
    // offscreen, and saved as NAME.png.
    void shot(QWidget* w, const char* name) {
        const char* folder = std::getenv("KRV_WIZARD_SHOTS");
        if (folder && *folder) w->grab().save(QString(folder) + "/" + name + ".png");
    }
};

}  // namespace

TEST_F(WizardTest, PagesButtonsAndAreas) {
    fs2002();
    TfrmNewDatabase w;
    w.show();
    EXPECT_EQ(w.windowTitle(), "Make new database wizard");
    auto* step = child<QLabel>(&w, "lblStepCounter");
    // Checks one page. The stacked page names come in page order. Prev is enabled everywhere
    // except the first page, Next everywhere except the last, and Ok only on the last.
    auto expectPage = [&](int page, const char* stepText) {
        EXPECT_EQ(w.page(), page);
        EXPECT_EQ(child<QStackedWidget>(&w, "Notebook")->currentWidget()->objectName(),
                  (QStringList{"SimulatorType", "DatabaseType", "AreasToInclude", "WizardComplete"}[page]));
        EXPECT_EQ(step->text(), stepText);
        EXPECT_EQ(child<QPushButton>(&w, "btnPrev")->isEnabled(), page > 0);
        EXPECT_EQ(child<QPushButton>(&w, "btnNext")->isEnabled(), page < 3);
        EXPECT_EQ(child<QPushButton>(&w, "btnOk")->isEnabled(), page == 3);
    };
    expectPage(0, "Step 1");
    EXPECT_FALSE(child<QProgressBar>(&w, "ProgressBar")->isVisible());
    EXPECT_FALSE(child<QPushButton>(&w, "btnAbortScan")->isVisible());
    // FS2000 is not installed: the choice falls back to FS98.
    EXPECT_EQ(w.simType(), 1);
    EXPECT_EQ(child<QLineEdit>(&w, "edtSceneryDbPath")->text(), "");
    shot(&w, "page1-simulator");

    // Choosing FS2002 fills the library edit from the "EXE path" value set in fs2002(), with
    // scenery.cfg appended.
    child<QRadioButton>(&w, "grpSimType2")->click();
    EXPECT_EQ(child<QLineEdit>(&w, "edtSceneryDbPath")->text(), "C:\\FS2002\\scenery.cfg");
    click(&w, "btnNext");
    expectPage(1, "Step 2");
    EXPECT_TRUE(areaTitles(&w).isEmpty());  // FS2002 reads its areas on page 3
    shot(&w, "page2-library");
    click(&w, "btnNext");
    expectPage(2, "Step 3");
    EXPECT_EQ(areaTitles(&w), (QStringList{"Area A", "Area B", "Area C", "Area D"}));
    auto* list = child<QListWidget>(&w, "lstIncludeAreas");
    // Selecting Area B shows its folder lowercased and with "\*.bgl" appended, built from the cfg
    // path "Scenery\AreaB" under the simulator folder.
    list->setCurrentRow(1);
    EXPECT_EQ(child<QLabel>(&w, "lblFsPath")->text(), "Path: c:\\fs2002\\scenery\\areab\\*.bgl");
    click(&w, "btnSelectAll");
    for (int i = 0; i < list->count(); ++i) EXPECT_EQ(list->item(i)->checkState(), Qt::Checked);
    shot(&w, "page3-areas");
    click(&w, "btnSelectNone");
    for (int i = 0; i < list->count(); ++i) EXPECT_EQ(list->item(i)->checkState(), Qt::Unchecked);
    click(&w, "btnNext");
    expectPage(3, "Step 4");
    EXPECT_EQ(child<QCheckBox>(&w, "chkRemoveDuplicates")->toolTip(),
              "By having this switch on, duplicates will not be added to database. Not recommended for FS2000.");
    shot(&w, "page4-complete");

    // Back to the first page: the areas are read again on the next pass,
    // from the library now in the edit.
    drive.put("FS2002/other.cfg", sceneryCfg({{"Area.001", "Only", "Scenery\\AreaA", ""}}));
    // Back from page 3 to page 0. The areas already listed stay until the next pass reads them
    // again.
    for (int i = 0; i < 3; ++i) click(&w, "btnPrev");
    expectPage(0, "Step 1");
    click(&w, "btnNext");
    // Changed on page 1, so reaching page 2 reads the areas from other.cfg and replaces the four.
    child<QLineEdit>(&w, "edtSceneryDbPath")->setText("C:\\FS2002\\other.cfg");
    click(&w, "btnNext");
    EXPECT_EQ(areaTitles(&w), QStringList{"Only"});
    // No step of the walk through the pages raised a message box.
    EXPECT_TRUE(dialogs->boxes.empty());
}

TEST_F(WizardTest, TypingAnotherLibraryReadsItsAreas) {
    fs2002();
    // FS2000 is made to look installed in the same folder, so it finds the same scenery.cfg and
    // its four areas.
    setKey(kFs2000Key, "path", "C:\\FS2002");
    drive.put("FS2002/other.cfg", sceneryCfg({{"Area.001", "Only", "Scenery\\AreaA", ""}}));
    TfrmNewDatabase w;
    w.setSimType(0);  // FS2000 reads its areas on reaching page 2
    click(&w, "btnNext");
    EXPECT_EQ(areaTitles(&w).size(), 4);
    auto* edit = child<QLineEdit>(&w, "edtSceneryDbPath");
    // selectAll makes insert replace the whole text, so the edit holds only the new path.
    edit->selectAll();
    edit->insert("C:\\FS2002\\other.cfg");  // as typed: textEdited
    click(&w, "btnNext");
    EXPECT_EQ(areaTitles(&w), QStringList{"Only"});
}

// For FS98 the areas come from a VIS file: its world entry gives "World", and the area entry gives
// "First area" through that folder's BSTINFO. Three answers are tried: a real VIS file, a
// cancelled dialog and a file of 64 'q' bytes.
TEST_F(WizardTest, Fs98AsksForTheVisFile) {
    drive.put("FS98/Scenery/Area1/BSTINFO", bstInfo("First area"));
    const std::string vis = drive.put("FS98/scenery.vis", visFile({{0, 0, "C:\\FS98\\Scenery\\World\\*.bgl", "World"}},
                                                               {{0, "C:\\FS98\\Scenery\\Area1\\", "C:\\FS98\\Scenery\\Area1\\"}}));
    const std::string notVis = drive.put("FS98/not.vis", std::string(64, 'q'));
    struct Case {
        std::string answer;  // empty: cancelled
        QStringList titles;
        QStringList boxes;
    } cases[] = {
        {vis, {"World", "First area"}, {"Please select a VIS file to open now"}},
        {"", {}, {"Please select a VIS file to open now", "WARNING: you need to open a VIS file NOW"}},
        {notVis, {}, {"Please select a VIS file to open now"}},
    };
    for (const Case& c : cases) {
        // A fresh recorder for each case, so the boxes and the file dialogs counted below belong
        // to that case only.
        freshDialogs();
        dialogs->fileAnswers.push_back({QString::fromStdString(c.answer)});
        TfrmNewDatabase w;
        w.setSimType(1);
        // Leaving page 0 for FS98 first shows the prompt box and then the open dialog. A cancelled
        // dialog adds the second, warning box.
        click(&w, "btnNext");
        EXPECT_EQ(dialogs->boxTexts(), c.boxes);
        // Exactly one open dialog in every case, the cancelled one included. Its title and filter
        // are checked.
        ASSERT_EQ(dialogs->fileDialogs.size(), 1u);
        EXPECT_EQ(dialogs->fileDialogs[0].options.title, "Choose VIS file to Open");
        EXPECT_EQ(dialogs->fileDialogs[0].options.filter, "VIS Files (*.vis)|*.vis|All files (*.*)|*.*");
        EXPECT_EQ(areaTitles(&w), c.titles);
    }
    // A VIS file that is not one: Finish builds a file with the header only.
    freshDialogs();
    auto w = std::make_unique<TfrmNewDatabase>();
    w->setSimType(1);
    // Typed straight into the edit, so no file dialog is shown and the areas are read from the
    // file that is not a VIS file.
    child<QLineEdit>(w.get(), "edtSceneryDbPath")->setText(QString::fromStdString(notVis));
    for (int i = 0; i < 3; ++i) click(w.get(), "btnNext");
    EXPECT_TRUE(areaTitles(w.get()).isEmpty());
    answerSave(output());
    click(w.get(), "btnOk");
    EXPECT_TRUE(w->built());
    // 128 bytes, the same size the build gives when no area is checked.
    EXPECT_EQ(fs::file_size(output()), 128u);
}

TEST_F(WizardTest, BrowseReadsTheAreasAtOnce) {
    fs2002();
    TfrmNewDatabase w;
    w.setSimType(2);
    click(&w, "btnNext");
    dialogs->fileAnswers.push_back({"C:\\FS2002\\scenery.cfg"});
    // The browse button beside the library edit opens the CFG dialog, and the chosen library's
    // areas are listed right away, still on page 1.
    click(&w, "edtSceneryDbPathButton");
    ASSERT_EQ(dialogs->fileDialogs.size(), 1u);
    EXPECT_EQ(dialogs->fileDialogs[0].options.filter, "FS2002 CFG Files (*.CFG)|*.cfg|All files (*.*)|*.*");
    EXPECT_EQ(dialogs->fileDialogs[0].options.defaultExt, "CFG");
    EXPECT_EQ(areaTitles(&w).size(), 4);
    click(&w, "btnNext");  // read already: not read again
    EXPECT_EQ(areaTitles(&w).size(), 4);
}

TEST_F(WizardTest, FinishBuildsAndCloses) {
    fs2002();
    // Two empty files in area B. The scanner reports each of them, and those reports are what
    // reaches "Errors.txt".
    drive.put("FS2002/Scenery/AreaB/scenery/empty1.bgl", Bytes());
    drive.put("FS2002/Scenery/AreaB/scenery/empty2.bgl", Bytes());
    auto w = readyToBuild();
    std::vector<int> progress;
    // Records every value the bar takes, so the test sees each step of the build and not only its
    // end.
    QObject::connect(child<QProgressBar>(w.get(), "ProgressBar"), &QProgressBar::valueChanged,
                     [&](int v) { progress.push_back(v); });
    answerSave(output());
    click(w.get(), "btnOk");

    // The save dialog asks before overwriting and opens in the program's database folder.
    ASSERT_EQ(dialogs->fileDialogs.size(), 1u);
    const FileDialogOptions& save = dialogs->fileDialogs[0].options;
    EXPECT_EQ(dialogs->fileDialogs[0].kind, DialogKind::SaveFile);
    EXPECT_EQ(save.filter, "KRV Data Files (*.KVD)|*.KVD|All files (*.*)|*.*");
    EXPECT_EQ(save.defaultExt, "KVD");
    EXPECT_TRUE(save.overwritePrompt);
    EXPECT_EQ(save.folder.toStdString(), DatabaseFolder());

    // Four checked areas: the bar starts at 0 and rises by 100 / 4 = 25 after each area.
    EXPECT_EQ(progress, (std::vector<int>{0, 25, 50, 75, 100}));
    // The areas are scanned from the last one to the first, so the file holds D's ident first and
    // A's last.
    EXPECT_EQ(fileIdents(output()), (std::vector<std::string>{"D", "C", "B", "A"}));
    EXPECT_TRUE(w->built());
    EXPECT_EQ(w->builtPath(), output());
    // After a build the wizard hides with a Rejected result, so success is read from built() and
    // builtPath(), not from the dialog result.
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->result(), QDialog::Rejected);
    EXPECT_EQ(w->windowTitle(), "Make new database wizard");

    // Two scanner reports: six lines in "Errors.txt", which is opened.
    const std::string errors = ProgramFolder() + "Errors.txt";
    EXPECT_EQ(opened, std::vector<std::string>{errors});
    const std::string text = readText(errors);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6) << text;
    // Each reported line ends in CR LF, and the empty file's report carries error code 0.
    EXPECT_NE(text.find("empty1.bgl seems to have a bogus length, skipping it - Error Code: 0\r\n"), std::string::npos);
    EXPECT_TRUE(dialogs->boxes.empty());
}

TEST_F(WizardTest, NothingCheckedStillRunsTo100) {
    fs2002();
    auto w = readyToBuild();
    click(w.get(), "btnSelectNone");
    std::vector<int> progress;
    QObject::connect(child<QProgressBar>(w.get(), "ProgressBar"), &QProgressBar::valueChanged,
                     [&](int v) { progress.push_back(v); });
    answerSave(output());
    click(w.get(), "btnOk");
    // With no area to scan, the bar still passes through every quarter. The file is 128 bytes, and
    // no "Errors.txt" is opened because nothing was reported.
    EXPECT_EQ(progress, (std::vector<int>{0, 25, 50, 75, 100}));
    EXPECT_EQ(fs::file_size(output()), 128u);
    EXPECT_TRUE(opened.empty());  // no errors, no "Errors.txt"
}

TEST_F(WizardTest, CancelWhileBuildingAsksToAbort) {
    fs2002();
    // The first pass declines the abort question and the second accepts it. Each gets its own
    // recorder, wizard and queued answer.
    for (QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        freshDialogs();
        dialogs->boxAnswers.push_back(answer);
        auto w = readyToBuild();
        answerSave(output());
        bool sawBuilding = false;
        // Runs at the first chance the build gives the events, after the first area.
        QTimer::singleShot(0, w.get(), [&] {
            sawBuilding = w->building();
            EXPECT_TRUE(child<QPushButton>(w.get(), "btnAbortScan")->isVisible());
            EXPECT_FALSE(child<QPushButton>(w.get(), "btnNext")->isVisible());
            EXPECT_FALSE(child<QPushButton>(w.get(), "btnOk")->isEnabled());
            EXPECT_TRUE(child<QLabel>(w.get(), "lblProgress")->isVisible());
            EXPECT_FALSE(child<QLabel>(w.get(), "lblWizardText")->isVisible());
            shot(w.get(), answer == QMessageBox::Yes ? "building-abort" : "building");
            // Cancel during the build asks "Abort file scan. Are you sure?" from inside the build
            // and leaves the window open. Only a Yes hides the abort button.
            click(w.get(), "btnCancel");
            EXPECT_TRUE(w->isVisible());  // Cancel asks, it does not close
            EXPECT_EQ(child<QPushButton>(w.get(), "btnAbortScan")->isVisible(), answer == QMessageBox::No);
        });
        click(w.get(), "btnOk");
        EXPECT_TRUE(sawBuilding);
        EXPECT_EQ(dialogs->boxTexts(), QStringList{"Abort file scan. Are you sure?"});
        const std::vector<std::string> all{"D", "C", "B", "A"}, first{"D"};
        // Yes stops the scan after the first area, D, and leaves a database of that one area. No
        // lets all four through.
        EXPECT_EQ(fileIdents(output()), answer == QMessageBox::Yes ? first : all);
        // An aborted build still counts as built and closes the wizard.
        EXPECT_TRUE(w->built());
        EXPECT_FALSE(w->isVisible());
    }
    // Escape or the window's close box while building ask the same.
    freshDialogs();
    dialogs->boxAnswers.push_back(QMessageBox::Yes);
    auto w = readyToBuild();
    answerSave(output());
    // reject() is what Escape and the close box call. During the build it asks the same question,
    // and the queued Yes aborts after D.
    QTimer::singleShot(0, w.get(), [&] { w->reject(); });
    click(w.get(), "btnOk");
    EXPECT_EQ(dialogs->boxTexts(), QStringList{"Abort file scan. Are you sure?"});
    EXPECT_EQ(fileIdents(output()), std::vector<std::string>{"D"});
}

TEST_F(WizardTest, FailuresKeepTheWizardOpen) {
    fs2002();
    auto w = readyToBuild();
    // The database folder is missing.
    const std::string nowhere = (program.path() / "no/such/new.kvd").string();
    // The folder does not exist, so creating the file fails. The box reports the path and system
    // error code 2, and the wizard keeps its last page with Ok enabled.
    answerSave(nowhere);
    click(w.get(), "btnOk");
    EXPECT_EQ(dialogs->boxTexts(),
              QStringList{QString::fromStdString("Error. Can't create " + nowhere + "\n\nWin32 Error Code 2")});
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->built());
    EXPECT_TRUE(child<QPushButton>(w.get(), "btnOk")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(w.get(), "btnNext")->isVisible());
    EXPECT_FALSE(child<QPushButton>(w.get(), "btnAbortScan")->isVisible());

    // The simulator went away meanwhile.
    freshDialogs();
    // FS2002 is no longer found. The next Finish says so in a box and writes no file at output().
    krv::Settings::Instance().deleteKey(kFs2002Key);
    answerSave(output());
    click(w.get(), "btnOk");
    EXPECT_EQ(dialogs->boxTexts(), QStringList{"Flight Simulator 2002 does not seem to be installed on this machine"});
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(fs::exists(output()));

    // A cancelled save dialog does nothing.
    freshDialogs();
    // No answer queued: the save dialog counts as cancelled, one dialog is recorded and neither a
    // box nor a build follows.
    click(w.get(), "btnOk");
    EXPECT_EQ(dialogs->fileDialogs.size(), 1u);
    EXPECT_TRUE(dialogs->boxes.empty());
    EXPECT_TRUE(w->isVisible());
}

TEST_F(WizardTest, ChoicesSurviveToTheNextRun) {
    fs2002();
    {
        TfrmNewDatabase w;
        w.setSimType(2);
        child<QLineEdit>(&w, "edtSceneryDbPath")->setText("C:\\FS2002\\other.cfg");
        // The box sets the duplicate mode as soon as it is clicked, before any build.
        child<QCheckBox>(&w, "chkRemoveDuplicates")->click();
        EXPECT_EQ(GetDuplicateMode(), 1);
        click(&w, "btnCancel");
    }
    // Reset so the next check shows the mode being set again from the restored box, not left over
    // from the first wizard.
    SetDuplicateMode(0);
    TfrmNewDatabase w;
    // The simulator, the library path and the duplicates box come back as the first wizard, which
    // was cancelled, left them.
    EXPECT_EQ(w.simType(), 2);
    EXPECT_EQ(child<QLineEdit>(&w, "edtSceneryDbPath")->text(), "C:\\FS2002\\other.cfg");
    EXPECT_TRUE(child<QCheckBox>(&w, "chkRemoveDuplicates")->isChecked());
    EXPECT_EQ(GetDuplicateMode(), 1);  // set from the box when the wizard opens
}

TEST_F(WizardTest, ExecReturnsTheBuiltFile) {
    fs2002();
    answerSave(output());
    // The zero-time timer fires inside the modal loop of ExecNewDatabaseWizard, when the wizard is
    // the active modal widget, and drives it to a build.
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<TfrmNewDatabase*>(QApplication::activeModalWidget());
        ASSERT_TRUE(w);
        w->setSimType(2);
        for (int i = 0; i < 3; ++i) click(w, "btnNext");
        click(w, "btnSelectAll");
        click(w, "btnOk");
    });
    std::string path;
    // True, with PATH set to the saved file.
    EXPECT_TRUE(ExecNewDatabaseWizard(nullptr, &path));
    EXPECT_EQ(path, output());
    EXPECT_EQ(fileIdents(output()).size(), 4u);

    // Cancelled: false, and PATH is emptied although it held the earlier build's path.
    QTimer::singleShot(0, [&] { click(QApplication::activeModalWidget(), "btnCancel"); });
    EXPECT_FALSE(ExecNewDatabaseWizard(nullptr, &path));
    EXPECT_EQ(path, "");
}

TEST_F(WizardTest, UpdateDatabaseRunsTheWizardsBuildAgain) {
    fs2002();
    answerSave(output());
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<TfrmNewDatabase*>(QApplication::activeModalWidget());
        ASSERT_TRUE(w);
        w->setSimType(2);
        for (int i = 0; i < 3; ++i) click(w, "btnNext");
        click(w, "btnSelectAll");
        // Duplicates removed and area B unchecked, so the update must take both settings from the
        // database and not from the wizard.
        w->findChild<QCheckBox*>("chkRemoveDuplicates")->setChecked(true);
        // Area B left out.
        w->findChild<QListWidget*>("lstIncludeAreas")->item(1)->setCheckState(Qt::Unchecked);
        click(w, "btnOk");
    });
    ASSERT_TRUE(ExecNewDatabaseWizard(nullptr));
    EXPECT_EQ(fileIdents(output()), (std::vector<std::string>{"D", "C", "A"}));

    // A changed (another ident, a later time) and B changed: only A shows.
    for (std::string name : {"A", "B"}) {
        const std::string file = "FS2002/Scenery/Area" + name + "/scenery/" + name + ".bgl";
        drive.put(file, ndbFile(name + "2"));
        const timespec later[2] = {{2000000000, 0}, {2000000000, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, (driveC / file).c_str(), later, 0), 0);
    }
    // Set to 0 before the update and checked again after it. The update runs with the database's
    // own mode, duplicates removed, and gives back 0.
    SetDuplicateMode(0);
    dialogs->fileAnswers.push_back({QString::fromStdString(output())});
    EXPECT_TRUE(ExecUpdateDatabase(nullptr));
    // Only A's change shows. B stays out, as in the build being updated.
    EXPECT_EQ(fileIdents(output()), (std::vector<std::string>{"D", "C", "A2"}));
    EXPECT_TRUE(dialogs->boxes.empty()) << dialogs->boxTexts().join("|").toStdString();
    // The wizard's save dialog and then the update's "Choose database to update".
    ASSERT_EQ(dialogs->fileDialogs.size(), 2u);
    EXPECT_EQ(dialogs->fileDialogs[1].options.title, "Choose database to update");
    EXPECT_EQ(GetDuplicateMode(), 0);  // the build's own mode is given back

    // Cancelled: nothing. A database without an index: said, nothing built.
    EXPECT_FALSE(ExecUpdateDatabase(nullptr));
    // A copy of the database without its .kvx index beside it. The update says it has no scenery
    // index and leaves the file byte for byte as it was.
    writeFile(output("plain.kvd"), readFile(output()));
    dialogs->fileAnswers.push_back({QString::fromStdString(output("plain.kvd"))});
    EXPECT_FALSE(ExecUpdateDatabase(nullptr));
    ASSERT_EQ(dialogs->boxes.size(), 1u);
    EXPECT_EQ(dialogs->boxTexts()[0].toStdString(),
              "Can't update " + output("plain.kvd") + ": it has no scenery index.\nBuild it anew with \"&New\".");
    EXPECT_TRUE(readFile(output("plain.kvd")) == readFile(output()));
}
