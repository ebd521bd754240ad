// The main window and the flight plan: the flight plan window created with
// the main window and wired to the map, and the map's commands that add the
// nearest navaid to the plan.
#include "kvnmain.h"
#include "mapmouse.h"

#include "plan/planprint.h"
#include "adventure/adventry.h"
#include "plan/tfmrfltplan.h"
#include "plan/tfrmsendtoplan.h"
#include "shell/settingstable.h"
#include "shell/sharedtexts.h"
#include "utilities/tfrmbend.h"

// Creates the flight plan window. Its route query reads PlanShown from the map's toggles, so the
// window and the map share one flag.
void TfrmKvnMain::createFlightPlanWindow() {
    FltPlan = new TfmrFltPlan(this, InstallPath, SystemPath);
    FltPlan->SetPlanFolder(PlanPath);
    FltPlan->SetPlanRouteQuery([this] { return Scene.toggles.PlanShown; });
    // The window's route checkbox sets the map flag and repaints at once.
    connect(FltPlan, &TfmrFltPlan::planRouteDisplayRequested, this, [this](bool on) {
        Scene.toggles.PlanShown = on;
        RepaintMap();
    });
    connect(FltPlan, &TfmrFltPlan::repaintMapRequested, this, [this] { RepaintMap(); });
    connect(FltPlan, &TfmrFltPlan::centerMapRequested, this, [this](double lat, double lon) { CenterAt(lat, lon); });
    connect(FltPlan, &TfmrFltPlan::databaseSearchRequested, this, [this] { mnuDbDataBaseClick(); });
    connect(FltPlan, &TfmrFltPlan::profileChartRequested, this, [this] { TtFrmBend::Execute(FltPlan); });
    connect(FltPlan, &TfmrFltPlan::printReportRequested, this,
            [](QPrinter* printer, const PrintFlightPlanOptions& options) { PrintFlightPlanReport(*printer, options); });
    // The adventure maker: afterwards the plan store holds the plan of
    // before again, which the flight plan window and the map show.
    auto adventures = [this] {
        adv::RunAdventureMaker(this);
        // FltPlan is checked before use, because this lambda is also attached to menu and toolbar
        // actions.
        if (FltPlan) FltPlan->WMRebuild();
        RepaintMap();
    };
    connect(FltPlan, &TfmrFltPlan::adventureMakerRequested, this, adventures);
    // The menu entry and the toolbar button both run the same adventure sequence.
    for (QAction* a : {mnuPlanAdventures, btnAdventure}) {
        a->setEnabled(true);
        connect(a, &QAction::triggered, this, adventures);
    }
}

void TfrmKvnMain::mnuPlanFlightPlanClick() {
    if (!FltPlan) return;
    // A minimized window is restored before it is raised, otherwise it would stay an icon.
    if (FltPlan->isMinimized()) FltPlan->showNormal();
    FltPlan->show();
    FltPlan->raise();
    FltPlan->activateWindow();
}

void TfrmKvnMain::mnuPlanClearClick() {
    // With a plan window, clearing goes through its own handler. Without one, the plan store is
    // emptied directly and the route is hidden.
    if (FltPlan)
        FltPlan->btnClearClick();
    else {
        PlanClear();
        Scene.toggles.PlanShown = false;
        RepaintMap();
    }
}

void TfrmKvnMain::PopAddFpClick() { addNavaidToPlan(false); }

void TfrmKvnMain::popFpInsertbeforeClick() { addNavaidToPlan(true); }

void TfrmKvnMain::addNavaidToPlan(bool insertBefore) {
    double lon, lat;
    // A right-click off the globe does nothing.
    if (!Scene.view.CtoL(MouseX, MouseY, lon, lat)) return;
    // Only navaids that may become plan items are searched: VOR, NDB, airports and fixes on shown
    // layers.
    const int index = NearestNavaid(Scene.view, Scene.toggles, lat, lon, NearestFor::Plan);
    if (index < 0) {
        ShowError(Txt(SharedText::NoNavaidsToAdd));
        return;
    }
    BglItem record;
    GetBglItem(&record, index);
    // The count is taken once, and the question is asked once for each matching plan item. For
    // example, two matches mean two questions, and any answer but Yes cancels the add.
    for (size_t n = PlanItemsLike(record).size(); n > 0; --n)
        if (Ask("Navaid already exists in plan.\rDo you want to add it?") != QMessageBox::Yes) return;

    NewItemSettings plan;
    plan.manualAltitude = IsManualAltitude();
    // 10000 ft and 250 kt are passed as the fallback values for missing settings.
    plan.manualAltitude_ft = settings::ReadInt("ManualAltitude", 10000);
    plan.manualSpeed = IsManualSpeed();
    plan.manualSpeed_kt = settings::ReadInt("ManualSpeed", 250);
    const PlanItem item = PlanItemOfNavaid(record, plan);
    bool added = false;
    if (!insertBefore) {
        added = PlanAddItem(&item) != 0;
    } else {
        int before = 0;
        // Cancelling the position dialog adds nothing.
        if (!TfrmSendToPlan::Execute(this, before)) return;
        // An empty plan has nothing to insert before, so the item is appended.
        added = PlanGetCount() == 0 ? PlanAddItem(&item) != 0 : PlanInsertItem(&item, before) != 0;
    }
    if (!added) {
        ShowError(Txt(SharedText::CantAddToPlan));
        return;
    }
    // After an add, the route is shown. The plan window's rebuild is relied on to redraw the map,
    // and the map is repainted directly only when there is no window.
    Scene.toggles.PlanShown = true;
    if (FltPlan)
        FltPlan->WMRebuild();
    else
        RepaintMap();
}
