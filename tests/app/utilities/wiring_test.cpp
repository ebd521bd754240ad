// The utilities in the program: the main window's calculator entries and
// the flight plan window's altitude chart entry open their windows.
#include "mapwindowfixture.h"

#include "plan/tfmrfltplan.h"
#include "plan/tfrmplandialog.h"
#include "utilities/tfrmbend.h"
#include "utilities/txgraph.h"

#include <QAction>

namespace {

using Wiring = mapint::MapWindowTest;

// Both the menu entry and the tool bar button open the calculator dialog; the driver accepts each
// one, so it must be seen twice with the same object name and title.
TEST_F(Wiring, TheCalculatorOpensFromTheMenuAndTheToolBar) {
    EXPECT_TRUE(w->mnuUtilCalculator->isEnabled());
    EXPECT_TRUE(w->btnCalculator->isEnabled());
    EXPECT_EQ(w->btnCalculator->statusTip(), "Flight calculator");
    QStringList seen;
    ScopedPlanDialogDriver driver([&](QDialog& d) {
        seen << d.objectName() + " " + d.windowTitle();
        d.accept();
    });
    w->mnuUtilCalculator->trigger();
    w->btnCalculator->trigger();
    EXPECT_EQ(seen, (QStringList{"TCalcMain Korvane Calculator", "TCalcMain Korvane Calculator"}));
    EXPECT_TRUE(rec->boxes.empty());
}

// With one plan item the chart refuses with a message and opens no dialog. A second item lets it
// open with 2 points, and Ok closes it.
TEST_F(Wiring, TheAltitudeChartOpensFromThePlanWindow) {
    TfmrFltPlan* plan = w->FltPlan;
    ASSERT_NE(plan, nullptr);
    EXPECT_TRUE(plan->btnBend->isEnabled());
    int charts = 0;
    ScopedPlanDialogDriver driver([&](QDialog& d) {
        auto* profile = qobject_cast<TtFrmBend*>(&d);
        ASSERT_NE(profile, nullptr);
        EXPECT_EQ(profile->windowTitle(), "Flight Profile");
        EXPECT_EQ(profile->Chart->PointCount(), 2);
        ++charts;
        profile->btnOk->trigger();
    });
    PlanItem a = krvtest::planItem(NAV_VOR, "AAA", 47, -122, 3000);
    ASSERT_EQ(PlanAddItem(&a), 1);
    plan->btnBend->trigger();
    EXPECT_EQ(rec->boxTexts(), QStringList{"Need at least two plan items"});
    EXPECT_EQ(charts, 0);
    PlanItem b = krvtest::planItem(NAV_VOR, "BBB", 46, -122, 9000);
    ASSERT_EQ(PlanAddItem(&b), 1);
    plan->btnBend->trigger();
    EXPECT_EQ(charts, 1);
    // The plan store is emptied so the next test starts without these items.
    PlanClear();
}

}  // namespace
