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
    const double length = runway.Range * kFeetToMetres;
    const double heading = normalized(runway.Course);
    const double opposite = normalized(heading + 180.0);
    RunwayEndIls ends;
    forNearby(NAV_ILS, lat, lon, 0.5, [&](int32_t i, const BglItem& r) {
        const double ilat = r.Lat, ilon = r.Lon;
        if (!(std::fabs(ilat - lat) <= 0.5 && std::fabs(ilon - lon) <= 0.5)) return true;
        const DistanceCourse dc = DistanceAndCourse({ilat, ilon}, {lat, lon});
        if (!(dc.Distance < length) || !(AngleDifference(dc.Course, r.Course) < 5)) return true;
        if (AngleDifference(dc.Course, heading) < 5)
            ends.Stored = i;
        else if (AngleDifference(dc.Course, opposite) < 5)
            ends.Reciprocal = i;
        return true;
    });
    return ends;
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
    int32_t found = -1;
    forNearby(NAV_APT, lat, lon, 0.15, [&](int32_t i, const BglItem& a) {
        const double alat = a.Lat, alon = a.Lon;
        if (std::fabs(alat - lat) < 0.15 && std::fabs(alon - lon) < 0.15 &&
            distanceMetres(lat, lon, alat, alon) < 7000) {
            found = i;
            return false;
        }
        return true;
    });
    return found;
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
