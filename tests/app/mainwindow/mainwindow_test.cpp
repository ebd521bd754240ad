// The main window: start with settings and folders, the default database,
// opening and saving databases, menus and tool bars, what is kept between
// runs, damaged files, and messages.
#include "../startup/launchfixture.h"

#include "map/kvnmain.h"
#include "plan/tfmrfltplan.h"
#include "scanner/dbexport.h"
#include "scanner/navrecord.h"
#include "shell/dialoghooks.h"
#include "shell/windowmessages.h"

#include "cachegen.h"
#include "navengine.h"
#include "profile.h"

#include <QFontComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <memory>

namespace {

using namespace krvtest;

// The settings key that every store() read and write in these tests goes through; the window's own
// reads and writes are checked against entries under it.
constexpr const char* kKey = krv::SettingsKey;

// Fixture for the main window. SetUp stores a simulator folder, a plan folder and an active
// aircraft, so a new window starts without asking anything. A test that wants the start-up
// questions deletes the key first.
class MainWindow : public LaunchTest {
protected:
    // The base SetUp runs first so that the store and the program folder exist before these values
    // go in. Each write is asserted because later tests count message boxes, and a missing value
    // would add one.
    void SetUp() override {
        LaunchTest::SetUp();
        // An installed program: no simulator or aircraft questions at start.
        ASSERT_TRUE(store().writeString(kKey, "FsPath", "/games/fs2002"));
        ASSERT_TRUE(store().writeString(kKey, "PlanPath", programFile("Plans")));
        ASSERT_TRUE(store().writeString(kKey, "CraftName", "Learjet 45"));
        ASSERT_TRUE(store().writeInt(kKey, "ActiveCraft", 0));
    }

    // Each call builds a fresh window. Tests that check what survives a restart let one window go
    // out of scope before they create the next, because the stored state is checked only after
    // destruction.
    std::unique_ptr<TfrmKvnMain> create() { return std::make_unique<TfrmKvnMain>(); }

    // A database file of N navaids named PREFIX1..PREFIXn along the equator's north.
    std::string database(const std::string& name, const std::string& prefix, int n) {
        // Starts from the cache header and appends one record per navaid. For example, n = 3 with
        // prefix "DEF" gives ids DEF1, DEF2 and DEF3 at latitudes 11, 12 and 13 and longitudes 21,
        // 22 and 23.
        std::vector<uint8_t> file = cacheHeader();
        for (int i = 1; i <= n; ++i) {
            RawRecord r;
            r.type = 3;
            r.lat = rawLat(10.0 + i);
            r.lon = rawLon(20.0 + i);
            r.id = prefix + std::to_string(i);
            r.name = prefix + " station " + std::to_string(i);
            appendRecord(file, r);
        }
        // The file goes under the program's DATABASE folder, which is where the file dialogs are
        // expected to open. The full path is returned so tests can pass it as a dialog answer and
        // compare it with the recent-file list.
        const std::string path = programFile("DATABASE/" + name);
        writeFile(path, file);
        return path;
    }

    // Reads the loaded ids in index order from the scanner's global table rather than from a
    // window, so it is static. Order assertions therefore see exactly the order in which records
    // were loaded.
    static std::vector<std::string> loadedIds() {
        std::vector<std::string> ids;
        for (int i = 0; i < GetBglItemsCount(); ++i) {
            BglItem item;
            GetBglItem(&item, i);
            ids.emplace_back(item.Id);
        }
        return ids;
    }
};

// The default database is named at construction but loaded only at the first activation. A clean
// start writes the folder paths, the plugin list and default colours.
TEST_F(MainWindow, OpensOnTheDefaultDatabase) {
    const std::string def = database("unused.kvd", "DEF", 3);
    // The file is built under DATABASE and then moved into the system folder as sysdefs.kvd, the
    // file the window records in LastCacheFile.
    fs::rename(def, systemFile("sysdefs.kvd"));
    DialogRecorder rec;
    auto w = create();
    EXPECT_EQ(w->windowTitle(), "Korvane");
    EXPECT_EQ(w->LastCacheFile, systemFile("sysdefs.kvd"));
    EXPECT_EQ(GetBglItemsCount(), 0);  // loaded at the first activation
    w->FormActivate();
    EXPECT_EQ(loadedIds(), (std::vector<std::string>{"DEF1", "DEF2", "DEF3"}));
    // A second FormActivate must not reload, so the count stays 3 rather than becoming 6.
    w->FormActivate();  // later activations load nothing again
    EXPECT_EQ(GetBglItemsCount(), 3);
    // On failure, the texts of any recorded boxes are printed, joined with " | ".
    EXPECT_TRUE(rec.boxes.empty()) << rec.boxTexts().join(" | ").toStdString();

    // Folders and settings the start writes.
    const std::string dir = program.path().string() + "/";
    // The stored paths end in "/", but ProgramPath is stored without a trailing slash while
    // SystemPath has one. The test pins both forms.
    EXPECT_EQ(w->InstallPath, dir);
    EXPECT_EQ(w->SystemPath, dir + "system/");
    EXPECT_EQ(w->PlanPath, dir + "Plans/");
    EXPECT_EQ(w->FplExportPath, dir + "FPLEXP/");
    EXPECT_EQ(store().readString(kKey, "InstalledTo"), dir);
    EXPECT_EQ(store().readString(kKey, "ProgramPath"), dir + "system");
    EXPECT_TRUE(fs::exists(systemFile("PLUGINS.LST")));
    // "Colors" is written with the default set when it is missing.
    const auto colors = store().readBinary(kKey, "Colors");
    ASSERT_TRUE(colors.has_value());
    // The stored blob must be exactly one ColorSet and byte-equal to DefaultColorSet.
    ASSERT_EQ(colors->size(), sizeof(ColorSet));
    EXPECT_EQ(std::memcmp(colors->data(), &DefaultColorSet, sizeof(ColorSet)), 0);
}

// Deleting the whole key removes everything SetUp wrote. Exactly three boxes then appear in a
// fixed order: simulator path, plan path (Critical), then the aircraft notice.
TEST_F(MainWindow, BareStartReportsMissingFoldersAndSetsTheDefaultAircraft) {
    ASSERT_TRUE(store().deleteKey(kKey));
    fs::remove_all(programFile("DATABASE"));
    DialogRecorder rec;
    auto w = create();
    ASSERT_EQ(rec.boxes.size(), 3u);
    EXPECT_EQ(rec.boxes[0].text, "Can't find Flight Simulator path.\nPlease check preferences menu");
    EXPECT_EQ(rec.boxes[1].text, "Can't find flight plans path.\nPlease check preferences menu");
    EXPECT_EQ(rec.boxes[1].icon, QMessageBox::Critical);
    EXPECT_TRUE(rec.boxes[2].text.startsWith("Active aircraft not configured"));
    // The DATABASE folder was removed before the start, so this checks that the start creates it
    // again.
    EXPECT_TRUE(fs::is_directory(programFile("DATABASE")));  // made at start
    // The default aircraft name is written back to the store as well as reported.
    EXPECT_EQ(store().readString(kKey, "CraftName"), "Cessna Skylane 182 RG");
}

// A multi-select open clears the plan, replaces the database and updates the recent files. It
// writes the default database silently the first time and asks before overwriting it afterwards.
TEST_F(MainWindow, OpeningThreeFilesGivesOneDatabaseInFileOrder) {
    const std::string a = database("a.kvd", "A", 2), b = database("b.kvd", "B", 3), c = database("c.kvd", "C", 1);
    DialogRecorder rec;
    auto w = create();
    // A stale plan item is added so the test can see that opening clears the plan. PlanAddItem
    // returns the new count, here 1.
    PlanItem stale{};
    std::strcpy(stale.Id, "OLD");
    ASSERT_EQ(PlanAddItem(&stale), 1);

    // The answer names b as the chosen file, with a and c as the other selected files. The loaded
    // order B, A, C shows the chosen file comes first and the others follow in the order given.
    rec.fileAnswers.push_back({QString::fromStdString(b), 0, {QString::fromStdString(a), QString::fromStdString(c)}});
    w->mnuFileOpenClick();
    ASSERT_EQ(rec.fileDialogs.size(), 1u);
    EXPECT_EQ(rec.fileDialogs[0].options.filter, "KRV Database Files (*.KVD)|*.KVD|All Files (*.*)|*.*");
    EXPECT_EQ(rec.fileDialogs[0].options.defaultExt, "kvd");
    EXPECT_TRUE(rec.fileDialogs[0].options.multiSelect);
    EXPECT_EQ(fs::path(rec.fileDialogs[0].options.folder.toStdString()), fs::path(programFile("DATABASE/")));

    EXPECT_EQ(loadedIds(), (std::vector<std::string>{"B1", "B2", "B3", "A1", "A2", "C1"}));
    EXPECT_EQ(PlanGetCount(), 0);  // the plan is cleared first
    // database() gives every record type 3, so all six records land in that sub-array.
    EXPECT_EQ(GetSubArrayCount(3), 6);
    // The recent list is newest first. Files are added b, a, c, so it reads c, a, b.
    EXPECT_EQ(w->MRUFiles.items(), (std::vector<std::string>{c, a, b}));
    EXPECT_EQ(w->mnuFileReopen->actions().size(), 3);
    // No default database yet: it is written without asking.
    EXPECT_TRUE(rec.boxes.empty());
    // With no default database present, it is written without a prompt: 128 header bytes plus 6 ×
    // 80 = 608 bytes.
    EXPECT_EQ(fs::file_size(systemFile("sysdefs.kvd")), 128u + 6 * 80);

    // Now it exists: the user is asked; No keeps it, Yes writes and says so.
    rec.fileAnswers.push_back({QString::fromStdString(a), 0, {}});
    // Queued for the overwrite question that the next open raises.
    rec.boxAnswers.push_back(QMessageBox::No);
    w->mnuFileOpenClick();
    EXPECT_EQ(loadedIds(), (std::vector<std::string>{"A1", "A2"}));
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].icon, QMessageBox::Question);
    EXPECT_TRUE(rec.boxes[0].text.startsWith("Update default database ? \n\nNOTE: if you click yes"));
    // After "No", the default file keeps its 608 bytes even though only A's two records are now
    // loaded.
    EXPECT_EQ(fs::file_size(systemFile("sysdefs.kvd")), 128u + 6 * 80);

    rec.boxAnswers.push_back(QMessageBox::Yes);
    w->MRUFilesClick(c);
    EXPECT_EQ(loadedIds(), (std::vector<std::string>{"C1"}));
    // Three boxes in total: the earlier question, the new question and the success message.
    ASSERT_EQ(rec.boxes.size(), 3u);
    EXPECT_EQ(rec.boxes[2].text.toStdString(), "Successfully saved to " + systemFile("sysdefs.kvd"));
    // After "Yes", the default file holds only C's single record: 128 + 80 = 208 bytes.
    EXPECT_EQ(fs::file_size(systemFile("sysdefs.kvd")), 128u + 80);
    // Reopening c through the recent list moves it to the front.
    EXPECT_EQ(w->MRUFiles.items().front(), c);
}

// A bad file among several is reported but does not stop the good ones from loading. A recent
// entry whose file has gone leaves the loaded database as it was.
TEST_F(MainWindow, UnreadableFilesAreReportedAndAMissingRecentFileReplacesNothing) {
    const std::string a = database("a.kvd", "A", 2);
    writeText(programFile("DATABASE/junk.kvd"), "no database at all");
    DialogRecorder rec;
    auto w = create();
    // a is the chosen file and the junk file is the extra selection.
    rec.fileAnswers.push_back({QString::fromStdString(a), 0, {QString::fromStdString(programFile("DATABASE/junk.kvd"))}});
    w->mnuFileOpenClick();
    EXPECT_EQ(loadedIds(), (std::vector<std::string>{"A1", "A2"}));
    ASSERT_GE(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(rec.boxes[0].text.toStdString(), "Can't open " + programFile("DATABASE/junk.kvd"));
    // Only the file that loaded is added to the recent list.
    EXPECT_EQ(w->MRUFiles.items(), std::vector<std::string>{a});

    const std::string gone = database("gone.kvd", "G", 1);
    w->MRUFiles.add(gone);
    // The file is put into the recent list and then deleted, so the click meets a missing path.
    fs::remove(gone);
    rec.boxes.clear();
    w->MRUFilesClick(gone);
    EXPECT_EQ(loadedIds(), (std::vector<std::string>{"A1", "A2"}));
    EXPECT_EQ(rec.boxTexts(), QStringList{QString::fromStdString("Can't open " + gone)});
    // The failed entry is dropped from the recent list, leaving only a.
    EXPECT_EQ(w->MRUFiles.items(), std::vector<std::string>{a});
}

// With nothing loaded, saving stops at a warning, before any file dialog opens, so the DATABASE
// folder stays empty.
TEST_F(MainWindow, SavingAnEmptyDatabaseWarnsAndWritesNothing) {
    DialogRecorder rec;
    auto w = create();
    ASSERT_EQ(GetBglItemsCount(), 0);
    w->mnuFileSaveDbClick();
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(rec.boxes[0].text, "No Navaids are currently loaded. Nothing to save.");
    EXPECT_TRUE(rec.fileDialogs.empty());
    EXPECT_TRUE(fs::is_empty(programFile("DATABASE")));
}

TEST_F(MainWindow, SaveToDatabaseWritesTheScannerRecords) {
    DialogRecorder rec;
    auto w = create();
    BglItem items[2] = {};
    items[0].Type = NAV_NDB;
    items[0].Lat = 47.5, items[0].Lon = -122.25, items[0].Freq = 362.5, items[0].Range = 2.5;
    std::strcpy(items[0].Id, "ND");
    items[1].Type = NAV_VOR;
    items[1].Lat = -33.9, items[1].Lon = 151.2, items[1].Freq = 112.1, items[1].MagDev = 12.6;
    std::strcpy(items[1].Id, "SY");
    // AddBglItem returns a positive value on success.
    for (const BglItem& i : items) ASSERT_GT(AddBglItem(&i), 0);

    // Filter 1 without an extension: the cache file, ".KVD" added.
    rec.fileAnswers.push_back({QString::fromStdString(programFile("DATABASE/mine")), 1, {}});
    w->mnuFileSaveDbClick();
    ASSERT_EQ(rec.fileDialogs.size(), 1u);
    const FileDialogOptions& asked = rec.fileDialogs[0].options;
    EXPECT_EQ(asked.title, "Save database as");
    EXPECT_EQ(asked.defaultExt, "KVD");
    EXPECT_EQ(asked.filter,
              "KRV Database Files (*.KVD)|*.KVD|DBase III+ Files (*.DBF)|*.DBF|All files (*.*)|*.*");
    EXPECT_EQ(fs::path(asked.folder.toStdString()), fs::path(programFile("DATABASE/")));
    // The name without an extension gains ".KVD" in the case given by defaultExt.
    const std::vector<uint8_t> file = readFile(programFile("DATABASE/mine.KVD"));
    // Header plus two records: 128 + 2 × 80 = 288 bytes.
    ASSERT_EQ(file.size(), 128u + 2 * 80);
    uint8_t expected[80];
    for (int i = 0; i < 2; ++i) {
        // The expected bytes come from NavaidToRecord, so the layout is checked through the same
        // conversion rather than against fixed bytes.
        NavaidToRecord(items[i], expected);
        EXPECT_EQ(std::memcmp(file.data() + 128 + 80 * i, expected, 80), 0) << i;
    }
    EXPECT_TRUE(rec.boxes.empty());

    // Filter 2: not available; nothing is written.
    rec.fileAnswers.push_back({QString::fromStdString(programFile("DATABASE/other")), 2, {}});
    w->mnuFileSaveDbClick();
    EXPECT_EQ(rec.boxTexts(), QStringList{"DBF export feature is not available yet!"});
    EXPECT_FALSE(fs::exists(programFile("DATABASE/other.KVD")));
    // Neither extension is written for the DBF choice.
    EXPECT_FALSE(fs::exists(programFile("DATABASE/other.dbf")));
}

// Each case writes both settings and builds a new window. Round on hides the grid and disables
// both grid controls whatever ViewGrid says. Round off shows the grid only when ViewGrid is set,
// and the controls stay enabled.
TEST_F(MainWindow, ViewRoundWinsOverViewGrid) {
    struct Case {
        bool round, grid;
        bool shown, enabled;
    } cases[] = {{true, true, false, false}, {false, true, true, true}, {false, false, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "round " << c.round << " grid " << c.grid);
        // The bools are stored as ints, 1 or 0.
        ASSERT_TRUE(store().writeInt(kKey, "ViewRound", c.round));
        ASSERT_TRUE(store().writeInt(kKey, "ViewGrid", c.grid));
        auto w = create();
        // FlatView is the inverse of the ViewRound setting.
        EXPECT_EQ(w->Scene.view.FlatView, !c.round);
        EXPECT_EQ(w->Scene.toggles.ShowGrid, c.shown);
        // The menu item and the tool-bar button must agree in both checked state and enabled
        // state.
        for (QAction* a : {w->Grid1, w->btnGrid}) {
            EXPECT_EQ(a->isChecked(), c.shown) << a->objectName().toStdString();
            EXPECT_EQ(a->isEnabled(), c.enabled) << a->objectName().toStdString();
        }
    }
}

TEST_F(MainWindow, LayerSettingsSetMenuChecksAndButtonsTogether) {
    ASSERT_TRUE(store().writeInt(kKey, "ViewVor", 1));
    // ViewGps drives the fix layer and both of its controls.
    ASSERT_TRUE(store().writeInt(kKey, "ViewGps", 1));
    ASSERT_TRUE(store().writeInt(kKey, "ShowJRoutes", 1));
    ASSERT_TRUE(store().writeInt(kKey, "LargeSymbols", 1));
    DialogRecorder rec;
    auto w = create();
    EXPECT_TRUE(w->Scene.toggles.ShowVor && w->mnuViewVor->isChecked() && w->btnVor->isChecked());
    EXPECT_TRUE(w->Scene.toggles.ShowFixes && w->mnuViewFix->isChecked() && w->btnFix->isChecked());
    EXPECT_TRUE(w->mnuViewJRoutes->isChecked() && w->btnJRoutes->isChecked());
    // ViewNdb was never stored, so the NDB layer and both its controls start off.
    EXPECT_FALSE(w->Scene.toggles.ShowNdb || w->mnuViewNdb->isChecked() || w->btnNdb->isChecked());
    EXPECT_TRUE(w->mnuViewLargeSymbols->isChecked());

    // A toggle flips both controls; "Sa&ve options" writes the view state.
    w->btnNdb->trigger();
    EXPECT_TRUE(w->Scene.toggles.ShowNdb && w->mnuViewNdb->isChecked());
    w->mnuViewVor->trigger();
    EXPECT_FALSE(w->Scene.toggles.ShowVor || w->btnVor->isChecked());
    w->mnuViewSaveOptions->trigger();
    // A default of -1 tells a missing entry apart from a stored 0. The two toggles show up as NDB
    // 1 and VOR 0, and the untouched settings keep their stored values.
    EXPECT_EQ(store().readInt(kKey, "ViewNdb", -1), 1);
    EXPECT_EQ(store().readInt(kKey, "ViewVor", -1), 0);
    EXPECT_EQ(store().readInt(kKey, "ViewGps", -1), 1);
    EXPECT_EQ(store().readInt(kKey, "ShowJRoutes", -1), 1);
    EXPECT_EQ(store().readInt(kKey, "LargeSymbols", -1), 1);
    EXPECT_TRUE(rec.boxes.empty());
}

// Checks captions, shortcuts and enabled state by object name, plus the menu-bar order, tool-bar
// contents and areas, the font-size range and the status pane.
TEST_F(MainWindow, MenusCarryTheirCaptionsAndShortcuts) {
    auto w = create();
    struct Item {
        const char* name;
        const char* caption;
        const char* keys;
        bool enabled;
    } items[] = {
        {"mnuFileNew", "&New", "Ctrl+N", true},
        {"mnuFileUpdateDb", "Up&date database", nullptr, true},
        {"mnuFileOpen", "&Open", "Ctrl+O", true},
        {"mnuFileSaveDb", "&Save to database", "Shift+F12", true},
        {"mnuFilePrint", "&Print", "Ctrl+P", true},
        {"mnuFileImportRoutes", "I&mport Fixes and Routes", "Ctrl+F10", true},
        {"mnuFileExit", "E&xit", "Ctrl+X", true},
        {"Grid1", "&Grid", "Shift+Ctrl+F9", true},
        {"mnuViewRound", "&Round", "Shift+Ctrl+F11", true},
        {"mnuShowPlanOnly", "&Flight plan only", "Shift+Ctrl+F3", true},
        {"mnuViewVor", "&Vor", "Shift+F1", true},
        {"mnuViewFix", "Fi&xes", "Shift+F11", true},
        {"mnuViewControlCenters", "&Control Centers", "Shift+Ctrl+F2", true},
        {"mnuViewVawys", "Victor Air&ways", "Shift+Ctrl+W", true},
        {"mnuViewZoomOut", "Zoom O&ut", "Ctrl+U", true},
        {"mnuViewFullScreen", "F&ull screen", "Alt+Home", true},
        {"mnuViewSaveOptions", "Sa&ve options", nullptr, true},
        {"mnuDbDataBase", "Da&tabase", "Ctrl+D", true},
        {"mnuDbFind", "&Find", "Ctrl+F", true},
        {"mnuControlCenters", "&Control Centers", "Shift+Ctrl+C", true},
        {"mnuPlanFlightPlan", "&Flight plan", "Shift+Ctrl+P", true},
        {"mnuPlanAircraft", "&Aircraft", "Ctrl+R", true},
        {"mnuPlanAdventures", "A&dventures", "Ctrl+T", true},
        {"mnuClearFlightTrack", "C&lear Flight Track", nullptr, true},
        {"mnuLink", "Lin&k", nullptr, true},
        {"mnuViewStatusBar", "Status Bar", "Ctrl+B", true},
        {"mnutlbMapFont", "Map Font", nullptr, true},
        {"About1", "&About", nullptr, true},
    };
    for (const Item& i : items) {
        SCOPED_TRACE(i.name);
        // Looked up by objectName. The ASSERT ends this case if the action does not exist.
        QAction* a = w->findChild<QAction*>(i.name);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), i.caption);
        // A null key string means no shortcut and is compared as an empty key sequence.
        EXPECT_EQ(a->shortcut(), QKeySequence(i.keys ? i.keys : ""));
        EXPECT_EQ(a->isEnabled(), i.enabled);
    }
    // "&Execute Plug-in" shows Ctrl+U, which Zoom Out keeps.
    EXPECT_EQ(w->mnuPlgExecute->text(), "&Execute Plug-in\tCtrl+U");
    EXPECT_TRUE(w->mnuPlgExecute->shortcut().isEmpty());

    QStringList top;
    // The ampersand markers are removed so plain menu titles can be compared.
    for (QAction* a : w->menuBar()->actions()) top << a->text().remove('&');
    EXPECT_EQ(top, (QStringList{"File", "View", "Options", "Plug-ins", "Database", "Flight Plan", "Utilities",
                                "ToolBars", "Help"}));
    // 16 buttons and 2 separators, as the inline note says.
    EXPECT_EQ(w->tlbNavaids->actions().size(), 18);  // 16 buttons, 2 separators
    EXPECT_EQ(w->toolBarArea(w->tlbNavaids), Qt::TopToolBarArea);
    EXPECT_EQ(w->toolBarArea(w->tlbZoom), Qt::LeftToolBarArea);
    EXPECT_EQ(w->toolBarArea(w->tlbFonts), Qt::BottomToolBarArea);
    EXPECT_EQ(w->edtFontSize->minimum(), 3);
    EXPECT_EQ(w->edtFontSize->maximum(), 48);
    EXPECT_GE(w->StatusPane->width(), 250);
    EXPECT_TRUE(w->StatusPane->text().startsWith("Center: ")) << w->StatusPane->text().toStdString();
    // Humour and tip of the day only with their files.
    EXPECT_FALSE(w->mnuOptHumour->isVisible());
    EXPECT_FALSE(w->mnuHelpTip->isVisible());
}

// State changed in the first window must be back after a second window is created.
TEST_F(MainWindow, ToolBarsPlacementAndRecentFilesSurviveARestart) {
    const std::string a = database("a.kvd", "A", 1);
    {
        DialogRecorder rec;
        auto w = create();
        w->setGeometry(30, 40, 900, 640);
        // The first trigger hides the font tool bar; the next one hides the status bar.
        w->mnutlbMapFont->trigger();  // hides the font tool bar
        w->mnuViewStatusBar->trigger();
        w->popStyleBold->setChecked(true);
        w->MRUFiles.add(a);
        w->FltPlan->Routing.averageDistance = 150;
        w->FltPlan->Routing.useNdb = false;
    }
    // Checked after the first window is destroyed. MaxDeviation is never set in this test, yet 22
    // is stored alongside the changed routing values.
    EXPECT_EQ(store().readInt(kKey, "AverageDistance", 0), 150);
    EXPECT_EQ(store().readInt(kKey, "UseNdb", -1), 0);
    EXPECT_EQ(store().readInt(kKey, "MaxDeviation", 0), 22);

    DialogRecorder rec;
    auto w = create();
    EXPECT_TRUE(w->tlbFonts->isHidden());
    EXPECT_FALSE(w->mnutlbMapFont->isChecked());
    EXPECT_FALSE(w->tlbNavaids->isHidden());
    EXPECT_TRUE(w->mnuTlbNavaids->isChecked());
    EXPECT_TRUE(w->StatusBar->isHidden());
    EXPECT_FALSE(w->mnuViewStatusBar->isChecked());
    // The exact geometry comes back, position included.
    EXPECT_EQ(w->geometry(), QRect(30, 40, 900, 640));
    EXPECT_TRUE(w->popStyleBold->isChecked());
    EXPECT_TRUE(w->Scene.font.bold);
    EXPECT_EQ(w->MRUFiles.items(), std::vector<std::string>{a});
    EXPECT_EQ(w->FltPlan->Routing.averageDistance, 150);
    EXPECT_FALSE(w->FltPlan->Routing.useNdb);
    EXPECT_TRUE(fs::exists(DefaultIniPath()));
    // The tool-bar layout lives in the default INI file under [ToolBars], Layout.
    EXPECT_TRUE(krv::Profile(DefaultIniPath()).keyExists("ToolBars", "Layout"));
}

// The map font comes from the stored FontIndex and FontSize. Changes made on the tool bar during a
// session do not change which font the next start picks from the store.
TEST_F(MainWindow, MapFontIsThePreferencesChoiceAndDefaultsToArialOrTheDesktopFont) {
    // First start: no choice stored. Arial where the machine has it, else the
    // family the desktop's general font resolves to, never just the first
    // family of the list.
    QFontComboBox list;
    // Expected index: Arial if the list has it. Otherwise the family the general system font
    // resolves to, and failing that the family that font asks for.
    int expected = list.findText("Arial");
    if (expected < 0) {
        const QFont general = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        expected = list.findText(QFontInfo(general).family());
        if (expected < 0) expected = list.findText(general.family());
    }
    ASSERT_GE(expected, 0) << "the desktop's font family is missing from the font list";
    // At least two families are needed so that a second, different index exists.
    if (list.count() < 2) GTEST_SKIP() << "one font family on this machine";
    // Always differs from expected: 1 when expected is 0, else 0.
    int other = expected == 0 ? 1 : 0;
    {
        DialogRecorder rec;
        auto w = create();
        EXPECT_EQ(w->cmbFonts->currentIndex(), expected);
        EXPECT_EQ(w->Scene.font.family, list.itemText(expected));
        // The first start writes the chosen index to the store, and the size defaults to 8.
        EXPECT_EQ(store().readInt(kKey, "FontIndex", -1), expected);
        EXPECT_EQ(w->Scene.font.size, 8);
        // Changed on the tool bar for this session (kept in KORVANE.INI).
        w->cmbFonts->setCurrentIndex(expected);
        w->edtFontSize->setValue(14);
    }
    // Preferences chose another font and size: that is the font of the next start.
    ASSERT_TRUE(store().writeInt(kKey, "FontIndex", other));
    ASSERT_TRUE(store().writeInt(kKey, "FontSize", 11));
    {
        DialogRecorder rec;
        auto w = create();
        EXPECT_EQ(w->cmbFonts->currentIndex(), other);
        EXPECT_EQ(w->Scene.font.family, list.itemText(other));
        EXPECT_EQ(w->Scene.font.size, 11);
    }
    // A stored index that names no font takes the first of the list.
    ASSERT_TRUE(store().writeInt(kKey, "FontIndex", list.count() + 5));
    DialogRecorder rec;
    auto w = create();
    EXPECT_EQ(w->cmbFonts->currentIndex(), 0);
}

// Junk in every file the start reads must give no message box, and defaults must take over. Files
// the program only reads must be left untouched.
TEST_F(MainWindow, DamagedFilesNeverStopTheStart) {
    const std::vector<uint8_t> junk = {0x00, 0xFF, 0x13, 'K', 'V', 'N', 0x7F, 0x01, 0x02};
    writeFile(systemFile("AIRCRAFT.KVN"), junk);
    writeFile(systemFile("MAGVAR.DB"), junk);
    writeFile(systemFile("coast.map"), junk);  // 9 bytes: one record and a stray byte
    // Bad INI content: a stray control-byte line, an unclosed section header, a non-numeric width,
    // a negative height, a number with trailing letters, and an empty [ToolBars] section.
    const std::string iniText = "\x01\x02garbage line\r\n[MAP\r\nWidth=wide\r\n[MAP]\r\nHeight=-4\r\nLeft=12abc\r\n"
                                "[ToolBars]\r\n";
    writeText(KorvaneIniPath(), iniText);
    writeText(DefaultIniPath(), "[ToolBars]\r\nLayout=00FF10\r\n");
    // Three bytes is not the size of a ColorSet, so the default colours are expected instead.
    ASSERT_TRUE(store().writeBinary(kKey, "Colors", std::vector<uint8_t>{1, 2, 3}));
    {
        DialogRecorder rec;
        auto w = create();
        w->FormActivate();
        EXPECT_TRUE(rec.boxes.empty()) << rec.boxTexts().join(" | ").toStdString();
        EXPECT_FALSE(MagTableExists());
        // The nine junk bytes yield one coastline point; the stray byte is ignored.
        EXPECT_EQ(w->Scene.outline.MapPoints.size(), 1u);
        EXPECT_FALSE(w->tlbNavaids->isHidden());
        EXPECT_EQ(std::memcmp(&w->Scene.colors, &DefaultColorSet, sizeof(ColorSet)), 0);
        // Read-only files stay as they were.
        EXPECT_EQ(readFile(systemFile("AIRCRAFT.KVN")), junk);
        EXPECT_EQ(readFile(systemFile("MAGVAR.DB")), junk);
        // While the window is open, even the damaged INI file is unchanged.
        EXPECT_EQ(readText(KorvaneIniPath()), iniText);
    }
    // Closing writes the placement; the damaged lines stay where they were.
    const std::string after = readText(KorvaneIniPath());
    // rfind at position 0 tests for a prefix. After closing, the file is rewritten, but the
    // damaged opening lines are still at its start.
    EXPECT_EQ(after.rfind("\x01\x02garbage line\r\n[MAP\r\n", 0), 0u) << after;
    EXPECT_EQ(readFile(systemFile("AIRCRAFT.KVN")), junk);
    EXPECT_EQ(readFile(systemFile("MAGVAR.DB")), junk);
}

// Every .map file in the system folder adds to the coastline, whatever the case of its name.
// WORLD.MAP's 24 bytes and extra.MAP's 8 bytes give four points together.
TEST_F(MainWindow, VariationTableAndCoastlinesFromTheSystemFolder) {
    std::vector<uint8_t> magvar(130320, 0);
    magvar[2] = 0x34;  // one non-zero value
    writeFile(systemFile("MAGVAR.DB"), magvar);
    std::vector<uint8_t> coast;
    // Each int32 is appended as its in-memory bytes.
    for (int32_t v : {100, 200, 300, 400, 0, 0}) coast.insert(coast.end(), (uint8_t*)&v, (uint8_t*)&v + 4);
    writeFile(systemFile("WORLD.MAP"), coast);
    writeFile(systemFile("extra.MAP"), std::vector<uint8_t>(coast.begin(), coast.begin() + 8));
    auto w = create();
    EXPECT_TRUE(MagTableExists());
    EXPECT_EQ(w->Scene.outline.MapPoints.size(), 4u);
    EXPECT_TRUE(w->Scene.outline.MapLoaded);
}

// Commands that open a modal window: the window that comes up, closed again.
TEST_F(MainWindow, CommandsOpenTheirDialogsModally) {
    DialogRecorder rec;
    auto w = create();
    // Each action is paired with the objectName of the dialog it must show.
    const std::pair<QAction*, const char*> cases[] = {{w->btnAircraft, "TfrmAircraft"},
                                                      {w->mnuFileNew, "TfrmNewDatabase"},
                                                      {w->mnuDbDataBase, "TfrmSearchBgl"}};
    for (const auto& [action, name] : cases) {
        EXPECT_TRUE(action->isEnabled()) << name;
        QString seen;
        // trigger() does not return until the modal dialog closes, so this zero-delay timer fires
        // inside the dialog's own event loop. It records the dialog's name and closes it, which
        // lets trigger return. If no modal widget is up, seen stays empty and the check fails.
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog) return;
            seen = dialog->objectName();
            dialog->close();
        });
        action->trigger();
        EXPECT_EQ(seen, name);
    }
}

TEST_F(MainWindow, AnswersItsMessages) {
    auto w = create();
    // The test expects this message and its parameters to centre the map at latitude 90, longitude
    // 0, with a return value of 0.
    WindowMessage centre{0x402, 5000875, 0, {}};
    EXPECT_EQ(SendWindowMessage("TfrmKvnMain", centre), 0);
    EXPECT_DOUBLE_EQ(w->Scene.view.CenterLat, 90.0);
    EXPECT_DOUBLE_EQ(w->Scene.view.CenterLon, 0.0);
    EXPECT_EQ(SendWindowMessage("TfrmKvnMain", {0x402, -2500437, 4194304, {}}), 0);
    // Latitude is checked to within 1e-4; longitude must be almost exact.
    EXPECT_NEAR(w->Scene.view.CenterLat, -45.0, 1e-4);
    EXPECT_NEAR(w->Scene.view.CenterLon, 90.0, 1e-9);
    // Only the return value of 0 is checked for this message.
    EXPECT_EQ(SendWindowMessage("TfrmKvnMain", {0x400, 1, 2, {}}), 0);
    // The activate message returns 1, and the window is visible afterwards.
    EXPECT_EQ(SendWindowMessage("TfrmKvnMain", {WM_KRV_ACTIVATE, 0, 0, {}}), 1);
    EXPECT_TRUE(w->isVisible());
}

// ---- the database export on its own ----

TEST_F(MainWindow, DatabaseExportWritesHeaderAndOneRecordPerItem) {
    auto w = create();
    const std::string out = programFile("DATABASE/five.kvd");
    // Exporting an empty database reports Empty and creates no file.
    EXPECT_EQ(ExportDatabaseFile(out).status, DatabaseExportResult::Empty);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(DatabaseExportMessage({DatabaseExportResult::Empty, 0}, out), "Database is empty. Nothing to Export");

    for (int i = 0; i < 5; ++i) {
        BglItem item{};
        item.Type = NAV_APT;
        item.Lat = 1.5 * i + 0.25;
        item.Lon = -2.0 * i - 0.5;
        // AddBglItem returns the new count, so the i-th add returns i + 1.
        ASSERT_EQ(AddBglItem(&item), i + 1);
    }
    EXPECT_EQ(ExportDatabaseFile(out).status, DatabaseExportResult::Written);
    const std::vector<uint8_t> file = readFile(out);
    ASSERT_EQ(file.size(), 128u + 5 * 80);
    uint8_t header[128];
    MakeCacheHeader(header);
    // The header must match MakeCacheHeader byte for byte.
    EXPECT_EQ(std::memcmp(file.data(), header, 128), 0);
    uint8_t expected[80];
    for (int i = 0; i < 5; ++i) {
        BglItem item;
        GetBglItem(&item, i);
        NavaidToRecord(item, expected);
        EXPECT_EQ(std::memcmp(file.data() + 128 + 80 * i, expected, 80), 0) << i;
    }
    // The file reads back as the same database.
    ClearBglArray();
    // The table is cleared first so the count of 5 can only come from the file. CacheReadFromFile
    // returns 1 here.
    ASSERT_EQ(CacheReadFromFile(out.c_str()), 1);
    EXPECT_EQ(GetBglItemsCount(), 5);

    const std::string nowhere = programFile("missing/folder/x.kvd");
    const DatabaseExportResult r = ExportDatabaseFile(nowhere);
    // A target in a folder that does not exist gives CantCreate with ENOENT. The message joins the
    // path and the code with "\rError Code: ".
    EXPECT_EQ(r.status, DatabaseExportResult::CantCreate);
    EXPECT_EQ(r.code, ENOENT);
    EXPECT_EQ(DatabaseExportMessage(r, nowhere), "Can't create " + nowhere + "\rError Code: " + std::to_string(ENOENT));
    // Nothing is left behind beside the target.
    for (const auto& e : fs::directory_iterator(programFile("DATABASE")))
        EXPECT_EQ(e.path().filename(), "five.kvd");
}

}  // namespace
