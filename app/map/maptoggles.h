// The map's view toggles and paint flags, the tool bar button and menu item
// of each toggle, and keeping the two in step.
#pragma once
#include <array>
#include <cstdint>

class QAction;
class QAbstractButton;
namespace krv { class Settings; }
class MapView;

struct MapToggles {
    bool ShowVor = false;
    bool ShowIls = false;
    bool ShowNdb = false;
    bool ShowAirports = false;
    bool ShowAtis = false;
    bool ShowIm = false, ShowMm = false, ShowOm = false;
    bool ShowFixes = false;
    bool ShowCenters = false;
    bool ShowZones = false;
    bool ShowIds = false;
    bool ShowFreqs = false;
    bool ShowMap = false;
    bool ShowGrid = false;
    bool ShowJRoutes = false;
    bool ShowVAwys = false;
    bool PlanOnly = false;
    // Paint flags.
    bool PlanShown = false;   // a flight plan is to be drawn
    bool TrackShown = false;  // an imported flight track exists
    bool FlyToActive = false;
    double FlyToLat = 0, FlyToLon = 0;
};

// One toggle: its flag, the object names of its tool bar button and menu
// item, and the settings value it starts from.
struct ToggleInfo {
    bool MapToggles::*flag;
    const char* button;
    const char* menuItem;
    const char* settingsValue;
};

// Every toggle of the tool bars and the View menu.
extern const std::array<ToggleInfo, 18> ToggleTable;
// The entry of FLAG (nullptr when FLAG is no toggle).
const ToggleInfo* FindToggle(bool MapToggles::*flag);

// Shows VALUE on a toggle's button (down) and menu item (checked). Either may
// be null.
void SetCheck(QAction* menuItem, QAction* button, bool value);
void SetCheck(QAction* menuItem, QAbstractButton* button, bool value);

// Flips FLAG and shows it on both controls; returns the new value. The caller
// repaints.
bool FlipToggle(bool& flag, QAction* menuItem, QAction* button);
bool FlipToggle(bool& flag, QAction* menuItem, QAbstractButton* button);

// The grid controls: enabled and showing SHOWGRID in the flat view; disabled
// and showing off in the round view (ShowGrid itself is kept).
void GridBtnEn(QAction* menuItem, QAction* button, bool showGrid);
void GridBtnDis(QAction* menuItem, QAction* button);

// Switches the projection (flat or round) with the grid controls, re-deriving
// the scale for the current canvas. The caller updates the location bar and
// repaints.
void SetProjection(MapView& view, const MapToggles& toggles, bool flat, QAction* gridMenuItem,
                   QAction* gridButton);

// Reads the view's start-up values: every toggle of ToggleTable (default
// off), "LargeSymbols", "SymbolTransition" (default 6, held within 4..10) and
// the projection ("ViewRound" true gives the round view, which also switches
// the grid off).
void ReadViewSettings(krv::Settings& settings, MapToggles& toggles, MapView& view);
