/*
 * Finds runway and ILS records of the loaded navigation database around given points and turns
 * them into installed runway entries. Queries go through the shared position index, which yields
 * positions in a type's index list. recordAtPosition maps each position through that list to the
 * main record array. Candidates are filtered by boxes in degrees and then by great-circle
 * distance. Text helpers normalise the identifiers, headings and numbers that runway lists store,
 * and AddRunway and ReplaceRunway keep identifiers unique within one list.
 */
#include "advrunways.h"

#include "navengine.h"
#include "scanner/airwaynet.h"
#include "search/navposindex.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace adv {

namespace {

constexpr double kFeetToMetres = 0.3048;
constexpr double kProposalBox = 0.5;  // degrees around each airport
constexpr double kIlsBox = 1.0;       // degrees around a runway
constexpr double kIlsAngle = 5.0;     // degrees

// Text of a record's fixed-width field up to its first NUL.
template <size_t N>
std::string fieldText(const char (&field)[N]) {
    // A field filled to its full width has no NUL, so the scan stops at N instead of reading past
    // the array.
    size_t n = 0;
    while (n < N && field[n]) ++n;
    return std::string(field, n);
}

std::string upper(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char keeps bytes above 127 from reaching std::toupper as negative
    // values.
    for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Records of TYPE in the box (LAT +- REACH, LON +- REACH), as main-array
// indices in index-list order.
void recordsNear(int type, double lat, double lon, double reach, std::vector<int32_t>& positions) {
    // Query fills a separate vector that is then appended, so positions from several calls add up
    // in POSITIONS and may repeat where boxes overlap.
    std::vector<int32_t> found;
    NavPositionIndex::Shared().Query(type, lat - reach, lat + reach, lon - reach, lon + reach, found);
    positions.insert(positions.end(), found.begin(), found.end());
}

const BglItem* recordAtPosition(int type, int32_t position) {
    const int32_t* list = GetSubDatabasePtr(type);
    const BglItem* items = GetNavDatabasePtr();
    // Null when the database is not loaded or POSITION lies outside the type's index list; the
    // second check also drops a list entry pointing past the main array.
    if (!list || !items || position < 0 || position >= GetSubArrayCount(type)) return nullptr;
    const int32_t i = list[position];
    return i >= 0 && i < GetBglItemsCount() ? items + i : nullptr;
}

// VALUE with DECIMALS decimals and "." as decimal point, whatever the locale.
std::string fixed(double value, int decimals) {
    char text[64];
    // std::to_chars ignores the locale; text that does not fit in 64 characters gives "0".
    const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return r.ec == std::errc() ? std::string(text, r.ptr) : std::string("0");
}

}  // namespace

double RunwayDistance(double lat1, double lon1, double lat2, double lon2) {
    return GreatCircleDistance({lat1, lon1}, {lat2, lon2});
}

double RunwayBearing(double lat1, double lon1, double lat2, double lon2) {
    return DistanceAndCourse({lat1, lon1}, {lat2, lon2}).Course;
}

std::vector<std::string> ProposalColumns(const RunwayProposal& p) {
    return {p.id, std::to_string(p.heading), std::to_string(p.length), CoordinateText(p.lat), CoordinateText(p.lon)};
}

RunwayProposals ProposeRunways(double depLat, double depLon, double arrLat, double arrLon) {
    RunwayProposals out;
    std::vector<int32_t> positions;
    // Both boxes feed one vector, so sorting and removing duplicates lists a runway once when the
    // boxes overlap; ascending positions are also index-list order.
    recordsNear(NAV_RWY, depLat, depLon, kProposalBox, positions);
    recordsNear(NAV_RWY, arrLat, arrLon, kProposalBox, positions);
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    for (const int32_t p : positions) {
        const BglItem* r = recordAtPosition(NAV_RWY, p);
        if (!r) continue;
        const double lat = r->Lat, lon = r->Lon, course = r->Course, range = r->Range;
        // Each record is checked again against both boxes with strict comparisons, so a record on
        // a box edge is dropped.
        const bool nearDep = std::fabs(lat - depLat) < kProposalBox && std::fabs(lon - depLon) < kProposalBox;
        const bool nearArr = std::fabs(lat - arrLat) < kProposalBox && std::fabs(lon - arrLon) < kProposalBox;
        if (!nearDep && !nearArr) continue;
        // Course and length are rounded, e.g. 93.6 becomes 94.
        RunwayProposal proposal{fieldText(r->Id), int(std::lround(course)), int(std::lround(range)), lat, lon};
        // The departure test comes first, so a runway within 7000 m of both points, as when
        // departure and arrival are one airport, goes only to the departure list; a runway inside
        // a box but farther than 7000 m from both points is dropped.
        if (RunwayDistance(lat, lon, depLat, depLon) < kProposalReach)
            out.departure.push_back(std::move(proposal));
        else if (RunwayDistance(lat, lon, arrLat, arrLon) < kProposalReach)
            out.arrival.push_back(std::move(proposal));
    }
    return out;
}

std::string RunwayId(std::string_view id) {
    // Three characters are cut before trailing blanks go, so "9L " becomes "9L" and "09LX" becomes
    // "09L".
    std::string out = upper(id.substr(0, 3));
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::string OppositeRunwayId(std::string_view id) {
    const std::string ident = RunwayId(id);
    // Example: "09L" finds L at 2, number "09" is 9, turned to 27, L swapped to R, giving "27R";
    // "36" gives "18"; leading zeros are lost, so "27" gives "9".
    size_t side = ident.find('R');
    if (side == std::string::npos) side = ident.find('L');
    if (side == std::string::npos) side = ident.find('C');
    const std::string number = ident.substr(0, side);
    // With no letter, side is npos and the whole identifier must be digits; "H1" fails here and
    // yields an empty identifier.
    if (number.empty() || !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return {};
    const int n = std::atoi(number.c_str());
    std::string out = std::to_string(n > 18 ? n - 18 : n + 18);
    if (side != std::string::npos) {
        const char last = ident.back();
        // The swap looks at the final character; when it is none of R, L or C, a blank is appended
        // and then trimmed, leaving only the number.
        out += last == 'R' ? 'L' : last == 'L' ? 'R' : last == 'C' ? 'C' : ' ';
        while (!out.empty() && out.back() == ' ') out.pop_back();
    }
    return out;
}

int OppositeHeading(int heading) { return heading > 180 ? heading - 180 : heading + 180; }

std::optional<RunwayEntry> OppositeRunway(const RunwayEntry& runway) {
    RunwayEntry other = runway;
    other.id = OppositeRunwayId(runway.id);
    if (other.id.empty()) return std::nullopt;
    // The heading passes through RunwayNumber and int(), which truncates: "93.7" gives 93 and then
    // 273; an unreadable heading counts as 0 and gives 180.
    other.heading = std::to_string(OppositeHeading(int(RunwayNumber(runway.heading))));
    return other;
}

namespace {
struct IlsType {
    int flags;
    const char* name;
};
constexpr IlsType kIlsTypes[] = {
    {0, "VOR"},   {1, "VOR DME"},       {3, "VORTAC"}, {9, "DME"},         {130, "LLZ"},        {131, "LLZ DME"},
    {192, "LOC GS"}, {193, "LOC DME GS"}, {194, "ILS"}, {195, "ILS DME LLZ"}, {211, "ILS DME GS"},
};
}  // namespace

// Linear search for an exact Flags match; any other value maps to kNoIls.
std::string IlsTypeName(int flags) {
    for (const IlsType& t : kIlsTypes)
        if (t.flags == flags) return t.name;
    return kNoIls;
}

std::vector<std::string> IlsTypeNames() {
    std::vector<std::string> out{kNoIls};
    for (const IlsType& t : kIlsTypes) out.push_back(t.name);
    return out;
}

// Example: 5000 ft is 1524 m, half of it 762 m, plus 80 m gives 842 m.
double IlsSearchRadius(double lengthFeet) { return lengthFeet * kFeetToMetres / 2.0 + 80.0; }

RunwayIlsMatch FindRunwayIls(double lat, double lon, double heading, double lengthFeet) {
    RunwayIlsMatch match;
    const double radius = IlsSearchRadius(lengthFeet);
    std::vector<int32_t> positions;
    recordsNear(NAV_ILS, lat, lon, kIlsBox, positions);
    for (const int32_t p : positions) {
        const BglItem* r = recordAtPosition(NAV_ILS, p);
        if (!r) continue;
        const double ilat = r->Lat, ilon = r->Lon, course = r->Course, freq = r->Freq;
        const int32_t flags = r->Flags;
        const int16_t gs = r->Gs;
        if (!(std::fabs(ilat - lat) < kIlsBox && std::fabs(ilon - lon) < kIlsBox)) continue;
        if (!(RunwayDistance(lat, lon, ilat, ilon) < radius)) continue;
        // The course must agree with both the runway heading and this bearing from the runway
        // point to the ILS record; fabs makes negative values compare by magnitude.
        const double bearing = RunwayBearing(lat, lon, ilat, ilon);
        // Plain differences: no wrap at 360 degrees.
        if (!(std::fabs(std::fabs(course) - std::fabs(heading)) < kIlsAngle)) continue;
        if (!(std::fabs(std::fabs(course) - std::fabs(bearing)) < kIlsAngle)) continue;
        // All four fields are overwritten together, so they always describe one record.
        match.found = true;
        match.freq = fixed(freq, 2);
        match.type = IlsTypeName(flags);
        match.glideSlope = gs;
    }
    return match;
}

// An empty or unreadable length reads as 0, leaving a radius of only 80 m.
RunwayIlsMatch FindRunwayIls(const RunwayEntry& runway) {
    return FindRunwayIls(RunwayNumber(runway.lat), RunwayNumber(runway.lon), RunwayNumber(runway.heading),
                         RunwayNumber(runway.length));
}

void ApplyIls(RunwayEntry& runway, const RunwayIlsMatch& match) {
    // Copies even an unfound match, so a runway without an ILS gets an empty frequency, kNoIls and
    // glide slope 0, clearing earlier values.
    runway.ilsFreq = match.freq;
    runway.ilsType = match.type;
    runway.glideSlope = match.glideSlope;
}

int SuggestedApproachAltitude(int gs, double distanceNm, int elevation) {
    // GS / 131072 gives radians; nautical miles become metres (1852), then feet (3.2808).
    const double height = std::tan(gs / 131072.0) * distanceNm * 1852.0 * 3.2808;
    const long a = std::lround(height + elevation) - 10;
    // With gs 0 and elevation 1000, a is 990, raised to 1000, result 1500; at 1011, a is 1001,
    // raised to 1500, result 2000; the 10 ft allowance keeps 1010 at 1500.
    const long raised = long(std::ceil(double(a) / 500.0)) * 500;
    return int(raised + 500);
}

void ApplyApproachDefaults(RunwayEntry& runway) {
    // Only empty or "0" counts as unset; any other text, even unreadable, is kept.
    auto unset = [](const std::string& s) { return s.empty() || s == "0"; };
    if (unset(runway.approachDistance)) runway.approachDistance = kDefaultApproachDistance;
    if (unset(runway.approachAltitude)) runway.approachAltitude = kDefaultApproachAltitude;
}

RunwayEntry RunwayFromProposal(const std::vector<std::string>& columns) {
    auto column = [&](size_t i) { return i < columns.size() ? columns[i] : std::string(); };
    auto point = [](std::string s) {
        // Only the coordinates get "," turned into "."; heading and length stay as the row shows
        // them.
        std::replace(s.begin(), s.end(), ',', '.');
        return s;
    };
    RunwayEntry w;
    w.id = RunwayId(column(0));
    w.heading = column(1);
    w.length = column(2);
    w.lat = point(column(3));
    w.lon = point(column(4));
    return w;
}

RunwayRefusal AddRunway(std::vector<RunwayEntry>& list, RunwayEntry runway) {
    // Normalising first makes "09l" collide with a listed "09L"; on refusal LIST is unchanged.
    runway.id = RunwayId(runway.id);
    for (const RunwayEntry& w : list)
        if (w.id == runway.id) return RunwayRefusal::Exists;
    list.push_back(std::move(runway));
    return RunwayRefusal::None;
}

RunwayRefusal ReplaceRunway(std::vector<RunwayEntry>& list, size_t index, RunwayEntry runway) {
    // An index past the end changes nothing and reports None.
    if (index >= list.size()) return RunwayRefusal::None;
    runway.id = RunwayId(runway.id);
    for (size_t i = 0; i < list.size(); ++i)
        if (i != index && list[i].id == runway.id) return RunwayRefusal::Exists;
    list[index] = std::move(runway);
    return RunwayRefusal::None;
}

std::string CoordinateText(double degrees) { return fixed(degrees, 6); }

double RunwayNumber(const std::string& text) {
    std::string t = text;
    // Decimal commas parse: "1,5" gives 1.5.
    std::replace(t.begin(), t.end(), ',', '.');
    while (!t.empty() && t.back() == ' ') t.pop_back();
    size_t start = 0;
    while (start < t.size() && t[start] == ' ') ++start;
    // std::from_chars rejects a leading '+', so one is skipped here.
    if (start < t.size() && t[start] == '+') ++start;
    double v = 0;
    const char* first = t.data() + start;
    const char* last = t.data() + t.size();
    const auto r = std::from_chars(first, last, v);
    // The whole remaining text must parse: "12a" and "" give 0, as do infinities and NaN.
    if (r.ec != std::errc() || r.ptr != last || !std::isfinite(v)) return 0;
    return v;
}

}  // namespace adv
