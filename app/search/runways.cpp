#include "runways.h"

#include "navposindex.h"
#include "searchlist.h"
#include "scanner/airwaynet.h"
#include "shell/textformat.h"

#include <cmath>
#include <cstring>

namespace {

constexpr double kFeetToMetres = 0.3048;

// The record at main-array index I of the engine's array, or null when the
// index names none.
const BglItem* recordAt(int32_t i) {
    const BglItem* items = GetNavDatabasePtr();
    return items && i >= 0 && i < GetBglItemsCount() ? items + i : nullptr;
}

// An angle taken into 0 (included) .. 360 (excluded); NaN stays NaN.
double normalized(double a) {
    double r = std::fmod(a, 360.0);
    if (r < 0) r += 360.0;
    return r >= 360.0 ? 0.0 : r;
}

double distanceMetres(double lat1, double lon1, double lat2, double lon2) {
    return GreatCircleDistance({lat1, lon1}, {lat2, lon2});
}

// The rules of a runway's airport and ILS: within these differences of
// latitude and longitude (degrees), the airport also closer than this.
constexpr double kAirportReach = 0.15, kAirportDistance = 7000;
constexpr double kIlsReach = 0.5;

// True when points at latitudes LAT1 and LAT2 (degrees) lie at least LIMIT
// metres apart whatever their longitudes, so that the distance need not be
// computed: on the sphere of GreatCircleDistance no two points are closer
// than the meridian arc between their latitudes. The margin covers the
// rounding of both computations; latitudes beyond the poles, where the
// haversine no longer grows with the difference, are never decided here.
bool surelyFarther(double lat1, double lat2, double limit) {
    constexpr double kMetresPerDegree = 6367311.808277459 * 3.14159265358979323846 / 180.0;
    if (!(std::fabs(lat1) <= 90 && std::fabs(lat2) <= 90)) return false;
    return std::fabs(lat1 - lat2) * kMetresPerDegree * (1 - 1e-9) > limit;
}

// Calls VISIT(index, record) for TYPE's records around (LAT, LON), within
// REACH degrees in latitude and longitude, in index-list order, until it
// returns false.
template <typename Visit>
void forNearby(int type, double lat, double lon, double reach, Visit visit) {
    static std::vector<int32_t> positions;
    NavPositionIndex::Shared().Query(type, lat - reach, lat + reach, lon - reach, lon + reach, positions);
    const int32_t* list = GetSubDatabasePtr(type);
    for (const int32_t p : positions) {
        const int32_t i = list[p];
        const BglItem* r = recordAt(i);
        if (r && !visit(i, *r)) return;
    }
}

// Main-array indices of TYPE's records around (LAT, LON), within REACH
// degrees, in index-list order, for which ACCEPT(record) holds.
template <typename Accept>
void nearby(int type, double lat, double lon, double reach, Accept accept, std::vector<int32_t>& out) {
    forNearby(type, lat, lon, reach, [&](int32_t i, const BglItem& r) {
        if (accept(r)) out.push_back(i);
        return true;
    });
}

}  // namespace

std::string ReciprocalRunwayIdent(std::string_view ident) {
    while (!ident.empty() && ident.back() == ' ') ident.remove_suffix(1);
    while (!ident.empty() && ident.front() == ' ') ident.remove_prefix(1);
    if (ident.empty() || ident.find('H') != std::string_view::npos) return {};
    const size_t side = ident.find_first_of("LRClrc");
    const std::string_view number = ident.substr(0, side);
    if (number.empty() || number.size() > 3) return {};
    int n = 0;
    for (const char c : number) {
        if (c < '0' || c > '9') return {};
        n = n * 10 + (c - '0');
    }
    std::string out = std::to_string(n <= 18 ? n + 18 : n - 18);
    if (side != std::string_view::npos) {
        const char letter = ident[side];
        switch (letter) {
        case 'L': out += 'R'; break;
        case 'R': out += 'L'; break;
        case 'l': out += 'r'; break;
        case 'r': out += 'l'; break;
        default: out += letter; break;  // centre
        }
    }
    return out;
}

std::string RunwayListIdent(std::string_view ident) {
    while (!ident.empty() && ident.back() == ' ') ident.remove_suffix(1);
    std::string shown(ident);
    const std::string other = ReciprocalRunwayIdent(ident);
    return other.empty() ? shown : shown + "/" + other;
}

double AngleDifference(double a, double b) {
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180.0 ? 360.0 - d : d;
}

std::vector<int32_t> RunwaysOfAirport(const BglItem& airport) {
    const double lat = airport.Lat, lon = airport.Lon;
    std::vector<int32_t> out;
    nearby(NAV_RWY, lat, lon, 0.3,
           [&](const BglItem& r) {
               const double rlat = r.Lat, rlon = r.Lon;
               return std::fabs(rlat - lat) < 0.3 && std::fabs(rlon - lon) < 0.3 &&
                      distanceMetres(lat, lon, rlat, rlon) < 5000;
           },
           out);
    return out;
}

RunwayEndIls IlsOfRunwayEnds(const BglItem& runway) {
    const double lat = runway.Lat, lon = runway.Lon;
    RunwayNeighbourhood around;
    around.GatherIls(lat, lat, lon, lon);
    return around.IlsOf(runway);
}

RunwayIls IlsOfRunway(const BglItem& runway) {
    // Of a heading and its opposite, both taken into 0..360, exactly one lies
    // below 180: each end has a slot of its own, and a later ILS replacing an
    // earlier one at an end is a later one replacing it in that slot.
    const RunwayEndIls ends = IlsOfRunwayEnds(runway);
    if (!(normalized(runway.Course) < 180.0)) return {ends.Reciprocal, ends.Stored};
    return {ends.Stored, ends.Reciprocal};
}

int32_t AirportOfRunway(const BglItem& runway) {
    const double lat = runway.Lat, lon = runway.Lon;
    RunwayNeighbourhood around;
    around.GatherAirports(lat, lat, lon, lon);
    return around.AirportOf(runway);
}

// ---- the airports and ILS around a box of runways ----

void RunwayNeighbourhood::take(int type, double lat0, double lat1, double lon0, double lon1, double reach,
                               std::vector<Place>& out) {
    out.clear();
    // The box a little wider than the rules reach: the index may return
    // more records (the rules test each one), never fewer, whatever the
    // rounding of the box's edges.
    reach += 1e-9;
    static std::vector<int32_t> positions;
    NavPositionIndex::Shared().Query(type, lat0 - reach, lat1 + reach, lon0 - reach, lon1 + reach, positions);
    const int32_t* list = GetSubDatabasePtr(type);
    for (const int32_t p : positions) {
        const int32_t i = list[p];
        if (const BglItem* r = recordAt(i)) out.push_back({r->Lat, r->Lon, r->Course, i});
    }
}

void RunwayNeighbourhood::GatherAirports(double lat0, double lat1, double lon0, double lon1) {
    take(NAV_APT, lat0, lat1, lon0, lon1, kAirportReach, airports_);
}

void RunwayNeighbourhood::GatherIls(double lat0, double lat1, double lon0, double lon1) {
    take(NAV_ILS, lat0, lat1, lon0, lon1, kIlsReach, ils_);
}

int32_t RunwayNeighbourhood::AirportOf(const BglItem& runway) const {
    const double lat = runway.Lat, lon = runway.Lon;
    for (const Place& a : airports_) {
        if (std::fabs(a.Lat - lat) < kAirportReach && std::fabs(a.Lon - lon) < kAirportReach &&
            !surelyFarther(lat, a.Lat, kAirportDistance) && distanceMetres(lat, lon, a.Lat, a.Lon) < kAirportDistance)
            return a.Index;
    }
    return -1;
}

RunwayEndIls RunwayNeighbourhood::IlsOf(const BglItem& runway) const {
    const double lat = runway.Lat, lon = runway.Lon;
    const double length = runway.Range * kFeetToMetres;
    const double heading = normalized(runway.Course);
    const double opposite = normalized(heading + 180.0);
    RunwayEndIls ends;
    // In index-list order: a later ILS replaces an earlier one at its end.
    for (const Place& r : ils_) {
        if (!(std::fabs(r.Lat - lat) <= kIlsReach && std::fabs(r.Lon - lon) <= kIlsReach)) continue;
        if (surelyFarther(r.Lat, lat, length)) continue;
        const DistanceCourse dc = DistanceAndCourse({r.Lat, r.Lon}, {lat, lon});
        if (!(dc.Distance < length) || !(AngleDifference(dc.Course, r.Course) < 5)) continue;
        if (AngleDifference(dc.Course, heading) < 5)
            ends.Stored = r.Index;
        else if (AngleDifference(dc.Course, opposite) < 5)
            ends.Reciprocal = r.Index;
    }
    return ends;
}

std::string IlsText(const RunwayIls& ils) {
    auto end = [](int32_t i) {
        const BglItem* r = recordAt(i);
        return r ? FormatText("%0.2f", r->Freq) : std::string("---");
    };
    return end(ils.First) + "/" + end(ils.Second);
}

std::vector<RunwayRow> RunwayRowsOfAirport(const BglItem& airport) {
    std::vector<RunwayRow> rows;
    const BglItem* items = GetNavDatabasePtr();
    for (const int32_t i : RunwaysOfAirport(airport)) {
        const BglItem& r = items[i];
        RunwayRow row;
        row.Index = i;
        row.Id = Latin1ToUtf8(RunwayListIdent(FieldText(r.Id, sizeof r.Id)));
        row.Length = FormatText("%0.0f", r.Range);
        row.Width = FormatText("%0.0f", r.MagDev);
        row.Heading = FormatText("%0.0f", r.Course);
        row.Ils = IlsText(IlsOfRunway(r));
        rows.push_back(std::move(row));
    }
    return rows;
}
