// The "Navaids database" window driven offscreen: its list, the details of
// the selected navaid, the commands and the close guard. With KRV_SCREENSHOTS
// set, the window on the default database with KSEA selected is saved there.
#include "searchfixture.h"
#include "search/navsymbols.h"
#include "search/tfrmsearchbgl.h"

#include "profile.h"
#include "shell/dialoghooks.h"
#include "shell/programpaths.h"
#include "shell/sharedtexts.h"
#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace {

using namespace searchtest;

// Creates the one QApplication on first use; argc and argv are static because QApplication keeps
// referring to them for its whole life.
void needApp() {
    static int argc = 1;
    static char name[] = "test_searchwindow";
    static char* argv[] = {name, nullptr};
    if (!qApp) new QApplication(argc, argv);
}

// A filter with every navaid type shown; its bounds stay at the MapFilter defaults.
MapFilter wholeWorld() {
    MapFilter f;
    f.Shown.fill(true);
    return f;
}

class SearchWindow : public EngineTest {
protected:
    // Removing the ini file keeps a placement or sort method saved by one test from reaching the
    // next.
    void SetUp() override {
        needApp();
        EngineTest::SetUp();
        std::filesystem::remove(KorvaneIniPath());
        boxes = std::make_unique<DialogRecorder>();
    }
    // Destroys the window before the recorder and before the engine data the window was built
    // over.
    void TearDown() override {
        window.reset();
        boxes.reset();
        EngineTest::TearDown();
    }

    // Opening again replaces, and so destroys, the previous window; the callbacks only record what
    // the window asks for, and manual speed is always reported off.
    TfrmSearchBgl& open(const QString& query, const MapFilter& filter) {
        SearchContext context;
        context.CenterAt = [this](double lat, double lon) { centred.emplace_back(lat, lon); };
        context.PlanChanged = [this] { ++planChanges; };
        context.IsManualAltitude = [this] { return manualAltitude; };
        context.IsManualSpeed = [] { return false; };
        window = std::make_unique<TfrmSearchBgl>(query, filter, context);
        window->show();
        QApplication::processEvents();
        return *window;
    }

    QStringList rows() const {
        QStringList out;
        for (int r = 0; r < window->model->rowCount(); ++r)
            out << window->model->data(window->model->index(r, 0), Qt::DisplayRole).toString();
        return out;
    }
    // One line per runway, its five columns joined with " | ".
    QStringList runwayRows() const {
        QStringList out;
        for (int r = 0; r < window->lstRunways->topLevelItemCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < 5; ++c) cells << window->lstRunways->topLevelItem(r)->text(c);
            out << cells.join(" | ");
        }
        return out;
    }
    // -1 when no row has this text.
    int rowOf(const QString& text) const { return int(rows().indexOf(text)); }

    // Seattle: an airport with two runways and an ILS, a VOR, an NDB, an
    // ATIS, a fix and a runway that matches the query "kse".
    std::vector<int> seattle() {
        // Nine records; the two runway records and the NAV_RWY record never become rows, so the
        // whole world lists six.
        return load({
            rec(NAV_APT, "KSEA", "SEATTLE TACOMA INTL", 47.449, -122.309),
            runway("16L", 47.449, -122.304, 180, 11900),
            runway("H1", 47.447, -122.305, 0, 60, 60),
            ils("ISNQ", 47.465, -122.304, 180, 110.3),
            rec(NAV_VOR, "SEA", "KSEAL", 47.435, -122.310, 116.8),
            rec(NAV_NDB, "BF", "BOEING FIELD", 47.53, -122.30, 362),
            rec(NAV_ATIS, "KSEA", "SEATTLE ATIS", 47.449, -122.309, 118.0),
            rec(NAV_FIX, "ALDER", "ALDER", 47.2, -122.2),
            rec(NAV_RWY, "KSE", "RUNWAY KSE", 10.0, 10.0),
        });
    }

    std::unique_ptr<DialogRecorder> boxes;
    std::unique_ptr<TfrmSearchBgl> window;
    std::vector<std::pair<double, double>> centred;
    int planChanges = 0;
    bool manualAltitude = false;
};

// Text of the critical box shown when the selected row's type cannot go to the plan.
const QString kNoNavaids =
    "No navaids found to add\n\nPossible causes:\n1. Database table is empty\n2. Navaid type is uncorrect (correct "
    "types are: VOR, NDB, AIRPORT, FIX).";

// With no row selected, "&To Plan" only asks for a selection.
TEST_F(SearchWindow, EveryTypeSwitchedOffGivesNothingToDisplay) {
    seattle();
    MapFilter none = wholeWorld();
    none.Shown.fill(false);
    open("", none);
    EXPECT_EQ(window->windowTitle(), "Navaids database");
    EXPECT_EQ(window->model->rowCount(), 0);
    EXPECT_EQ(window->LeftPane->text(), "0 items to display");
    window->btnToPlan->click();
    EXPECT_EQ(boxes->boxTexts(), QStringList{"Please select a navaid first"});
}

TEST_F(SearchWindow, ListsWhatTheMapShowsAndDescribesTheSelectedNavaid) {
    seattle();
    MapFilter map = wholeWorld();
    // Latitude 47.4 to 47.5 and longitude -122.5 to -122.0 leave out the NDB at 47.53 and the fix
    // at 47.2, so four rows remain.
    map.North = 47.5, map.South = 47.4, map.East = -122.0, map.West = -122.5;
    open("", map);
    EXPECT_EQ(window->model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), " ID @ Name");
    EXPECT_EQ(rows(), (QStringList{"KSEA @ Seattle Tacoma Intl", "ISNQ @ Isnq", "SEA @ Kseal", "KSEA @ Seattle Atis"}));
    EXPECT_EQ(window->LeftPane->text(), "Rec. 1 of 4");
    // Each row has the symbol of its type.
    const QVariant symbol = window->model->data(window->model->index(2, 0), Qt::DecorationRole);
    EXPECT_EQ(symbol.value<QImage>(), NavSymbol(NAV_VOR));
    EXPECT_NE(NavSymbol(NAV_VOR), NavSymbol(NAV_NDB));

    window->SelectRow(0);
    EXPECT_EQ(window->LeftPane->text(), "Rec. 1 of 4");
    // 47.449 / -122.309 are shown to two decimals as 47.45 / -122.31.
    EXPECT_EQ(window->RightPane->text(), "KSEA @ SEATTLE TACOMA INTL - 47.45 / -122.31");
    EXPECT_TRUE(window->memDb->toPlainText().startsWith("Airport SEATTLE TACOMA INTL\nId: KSEA\nLat: N47"));
    // Heading 180 is the second end's.
    EXPECT_EQ(runwayRows(), (QStringList{"16L/34R | 11900 | 150 | 180 | ---/110.30", "H1 | 60 | 60 | 0 | ---/---"}));
    // "16L/34R" joins the end's name and its reciprocal; H1 shows no reciprocal, and its ILS
    // column stays "---/---".
    EXPECT_EQ(window->lstRunways->headerItem()->text(4), "ILS");

    // A runway's location shows while the runway list has the focus.
    window->activateWindow();
    window->lstRunways->setFocus();
    window->lstRunways->setCurrentItem(window->lstRunways->topLevelItem(0));
    QApplication::processEvents();
    EXPECT_TRUE(window->lblRwyLocation->isVisible());
    EXPECT_TRUE(window->lblRwyLocation->text().startsWith("Location: N47\u00b0 26'")) << window->lblRwyLocation->text().toStdString();
    window->lstSearch->setFocus();
    QApplication::processEvents();
    // Moving the focus back to the list hides the runway location again.
    EXPECT_FALSE(window->lblRwyLocation->isVisible());

    // Another kind of navaid: its own lines, no runways.
    window->SelectRow(2);
    EXPECT_EQ(window->LeftPane->text(), "Rec. 3 of 4");
    EXPECT_TRUE(window->memDb->toPlainText().startsWith("Vor KSEAL\nId: SEA\n"));
    EXPECT_EQ(window->lstRunways->topLevelItemCount(), 0);
}

// "kse" matches the airport's ident and the VOR's name "KSEAL"; the NAV_RWY record "KSE" matches
// too but is never listed.
TEST_F(SearchWindow, QueryFindsTheAirportAndTheVorButNoRunway) {
    seattle();
    open("kse", wholeWorld());
    EXPECT_EQ(rows(), (QStringList{"KSEA @ Seattle Tacoma Intl", "SEA @ Kseal", "KSEA @ Seattle Atis"}));
    EXPECT_EQ(window->LeftPane->text(), "Rec. 1 of 3");

    // "&Query": a new text; the ATIS stations are left out this time.
    boxes->inputAnswers.push_back(QString("SEATTLE"));
    window->btnQuery->click();
    ASSERT_EQ(boxes->inputs.size(), 1u);
    EXPECT_EQ(boxes->inputs[0].caption, "Find in database");
    EXPECT_EQ(boxes->inputs[0].prompt, "&Text to find");
    // The prompt starts from the current query.
    EXPECT_EQ(boxes->inputs[0].value, "kse");
    // Like the main window, the window keeps the query lower-cased.
    EXPECT_EQ(window->Query, "seattle");
    EXPECT_EQ(rows(), QStringList{"KSEA @ Seattle Tacoma Intl"});
    // Cancelled or empty: the list stays.
    boxes->inputAnswers.push_back(std::nullopt);
    boxes->inputAnswers.push_back(QString(""));
    window->btnQuery->click();
    // popQuery asks as "&Query" does and gets the empty answer queued above.
    window->popQuery->trigger();
    EXPECT_EQ(window->Query, "seattle");
    EXPECT_EQ(rows(), QStringList{"KSEA @ Seattle Tacoma Intl"});
}

TEST_F(SearchWindow, ToPlanAddsNdbVorAirportsAndFixesOnce) {
    const std::vector<int> at = seattle();
    open("", wholeWorld());
    // An ATIS is refused before anything else.
    window->SelectRow(rowOf("KSEA @ Seattle Atis"));
    window->btnToPlan->click();
    // An ILS as well.
    window->SelectRow(rowOf("ISNQ @ Isnq"));
    window->popSendToPlan->trigger();
    ASSERT_EQ(boxes->boxes.size(), 2u);
    for (const MessageBoxRequest& b : boxes->boxes) {
        EXPECT_EQ(b.text, kNoNavaids);
        EXPECT_EQ(b.icon, QMessageBox::Critical);
    }
    EXPECT_EQ(PlanGetCount(), 0);
    EXPECT_EQ(planChanges, 0);

    // With manual altitude on, the added item takes the altitude default, as no ini holds one.
    manualAltitude = true;
    window->SelectRow(rowOf("SEA @ Kseal"));
    window->btnToPlan->click();
    ASSERT_EQ(PlanGetCount(), 1);
    EXPECT_EQ(planChanges, 1);
    PlanItem p;
    PlanGetItem(&p, 0);
    EXPECT_EQ(std::string(p.Id), "SEA");
    EXPECT_EQ(copyOf(p.Freq), 116.8);
    // The ini file removed in SetUp leaves the default in place.
    EXPECT_EQ(copyOf(p.Alt), 10000.0);  // "ManualAltitude" is not set: its default

    // The same navaid again: told, not added.
    window->btnToPlan->click();
    EXPECT_EQ(boxes->boxTexts().last(), "Navaid already exists in flight plan.");
    EXPECT_EQ(boxes->boxes.back().icon, QMessageBox::Information);
    EXPECT_EQ(PlanGetCount(), 1);

    // A double click adds too.
    const int ndb = rowOf("BF @ Boeing Field");
    window->SelectRow(ndb);
    // The signal is emitted directly, standing for a double click on the NDB's row.
    emit window->lstSearch->doubleClicked(window->model->index(ndb, 0));
    ASSERT_EQ(PlanGetCount(), 2);
    PlanGetItem(&p, 1);
    EXPECT_EQ(std::string(p.Id), "BF");
    EXPECT_EQ(planChanges, 2);
}

TEST_F(SearchWindow, CenterMovesTheMapToTheSelectedNavaid) {
    seattle();
    open("", wholeWorld());
    // Right after opening no row is selected, so Center neither moves the map nor calls CenterAt.
    window->btnCenter->click();
    EXPECT_EQ(boxes->boxTexts(), QStringList{"Please select a navaid first"});
    EXPECT_TRUE(centred.empty());
    window->SelectRow(rowOf("BF @ Boeing Field"));
    window->popCenter->trigger();
    EXPECT_EQ(centred, (std::vector<std::pair<double, double>>{{47.53, -122.30}}));
}

// The find dialog is made on the first "&Find"; the match ignores case and looks at names as well
// as idents.
TEST_F(SearchWindow, FindStepsThroughTheRowsUntilTheEnd) {
    seattle();
    open("", wholeWorld());
    window->SelectRow(3);
    window->btnFind->click();
    ASSERT_NE(window->dlgFind, nullptr);
    EXPECT_TRUE(window->dlgFind->isVisible());
    // Find Next stays disabled while the text is empty.
    EXPECT_FALSE(window->dlgFind->btnFindNext->isEnabled());
    window->dlgFind->edtFind->setText("SeAtTlE");
    // The search starts at the top, not at the selected row.
    window->dlgFind->btnFindNext->click();
    EXPECT_EQ(window->SelectedRow(), rowOf("KSEA @ Seattle Tacoma Intl"));
    window->dlgFind->btnFindNext->click();
    EXPECT_EQ(window->SelectedRow(), rowOf("KSEA @ Seattle Atis"));
    EXPECT_TRUE(boxes->boxes.empty());
    // The Seattle ATIS is the last row holding the text, so the next click reports the end instead
    // of moving.
    window->dlgFind->btnFindNext->click();
    EXPECT_EQ(boxes->boxTexts(), QStringList{"End of search"});
    EXPECT_EQ(boxes->boxes[0].icon, QMessageBox::Information);
    // After the end the next confirmation starts at the top again.
    window->dlgFind->btnFindNext->click();
    EXPECT_EQ(window->SelectedRow(), rowOf("KSEA @ Seattle Tacoma Intl"));
    // An ident matches as well.
    window->dlgFind->edtFind->setText("alder");
    window->dlgFind->btnFindNext->click();
    EXPECT_EQ(window->SelectedRow(), rowOf("ALDER @ Alder"));
}

TEST_F(SearchWindow, TypingJumpsToTheNextRowStartingWithTheText) {
    seattle();
    open("", wholeWorld());
    window->SelectRow(0);
    // Searching from row 0, "b" lands on the only row starting with B.
    window->lstSearch->keyboardSearch("b");
    EXPECT_EQ(window->SelectedRow(), rowOf("BF @ Boeing Field"));
    // The model's look-up answers as the plain one does.
    const QModelIndex start = window->model->index(0, 0);
    // Covers a full prefix across " @ ", a mixed-case ident, a single letter and a text that
    // matches nothing, where both lists are empty.
    for (const char* text : {"ksea @ s", "Sea @", "a", "zz"}) {
        // All matches (-1), case-insensitive prefix, wrapping from row 0; the result must equal a
        // plain scan in row order.
        const QModelIndexList fast = window->model->match(start, Qt::DisplayRole, QString(text), -1,
                                                          Qt::MatchStartsWith | Qt::MatchWrap);
        QModelIndexList plain;
        for (int r = 0; r < window->model->rowCount(); ++r)
            if (rows()[r].startsWith(QString(text), Qt::CaseInsensitive)) plain << window->model->index(r, 0);
        EXPECT_EQ(fast, plain) << text;
    }
}

// Each sort rebuilds the rows, and the selected navaid keeps its selection at its new row.
TEST_F(SearchWindow, SortOrdersTheRowsAndTheSelectionFollows) {
    seattle();
    open("", wholeWorld());
    EXPECT_TRUE(window->rbSortId->isChecked());  // the default
    window->SelectRow(rowOf("SEA @ Kseal"));
    window->rbSortName->setChecked(true);
    window->btnSort->click();
    EXPECT_EQ(rows(), (QStringList{"ALDER @ Alder", "BF @ Boeing Field", "ISNQ @ Isnq", "SEA @ Kseal",
                                   "KSEA @ Seattle Atis", "KSEA @ Seattle Tacoma Intl"}));
    // By name, "SEA @ Kseal" moves to row 3, so the pane reads "Rec. 4 of 6".
    EXPECT_EQ(window->SelectedRow(), 3);
    EXPECT_EQ(window->LeftPane->text(), "Rec. 4 of 6");
    window->rbSortKind->setChecked(true);
    window->btnSort->click();
    QStringList kinds;
    for (int r = 0; r < window->model->rowCount(); ++r)
        kinds << QString::number(copyOf(item(window->IndexList[r]).Type));
    // By kind, the six rows come in ascending type number.
    EXPECT_EQ(kinds, (QStringList{"1", "2", "3", "4", "9", "10"}));
    window->rbSortId->setChecked(true);
    window->btnSort->click();
    EXPECT_EQ(rows().first(), "ALDER @ Alder");
    // By ID, "ALDER" sorts first and "SEA" last.
    EXPECT_EQ(rows().last(), "SEA @ Kseal");
}

TEST_F(SearchWindow, RefusesToCloseWhileExporting) {
    seattle();
    open("", wholeWorld());
    {
        // While the guard lives, the window counts as exporting.
        SearchExportGuard guard(*window);
        window->btnCancel->click();
        EXPECT_TRUE(window->isVisible());
        // Closing through the window frame is refused as Cancel is, with a second warning box.
        window->close();
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(boxes->boxTexts(), (QStringList{"Can't close window while I am exporting data",
                                                  "Can't close window while I am exporting data"}));
        EXPECT_EQ(boxes->boxes[0].icon, QMessageBox::Warning);
        EXPECT_FALSE(window->Closing);
        // The refused close leaves all six rows in place.
        EXPECT_EQ(window->IndexList.Count(), 6);
    }
    // With the guard gone, Cancel closes the window, marks it Closing and empties both the index
    // list and the model.
    window->btnCancel->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->Closing);
    EXPECT_EQ(window->IndexList.Count(), 0);
    EXPECT_EQ(window->model->rowCount(), 0);
}

TEST_F(SearchWindow, KeepsItsSortMethodAndPlacement) {
    seattle();
    open("", wholeWorld());
    window->rbSortKind->setChecked(true);
    window->resize(900, 600);
    // Closing writes the sort method and size to the "SearchBgl" section of the ini file; "by
    // Navaid &Kind" is stored as index 2.
    window->reject();
    krv::Profile ini(KorvaneIniPath());
    EXPECT_EQ(ini.readInt("SearchBgl", "grpSortMethods.ItemIndex", -1), 2);
    EXPECT_EQ(ini.readInt("SearchBgl", "Width", -1), 900);
    // A new window reads both back.
    open("", wholeWorld());
    EXPECT_TRUE(window->rbSortKind->isChecked());
    EXPECT_EQ(window->width(), 900);
}

TEST_F(SearchWindow, ControlsCarryTheirCaptions) {
    seattle();
    open("", wholeWorld());
    const std::pair<QPushButton*, const char*> buttons[] = {
        {window->btnSort, "&Sort"},     {window->btnFind, "&Find"},   {window->btnCenter, "&Center"},
        {window->btnToPlan, "&To Plan"}, {window->btnQuery, "&Query"}, {window->btnExport, "&Export"},
        {window->btnCancel, "Cancel"}};
    for (const auto& [b, caption] : buttons) EXPECT_EQ(b->text(), caption);
    EXPECT_EQ(window->grpSortMethods->title(), "Sort methods");
    EXPECT_EQ(window->rbSortName->text(), "by &Name");
    EXPECT_EQ(window->rbSortId->text(), "by &ID");
    EXPECT_EQ(window->rbSortKind->text(), "by Navaid &Kind");
    QStringList pop;
    for (QAction* a : window->popSearch->actions()) pop << a->text();
    // The context menu's order: send, center, query, find.
    EXPECT_EQ(pop, (QStringList{"&Send to plan", "&Center", "&Query", "&Find"}));
    QStringList exports;
    for (QAction* a : window->mnuExport->actions()) exports << a->text();
    EXPECT_EQ(exports, (QStringList{"&Comma delimited file", "&Flight Planner 4.0b (slow!)", "&SquawkBox",
                                    "&Efis 98", "&NavDash (slow...)"}));
    // Ctrl+F inside the window opens the find dialog.
    EXPECT_EQ(window->popFind->shortcut(), QKeySequence(QKeySequence::Find));
}

// The types the list shows each have a symbol of their own. With
// KRV_SCREENSHOTS set, the symbols are saved there four times enlarged.
TEST_F(SearchWindow, EveryListedTypeHasASymbolOfItsOwn) {
    // Eleven listed types; each symbol must be 16 by 16 and differ from every symbol before it.
    const int types[] = {NAV_APT, NAV_NDB, NAV_VOR, NAV_ATIS, NAV_ILS, NAV_IM,
                         NAV_MM,  NAV_OM,  NAV_JRT, NAV_VAWY, NAV_FIX};
    // One 72-pixel cell per type, each symbol drawn 64 pixels wide, four times its size, with a
    // 4-pixel margin.
    QImage sheet(int(std::size(types)) * 72, 72, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    for (size_t k = 0; k < std::size(types); ++k) {
        const QImage& symbol = NavSymbol(types[k]);
        ASSERT_FALSE(symbol.isNull()) << types[k];
        EXPECT_EQ(symbol.size(), QSize(16, 16));
        for (size_t j = 0; j < k; ++j) EXPECT_NE(symbol, NavSymbol(types[j])) << types[k] << " " << types[j];
        p.drawImage(QRect(int(k) * 72 + 4, 4, 64, 64), symbol);
    }
    p.end();
    // Runway records and unknown types have no symbol, and their image is null.
    EXPECT_TRUE(NavSymbol(NAV_RWY).isNull());
    EXPECT_TRUE(NavSymbol(99).isNull());
    if (const char* shots = std::getenv("KRV_SCREENSHOTS")) {
        ASSERT_TRUE(sheet.save(QString(shots) + "/searchwindow_symbols.png"));
    }
}

// ---- the default database ------------------------------------------------------

// KSEA of the default database, with its three runways and two ILS added
// (the default database holds airports only).
TEST_F(SearchWindow, DefaultDatabaseWithSeattleSelected) {
    // Skipped instead of failed when the default database file is absent.
    if (!std::filesystem::exists(KRV_DEFAULT_DB)) GTEST_SKIP() << "no default database at " << KRV_DEFAULT_DB;
    // The read reports 1 on success.
    ASSERT_EQ(CacheReadFromFile(KRV_DEFAULT_DB), 1);
    int ksea = -1;
    // Stops at the first airport with ident "KSEA".
    for (int i = 0; i < GetBglItemsCount() && ksea < 0; ++i)
        if (item(i).Type == NAV_APT && idOf(i) == "KSEA") ksea = i;
    ASSERT_GE(ksea, 0);
    const double lat = item(ksea).Lat, lon = item(ksea).Lon;
    // The runways and ILS are placed around KSEA's own position; headings of 179.9 show as 180,
    // and each ILS sits in line with the runway whose ILS column it fills.
    load({
        runway("16L", lat, lon + 0.0048, 179.9, 11901, 150),
        runway("16C", lat, lon, 179.9, 9426, 150),
        runway("16R", lat, lon - 0.0085, 179.9, 8500, 150),
        ils("ISNQ", lat + 0.018, lon + 0.0048, 179.9, 110.3),
        ils("IBEJ", lat - 0.018, lon + 0.0048, 359.9, 111.7),
        ils("ISZI", lat + 0.016, lon, 179.9, 111.1),
    });
    MapFilter map = wholeWorld();
    // 1.2 degrees of latitude and 2 of longitude either side of KSEA.
    map.North = lat + 1.2, map.South = lat - 1.2, map.East = lon + 2.0, map.West = lon - 2.0;
    open("", map);
    window->resize(900, 560);
    ASSERT_GE(window->model->rowCount(), 3);
    window->rbSortName->setChecked(true);
    window->btnSort->click();
    // After sorting by name, KSEA's row is found through IndexList, which maps rows to database
    // records.
    const std::span<const int32_t> listed = window->IndexList.Items();
    const int row = int(std::find(listed.begin(), listed.end(), ksea) - listed.begin());
    ASSERT_LT(row, window->IndexList.Count());
    window->SelectRow(row);
    QApplication::processEvents();
    EXPECT_EQ(runwayRows(), (QStringList{"16L/34R | 11901 | 150 | 180 | 110.30/111.70",
                                         "16C/34C | 9426 | 150 | 180 | 111.10/---",
                                         "16R/34L | 8500 | 150 | 180 | ---/---"}));
    EXPECT_TRUE(window->memDb->toPlainText().startsWith("Airport SEATTLE"));
    // The first runway gets the focus, so the screenshot shows its location line.
    window->lstRunways->setFocus();
    window->lstRunways->setCurrentItem(window->lstRunways->topLevelItem(0));
    QApplication::processEvents();
    if (const char* shots = std::getenv("KRV_SCREENSHOTS")) {
        ASSERT_TRUE(window->grab().save(QString(shots) + "/searchwindow_ksea.png"));
    }
}

}  // namespace
