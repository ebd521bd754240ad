// The flight plan window driven offscreen as a user would: commands through
// its buttons and menu items, dialogs answered by the test hooks.
#include "tfmrfltplan.h"
#include "tfrmplandialog.h"
#include "tfrmwind.h"

#include "planfile.h"
#include "planwindowfixture.h"
#include "profile.h"
#include "shell/dialoghooks.h"
#include "shell/programpaths.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStatusTipEvent>
#include <QTableWidget>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace {

using namespace planwintest;

// Builds one plan window per test over the fixture's program folder. The route-display state lives
// in routeShown: the window reads it through the query callback and writes it through
// planRouteDisplayRequested, so tests can preset it and check what the window asked for.
class PlanWindow : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        window = std::make_unique<TfmrFltPlan>(nullptr, programFolder(), programFolder() + "system");
        window->SetPlanRouteQuery([this] { return routeShown; });
        // Without this connection routeShown would never change, and the file and search tests
        // that expect the route to be shown would fail.
        QObject::connect(window.get(), &TfmrFltPlan::planRouteDisplayRequested,
                         [this](bool on) { routeShown = on; });
    }
    void TearDown() override {
        window.reset();
        WindowTest::TearDown();
    }
    QString cell(int row, int col) const {
        // Rows are counted from 1, like the grid's # column, so row 1 is grid row 0; a cell
        // without an item reads as an empty string.
        const QTableWidgetItem* item = window->grdFlightPlan->item(row - 1, col);
        return item ? item->text() : QString();
    }
    // The plan shown again after the store was changed behind the window.
    void rebuild() { window->WMRebuild(); }

    DialogRecorder boxes;
    bool routeShown = false;
    std::unique_ptr<TfmrFltPlan> window;
};

// ---- empty plan --------------------------------------------------------------------

TEST_F(PlanWindow, EmptyPlanShowsTheHeaderOnlyAndItsCommandsDoNothing) {
    window->show();
    EXPECT_EQ(window->windowTitle(), "Flight Plan");
    EXPECT_EQ(window->grdFlightPlan->rowCount(), 0);
    // The grid has 18 columns, # first and Speed last.
    ASSERT_EQ(window->grdFlightPlan->columnCount(), 18);
    EXPECT_EQ(window->grdFlightPlan->horizontalHeaderItem(0)->text(), "#");
    EXPECT_EQ(window->grdFlightPlan->horizontalHeaderItem(17)->text(), "Speed");
    EXPECT_EQ(window->StatusLegs->text(), "0 legs");

    int centre = 0;
    QObject::connect(window.get(), &TfmrFltPlan::centerMapRequested, [&] { ++centre; });
    // No dialog may open: an unanswered wind dialog would abort the test.
    window->btnAutoRoute->click();
    window->btnDelete->click();
    window->btnMoveUp->click();
    window->btnMoveDown->click();
    // Wind and Center are actions, so they are triggered rather than clicked.
    window->btnWind->trigger();
    window->btnCenter->trigger();
    EXPECT_EQ(PlanGetCount(), 0);
    EXPECT_EQ(centre, 0);
    // The box texts are streamed so a failure shows which message appeared.
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxTexts().join("|").toStdString();
}

// ---- grid texts -------------------------------------------------------------------

TEST_F(PlanWindow, GridShowsFrequenciesTypesAndIconsAsDocumented) {
    // Each row checks one formatting rule, in column 4 for frequencies. The VOR's 117.95 is
    // rounded to 118.00, the ILS shows n/a with spaces, and the NDB's 385 keeps one decimal. In
    // the type column the outer marker reads 0M and the fix reads FIX.
    addPlan({planItem(NAV_VOR, 47, -122, "SEA", "Seattle", 117.95), planItem(NAV_ILS, 47.1, -122, "ISEA", "Ils", 110.3),
             planItem(NAV_NDB, 47.2, -122, "NB", "Beacon", 385), planItem(NAV_OM, 47.3, -122, "OM", "Outer"),
             planItem(NAV_FIX, 47.4, -122, "FX", "Fix")});
    window->show();
    ASSERT_EQ(window->grdFlightPlan->rowCount(), 5);
    EXPECT_EQ(cell(1, 4), "118.00");
    EXPECT_EQ(cell(2, 4), " n/a ");
    EXPECT_EQ(cell(3, 4), "385.0");
    EXPECT_EQ(cell(4, 3), "0M");
    EXPECT_EQ(cell(5, 3), "FIX");
    // Latitude and longitude show as hemisphere letter, degrees, minutes and seconds; 47 and -122
    // become N47° 00' 0.00" and W122° 00' 0.00".
    EXPECT_EQ(cell(1, 5), QString::fromUtf8("N47\u00b0 00' 0.00\""));
    EXPECT_EQ(cell(1, 6), QString::fromUtf8("W122\u00b0 00' 0.00\""));
    EXPECT_EQ(cell(3, 0), "3");
    EXPECT_EQ(window->StatusLegs->text(), "5 legs");
}

TEST_F(PlanWindow, NumbersFollowTheLocale) {
    // The default locale is set before show so that every number the grid formats follows it.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // A to B spans 30 degrees of longitude on the equator, about 1800 nm at 60 nm per degree,
    // which is why the distance has four digits and a group separator.
    addPlan({planItem(NAV_VOR, 0, 0, "A", "A"), planItem(NAV_VOR, 0, 30, "B", "B"),
             planItem(NAV_VOR, 10, 33, "C", "C")});
    window->show();
    // About 1800 nm: thousands grouped with ".", decimals after ",".
    EXPECT_TRUE(QRegularExpression("^1\\.\\d{3},\\d$").match(cell(2, 9)).hasMatch()) << cell(2, 9).toStdString();
    // The heading of the leg to C (about 16.8 degrees) has a decimal, after ",".
    EXPECT_TRUE(QRegularExpression("^1\\d,\\d$").match(cell(3, 7)).hasMatch()) << cell(3, 7).toStdString();
}

TEST_F(PlanWindow, ArrangeColumnsFitsEveryText) {
    addPlan({planItem(NAV_APT, 47.4502, -122.3088, "KSEA", "Seattle-Tacoma International Ai"),
             planItem(NAV_APT, 45.5887, -122.5975, "KPDX", "Portland International Airport")});
    window->show();
    // After arranging, every text in columns 1 to 17 must fit its width in the grid's own font;
    // column 0 is expected at the width of "AAAA " plus 16.
    window->btnAdjGrid->trigger();
    const QFontMetrics fm(window->grdFlightPlan->font());
    for (int c = 1; c < 18; ++c)
        for (int r = 1; r <= 2; ++r)
            EXPECT_LE(fm.horizontalAdvance(cell(r, c)), window->grdFlightPlan->columnWidth(c)) << c;
    EXPECT_EQ(window->grdFlightPlan->columnWidth(0), fm.horizontalAdvance("AAAA ") + 16);
}

// ---- automatic routing ----------------------------------------------------------

class AutoRoute : public PlanWindow {
protected:
    void SetUp() override {
        PlanWindow::SetUp();
        // Airports one degree apart on the equator, a VOR beside each leg.
        for (const BglItem& b : {navaid(NAV_APT, 0, 0, "AAA", "Alpha"), navaid(NAV_APT, 0, 1, "BBB", "Bravo"),
                                 navaid(NAV_APT, 0, 2, "CCC", "Charlie"), navaid(NAV_VOR, 0.02, 0.5, "V1", "VOR ONE", 112),
                                 navaid(NAV_VOR, 0.02, 1.5, "V2", "VOR TWO", 113)})
            AddBglItem(&b);
        // MainArrayToSubArrays runs after all five items are added, as the default-database tests
        // also run it after loading.
        MainArrayToSubArrays();
        window->Routing = {20, 22, false, false, false};
        // Every caption change is recorded because the routing caption shows only while a route is
        // computed and the title returns to Flight Plan afterwards.
        QObject::connect(window.get(), &QWidget::windowTitleChanged,
                         [this](const QString& t) { captions << t; });
    }
    // Builds an airport at latitude 0 with its id as both identifier and name, matching the
    // navaids above.
    PlanItem apt(const char* id, double lon) { return planItem(NAV_APT, 0, lon, id, id); }
    QStringList captions;
};

TEST_F(AutoRoute, TwoItemsRouteTheWholeWay) {
    // With two items the whole leg AAA–CCC is routed and both VORs are inserted in order.
    addPlan({apt("AAA", 0), apt("CCC", 2)});
    window->show();
    window->btnAutoRoute->click();
    EXPECT_EQ(planIds(), (std::vector<std::string>{"AAA", "V1", "V2", "CCC"}));
    EXPECT_TRUE(captions.contains("Routing from VOR ONE")) << captions.join("|").toStdString();
    EXPECT_EQ(window->windowTitle(), "Flight Plan");
    EXPECT_EQ(window->grdFlightPlan->rowCount(), 4);
}

TEST_F(AutoRoute, ThreeItemsRouteTheLegEndingAtTheSelectedRow) {
    struct Case {
        int row;
        std::vector<std::string> expected;
    } cases[] = {{2, {"AAA", "V1", "BBB", "CCC"}}, {3, {"AAA", "BBB", "V2", "CCC"}}};
    for (const Case& c : cases) {
        PlanClear();
        addPlan({apt("AAA", 0), apt("BBB", 1), apt("CCC", 2)});
        window->show();
        // On the second pass the window is already shown, so rebuild is needed to show the
        // refilled plan before a row is selected.
        rebuild();
        window->SelectRow(c.row);
        window->btnAutoRoute->click();
        EXPECT_EQ(planIds(), c.expected) << "row " << c.row;
    }
}

// ---- moving --------------------------------------------------------------------------

class WithTocBod : public PlanWindow {
protected:
    void SetUp() override {
        PlanWindow::SetUp();
        // The setting is written before show, so the first build already inserts the TOC and BOD
        // items into the plan itself.
        writeSetting("UseTocBod", 1);
    }
};

TEST_F(WithTocBod, MovingUpPassesOverTheTopOfClimb) {
    // Climbing to 9000 ft takes 30 nm, descending 36 nm: A TOC V1 V2 BOD C.
    addPlan({planItem(NAV_APT, 0, 0, "A", "Alpha"), planItem(NAV_VOR, 0, 1, "V1", "One"),
             planItem(NAV_VOR, 0, 2, "V2", "Two"), planItem(NAV_APT, 0, 3, "C", "Charlie")});
    window->show();
    ASSERT_EQ(planIds(), (std::vector<std::string>{"A", "TOC", "V1", "V2", "BOD", "C"}));
    // Row 3 holds V1 just after the generated TOC. One move up is expected to put V1 first, with
    // the selection on the row that shows V1 and no box.
    window->SelectRow(3);
    window->btnMoveUp->click();
    EXPECT_EQ(planIds().front(), "V1");
    ASSERT_GE(window->SelectedRow(), 1);
    EXPECT_EQ(cell(window->SelectedRow(), 2), "V1");
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(PlanWindow, MovingStopsAtTheEndsAndTheSelectionFollowsTheName) {
    addPlan({planItem(NAV_VOR, 0, 0, "X1", "SAME"), planItem(NAV_VOR, 0, 1, "X2", "OTHER"),
             planItem(NAV_VOR, 0, 2, "X3", "same")});
    window->show();
    window->SelectRow(1);
    // Moving the first row up and the last row down change nothing.
    window->btnMoveUp->click();
    window->SelectRow(3);
    window->btnMoveDown->click();
    EXPECT_EQ(planIds(), (std::vector<std::string>{"X1", "X2", "X3"}));
    // Down from the middle: the selection follows "OTHER".
    window->SelectRow(2);
    window->btnMoveDown->click();
    EXPECT_EQ(planIds(), (std::vector<std::string>{"X1", "X3", "X2"}));
    // After OTHER moves down the selection is found again by its name, at row 3; moving it up
    // brings it back to row 2.
    EXPECT_EQ(window->SelectedRow(), 3);
    window->btnMoveUp->click();
    EXPECT_EQ(planIds(), (std::vector<std::string>{"X1", "X2", "X3"}));
    EXPECT_EQ(window->SelectedRow(), 2);
    // X3 goes up past X2; two items now share its name: the first is selected.
    window->SelectRow(3);
    window->btnMoveUp->click();
    EXPECT_EQ(planIds(), (std::vector<std::string>{"X1", "X3", "X2"}));
    EXPECT_EQ(window->SelectedRow(), 1);
}

TEST_F(PlanWindow, DeleteKeepsTheRowOrMovesToTheLast) {
    // The results equal the first argument capped by the second: (2, 2) stays 2, (3, 2) becomes 2,
    // and (1, 0) gives 0.
    EXPECT_EQ(RowAfterDelete(2, 2), 2);
    EXPECT_EQ(RowAfterDelete(3, 2), 2);
    EXPECT_EQ(RowAfterDelete(1, 1), 1);
    EXPECT_EQ(RowAfterDelete(1, 0), 0);
    addPlan({planItem(NAV_VOR, 0, 0, "A", "A"), planItem(NAV_VOR, 0, 1, "B", "B"), planItem(NAV_VOR, 0, 2, "C", "C")});
    window->show();
    window->SelectRow(2);
    // Deleting B at row 2 keeps row 2, now C. Deleting C leaves only A, so the selection moves to
    // row 1.
    window->btnDelete->click();
    EXPECT_EQ(planIds(), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(window->SelectedRow(), 2);
    window->btnDelete->click();
    EXPECT_EQ(planIds(), (std::vector<std::string>{"A"}));
    EXPECT_EQ(window->SelectedRow(), 1);
}

// ---- current-leg altitude ----------------------------------------------------------

TEST_F(WithTocBod, AltitudeOfTheEndsAndOfTocBodIsRefused) {
    // With AltitudeMode 2 and the route shown, the current-waypoint altitude field is expected to
    // be enabled.
    writeSetting("AltitudeMode", 2);
    routeShown = true;
    addPlan({planItem(NAV_APT, 0, 0, "A", "Alpha"), planItem(NAV_APT, 0, 1, "M", "Middle"),
             planItem(NAV_APT, 0, 2, "C", "Charlie")});
    window->show();
    // The TOC/BOD setting inserts TOC after the departure and BOD before the destination, so only
    // row 3, M, is a real intermediate item.
    ASSERT_EQ(planIds(), (std::vector<std::string>{"A", "TOC", "M", "BOD", "C"}));
    EXPECT_TRUE(window->edtCurWayPointAlt->isEnabled());
    const struct {
        int row;
        const char* message;
    } refused[] = {{1, "Can't change departure airport altitude"},
                   {5, "Can't change destination airport altitude"},
                   {2, "Can't change Top Of Climb altitude"},
                   {4, "Can't change Beginning of Descent altitude"}};
    for (const auto& r : refused) {
        boxes.boxes.clear();
        window->SelectRow(r.row);
        const double before = itemAt(r.row - 1).Alt;
        // The value toggles between 4500 and 5000, so setValue always changes the field and emits.
        // Each refused change shows one critical box, leaves the item's Alt and puts the field
        // back to the stored altitude, rounded.
        window->edtCurWayPointAlt->setValue(window->edtCurWayPointAlt->value() == 4500 ? 5000 : 4500);
        ASSERT_EQ(boxes.boxes.size(), 1u) << r.row;
        EXPECT_EQ(boxes.boxes[0].text, r.message);
        EXPECT_EQ(boxes.boxes[0].icon, QMessageBox::Critical);
        // The unary + passes a copy of the field, because EXPECT_EQ takes its arguments by
        // reference.
        EXPECT_EQ(+itemAt(r.row - 1).Alt, before);
        EXPECT_EQ(window->edtCurWayPointAlt->value(), int(std::lround(before)));
    }
    boxes.boxes.clear();
    window->SelectRow(3);
    // The middle airport accepts 4500: it is stored on plan index 2 and shown in column 14, and
    // the selection stays on row 3.
    window->edtCurWayPointAlt->setValue(4500);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(+itemAt(2).Alt, 4500);
    EXPECT_EQ(cell(3, 14), "4500");
    EXPECT_EQ(window->SelectedRow(), 3);
}

TEST_F(PlanWindow, LegSpeedIsStoredOnTheSelectedItem) {
    // SpeedMode 1 enables the leg speed field. The value is stored on the item of the selected
    // row, index 1 for row 2.
    writeSetting("SpeedMode", 1);
    addPlan({planItem(NAV_VOR, 0, 0, "A", "A"), planItem(NAV_VOR, 0, 1, "B", "B"), planItem(NAV_VOR, 0, 2, "C", "C")});
    window->show();
    EXPECT_TRUE(window->edtCurLegSpeed->isEnabled());
    window->SelectRow(2);
    window->edtCurLegSpeed->setValue(150);
    EXPECT_EQ(+itemAt(1).Speed, 150);
    EXPECT_EQ(cell(2, 17), "150");  // the leg flies at its own speed in calm air
}

// ---- wind ---------------------------------------------------------------------------

TEST_F(PlanWindow, WindOkWithoutChangesLeavesTheWind) {
    addPlan({planItem(NAV_VOR, 0, 0, "A", "A"), planItem(NAV_VOR, 0, 1, "B", "B")});
    // Given 270 here, the item is expected to hold WindDir 90 while the dialog shows 270.
    ASSERT_EQ(SetWind(20, 270, 0, 1), 1);
    window->show();
    window->SelectRow(2);
    int shownFrom = -1;
    // The driver runs on the dialog the window opens, reads the shown direction and presses OK
    // without changes.
    ScopedPlanDialogDriver driver([&](QDialog& d) {
        shownFrom = d.findChild<QSpinBox*>("spnWindDir")->value();
        OkButton(d)->click();
    });
    window->btnWind->trigger();
    EXPECT_EQ(shownFrom, 270);
    EXPECT_EQ(+itemAt(1).WindSpeed, 20);
    EXPECT_EQ(+itemAt(1).WindDir, 90);
    EXPECT_EQ(cell(2, 16), "90");
    EXPECT_TRUE(boxes.boxes.empty());
}

// Whatever wind an item holds (stored as the direction it blows toward, 0
// for calm), the dialog shows where it comes from and OK without changes
// stores nothing new.
TEST_F(PlanWindow, WindOkWithoutChangesLeavesEveryStoredWind) {
    struct Case {
        const char* what;
        double speed, toward;
        int shownSpeed, shownFrom;
    };
    // A stored 90 shows as from 270, 180 as from 0 and 360 as from 180. Without a speed the shown
    // direction is 0, whatever is stored, and 12.5 shows as a speed of 12. 32768 × 360 / 65535 is
    // about 180.003, a hair past 180, and still shows as from 0.
    const Case cases[] = {
        {"from the west", 20, 90, 20, 270},
        {"from the north", 20, 180, 20, 0},
        {"from the south", 20, 360, 20, 180},
        {"calm", 0, 0, 0, 0},
        {"no speed, a direction", 0, 180, 0, 0},
        {"a speed, no direction", 35, 0, 35, 0},
        {"as a plan file gives it back", 12.5, 32768 * 360.0 / 65535, 12, 0},
    };
    addPlan({planItem(NAV_VOR, 0, 0, "A", "A"), planItem(NAV_VOR, 0, 1, "B", "B")});
    window->show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case writes the wind straight into the store and rebuilds, so the window picks it
        // up without going through the dialog.
        PlanItem item = itemAt(1);
        item.WindSpeed = c.speed;
        item.WindDir = c.toward;
        PlanSetItem(&item, 1);
        rebuild();
        window->SelectRow(2);
        WindValues shown;
        ScopedPlanDialogDriver driver([&](QDialog& d) {
            shown = static_cast<TfrmWind&>(d).values();
            OkButton(d)->click();
        });
        window->btnWind->trigger();
        EXPECT_EQ(shown, (WindValues{c.shownSpeed, c.shownFrom, false}));
        const PlanItem after = itemAt(1);
        const double speed = after.WindSpeed, toward = after.WindDir;
        // Exact equality checks that OK without changes stores nothing new, not even a rounded
        // value such as 12 for 12.5.
        EXPECT_EQ(speed, c.speed);
        EXPECT_EQ(toward, c.toward);
    }
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxTexts().join("|").toStdString();
}

// The direction entered is where the wind comes from; 0 with a speed is the
// north, 0 without one a calm.
TEST_F(PlanWindow, WindFromEveryQuarterCanBeEntered) {
    struct Case {
        int speed, from;
        double toward;
        const char* shown;  // the "Wind Dir" column
    };
    // A wind from 180 is stored toward 360, never 0, which is what the calm case stores.
    const Case cases[] = {{25, 0, 180, "180"}, {25, 90, 270, "270"}, {25, 180, 360, "360"},
                          {25, 270, 90, "90"}, {0, 0, 0, "0"}};
    addPlan({planItem(NAV_VOR, 0, 0, "A", "A"), planItem(NAV_VOR, 0, 1, "B", "B")});
    window->show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        // Every case starts from speed 10 toward 45, so the entered values always differ from the
        // opening ones.
        ASSERT_EQ(SetWind(10, 45, 0, 1), 1);
        rebuild();
        window->SelectRow(2);
        ScopedPlanDialogDriver driver([&](QDialog& d) {
            // The spin box names are looked up exactly as the dialog declares them.
            d.findChild<QSpinBox*>("spmWindSpeed")->setValue(c.speed);
            d.findChild<QSpinBox*>("spnWindDir")->setValue(c.from);
            OkButton(d)->click();
        });
        window->btnWind->trigger();
        const PlanItem after = itemAt(1);
        const double speed = after.WindSpeed, toward = after.WindDir;
        EXPECT_EQ(speed, c.speed);
        EXPECT_EQ(toward, c.toward);
        EXPECT_EQ(cell(2, 16).toStdString(), c.shown);
    }
}

// "Set for all waypoints" gives every item the wind, also when the values
// were left as they opened.
TEST_F(PlanWindow, WindSetForAllWithTheOpeningValues) {
    addPlan({planItem(NAV_VOR, 0, 0, "A", "A"), planItem(NAV_VOR, 0, 1, "B", "B"),
             planItem(NAV_VOR, 0, 2, "C", "C")});
    // SetWind followed by a direct WindDir 180 on index 1 gives B a wind toward 180. With Set for
    // all checked and nothing else changed, OK copies speed 20 toward 180 to all three items.
    ASSERT_EQ(SetWind(20, 0, 0, 1), 1);
    PlanItem north = itemAt(1);
    north.WindDir = 180;
    PlanSetItem(&north, 1);
    window->show();
    window->SelectRow(2);
    ScopedPlanDialogDriver driver([&](QDialog& d) {
        d.findChild<QCheckBox*>("chkSetAll")->setChecked(true);
        OkButton(d)->click();
    });
    window->btnWind->trigger();
    for (int i = 0; i < 3; ++i) {
        const PlanItem item = itemAt(i);
        const double speed = item.WindSpeed, toward = item.WindDir;
        EXPECT_EQ(speed, 20) << i;
        EXPECT_EQ(toward, 180) << i;
    }
}

// ---- reverse ---------------------------------------------------------------------------

TEST_F(PlanWindow, ReverseIsRefusedForSidAndStar) {
    struct Case {
        int type;
        const char* message;
    } cases[] = {{NAV_SID_VOR, "Can't reverse flight plan: contains SID\nPlease clear SID first"},
                 {NAV_STAR_NDB, "Can't reverse flight plan: contains STAR\nPlease clear STAR first"}};
    window->show();
    for (const Case& c : cases) {
        // Each case rebuilds from scratch. A SID or STAR item in the middle must block reversing
        // with one box naming it and leave the order A, P, B.
        PlanClear();
        boxes.boxes.clear();
        addPlan({planItem(NAV_VOR, 0, 0, "A", "A"), planItem(c.type, 0, 1, "P", "Proc"),
                 planItem(NAV_VOR, 0, 2, "B", "B")});
        rebuild();
        // A plan with procedures has no altitude mode choice.
        EXPECT_FALSE(window->cmbMode->isEnabled());
        EXPECT_FALSE(window->chkTocBod->isEnabled());
        window->mnuOptReverse->trigger();
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, c.message);
        EXPECT_EQ(planIds(), (std::vector<std::string>{"A", "P", "B"}));
    }
    PlanClear();
    addPlan({planItem(NAV_VOR, 0, 0, "A", "A"), planItem(NAV_VOR, 0, 2, "B", "B")});
    rebuild();
    // Without procedures the mode combo is enabled again, and reversing turns A, B into B, A with
    // row 1 now showing B.
    EXPECT_TRUE(window->cmbMode->isEnabled());
    window->mnuOptReverse->trigger();
    EXPECT_EQ(planIds(), (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(cell(1, 2), "B");
}

// The altitude mode and the TOC/BOD box are offered only while the plan holds
// no SID or STAR item.
TEST_F(PlanWindow, ModeChoiceOnlyWithoutSidOrStarItems) {
    struct Case {
        int type;
        bool procedure;
    };
    // Only the SID and STAR types disable the choice; TOC, BOD, FIX, APT and the numeric types 14,
    // 18, 19 and 23 do not.
    const Case cases[] = {{NAV_SID_VOR, true},  {NAV_SID_NDB, true},   {NAV_SID_FIX, true},
                          {NAV_STAR_VOR, true}, {NAV_STAR_NDB, true},  {NAV_STAR_FIX, true},
                          {NAV_TOC, false},     {NAV_BOD, false},      {14, false},
                          {18, false},          {19, false},           {23, false},
                          {NAV_FIX, false},     {NAV_APT, false}};
    window->show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        PlanClear();
        addPlan({planItem(NAV_VOR, 0, 0, "A", "A"), planItem(c.type, 0, 1, "P", "P"),
                 planItem(NAV_VOR, 0, 2, "B", "B")});
        rebuild();
        EXPECT_EQ(window->cmbMode->isEnabled(), !c.procedure);
        EXPECT_EQ(window->chkTocBod->isEnabled(), !c.procedure);
        // Without the procedure item the choice comes back.
        PlanDelItem(1);
        rebuild();
        EXPECT_TRUE(window->cmbMode->isEnabled());
        EXPECT_TRUE(window->chkTocBod->isEnabled());
    }
}

// ---- files ---------------------------------------------------------------------------

TEST_F(PlanWindow, OpenOfADamagedFileIsReportedAndLeavesThePlanEmpty) {
    const std::string bad = program.file("bad.PLN");
    // Two hundred x characters are not a valid plan file. Opening it reports the path, empties the
    // plan although A was in it, and turns the route display off.
    krvtest::writeText(bad, std::string(200, 'x'));
    addPlan({planItem(NAV_VOR, 0, 0, "A", "A")});
    routeShown = true;
    window->SetPlanFolder(program.path().string());
    window->show();
    boxes.fileAnswers.push_back({QString::fromStdString(bad)});
    window->btnOpen->trigger();
    ASSERT_EQ(boxes.fileDialogs.size(), 1u);
    // The plan folder was set without a trailing slash, and the dialog is expected to start in
    // programFolder(), which ends with one.
    EXPECT_EQ(boxes.fileDialogs[0].options.folder, QString::fromStdString(programFolder()));
    EXPECT_EQ(boxes.fileDialogs[0].options.filter, "KVN Plan Files (*.PLN)|*.PLN");
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, QString::fromStdString("Invalid flight plan file format: " + bad));
    EXPECT_EQ(PlanGetCount(), 0);
    EXPECT_EQ(window->grdFlightPlan->rowCount(), 0);
    EXPECT_FALSE(routeShown);
}

TEST_F(PlanWindow, SaveAndOpenGiveTheSamePlanAndAFailedSaveIsShown) {
    addPlan({planItem(NAV_VOR, 10, 20, "A", "Able", 113.4), planItem(NAV_NDB, 11, 21, "B", "Baker", 344),
             planItem(NAV_VOR, 12, 22, "C", "Charlie", 117.1)});
    window->SetPlanFolder(program.path().string());
    window->show();
    const std::string path = program.file("trip.PLN");
    boxes.fileAnswers.push_back({QString::fromStdString(path)});
    // The save dialog asks for the PLN extension and an overwrite prompt, and the save shows no
    // box on success.
    window->btnSave->trigger();
    ASSERT_EQ(boxes.fileDialogs.size(), 1u);
    EXPECT_EQ(boxes.fileDialogs[0].kind, DialogKind::SaveFile);
    EXPECT_EQ(boxes.fileDialogs[0].options.defaultExt, "PLN");
    EXPECT_TRUE(boxes.fileDialogs[0].options.overwritePrompt);
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_TRUE(boxes.boxes.empty());

    PlanClear();
    rebuild();
    boxes.fileAnswers.push_back({QString::fromStdString(path)});
    // Reopening after clearing gives back the same identifiers in order and turns the route
    // display on.
    window->btnOpen->trigger();
    EXPECT_EQ(planIds(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(window->grdFlightPlan->rowCount(), 3);
    EXPECT_TRUE(routeShown);

    // A path inside folders that don't exist can't be written. The box starts with Can't write and
    // carries error code 2, the system's not-found code.
    boxes.fileAnswers.push_back({QString::fromStdString(program.file("no/such/folder/x.PLN"))});
    window->btnSave->trigger();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].text.startsWith("Can't write ")) << boxes.boxes[0].text.toStdString();
    EXPECT_TRUE(boxes.boxes[0].text.contains("Error code #2")) << boxes.boxes[0].text.toStdString();
}

// ---- messages, hints, modes, placement ------------------------------------------------

TEST_F(PlanWindow, Message0x403RebuildsTheGridAndRepaintsTheMap) {
    window->show();
    int repaint = 0;
    QObject::connect(window.get(), &TfmrFltPlan::repaintMapRequested, [&] { ++repaint; });
    addPlan({planItem(NAV_VOR, 0, 0, "A", "A"), planItem(NAV_VOR, 0, 1, "B", "B")});
    // Plan changes made behind the window leave the grid at 0 rows until the window message is
    // sent by class name. The message rebuilds the grid, updates the legs text and emits one
    // repaint request.
    EXPECT_EQ(window->grdFlightPlan->rowCount(), 0);
    const auto answer = SendWindowMessage("TfmrFltPlan", {0x403, 0, 0, {}});
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(window->grdFlightPlan->rowCount(), 2);
    EXPECT_EQ(window->StatusLegs->text(), "2 legs");
    EXPECT_EQ(repaint, 1);
}

TEST_F(PlanWindow, HintsGoToTheStatusBarWhileVisible) {
    QWidget elsewhere;
    window->show();
    QStatusTipEvent tip("Zoom in");
    // The tip is sent to an unrelated widget and the window still shows it, so it picks tips up
    // from outside its own widgets; once hidden it ignores new tips and keeps the last one.
    QApplication::sendEvent(&elsewhere, &tip);
    EXPECT_EQ(window->StatusHint->text(), "Zoom in");
    window->hide();
    QStatusTipEvent later("Zoom out");
    QApplication::sendEvent(&elsewhere, &later);
    EXPECT_EQ(window->StatusHint->text(), "Zoom in");
}

TEST_F(PlanWindow, ModeAndSpeedControlsWriteTheirSettings) {
    writeSetting("UseTocBod", 1);
    window->show();
    EXPECT_TRUE(window->chkTocBod->isChecked());
    // In the starting altitude mode no default altitude field is shown; mode index 2 stores
    // AltitudeMode 2 and shows both the field and its label.
    EXPECT_TRUE(window->edtDefAlt->isHidden());

    window->cmbMode->setCurrentIndex(2);
    EXPECT_EQ(readSetting("AltitudeMode"), 2);
    EXPECT_FALSE(window->edtDefAlt->isHidden());
    EXPECT_FALSE(window->lblDefAlt->isHidden());
    window->edtDefAlt->setValue(12000);
    EXPECT_EQ(readSetting("ManualAltitude"), 12000);

    // Manual speed stores UseTocBod 0 and unchecks and disables the TOC/BOD box. Turning manual
    // speed off re-enables the box without checking it, so the click that follows stores 1.
    window->chkManualSpeed->click();
    EXPECT_EQ(readSetting("SpeedMode"), 1);
    EXPECT_EQ(readSetting("UseTocBod"), 0);
    EXPECT_FALSE(window->chkTocBod->isChecked());
    EXPECT_FALSE(window->chkTocBod->isEnabled());
    EXPECT_TRUE(window->edtDefSpeed->isEnabled());
    window->edtDefSpeed->setValue(180);
    EXPECT_EQ(readSetting("ManualSpeed"), 180);

    window->chkManualSpeed->click();
    EXPECT_TRUE(window->chkTocBod->isEnabled());
    window->chkTocBod->click();
    EXPECT_EQ(readSetting("UseTocBod"), 1);

    // A new window starts from the settings.
    TfmrFltPlan other(nullptr, programFolder(), programFolder());
    // A second window takes the mode, altitude, speed and TOC/BOD value back from the settings.
    other.show();
    EXPECT_EQ(other.cmbMode->currentIndex(), 2);
    EXPECT_EQ(other.edtDefAlt->value(), 12000);
    EXPECT_EQ(other.edtDefSpeed->value(), 180);
    EXPECT_TRUE(other.chkTocBod->isChecked());
}

TEST_F(PlanWindow, PlacementIsKeptInSectionFplan) {
    window->show();
    window->setGeometry(120, 80, 1100, 520);
    // Hiding stores the geometry in the FPLAN section of the program's ini file, and a new window
    // takes its size from there at construction, before it is shown.
    window->hide();
    krv::Profile ini(KorvaneIniPath());
    EXPECT_EQ(ini.readInt("FPLAN", "Width", 0), 1100);
    TfmrFltPlan other(nullptr, programFolder(), programFolder());
    EXPECT_EQ(other.size(), QSize(1100, 520));
}

TEST_F(PlanWindow, CenterAsksTheMapAndOtherWindowsCommandsWaitForAReceiver) {
    addPlan({planItem(NAV_VOR, 12.5, -3.25, "A", "A")});
    window->show();
    // With nothing connected to centerMapRequested the window reports that it can't center; once a
    // receiver exists it gets the single item's latitude and longitude.
    window->btnCenter->trigger();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Can't center map");
    std::vector<std::pair<double, double>> centre;
    QObject::connect(window.get(), &TfmrFltPlan::centerMapRequested,
                     [&](double lat, double lon) { centre.emplace_back(lat, lon); });
    window->btnCenter->trigger();
    EXPECT_EQ(centre, (std::vector<std::pair<double, double>>{{12.5, -3.25}}));

    // Add and Bend start disabled. Connecting a receiver to databaseSearchRequested enables Add;
    // this receiver appends an item itself, and the click then rebuilds the grid to two rows and
    // turns the route display on.
    EXPECT_FALSE(window->btnAdd->isEnabled());
    EXPECT_FALSE(window->btnBend->isEnabled());
    QObject::connect(window.get(), &TfmrFltPlan::databaseSearchRequested, [] {
        PlanItem p = planItem(NAV_VOR, 13, -3, "S", "Searched");
        PlanAddItem(&p);
    });
    EXPECT_TRUE(window->btnAdd->isEnabled());
    window->btnAdd->click();
    EXPECT_EQ(window->grdFlightPlan->rowCount(), 2);
    EXPECT_TRUE(routeShown);
}

// ---- export and import entries -------------------------------------------------------

TEST_F(PlanWindow, ExportNeedsTwoItemsAndImportFillsThePlan) {
    installModules("fplexp", {"beta"});
    installModules("fplimp", {"importer"});
    addPlan({planItem(NAV_VOR, 0, 0, "A", "A")});
    window->show();
    // A one-item plan refuses export with a warning before any chooser opens, so the driver below
    // serves only the import.
    window->mnuFileExport->trigger();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Too few items in Flight Plan. Nothing to export");
    EXPECT_EQ(boxes.boxes[0].icon, QMessageBox::Warning);

    QString caption, group;
    // The driver selects the only import module and presses OK; the queued file answer then goes
    // to the chooser's open dialog.
    ScopedPlanDialogDriver driver([&](QDialog& d) {
        caption = d.windowTitle();
        group = d.findChild<QGroupBox*>("grpFormats")->title();
        auto* list = d.findChild<QListWidget*>("lstFormats");
        list->setCurrentRow(0);
        d.findChild<QPushButton*>("btnOk")->click();
    });
    boxes.fileAnswers.push_back({QString::fromStdString(program.file("in.TST"))});
    window->mnuFileImport->trigger();
    EXPECT_EQ(caption, "Import flight plan");
    EXPECT_EQ(group, "Choose format to import from");
    EXPECT_EQ(planIds(), (std::vector<std::string>{"IMPA", "IMPB"}));
    EXPECT_EQ(window->grdFlightPlan->rowCount(), 2);
    EXPECT_TRUE(routeShown);
}

// ---- a realistic plan from the default database ---------------------------------

// KSEA to KPDX routed over the default database (airports only, so the route
// takes airports and generated fixes), computed for a small single-engine
// aircraft with a wind, columns arranged: every text must fit its column.
// With KRV_SCREENSHOTS set, the window is saved there as
// "planwindow_ksea_kpdx.png" for a look.
TEST_F(PlanWindow, RoutedPlanFromTheDefaultDatabaseIsReadable) {
    if (!std::filesystem::exists(KRV_DEFAULT_DB)) GTEST_SKIP() << "no default database at " << KRV_DEFAULT_DB;
    ASSERT_EQ(CacheReadFromFile(KRV_DEFAULT_DB), 1);
    MainArrayToSubArrays();
    const std::pair<const char*, int> aircraft[] = {
        {"ClimbSpeed", 90},    {"ClimbRate", 700},    {"ClimbFuel", 11},   {"CruiseSpeed", 120},
        {"CruiseFuel", 9},     {"DescentSpeed", 120}, {"DescentRate", 500}, {"DescentFuel", 7},
        {"CruiseAlt", 8500},   {"UseTocBod", 1}};
    // The aircraft values are written before show, so the first plan computation already uses
    // them.
    for (const auto& [name, value] : aircraft) writeSetting(name, value);
    // Searches the loaded array linearly for the airport and copies its altitude and MagDev, which
    // planItem doesn't take. A missing id records a failure and returns an empty item, so the test
    // can go on.
    auto airport = [](const char* id) {
        for (int i = 0; i < GetBglItemsCount(); ++i) {
            BglItem b;
            GetBglItem(&b, i);
            if (b.Type == NAV_APT && std::strcmp(b.Id, id) == 0) {
                PlanItem p = planItem(NAV_APT, b.Lat, b.Lon, b.Id, b.Name);
                p.Alt = b.Alt;
                p.MagDev = b.MagDev;
                return p;
            }
        }
        ADD_FAILURE() << id << " not in the default database";
        return PlanItem{};
    };
    addPlan({airport("KSEA"), airport("KPDX")});
    ASSERT_EQ(SetWind(15, 250, 1, 0), 1);
    window->Routing = {30, 22, true, true, true};
    window->resize(1280, 560);
    window->show();
    window->btnAutoRoute->click();
    ASSERT_EQ(SetWind(15, 250, 1, 0), 1);  // routed items start calm
    // WMRebuild recomputes the grid after the wind was written straight into the store.
    window->WMRebuild();
    window->SelectRow(1);
    window->btnAdjGridClick();

    // At least five rows means the route added three or more items, and the first and last rows
    // still hold the two airports.
    const int rows = window->grdFlightPlan->rowCount();
    EXPECT_GE(rows, 5);
    EXPECT_EQ(cell(1, 2), "KSEA");
    EXPECT_EQ(cell(rows, 2), "KPDX");
    const QFontMetrics fm(window->grdFlightPlan->font());
    for (int c = 1; c < 18; ++c)
        for (int r = 1; r <= rows; ++r)
            EXPECT_LE(fm.horizontalAdvance(cell(r, c)), window->grdFlightPlan->columnWidth(c))
                << "row " << r << " column " << c << ": " << cell(r, c).toStdString();
    // A screenshot is written only when KRV_SCREENSHOTS names a folder, and a failed save fails
    // the test.
    if (const char* shots = std::getenv("KRV_SCREENSHOTS")) {
        ASSERT_TRUE(window->grab().save(QString(shots) + "/planwindow_ksea_kpdx.png"));
    }
}

}  // namespace

namespace {

// With the variation table the build puts beside the default database, the
// headings of a calm routed plan are magnetic: each leg's true course plus the
// table's correction at the leg's end, some 15 degrees off around Seattle.
TEST_F(PlanWindow, RoutedPlanShowsMagneticHeadingsFromTheBuiltTable) {
    const std::string table = (krvtest::distDir() / "system" / "MAGVAR.DB").string();
    if (!std::filesystem::exists(KRV_DEFAULT_DB) || !std::filesystem::exists(table))
        GTEST_SKIP() << "no default database or variation table in " << krvtest::distDir();
    ASSERT_EQ(CacheReadFromFile(KRV_DEFAULT_DB), 1);
    MainArrayToSubArrays();
    const auto bytes = krvtest::readFile(table);
    // The table holds one 16-bit little-endian word per whole degree: 181 latitudes by 360
    // longitudes gives 2 × 181 × 360 = 130320 bytes.
    ASSERT_EQ(bytes.size(), 130320u);
    // TableGuard calls ClearMvItems on every way out of the test, including the early return of a
    // failed assertion, so later tests don't inherit the table.
    struct TableGuard {
        ~TableGuard() { ClearMvItems(); }
    } guard;
    for (int lat = -90; lat <= 90; ++lat)
        for (int lon = 0; lon < 360; ++lon) {
            // Words are stored longitude-major, so lat 0, lon 1 sits at byte 2 × (1 × 181 + 90) =
            // 542.
            const size_t at = 2 * (size_t(lon) * 181 + size_t(lat + 90));
            uint16_t w = uint16_t(bytes[at] | bytes[at + 1] << 8);
            AddMvItem(&w, lat, lon);
        }
    plainSettings();
    auto airport = [](const char* id) {
        for (int i = 0; i < GetBglItemsCount(); ++i) {
            BglItem b;
            GetBglItem(&b, i);
            if (b.Type == NAV_APT && std::strcmp(b.Id, id) == 0) return planItem(NAV_APT, b.Lat, b.Lon, b.Id, b.Name);
        }
        ADD_FAILURE() << id << " not in the default database";
        return PlanItem{};
    };
    addPlan({airport("KSEA"), airport("KPDX")});
    // Speed 0 makes the plan calm, so headings differ from the true course only by the variation.
    ASSERT_EQ(SetWind(0, 0, 1, 0), 1);
    window->Routing = {30, 22, true, true, true};
    window->show();
    window->btnAutoRoute->click();
    ASSERT_EQ(SetWind(0, 0, 1, 0), 1);
    window->WMRebuild();
    ASSERT_GE(PlanGetCount(), 3);
    for (int i = 1; i < PlanGetCount(); ++i) {
        const PlanItem from = itemAt(i - 1), to = itemAt(i);
        const double trueCourse = GetBearing(from.Lat, from.Lon, to.Lat, to.Lon);
        const double correction = GetMagVar(to.Lat, to.Lon);
        EXPECT_GT(correction, -20) << i;
        EXPECT_LT(correction, -10) << i;  // magnetic north lies east of true north here
        const double shown = cell(i + 1, 7).toDouble();
        // A true course of 170 with a correction of −15 gives 155. A course of 5 gives −10, which
        // is wrapped to 350.
        double expected = trueCourse + correction;
        if (expected < 0) expected += 360;
        EXPECT_NEAR(shown, expected, 0.1) << "row " << i + 1;
        // The gap is folded across north, so 355 against 5 counts as 10. It must exceed 10 degrees
        // to show the table was applied.
        double off = std::fabs(shown - trueCourse);
        if (off > 180) off = 360 - off;
        EXPECT_GT(off, 10) << "row " << i + 1;
    }
}

// A plan that the command-line tool routed and saved opens in the window with
// the same items, in the same order.
TEST_F(PlanWindow, OpensThePlanFileTheCommandLineToolWrote) {
    if (!std::filesystem::exists(KRV_DEFAULT_DB)) GTEST_SKIP() << "no default database at " << KRV_DEFAULT_DB;
    const std::string pln = program.file("kvn.PLN"), csv = program.file("kvn.csv");
    // Runs the command-line tool to route KSEA to KPDX, save a plan file and print CSV into a
    // file; a nonzero exit status fails the test before parsing.
    const std::string cmd = std::string(KRV_KVN) + " plan --db " + KRV_DEFAULT_DB +
                            " KSEA KPDX --route --average 30 --csv --save " + pln + " >" + csv;
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // The identifiers kvn printed, in order (third comma separated column).
    std::vector<std::string> printed;
    std::istringstream in(krvtest::readText(csv));
    std::string line;
    // The first line is a header and is skipped.
    std::getline(in, line);
    while (std::getline(in, line)) {
        // The identifier lies between the second and third quoted-comma separators: for
        // "1","X","KSEA","…" it is KSEA.
        const size_t a = line.find("\",\""), b = line.find("\",\"", a + 3), c = line.find("\",\"", b + 3);
        printed.push_back(line.substr(b + 3, c - b - 3));
    }
    ASSERT_GE(printed.size(), 3u);
    window->SetPlanFolder(program.path().string());
    window->show();
    boxes.fileAnswers.push_back({QString::fromStdString(pln)});
    window->btnOpen->trigger();
    // The tool's file must open without any box and give the printed identifiers in the same order
    // and count.
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(planIds(), printed);
    EXPECT_EQ(window->grdFlightPlan->rowCount(), int(printed.size()));
}

}  // namespace

namespace {

// The Toc/Bod box and the computation read the same stored value: while
// "UseTocBod" is absent the window stores what its box shows.
TEST_F(PlanWindow, TocBodBoxAndComputationAgreeWhenTheValueIsAbsent) {
    // Deleting the value makes both the box and the computation start without it. RebuildTable
    // must store one value, and the box must show whether that value is nonzero.
    krv::Settings::Instance().deleteValue(krv::SettingsKey, "UseTocBod");
    window->show();
    window->RebuildTable();
    ASSERT_TRUE(krv::Settings::Instance().valueExists(krv::SettingsKey, "UseTocBod"));
    // The fallback -1 would read as checked, but the assertion before guarantees the stored value
    // is read instead.
    EXPECT_EQ(krv::Settings::Instance().readInt(krv::SettingsKey, "UseTocBod", -1) != 0,
              window->chkTocBod->isChecked());
}

}  // namespace
