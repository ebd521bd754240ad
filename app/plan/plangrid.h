// The texts of the flight plan grid: one row per plan item, 18 columns. The
// plan window shows them; the command-line tool prints them.
#pragma once
#include "navengine.h"

#include <array>
#include <string>

constexpr int kPlanGridColumns = 18;

// How numbers are grouped and written ("number format": thousands separator
// and decimal separator of the user's locale).
struct NumberStyle {
    std::string group = ",";
    std::string decimal = ".";
};

// "#", "Location", "ID", "Type", "Freq.", ...
const std::array<const char*, kPlanGridColumns>& PlanGridHeaders();

// The type label of a plan item type ("VOR", "TOC", "STAR_NDB", ...; "DUM"
// for codes without a label).
const char* PlanTypeLabel(int type);

// The texts of the row that shows ITEM as row number ROW (from 1).
std::array<std::string, kPlanGridColumns> PlanGridRow(const PlanItem& item, int row,
                                                      const NumberStyle& style = {});

// VALUE with DECIMALS decimals, grouped in thousands.
std::string GroupedNumber(double value, int decimals, const NumberStyle& style = {});
// VALUE rounded to DIGITS significant digits.
double RoundSignificant(double value, int digits);
