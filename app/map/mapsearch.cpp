// The main window and the navaids database window: "Da&tabase" lists what
// the map shows, "&Find" the navaids holding a text.
#include "kvnmain.h"

#include "plan/tfmrfltplan.h"
#include "search/tfrmsearchbgl.h"

void TfrmKvnMain::mnuDbDataBaseClick() { openSearchWindow(QString()); }

void TfrmKvnMain::mnuDbFindClick() {
    QString text = SearchText;
    if (!AskSearchText(text)) return;
    SearchText = text;
    openSearchWindow(SearchText);
}

void TfrmKvnMain::openSearchWindow(const QString& query) {
    const MapToggles& t = Scene.toggles;
    MapFilter filter;
    filter.North = Scene.view.MapTop;
    filter.South = Scene.view.MapBottom;
    filter.East = Scene.view.MapRight;
    filter.West = Scene.view.MapLeft;
    filter.Shown[NAV_NDB] = t.ShowNdb;
    filter.Shown[NAV_ILS] = t.ShowIls;
    filter.Shown[NAV_VOR] = t.ShowVor;
    filter.Shown[NAV_APT] = t.ShowAirports;
    filter.Shown[NAV_IM] = t.ShowIm;
    filter.Shown[NAV_MM] = t.ShowMm;
    filter.Shown[NAV_OM] = t.ShowOm;
    filter.Shown[NAV_FIX] = t.ShowFixes;
    filter.Shown[NAV_ATIS] = t.ShowAtis;
    filter.Shown[NAV_JRT] = t.ShowJRoutes;
    filter.Shown[NAV_VAWY] = t.ShowVAwys;

    SearchContext context;
    context.CenterAt = [this](double lat, double lon) { CenterAt(lat, lon); };
    context.PlanChanged = [this] {
        if (FltPlan)
            FltPlan->WMRebuild();
        else
            RepaintMap();
    };
    context.IsManualAltitude = [this] { return IsManualAltitude(); };
    context.IsManualSpeed = [this] { return IsManualSpeed(); };
    const QString ended = ExecSearchWindow(this, query, filter, std::move(context));
    // A "&Query" made in the window is the text the next "&Find" starts from.
    if (!ended.isEmpty()) SearchText = ended;
}
