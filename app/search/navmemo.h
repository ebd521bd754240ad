// The texts the navaids database window shows for a navaid (the memo lines
// by type, the status panes) and the plan item it adds.
#pragma once
#include "navengine.h"

#include <string>
#include <vector>

// Texts are UTF-8 (record texts are taken as Latin-1).
//
// The memo lines of RECORD by its type (no lines for types the window does
// not describe). Names and idents are upper-cased (the ATIS name excepted),
// positions written by FormatLatLon, "MagVar" the engine's variation at the
// navaid's position.
std::vector<std::string> MemoLines(const BglItem& record);

// The left status pane: "Rec. ROW of COUNT" (ROW 1-based), or
// "0 items to display" when COUNT is 0.
std::string RecordPaneText(int row, int count);

// The right status pane: ident, " @ ", name, " - ", latitude, " / ",
// longitude (2 decimals each).
std::string SelectionPaneText(const BglItem& record);

// Only NDB, VOR, airports and fixes become plan items.
bool CanBePlanItem(int type);

// The plan settings a new item takes.
struct PlanItemSettings {
    bool manualAltitude = false;
    int manualAltitude_ft = 10000;
    bool manualSpeed = false;
    int manualSpeed_kt = 250;
};

// The plan item of RECORD: type, ident (5 characters), name (30), position,
// course and range; frequency and variation except for airports and fixes
// (0 there); the altitude of the navaid, or with manual altitude the manual
// one except for airports; the manual speed when it is on; all else 0.
PlanItem SearchPlanItem(const BglItem& record, const PlanItemSettings& settings);

// True when a plan item has the ident and name of RECORD (blanks around them
// trimmed, upper case).
bool PlanHoldsNavaid(const BglItem& record);
