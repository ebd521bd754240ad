// The flight plan window's Sid/Star menu driven offscreen as a user would:
// menu items triggered, the save dialog filled by a driver, file dialogs and
// message boxes answered by the test hooks.
#include "sidstar.h"
#include "tfmrfltplan.h"
#include "tfrmplandialog.h"
#include "tfrmsaveassidstar.h"

#include "packedcopy.h"
#include "planwindowfixture.h"
#include "profile.h"
#include "shell/dialoghooks.h"
#include "shell/programpaths.h"
#include "shell/settingstable.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableWidget>

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace {

using namespace planwintest;
namespace fs = std::filesystem;

// Same shape check as in the procedure file tests, read here through the fixture's itemAt.
std::vector<int> planTypes() {
    std::vector<int> t;
    for (int i = 0; i < PlanGetCount(); ++i) t.push_back(copyOf(itemAt(i).Type));
    return t;
}

// Reads the folder remembered under NAME in the settings table's initial-folder key. SetUp empties
// each of these names before the window is made.
std::string initialDir(const char* name) { return settings::ReadSubKeyString(settings::InitialDirsKey, name); }

QString q(const std::string& s) { return QString::fromStdString(s); }

// A line of a NavDash file: the columns in order, each as wide as its column.
std::string navdash(const std::string& id, const std::string& name, const char* lat, const char* lon,
                    const char* freq, const char* type, const char* speed, const char* alt) {
    // Pads each text column with spaces to its width; lat, lon, type and alt go in as given, so
    // callers pass them already at full width. For example, "VOR" pads to 5 and "Victor" to 24, so
    // the latitude starts at column 29. A 10-character latitude and an 11-character longitude then
    // put the frequency at column 50.
    auto pad = [](std::string s, size_t w) { return s + std::string(w - s.size(), ' '); };
    return pad(id, 5) + pad(name, 24) + lat + lon + pad(freq, 6) + type + pad(speed, 6) + alt;
}

class SidStarWindow : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // Nothing remembered from an earlier test of this program.
        for (const char* name : {sidstar::LastInsertSid, sidstar::LastInsertStar, sidstar::LastSidStar,
                                 sidstar::LastNdPath, sidstar::LastNdSidPath, sidstar::LastNdStarPath})
            ASSERT_TRUE(settings::WriteSubKeyString(settings::InitialDirsKey, name, ""));
        // Removing the ini file drops dialog choices kept by an earlier test, such as the save
        // dialog's type index that a later test reads back.
        fs::remove(KorvaneIniPath());
        // The program folder is set before the window is built, because the constructor is given
        // programFolder() and its "system" subfolder.
        SetProgramFolder(program.path().string());
        window = std::make_unique<TfmrFltPlan>(nullptr, programFolder(), programFolder() + "system");
        // The window asks routeShown whether the route is displayed, and the connected signal
        // writes requests back into it. Tests can then see whether a command asked for the route
        // to be shown.
        window->SetPlanRouteQuery([this] { return routeShown; });
        QObject::connect(window.get(), &TfmrFltPlan::planRouteDisplayRequested, [this](bool on) { routeShown = on; });
        window->show();
    }
    void TearDown() override {
        // The window is destroyed before the program folder is cleared and before the base fixture
        // tears down.
        window.reset();
        SetProgramFolder("");
        WindowTest::TearDown();
    }

    // Airport, VOR (113.90 MHz, variation -15, speed 180), NDB (344.5 kHz),
    // fix, airport.
    void route() {
        // MagDev is stored as -15 here; the insert test expects 345 back after the save and insert
        // round trip.
        PlanItem vor = planItem(NAV_VOR, 47.1, -122.1, "VOR", "Victor", 113.90);
        vor.MagDev = -15;
        vor.Speed = 180;
        vor.Alt = 5000;
        addPlan({planItem(NAV_APT, 47, -122, "KAAA", "Departure"), vor,
                 planItem(NAV_NDB, 47.2, -122.2, "NDB", "November", 344.5), planItem(NAV_FIX, 47.3, -122.3, "FIX", "Fix"),
                 planItem(NAV_APT, 48, -123, "KBBB", "Destination")});
    }
    void twoAirports() {
        PlanClear();
        addPlan({planItem(NAV_APT, 47, -122, "KAAA", "Departure"), planItem(NAV_APT, 48, -123, "KBBB", "Destination")});
        rebuild();
    }
    void rebuild() { window->WMRebuild(); }

    // Saves the plan through "&Save as Sid Star" as KIND into FILE; DRIVE may
    // act on the dialog before OK is pressed.
    void saveAs(int kind, const std::string& file, const QString& comment = {},
                std::function<void(QDialog&)> drive = nullptr) {
        // The driver runs when the plan dialog opens. DRIVE runs first, so its checks see the
        // dialog as it opened. The comment, the kind and OK come after it.
        ScopedPlanDialogDriver driver([&](QDialog& d) {
            if (drive) drive(d);
            d.findChild<QLineEdit*>("edtComment")->setText(comment);
            d.findChild<QRadioButton*>(kind == sidstar::KindStar ? "rbStar" : "rbSid")->click();
            OkButton(d)->click();
        });
        // The file answer is queued before the trigger because the save's file dialog comes up
        // while the command runs. Without a queued answer, the file dialog acts as cancelled.
        boxes.fileAnswers.push_back({q(file)});
        window->mnuSaveAsSidStar->trigger();
    }
    // Inserts FILE through Insert Sid or Insert Star.
    void insert(int kind, const std::string& file) {
        boxes.fileAnswers.push_back({q(file)});
        (kind == sidstar::KindStar ? window->mnuInsertStar : window->mnuInsertSid)->trigger();
    }
    void clearRecords() {
        boxes.boxes.clear();
        boxes.fileDialogs.clear();
    }
    QString cell(int row, int col) const {
        // Rows are counted from 1 here, so cell(2, 3) reads grid row 1, which is the plan's second
        // item.
        const QTableWidgetItem* item = window->grdFlightPlan->item(row - 1, col);
        return item ? item->text() : QString();
    }

    DialogRecorder boxes;
    bool routeShown = false;
    std::unique_ptr<TfmrFltPlan> window;
};

// ---- the menu ------------------------------------------------------------------------

TEST_F(SidStarWindow, TheMenuHoldsEveryCommand) {
    EXPECT_TRUE(window->mnuSidStar->isEnabled());
    QStringList texts;
    // Separators are skipped, and every command must be enabled even with the empty plan SetUp
    // leaves.
    for (QAction* a : window->mnuSidStar->actions())
        if (!a->isSeparator()) {
            texts << a->text();
            EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
        }
    EXPECT_EQ(texts, (QStringList{"&Save as Sid Star", "&Insert Sid", "I&nsert Star", "&Clear SID", "C&lear STAR",
                                  "I&mport Sid/Star", "&Export Sid", "E&xport Star"}));
    // Pictures are taken only when KRV_SCREENSHOTS names a folder; the route is loaded first so
    // the grid has rows.
    if (const char* shots = std::getenv("KRV_SCREENSHOTS")) {
        route();
        rebuild();
        window->resize(1000, 420);
        window->mnuSidStar->popup(window->mapToGlobal(QPoint(200, 20)));
        QApplication::processEvents();
        ASSERT_TRUE(window->grab().save(QString(shots) + "/sidstar_window.png"));
        ASSERT_TRUE(window->mnuSidStar->grab().save(QString(shots) + "/sidstar_menu.png"));
        window->mnuSidStar->hide();
    }
}

// ---- save as SID or STAR ------------------------------------------------------------------

TEST_F(SidStarWindow, SavedProceduresHoldTheNavaidsOfThePlan) {
    route();
    rebuild();
    const struct {
        int kind;
        const char* name;
        const char* filter;
        const char* ext;
        std::vector<int32_t> types;
    } cases[] = {
        {sidstar::KindSid, "dep.SID", "SID Files (*.SID)|*.SID", "SID", {15, 16, 17}},
        {sidstar::KindStar, "arr.STA", "STAR Files (*.STA)|*.STA", "STA", {20, 21, 22}},
    };
    for (const auto& c : cases) {
        // Records are cleared for each case, so the asserts below count only this save's file
        // dialog and message box.
        clearRecords();
        const std::string file = program.file(c.name);
        saveAs(c.kind, file, "via the river");
        ASSERT_EQ(boxes.fileDialogs.size(), 1u) << c.name;
        EXPECT_EQ(boxes.fileDialogs[0].kind, DialogKind::SaveFile);
        EXPECT_EQ(boxes.fileDialogs[0].options.filter, c.filter);
        EXPECT_EQ(boxes.fileDialogs[0].options.defaultExt, c.ext);
        EXPECT_TRUE(boxes.fileDialogs[0].options.overwritePrompt);
        ASSERT_EQ(boxes.boxTexts(), QStringList{"Sid/Star was saved as " + q(file)}) << c.name;
        EXPECT_EQ(boxes.boxes[0].icon, QMessageBox::Information);

        const auto bytes = krvtest::readFile(file);
        // The route has five items and the two airports are left out: a 128-byte header plus 3
        // records of 80 bytes, 368 bytes.
        ASSERT_EQ(bytes.size(), 128u + 3 * 80u) << c.name;
        EXPECT_EQ(bytes[6], c.kind);
        std::vector<int32_t> types;
        // The first four bytes of each 80-byte record hold its type. The VOR, NDB and FIX item are
        // stored as 15, 16, 17 in a SID and as 20, 21, 22 in a STAR.
        for (size_t r = 0; r < 3; ++r) {
            int32_t t;
            std::memcpy(&t, &bytes[128 + r * 80], 4);
            types.push_back(t);
        }
        EXPECT_EQ(types, c.types) << c.name;
        EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[24]), "via the river");
        // The folder of the saved file is remembered under LastSidStar.
        EXPECT_EQ(initialDir(sidstar::LastSidStar), program.path().string());
    }
    EXPECT_EQ(PlanGetCount(), 5);  // saving leaves the plan alone
}

TEST_F(SidStarWindow, TheSaveDialogStartsInTheProcedureFolderAndKeepsItsType) {
    route();
    rebuild();
    // The procedure folder does not exist before the first save.
    EXPECT_FALSE(fs::exists(program.path() / "SIDSTAR"));
    // The first time: the procedure folder is made and the file dialog starts
    // in it (nothing remembered yet).
    saveAs(sidstar::KindStar, program.file("SIDSTAR/first.STA"), "", [this](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Save As Sid Star");
        // This runs inside the driver, so the folder must already exist when the dialog shows,
        // before any file is chosen.
        EXPECT_TRUE(fs::is_directory(program.path() / "SIDSTAR"));
        auto* comment = d.findChild<QLineEdit*>("edtComment");
        EXPECT_EQ(comment->maxLength(), 59);
        EXPECT_EQ(comment->toolTip(), "Type an optional comment for this SID/STAR File (59 chars. max)");
        EXPECT_TRUE(d.findChild<QRadioButton*>("rbSid")->isChecked());
        EXPECT_EQ(d.findChild<QRadioButton*>("rbStar")->text(), "S&tar");
        // Help names the help file it cannot find.
        d.findChild<QPushButton*>("btnHelp")->click();
        EXPECT_EQ(boxes.boxTexts(), QStringList{q("Can't open " + program.file("HELP/KORVANE.CHM"))});
        if (const char* shots = std::getenv("KRV_SCREENSHOTS")) {
            comment->setText("Runway 16 departure via the river");
            EXPECT_TRUE(d.grab().save(QString(shots) + "/sidstar_saveas.png"));
        }
    });
    ASSERT_EQ(boxes.fileDialogs.size(), 1u);
    EXPECT_EQ(fs::path(boxes.fileDialogs[0].options.folder.toStdString()), program.path() / "SIDSTAR");
    // Choosing STAR stores index 1 under SID_STAR in the program's ini file, and the next dialog
    // opens with STAR checked.
    EXPECT_EQ(krv::Profile(KorvaneIniPath()).readInt("SID_STAR", "grpType.ItemIndex", -1), 1);

    // The next time: STAR is chosen and the dialog starts in the last folder.
    clearRecords();
    fs::create_directories(program.path() / "mine");
    saveAs(sidstar::KindStar, program.file("mine/second.STA"), "", [](QDialog& d) {
        EXPECT_TRUE(d.findChild<QRadioButton*>("rbStar")->isChecked());
    });
    ASSERT_EQ(boxes.fileDialogs.size(), 1u);
    // The dialog still starts in SIDSTAR, where first.STA went. The third save then starts in
    // mine, where second.STA went, so the folder followed the last saved file.
    EXPECT_EQ(fs::path(boxes.fileDialogs[0].options.folder.toStdString()), program.path() / "SIDSTAR");
    clearRecords();
    saveAs(sidstar::KindSid, program.file("mine/third.SID"));
    ASSERT_EQ(boxes.fileDialogs.size(), 1u);
    EXPECT_EQ(boxes.fileDialogs[0].options.folder.toStdString(), (program.path() / "mine").string());
}

TEST_F(SidStarWindow, AFailedSaveIsShownAndTheDialogStaysOpen) {
    route();
    rebuild();
    bool openAfterOk = false;
    ScopedPlanDialogDriver driver([&](QDialog& d) {
        OkButton(d)->click();
        // Visibility is read right after OK, once the hooks have answered the error box, so the
        // dialog stays open for another try.
        openAfterOk = d.isVisible();
    });
    // Only the file answer is queued. The missing folders make the save fail, and no part of that
    // path is created.
    boxes.fileAnswers.push_back({program.file("no/such/folder/x.SID").c_str()});
    window->mnuSaveAsSidStar->trigger();
    EXPECT_EQ(boxes.boxTexts(), QStringList{"Sid/Star File could not be saved"});
    EXPECT_EQ(boxes.boxes[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(openAfterOk);
    EXPECT_FALSE(fs::exists(program.path() / "no"));
}

// ---- insert and clear ------------------------------------------------------------------------

TEST_F(SidStarWindow, InsertedProceduresGoBehindTheDepartureAndBeforeTheDestination) {
    route();
    rebuild();
    const std::string sid = program.file("r.SID"), star = program.file("r.STA");
    saveAs(sidstar::KindSid, sid);
    saveAs(sidstar::KindStar, star);

    // Both procedures are saved from the full route, then the plan is cut back to the two airports
    // they go between.
    twoAirports();
    clearRecords();
    insert(sidstar::KindSid, sid);
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxTexts().join("|").toStdString();
    ASSERT_EQ(boxes.fileDialogs.size(), 1u);
    const FileDialogOptions& opened = boxes.fileDialogs[0].options;
    EXPECT_EQ(boxes.fileDialogs[0].kind, DialogKind::OpenFile);
    EXPECT_EQ(opened.filter, "SID Files (*.SID)|*.SID");
    EXPECT_EQ(opened.defaultExt, "SID");
    EXPECT_TRUE(opened.fileName.isEmpty());
    // Nothing remembered yet: the program's procedure folder.
    EXPECT_EQ(fs::path(opened.folder.toStdString()), program.path() / "SIDSTAR");
    // The three SID records land between the airports with their stored types 15, 16, 17.
    EXPECT_EQ(planTypes(), (std::vector<int>{NAV_APT, 15, 16, 17, NAV_APT}));
    EXPECT_EQ(initialDir(sidstar::LastInsertSid), program.path().string());
    // A successful insert asked for the route to be displayed.
    EXPECT_TRUE(routeShown);
    EXPECT_EQ(window->grdFlightPlan->rowCount(), 5);
    // Grid row 2 shows the inserted VOR under its procedure type name.
    EXPECT_EQ(cell(2, 3), "SID_VOR");
    // The plan holds procedure items: the mode and Toc/Bod boxes are off.
    EXPECT_FALSE(window->cmbMode->isEnabled());

    // Speed, variation and frequencies come back as they were saved.
    const PlanItem vor = itemAt(1), ndb = itemAt(2);
    EXPECT_EQ(copyOf(vor.Speed), 180);
    // The -15 variation comes back as 345, which is 360 - 15.
    EXPECT_EQ(copyOf(vor.MagDev), 345);
    EXPECT_NEAR(copyOf(vor.Freq), 113.90, 1e-9);
    EXPECT_NEAR(copyOf(ndb.Freq), 344.5, 1e-9);
    // The VOR's frequency is shown with two decimals and the NDB's with one, as they were saved.
    EXPECT_EQ(cell(2, 4), "113.90");
    EXPECT_EQ(cell(3, 4), "344.5");

    twoAirports();
    clearRecords();
    insert(sidstar::KindStar, star);
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxTexts().join("|").toStdString();
    ASSERT_EQ(boxes.fileDialogs.size(), 1u);
    EXPECT_EQ(boxes.fileDialogs[0].options.filter, "STAR Files (*.STA)|*.STA");
    EXPECT_EQ(boxes.fileDialogs[0].options.defaultExt, "STA");
    EXPECT_EQ(planTypes(), (std::vector<int>{NAV_APT, 20, 21, 22, NAV_APT}));
    EXPECT_EQ(initialDir(sidstar::LastInsertStar), program.path().string());
}

TEST_F(SidStarWindow, ASecondProcedureIsRefusedBeforeAnyDialog) {
    route();
    rebuild();
    const std::string sid = program.file("r.SID"), star = program.file("r.STA");
    saveAs(sidstar::KindSid, sid);
    saveAs(sidstar::KindStar, star);
    twoAirports();
    insert(sidstar::KindSid, sid);
    insert(sidstar::KindStar, star);
    // 2 airports plus 3 SID items plus 3 STAR items gives 8.
    ASSERT_EQ(PlanGetCount(), 8);

    const struct {
        QAction* command;
        const char* message;
    } cases[] = {
        {window->mnuInsertSid, "This flight plan has a SID already. Please clear existing SID first"},
        {window->mnuInsertStar, "This flight plan has a STAR already. Please clear existing STAR first"},
    };
    for (const auto& c : cases) {
        clearRecords();
        c.command->trigger();
        // The refusal comes before any file dialog, and the plan keeps its 8 items.
        EXPECT_TRUE(boxes.fileDialogs.empty());
        EXPECT_EQ(boxes.boxTexts(), QStringList{c.message});
        EXPECT_EQ(boxes.boxes[0].icon, QMessageBox::Critical);
        EXPECT_EQ(PlanGetCount(), 8);
    }
}

TEST_F(SidStarWindow, FilesThatAreNoProcedureOfTheKindChangeNothing) {
    route();
    rebuild();
    const std::string star = program.file("r.STA");
    saveAs(sidstar::KindStar, star);
    krvtest::writeText(program.file("notes.SID"), std::string(300, 'n'));
    const struct {
        std::string file;
        QString message;
    } cases[] = {
        {program.file("notes.SID"), q("This is not a Sid/Star file: " + program.file("notes.SID"))},
        {star, q("This file holds a STAR, not a SID: " + star)},
        {program.file("gone.SID"), q("Could not open " + program.file("gone.SID"))},
    };
    for (const auto& c : cases) {
        twoAirports();
        clearRecords();
        // Reset for each case, so a refused insert that asked for the route display would show up
        // in the check below.
        routeShown = false;
        insert(sidstar::KindSid, c.file);
        EXPECT_EQ(boxes.boxTexts(), QStringList{c.message});
        EXPECT_EQ(planTypes(), (std::vector<int>{NAV_APT, NAV_APT}));
        EXPECT_FALSE(routeShown);
    }
}

TEST_F(SidStarWindow, ClearingOneKindLeavesTheOther) {
    route();
    rebuild();
    const std::string sid = program.file("r.SID"), star = program.file("r.STA");
    saveAs(sidstar::KindSid, sid);
    saveAs(sidstar::KindStar, star);
    twoAirports();
    insert(sidstar::KindSid, sid);
    insert(sidstar::KindStar, star);
    ASSERT_EQ(planTypes(), (std::vector<int>{NAV_APT, 15, 16, 17, 20, 21, 22, NAV_APT}));
    if (const char* shots = std::getenv("KRV_SCREENSHOTS")) {
        window->resize(1000, 420);
        ASSERT_TRUE(window->grab().save(QString(shots) + "/sidstar_procedures.png"));
    }
    int repaints = 0;
    // Connected only after the inserts, so only repaints asked for by the clears are counted.
    QObject::connect(window.get(), &TfmrFltPlan::repaintMapRequested, [&] { ++repaints; });

    window->mnuClearSid->trigger();
    EXPECT_EQ(planTypes(), (std::vector<int>{NAV_APT, 20, 21, 22, NAV_APT}));
    EXPECT_EQ(window->grdFlightPlan->rowCount(), 5);
    EXPECT_EQ(cell(2, 3), "STAR_VOR");
    EXPECT_GE(repaints, 1);
    // The mode box stays off because the STAR items remain; it is enabled again only once both
    // kinds are cleared.
    EXPECT_FALSE(window->cmbMode->isEnabled());

    window->mnuClearStar->trigger();
    EXPECT_EQ(planTypes(), (std::vector<int>{NAV_APT, NAV_APT}));
    EXPECT_EQ(window->StatusLegs->text(), "2 legs");
    EXPECT_TRUE(window->cmbMode->isEnabled());
}

// ---- NavDash import --------------------------------------------------------------------------

TEST_F(SidStarWindow, NavDashImportReplacesThePlanWithTheFilesItems) {
    // These defaults are what imported items with empty speed and altitude columns take, as UB
    // shows below.
    writeSetting("ManualSpeed", 135);
    writeSetting("ManualAltitude", 4500);
    window->hide();
    window->show();  // the edits take the defaults
    twoAirports();
    const std::string file = program.file("nd/route.txt");
    fs::create_directories(program.path() / "nd");
    // After a comment line come a lowercase "vor" line, a DME line, and an NDB line with no name
    // and no frequency.
    krvtest::writeText(file, "; NavDash route\r\n" +
                                 navdash("SEA", "Seattle", " 47.435000", "-122.310000", "116.80", "vor", "180.00",
                                         "05000") +
                                 "\r\n" +
                                 navdash("DM", "Distance", " 47.000000", "-122.000000", "113.00", "DME", "", "") +
                                 "\r\n" + navdash("UB", "", " 46.120000", "-122.950000", "", "NDB", "", "") + "\r\n");
    boxes.fileAnswers.push_back({q(file)});
    window->mnuImportSidStar->trigger();
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxTexts().join("|").toStdString();
    ASSERT_EQ(boxes.fileDialogs.size(), 1u);
    EXPECT_EQ(boxes.fileDialogs[0].kind, DialogKind::OpenFile);
    EXPECT_EQ(boxes.fileDialogs[0].options.filter, "NavDash 2.5 SID/Star (*.txt)|*.txt|All Files (*.*)|*.*");
    EXPECT_EQ(boxes.fileDialogs[0].options.defaultExt, "txt");

    // The DME line is not taken, and the import replaces the plan entirely: both airports are
    // gone.
    EXPECT_EQ(planIds(), (std::vector<std::string>{"SEA", "UB"}));
    EXPECT_EQ(planTypes(), (std::vector<int>{NAV_VOR, NAV_NDB}));
    const PlanItem ub = itemAt(1);
    // With its name column empty, UB takes its id as its name.
    EXPECT_STREQ(ub.Name, "UB");
    EXPECT_EQ(copyOf(ub.Freq), 385.0);
    // Speed and altitude come from the manual defaults written at the start of the test.
    EXPECT_EQ(copyOf(ub.Speed), 135);
    EXPECT_EQ(copyOf(ub.Alt), 4500);
    EXPECT_TRUE(routeShown);
    EXPECT_EQ(window->grdFlightPlan->rowCount(), 2);
    // The folder of the imported file is remembered, and the next import opens there.
    EXPECT_EQ(initialDir(sidstar::LastNdPath), (program.path() / "nd").string());

    // The next import starts in that folder.
    clearRecords();
    window->mnuImportSidStar->trigger();  // cancelled
    ASSERT_EQ(boxes.fileDialogs.size(), 1u);
    EXPECT_EQ(boxes.fileDialogs[0].options.folder.toStdString(), (program.path() / "nd").string());
}

TEST_F(SidStarWindow, ARefusedOrCancelledNavDashImportKeepsThePlan) {
    const std::string good = navdash("SEA", "Seattle", " 47.435000", "-122.310000", "116.80", "VOR", "180.00", "05000");
    krvtest::writeText(program.file("bad.txt"),
                       good + "\n" + good + "\n" + navdash("BAD", "Bad", " 47.4x5000", "-122.310000", "", "FIX", "", ""));
    // A comment and a blank line only, so there is nothing to import.
    krvtest::writeText(program.file("none.txt"), "; only a comment\r\n\r\n");
    const struct {
        const char* what;
        std::string file;  // empty: the dialog is cancelled
        QString message;
    } cases[] = {
        {"cancelled", "", {}},
        {"a bad latitude", program.file("bad.txt"), "*** ERROR *** Invalid decimal value at line 3"},
        {"no items", program.file("none.txt"), "This file seems to contain no items"},
    };
    for (const auto& c : cases) {
        twoAirports();
        clearRecords();
        // The cancel case queues no answer, so the open dialog returns nothing.
        if (!c.file.empty()) boxes.fileAnswers.push_back({q(c.file)});
        window->mnuImportSidStar->trigger();
        EXPECT_EQ(boxes.boxTexts(), c.message.isEmpty() ? QStringList{} : QStringList{c.message}) << c.what;
        EXPECT_EQ(planIds(), (std::vector<std::string>{"KAAA", "KBBB"})) << c.what;
    }
}

// ---- NavDash export --------------------------------------------------------------------------

TEST_F(SidStarWindow, NavDashExportWritesTheProcedureItems) {
    route();
    rebuild();
    const std::string sid = program.file("r.SID");
    saveAs(sidstar::KindSid, sid);
    twoAirports();
    insert(sidstar::KindSid, sid);
    // A copy of the window's own save options, kept to show that the export uses separate ones.
    const FileDialogOptions before = window->dlgSave;

    clearRecords();
    const std::string out = program.file("Export.TXT");
    boxes.fileAnswers.push_back({q(out)});
    window->mnuExportSid->trigger();
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxTexts().join("|").toStdString();
    ASSERT_EQ(boxes.fileDialogs.size(), 1u);
    EXPECT_EQ(boxes.fileDialogs[0].kind, DialogKind::SaveFile);
    EXPECT_EQ(boxes.fileDialogs[0].options.filter, "NavDash SID Files (*.txt)|*.txt|All files (*.*)|*.*");
    EXPECT_EQ(boxes.fileDialogs[0].options.defaultExt, "txt");
    EXPECT_EQ(initialDir(sidstar::LastNdSidPath), program.path().string());
    // The window's own save dialog is as it was.
    EXPECT_EQ(window->dlgSave.filter, before.filter);
    EXPECT_EQ(window->dlgSave.defaultExt, before.defaultExt);
    EXPECT_EQ(window->dlgSave.folder, before.folder);

    const std::string text = krvtest::readText(out);
    const QStringList lines = q(text).split("\r\n");
    // Splitting on CRLF gives three header lines, three items, and an empty piece after the final
    // CRLF: 7.
    ASSERT_EQ(lines.size(), 7) << text;  // three header lines, three items, nothing after the last line end
    EXPECT_TRUE(QRegularExpression("^; Generated by Korvane on \\d{4}-\\d\\d-\\d\\d at \\d\\d:\\d\\d:\\d\\d$")
                    .match(lines[0])
                    .hasMatch())
        << lines[0].toStdString();
    // The second header line names the kind and the file name in lowercase: Export.TXT becomes
    // export.txt.
    EXPECT_EQ(lines[1], "; SID - export.txt");
    EXPECT_EQ(lines[2], ";");
    EXPECT_EQ(lines[3].left(29), QString("VOR  Victor").leftJustified(29)) << text;
    // Column 50 is 5 id + 24 name + 10 latitude + 11 longitude. It holds a 6-wide frequency
    // followed by the type.
    EXPECT_EQ(lines[3].mid(50, 9), "113.90VOR") << text;
    EXPECT_EQ(lines[4].left(29), QString("NDB  November").leftJustified(29)) << text;
    EXPECT_EQ(lines[4].mid(50, 9), "344.5 NDB") << text;
    // The FIX item has no frequency, so its 6-wide column is all spaces.
    EXPECT_EQ(lines[5].mid(50, 9), "      FIX") << text;
    EXPECT_EQ(lines[6], "");

    // The file reads back as the plan's navaids.
    const auto back = sidstar::ReadNavDashFile(out, {});
    ASSERT_EQ(back.items.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const PlanItem p = itemAt(int(i) + 1);
        EXPECT_STREQ(back.items[i].Id, p.Id);
        // Coordinates are written with six decimals, so they read back within half a millionth.
        EXPECT_NEAR(copyOf(back.items[i].Lat), copyOf(p.Lat), 0.5e-6);
        EXPECT_NEAR(copyOf(back.items[i].Lon), copyOf(p.Lon), 0.5e-6);
        // The exported speed is the plan item's GroundSpeed rounded to the nearest whole number.
        EXPECT_EQ(copyOf(back.items[i].Speed), std::nearbyint(copyOf(p.GroundSpeed)));
    }
}

TEST_F(SidStarWindow, NavDashExportRefusals) {
    const std::string nofolder = program.file("no/such/folder/x.txt");
    const struct {
        const char* what;
        bool items;
        QAction* command;
        QString message;
        QMessageBox::Icon icon;
    } cases[] = {
        {"empty plan", false, window->mnuExportSid, "Too few items in Flight Plan. Nothing to export",
         QMessageBox::Warning},
        {"no SID", true, window->mnuExportSid,
         "This flight plan has no SID to export\n\nIf you were filing a new Sid/Star do the following:\n1. Save the "
         "Sid / Star to File (use Sid/Star->Save as Sid Star)\n2. Clear Flight Plan\n3. Insert back the saved "
         "Sid/Star (Use Sid/Star->Insert Sid/Insert Star\n4. You can now export the Sid/Star to NavDash",
         QMessageBox::Warning},
        {"no STAR", true, window->mnuExportStar,
         "This flight plan has no STAR to export\n\nIf you were filing a new Sid/Star do the following:\n1. Save the "
         "Sid / Star to File (use Sid/Star->Save as Sid Star)\n2. Clear Flight Plan\n3. Insert back the saved "
         "Sid/Star (Use Sid/Star->Insert Sid/Insert Star\n4. You can now export the Sid/Star to NavDash",
         QMessageBox::Warning},
    };
    // Each case rebuilds the window from its plan. None of them opens a file dialog before
    // warning.
    for (const auto& c : cases) {
        PlanClear();
        if (c.items) route();
        rebuild();
        clearRecords();
        c.command->trigger();
        EXPECT_TRUE(boxes.fileDialogs.empty()) << c.what;
        ASSERT_EQ(boxes.boxTexts(), QStringList{c.message}) << c.what;
        EXPECT_EQ(boxes.boxes[0].icon, c.icon) << c.what;
    }

    // A file that cannot be created.
    PlanClear();
    // A single STAR FIX item is enough to pass the checks and reach the file dialog.
    addPlan({planItem(NAV_APT, 47, -122, "KAAA", "Departure"), planItem(NAV_STAR_FIX, 47.5, -122.5, "FX", "Fix"),
             planItem(NAV_APT, 48, -123, "KBBB", "Destination")});
    rebuild();
    clearRecords();
    boxes.fileAnswers.push_back({q(nofolder)});
    window->mnuExportStar->trigger();
    ASSERT_EQ(boxes.fileDialogs.size(), 1u);
    EXPECT_EQ(boxes.fileDialogs[0].options.filter, "NavDash STAR Files (*.txt)|*.txt|All files (*.*)|*.*");
    // The message carries the path, the errno number and the system's text for it.
    EXPECT_EQ(boxes.boxTexts(),
              QStringList{q("Can't create " + nofolder + "\nError code 2\n(" + SysErrorMessage(ENOENT) + ")")});
    // The failed export creates none of the missing folders.
    EXPECT_FALSE(fs::exists(program.path() / "no"));
}

}  // namespace
