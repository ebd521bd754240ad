/*
 * Turns one plan item into the 18 texts of a grid row. PlanGridRow fills each column, with
 * PlanTypeLabel for the type, RoundSignificant to trim frequencies and ground speed, and
 * GroupedNumber for distances, times and fuel in the caller's NumberStyle; nothing here keeps
 * state.
 */
#include "plangrid.h"

#include "numtext.h"
#include "shell/coordtext.h"

#include <cmath>
#include <cstring>

namespace {

// Indexed by the plan item type code; PlanTypeLabel falls back to "DUM" outside the table.
const char* const kTypeLabels[] = {"DUM", "NDB", "ILS", "VOR", "APT", "IM", "MM", "0M", "RWY", "FIX",
                                   "ATIS", "TOC", "BOD", "DUM", "DUM", "SID_VOR", "SID_NDB", "SID_FIX",
                                   "DUM", "DUM", "STAR_VOR", "STAR_NDB", "STAR_FIX"};

// The name and ID are fixed-size arrays that need not end in a zero byte, so strnlen stops at
// WIDTH rather than reading past the field.
std::string field(const char* text, size_t width) { return std::string(text, strnlen(text, width)); }

}  // namespace

const std::array<const char*, kPlanGridColumns>& PlanGridHeaders() {
    static const std::array<const char*, kPlanGridColumns> headers = {
        "#", "Location", "ID", "Type", "Freq.", "Lat", "Lon", "HDG", "Dist", "Dist Tot.",
        "ETE", "Ete Tot.", "Fuel", "Fuel Tot.", "Alt", "Wind Spd", "Wind Dir", "Speed"};
    return headers;
}

const char* PlanTypeLabel(int type) {
    return type >= 0 && type < int(std::size(kTypeLabels)) ? kTypeLabels[type] : "DUM";
}

double RoundSignificant(double value, int digits) {
    // Zero and non-finite values come back unchanged, since log10 has no usable result for them.
    if (value == 0 || !std::isfinite(value)) return value;
    // Example: 113.456 to 4 digits gives magnitude 3 and scale 10; 1134.56 rounds to 1135, so the
    // result is 113.5.
    const int magnitude = int(std::floor(std::log10(std::fabs(value)))) + 1;
    const double scale = std::pow(10.0, digits - magnitude);
    return std::nearbyint(value * scale) / scale;
}

std::string GroupedNumber(double value, int decimals, const NumberStyle& style) {
    std::string text = krv::fixed(value, decimals);
    if (!std::isfinite(value)) return text;
    // The sign comes off so it is not grouped with the digits, and goes back in front afterwards;
    // the split below looks for '.' as the point krv::fixed writes.
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) text.erase(0, 1);
    const size_t point = text.find('.');
    std::string whole = text.substr(0, point), frac = point == std::string::npos ? "" : text.substr(point + 1);
    std::string grouped;
    for (size_t i = 0; i < whole.size(); ++i) {
        // A separator goes before each digit that has a multiple of three digits after it:
        // "1234567" becomes "1,234,567".
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped += style.group;
        grouped += whole[i];
    }
    std::string out = (negative ? "-" : "") + grouped;
    if (!frac.empty()) out += style.decimal + frac;
    return out;
}

std::array<std::string, kPlanGridColumns> PlanGridRow(const PlanItem& p, int row, const NumberStyle& s) {
    std::array<std::string, kPlanGridColumns> c;
    c[0] = krv::integer(row);
    c[1] = field(p.Name, sizeof p.Name);
    c[2] = field(p.Id, sizeof p.Id);
    c[3] = PlanTypeLabel(p.Type);
    // Only NDB and VOR kinds, SID and STAR forms included, show a frequency: NDBs with one
    // decimal, VORs with two.
    switch (p.Type) {
    case NAV_NDB: case NAV_SID_NDB: case NAV_STAR_NDB:
        c[4] = GroupedNumber(RoundSignificant(p.Freq, 4), 1, s);
        break;
    case NAV_VOR: case NAV_SID_VOR: case NAV_STAR_VOR:
        c[4] = GroupedNumber(RoundSignificant(p.Freq, 4), 2, s);
        break;
    default:
        c[4] = " n/a ";
    }
    c[5] = FormatLatLon(CoordLatitude, p.Lat);
    c[6] = FormatLatLon(CoordLongitude, p.Lon);
    // The picture "###.#": one decimal at most, a zero decimal left out; the
    // decimal separator of the style, not grouped.
    c[7] = krv::fixed(p.Heading, 1);
    // Example: 90.0 becomes "90", while 92.5 stays "92.5" and then takes the style's decimal
    // separator.
    if (c[7].size() > 2 && c[7].compare(c[7].size() - 2, 2, ".0") == 0) c[7].resize(c[7].size() - 2);
    if (const size_t point = c[7].find('.'); point != std::string::npos) c[7].replace(point, 1, s.decimal);
    c[8] = GroupedNumber(p.LegDist, 1, s);
    c[9] = GroupedNumber(p.TotalDist, 1, s);
    c[10] = GroupedNumber(p.LegTime, 1, s);
    c[11] = GroupedNumber(p.TotalTime, 1, s);
    c[12] = GroupedNumber(p.LegFuel, 1, s);
    c[13] = GroupedNumber(p.TotalFuel, 1, s);
    c[14] = krv::integer((long long)std::nearbyint(p.Alt));
    c[15] = GroupedNumber(p.WindSpeed, 0, s);
    c[16] = GroupedNumber(p.WindDir, 0, s);
    c[17] = GroupedNumber(RoundSignificant(p.GroundSpeed, 4), 0, s);
    return c;
}
