/*
 * Ties each boolean layer flag of MapToggles to a toolbar button name, a menu item name and a
 * settings value through one table, and keeps the checks of menu items and buttons in step with
 * the flags. FindToggle looks up a flag by its member pointer. ReadViewSettings fills every table
 * flag, plus the view's symbol and projection settings, from the settings store. SetProjection
 * enables the grid controls only for the flat view, then switches the view.
 */
#include "maptoggles.h"

#include "mapview.h"
#include "settings.h"
#include "settingskey.h"

#include <QAbstractButton>
#include <QAction>
#include <algorithm>

// Each flag appears once, so a lookup by member pointer finds at most one entry. The grid's menu
// item is named "Grid1", unlike the others.
const std::array<ToggleInfo, 18> ToggleTable = {{
    {&MapToggles::ShowVor, "btnVor", "mnuViewVor", "ViewVor"},
    {&MapToggles::ShowIls, "btnIls", "mnuViewIls", "ViewIls"},
    {&MapToggles::ShowNdb, "btnNdb", "mnuViewNdb", "ViewNdb"},
    {&MapToggles::ShowAirports, "btnAirport", "mnuViewAirports", "ViewApt"},
    {&MapToggles::ShowAtis, "btnAtis", "mnuViewAtis", "ViewAtis"},
    {&MapToggles::ShowIm, "btnIm", "mnuViewIm", "ViewIms"},
    {&MapToggles::ShowMm, "btnMm", "mnuViewMm", "ViewMms"},
    {&MapToggles::ShowOm, "btnOm", "mnuViewOm", "ViewOms"},
    {&MapToggles::ShowFixes, "btnFix", "mnuViewFix", "ViewGps"},
    {&MapToggles::ShowCenters, "btnControlCenters", "mnuViewControlCenters", "ViewCC"},
    {&MapToggles::ShowZones, "btnAirportZones", "mnuViewAirportZones", "ViewZones"},
    {&MapToggles::ShowIds, "btnId", "mnuViewId", "ViewId"},
    {&MapToggles::ShowFreqs, "btnFreq", "mnuViewFreq", "ViewFreq"},
    {&MapToggles::ShowMap, "btnMap", "mnuViewMap", "ViewMap"},
    {&MapToggles::ShowGrid, "btnGrid", "Grid1", "ViewGrid"},
    {&MapToggles::ShowJRoutes, "btnJRoutes", "mnuViewJRoutes", "ShowJRoutes"},
    {&MapToggles::ShowVAwys, "btnVictorAirways", "mnuViewVawys", "ShowVAwys"},
    {&MapToggles::PlanOnly, "btnPlanOnly", "mnuShowPlanOnly", "PlanOnly"},
}};

const ToggleInfo* FindToggle(bool MapToggles::*flag) {
    // This is a linear search over the 18 entries. A flag without an entry, such as PlanShown,
    // gives nullptr.
    auto it = std::find_if(ToggleTable.begin(), ToggleTable.end(),
                           [&](const ToggleInfo& t) { return t.flag == flag; });
    return it == ToggleTable.end() ? nullptr : &*it;
}

namespace {

void showOn(QAction* a, bool value) {
    if (!a) return;
    // The action is made checkable first, so the check mark shows.
    a->setCheckable(true);
    a->setChecked(value);
}

void showOn(QAbstractButton* b, bool value) {
    if (!b) return;
    // A button that is not checkable is shown pressed instead.
    if (b->isCheckable())
        b->setChecked(value);
    else
        b->setDown(value);
}

}  // namespace

void SetCheck(QAction* menuItem, QAction* button, bool value) {
    // A null menu item or button is skipped.
    showOn(button, value);
    showOn(menuItem, value);
}

void SetCheck(QAction* menuItem, QAbstractButton* button, bool value) {
    showOn(button, value);
    showOn(menuItem, value);
}

bool FlipToggle(bool& flag, QAction* menuItem, QAction* button) {
    flag = !flag;
    SetCheck(menuItem, button, flag);
    // Returns the new value, so callers can act on it directly.
    return flag;
}

bool FlipToggle(bool& flag, QAction* menuItem, QAbstractButton* button) {
    flag = !flag;
    SetCheck(menuItem, button, flag);
    return flag;
}

void GridBtnEn(QAction* menuItem, QAction* button, bool showGrid) {
    for (QAction* a : {menuItem, button})
        if (a) a->setEnabled(true);
    SetCheck(menuItem, button, showGrid);
}

void GridBtnDis(QAction* menuItem, QAction* button) {
    for (QAction* a : {menuItem, button})
        if (a) a->setEnabled(false);
    // The grid controls are disabled and unchecked, while ShowGrid itself is left as it was.
    SetCheck(menuItem, button, false);
}

void SetProjection(MapView& view, const MapToggles& toggles, bool flat, QAction* gridMenuItem,
                   QAction* gridButton) {
    if (flat)
        GridBtnEn(gridMenuItem, gridButton, toggles.ShowGrid);
    else
        GridBtnDis(gridMenuItem, gridButton);
    // The grid controls are set before the view switches projection.
    view.SetFlatView(flat);
}

void ReadViewSettings(krv::Settings& settings, MapToggles& toggles, MapView& view) {
    // A missing value reads as 0, which means off. The view is round only when "ViewRound" is
    // nonzero.
    auto flag = [&](const char* name) { return settings.readInt(krv::SettingsKey, name, 0) != 0; };
    for (const ToggleInfo& t : ToggleTable) toggles.*t.flag = flag(t.settingsValue);
    view.LargeSymbols = flag("LargeSymbols");
    // Defaults to 6 and is clamped to 4..10. For example, a stored 12 becomes 10.
    view.SymbolTransition = std::clamp(settings.readInt(krv::SettingsKey, "SymbolTransition", 6), 4, 10);
    view.FlatView = !flag("ViewRound");
    // The round view has no grid, so the flag is forced off to match the disabled controls.
    if (!view.FlatView) toggles.ShowGrid = false;
}
