// Automatic routing: fills a leg of the plan with navaids of the database,
// stepping toward the destination by about the average distance, and creates
// GPS fixes where no navaid serves.
#include "navengine.h"

#include "compute/compute_internal.h"
#include "geodesy/geodesy_internal.h"
#include "navdb/navdb_internal.h"
#include "numtext.h"
#include "routing/posindex.h"
#include "routing/routing_internal.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace routing {

namespace {

// Engine-wide counter of generated fix names; never reset.
unsigned g_fixCounter = 0;

double dist(double lat1, double lon1, double lat2, double lon2) {
    return geodesy::distanceCourse(lat1, lon1, lat2, lon2, nullptr);
}

struct Options {
    double average;  // metres
    bool useNdb, generateFixes, useAirports;
    RouteProgressProc progress;
    bool manualAltitude;
    double cruiseAltitude;
    bool speedMode;
    double manualSpeed;
};

// Trailing blanks removed, "UnNamed" for an empty name.
void planName(const char* src, size_t cap, char out[31]) {
    size_t n = strnlen(src, cap);
    if (n > 30) n = 30;
    while (n > 0 && src[n - 1] == ' ') --n;
    std::memset(out, 0, 31);
    if (n == 0) std::strcpy(out, "UnNamed");
    else std::memcpy(out, src, n);
}

PlanItem fromNavaid(const BglItem& r, const Options& o) {
    PlanItem p;
    std::memset(&p, 0, sizeof p);
    p.Type = r.Type;
    p.Lat = r.Lat;
    p.Lon = r.Lon;
    p.Freq = r.Freq;
    std::memcpy(p.Id, r.Id, sizeof p.Id);
    p.Id[5] = '\0';
    planName(r.Name, sizeof r.Name, p.Name);
    p.MagDev = r.MagDev;
    p.Course = r.Course;
    p.Range = r.Range;
    p.Alt = o.manualAltitude ? o.cruiseAltitude : r.Alt;
    p.Speed = o.speedMode ? o.manualSpeed : 0;
    return p;
}

// The plan item for a chosen navaid; a fix is replaced by the first VOR or
// NDB lying close to it.
PlanItem itemFor(int index, const Options& o) {
    const BglItem* db = GetNavDatabasePtr();
    const BglItem& r = db[index];
    if (r.Type == NAV_FIX) {
        const int near = RouteIndex::instance().firstNear({NAV_VOR, NAV_NDB}, r.Lat, r.Lon, 15000.0);
        if (near >= 0) return fromNavaid(db[near], o);
    }
    return fromNavaid(r, o);
}

bool inPlan(const PlanItem& candidate) {
    const int n = PlanGetCount();
    PlanItem p;
    for (int i = 0; i < n; ++i) {
        PlanGetItem(&p, i);
        if (p.Type == candidate.Type && std::strncmp(p.Id, candidate.Id, sizeof p.Id) == 0 &&
            std::strncmp(p.Name, candidate.Name, sizeof p.Name) == 0)
            return true;
    }
    return false;
}

// Adds ITEM at the end or, when AT is set, inserts it there and moves AT on.
bool place(const PlanItem& item, int* at) {
    if (!at) return PlanAddItem(&item) != 0;
    if (!PlanInsertItem(&item, *at)) return false;
    ++*at;
    return true;
}

void report(const Options& o, const char* name) {
    if (o.progress) o.progress(name);
}

void generateFix(double lat, double lon, const Options& o, int* at) {
    const std::string id = fixName(g_fixCounter++);
    const std::string name = coordinateText(lat) + ", " + coordinateText(lon);
    const double var = GetMagVar(lat, lon);

    PlanItem p;
    std::memset(&p, 0, sizeof p);
    p.Type = NAV_FIX;
    p.Lat = lat;
    p.Lon = lon;
    std::strncpy(p.Id, id.c_str(), 5);
    std::strncpy(p.Name, name.c_str(), 30);
    p.Alt = -2;  // unset: the computation gives it the cruise altitude
    p.MagDev = var;
    p.Range = 40.0;
    p.Speed = o.speedMode ? o.manualSpeed : 0;
    place(p, at);

    BglItem b;
    std::memset(&b, 0, sizeof b);
    b.Type = NAV_FIX;
    b.Lat = lat;
    b.Lon = lon;
    std::strncpy(b.Id, id.c_str(), 5);
    std::strncpy(b.Name, name.c_str(), 30);
    b.Alt = -1;
    b.MagDev = var;
    b.Range = 40.0;
    const int before = GetBglItemsCount();
    if (AddBglItem(&b) > before) AddSubArray(NAV_FIX, before);
    report(o, id.c_str());
}

// The step loop from (slat, slon) to (dlat, dlon). New items are appended, or
// inserted at *AT (which then moves on).
void stepLoop(double slat, double slon, double dlat, double dlon, const Options& o, int* at) {
    std::vector<int> types = {NAV_VOR, NAV_FIX};
    if (o.useNdb) types.push_back(NAV_NDB);
    if (o.useAirports) types.push_back(NAV_APT);
    const double A = o.average;
    double remaining = dist(slat, slon, dlat, dlon);
    while (remaining > A) {
        const double f = remaining > 2 * A ? A / remaining : 0.5;
        double tlat, tlon;
        gcDistInterpolate(slat, slon, dlat, dlon, f, &tlat, &tlon);
        double d = 0;
        const int cand = RouteIndex::instance().nearest(types, tlat, tlon, &d);
        if (cand >= 0 && d < remaining) {
            const BglItem& r = GetNavDatabasePtr()[cand];
            const double toDest = dist(r.Lat, r.Lon, dlat, dlon);
            const PlanItem item = itemFor(cand, o);
            PlanItem asCandidate = fromNavaid(r, o);
            // A navaid already in the plan counts as no candidate, and so
            // does a fix whose stand-in VOR or NDB is.
            if (toDest <= remaining - 1000.0 && !inPlan(asCandidate) && !inPlan(item)) {
                place(item, at);
                report(o, item.Name);
                slat = r.Lat, slon = r.Lon;
                remaining = toDest;
                continue;
            }
        }
        if (o.generateFixes) generateFix(tlat, tlon, o, at);
        slat = tlat, slon = tlon;
        remaining = dist(tlat, tlon, dlat, dlon);
    }
}

// The VOR or NDB that leads into the destination D from P: in the direction
// of travel and near D. -1 when none scores below 50 km.
int approachNavaid(int type, const PlanItem& P, const PlanItem& D) {
    double c0 = 0;
    geodesy::distanceCourse(P.Lat, P.Lon, D.Lat, D.Lon, &c0);
    const int32_t* list = GetSubDatabasePtr(type);
    const int n = GetSubArrayCount(type);
    const BglItem* db = GetNavDatabasePtr();
    int best = -1;
    double bound = 50000.0;
    for (int k = 0; list && k < n; ++k) {
        const BglItem& r = db[list[k]];
        double c = c0;
        geodesy::distanceCourse(P.Lat, P.Lon, r.Lat, r.Lon, &c);
        double w = std::fabs(c - c0);
        if (w > 180.0) w = 360.0 - w;
        // The record's own distance to the destination: the navaid nearest
        // the airport in the direction of travel wins, however far P is.
        const double score = dist(r.Lat, r.Lon, D.Lat, D.Lon) * (1 + 0.02 * 2 * w);
        if (score < bound) {
            bound = score;
            best = list[k];
        }
    }
    return best;
}

bool isTocOrBod(int type) { return type == NAV_TOC || type == NAV_BOD; }

// Plan index N less one for every top of climb or beginning of descent among
// the items 0..N.
int withoutMarkers(int n) {
    int reduced = n;
    PlanItem p;
    for (int k = 0; k <= reduced && k < PlanGetCount(); ++k) {
        PlanGetItem(&p, k);
        if (isTocOrBod(p.Type)) --reduced;
    }
    return reduced;
}

}  // namespace

std::string fixName(unsigned counter) {
    std::string s(4, 'A');
    for (int k = 3; k >= 0; --k) {
        s[k] = char('A' + counter % 26);
        counter /= 26;
    }
    return s;
}

std::string coordinateText(double v) { return krv::dmsText(v); }

unsigned& fixCounter() { return g_fixCounter; }

}  // namespace routing

extern "C" {

KRV_API int KRV_STDCALL PlanAutoRoute(int averageNm, int useNdb, int generateFixes, int maxDeviation,
                                      int useAirports, RouteProgressProc progress) {
    using namespace routing;
    const int n = PlanGetCount();
    if (n < 1) return 0;
    PlanItem first, last;
    PlanGetItem(&first, 0);
    PlanGetItem(&last, n - 1);
    compute::aircraftSettingsStep();
    const compute::State& s = compute::state();
    Options o{averageNm * 1852.0, useNdb != 0, generateFixes != 0, useAirports != 0, progress,
              s.manualAltitudeMode, double(s.cruiseAltitude), s.manualSpeedMode, double(s.aircraft.manualSpeed)};
    PlanClear();
    PlanAddItem(&first);
    stepLoop(first.Lat, first.Lon, last.Lat, last.Lon, o, nullptr);
    return PlanAddItem(&last);
}

KRV_API int KRV_STDCALL PlanAutoRouteEx(int averageNm, int useNdb, int generateFixes, int maxDeviation,
                                        int useAirports, RouteProgressProc progress, int selectedIndex,
                                        int firstStarIndex, int speedMode, int manualSpeed,
                                        int cruiseAltitude, int altitudeMode) {
    using namespace routing;
    if (PlanGetCount() < 2) return 0;
    int n = selectedIndex == -1 ? PlanGetCount() - 1 : selectedIndex;
    if (n < 0 || n >= PlanGetCount()) return 0;
    n = withoutMarkers(n);
    int star = -1;
    if (firstStarIndex >= 0 && firstStarIndex < PlanGetCount()) {
        PlanItem p;
        PlanGetItem(&p, firstStarIndex);
        if (!isTocOrBod(p.Type)) star = withoutMarkers(firstStarIndex);
    }
    // The reduced indexes count the items without top of climb and beginning
    // of descent: those go (the next computation puts them back).
    for (int i = PlanGetCount() - 1; i >= 0; --i) {
        PlanItem p;
        PlanGetItem(&p, i);
        if (isTocOrBod(p.Type)) PlanDelItem(i);
    }
    if (n <= 0) return 0;
    if (star >= 0 && star < n) n = star;
    if (n <= 0) return 0;

    Options o{averageNm * 1852.0, useNdb != 0, generateFixes != 0, useAirports != 0, progress,
              altitudeMode == 2, double(cruiseAltitude), speedMode != 0, double(manualSpeed)};
    PlanItem from, to;
    PlanGetItem(&to, n);
    PlanGetItem(&from, n - 1);
    if (n == PlanGetCount() - 1 && (to.Type == NAV_APT || to.Type == NAV_RWY)) {
        int nav = approachNavaid(NAV_VOR, from, to);
        if (nav < 0) nav = approachNavaid(NAV_NDB, from, to);
        if (nav >= 0) {
            const PlanItem item = fromNavaid(GetNavDatabasePtr()[nav], o);
            if (!inPlan(item) && PlanInsertItem(&item, n)) {
                report(o, item.Name);
                to = item;
            }
        }
    }
    stepLoop(from.Lat, from.Lon, to.Lat, to.Lon, o, &n);
    return 1;
}

}  // extern "C"
