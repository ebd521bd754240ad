// The plan computation: altitudes, speeds, wind, headings, times and fuel of
// every leg, with the top of climb and the beginning of descent.
#include "compute/compute_internal.h"
#include "geodesy/geodesy_internal.h"
#include "navengine.h"

#include <cmath>
#include <cstring>

namespace compute {

namespace {

using geodesy::kDegToRad;
using geodesy::kRadToDeg;

enum class Phase { Climb, Cruise, Descent };

State g_state;

bool isField(int type) {
    switch (type) {
    case 2: case 4: case 8: case 15: case 16: case 17: case 20: case 21: case 22:
        return true;
    default:
        return false;
    }
}

bool isProcedure(int type) { return (type >= 15 && type <= 17) || (type >= 20 && type <= 22); }
bool isTocOrBod(int type) { return type == NAV_TOC || type == NAV_BOD; }

PlanItem item(int i) {
    PlanItem p;
    PlanGetItem(&p, i);
    return p;
}

double into360(double a) {
    while (a < 0) a += 360.0;
    while (a >= 360.0) a -= 360.0;
    return a;
}

struct Wind {
    double speed;
    double dir;  // toward, degrees
};

// Blends two winds: weight W1 for the first, W2 for the second.
Wind blend(double s1, double d1, double w1, double s2, double d2, double w2) {
    if (s1 == 0 && s2 == 0) return {0, 0};
    const double x = w1 * s1 * std::cos(d1 * kDegToRad) + w2 * s2 * std::cos(d2 * kDegToRad);
    const double y = w1 * s1 * std::sin(d1 * kDegToRad) + w2 * s2 * std::sin(d2 * kDegToRad);
    return {std::sqrt(x * x + y * y), into360(std::atan2(y, x) * kRadToDeg)};
}

// Distance in NM from A to B; the true course through COURSE (left as the
// engine's last course for identical points).
double legNm(const PlanItem& a, const PlanItem& b, double* course) {
    const double d = geodesy::distanceRecordCourse(a.Lat, a.Lon, b.Lat, b.Lon);
    *course = geodesy::lastCourse();
    return d * geodesy::kMetresToNm;
}

// Top of climb or beginning of descent at fraction F of the leg from PREV to
// NEXT.
PlanItem makeMarker(int type, const PlanItem& prev, const PlanItem& next, double f) {
    PlanItem m;
    std::memset(&m, 0, sizeof m);
    m.Type = type;
    std::strcpy(m.Id, type == NAV_TOC ? "TOC" : "BOD");
    std::strcpy(m.Name, type == NAV_TOC ? "Top of climb" : "Beginning of descent");
    // The record is packed: the point comes back through local copies.
    double lat = 0, lon = 0;
    gcDistInterpolate(prev.Lat, prev.Lon, next.Lat, next.Lon, f, &lat, &lon);
    m.Lat = lat;
    m.Lon = lon;
    m.Alt = roundUpToThousand(g_state.cruiseAltitude);
    m.Range = 20.0;
    m.MagDev = GetMagVar(m.Lat, m.Lon);
    const Wind w = blend(prev.WindSpeed, prev.WindDir, 1.0 - f, next.WindSpeed, next.WindDir, f);
    m.WindSpeed = w.speed;
    m.WindDir = w.dir;
    // The point lies on the leg to NEXT and is flown at that leg's speed.
    m.Speed = next.Speed;
    double course = 0;
    m.LegDist = legNm(prev, m, &course);
    m.MagCourse = into360(course + GetMagVar(m.Lat, m.Lon));
    return m;
}

void computeLeg(int i, Phase phase);

// Zeroes times and fuels of every item but the first after a wind triangle
// without a solution.
void failWind() {
    g_state.windError = 1;
    const int n = PlanGetCount();
    for (int k = 1; k < n; ++k) {
        PlanItem p = item(k);
        p.LegTime = p.TotalTime = p.LegFuel = p.TotalFuel = 0;
        PlanSetItem(&p, k);
    }
}

void computeLeg(int i, Phase phase) {
    State& s = g_state;
    const AircraftValues& a = s.aircraft;
    const int n = PlanGetCount();
    if (i < 1 || i >= n) return;
    const bool last = i == n - 1;
    const PlanItem prev = item(i - 1);
    PlanItem cur = item(i);

    // 1. Phase values.
    if (phase == Phase::Climb && s.tocIndex != -1 && s.tocIndex < i) phase = Phase::Cruise;
    if (phase == Phase::Descent && s.bodIndex != -1 && s.bodIndex >= i) phase = Phase::Cruise;
    double speed = 0, rate = 0, fuelFlow = 0;
    switch (phase) {
    case Phase::Climb:
        speed = a.climbSpeed, rate = a.climbRate, fuelFlow = a.climbFuel;
        break;
    case Phase::Cruise:
        speed = a.cruiseSpeed, fuelFlow = a.cruiseFuel;
        break;
    case Phase::Descent:
        speed = a.descentSpeed, rate = a.descentRate, fuelFlow = a.descentFuel;
        break;
    }
    if (s.manualSpeedMode) speed = cur.Speed;

    // 2. Leg wind.
    const Wind w = blend(prev.WindSpeed, prev.WindDir, 0.85, cur.WindSpeed, cur.WindDir, 0.15);

    // 3. Wind triangle.
    const double c = cur.MagCourse * kDegToRad;
    const double wx = w.speed * std::cos(w.dir * kDegToRad);
    const double wy = w.speed * std::sin(w.dir * kDegToRad);
    const double m = 2 * (wx * std::cos(c) + wy * std::sin(c));
    const double q = m * m - 4 * (wx * wx + wy * wy - speed * speed);
    if (q < 0 || (m < 0 && m * m > q)) {
        failWind();
        return;
    }
    cur.GroundSpeed = (m + std::sqrt(q)) / 2;
    cur.Heading = cur.GroundSpeed == 0
                      ? 0
                      : into360(std::atan2(cur.GroundSpeed * std::sin(c) - wy,
                                           cur.GroundSpeed * std::cos(c) - wx) * kRadToDeg);

    // 4-6. Altitudes. A top of climb or beginning of descent keeps the
    // altitude it was made with: the cruise altitude in whole thousands.
    const bool marker = isTocOrBod(cur.Type);
    if (phase == Phase::Cruise) {
        if (!(last && s.destinationIsField) && !s.manualAltitudeMode && !marker) cur.Alt = s.cruiseAltitude;
    } else if (phase == Phase::Climb) {
        const double gs = cur.GroundSpeed > 1 ? cur.GroundSpeed : 1;
        const int reach = roundUpToThousand(prev.Alt + cur.LegDist / gs * 60 * rate);
        if (reach > s.cruiseAltitude && s.tocIndex == -1) {
            if (!last && !s.manualAltitudeMode) cur.Alt = s.cruiseAltitude;
            const double f = (s.cruiseAltitude - prev.Alt) / (reach - prev.Alt);
            const PlanItem toc = makeMarker(NAV_TOC, prev, cur, f);
            double course = 0;
            cur.LegDist = legNm(s.insertTocBod ? toc : prev, cur, &course);
            // The same rule as the initial pass, so that a leg shows the same
            // magnetic course whether or not the top of climb lies on it.
            cur.MagCourse = course + GetMagVar(cur.Lat, cur.Lon);
            if (cur.MagCourse <= 0) cur.MagCourse += 360.0;
            s.tocIndex = i;
            if (s.bodIndex > i) ++s.bodIndex;
            PlanSetItem(&cur, i);
            if (s.insertTocBod && !PlanInsertItem(&toc, i)) return;
            computeLeg(i, Phase::Climb);
            computeLeg(i + 1, Phase::Cruise);
            return;
        }
        const bool keepLast = last && !(s.departureIsField && !s.destinationIsField);
        if (!s.manualAltitudeMode && !keepLast && !marker)
            cur.Alt = reach < s.cruiseAltitude ? reach : s.cruiseAltitude;
    } else {
        if (s.manualSpeedMode && cur.GroundSpeed == 0) cur.Speed = cur.GroundSpeed = a.manualSpeed;
        // Without manual speed a ground speed of 0 has no descent time; it is
        // taken as 1 knot, as the climb does.
        const double gs = cur.GroundSpeed != 0 ? cur.GroundSpeed : 1;
        const int need = roundUpToThousand(cur.Alt + cur.LegDist / gs * 60 * rate);
        if (need > s.cruiseAltitude && s.bodIndex == -1) {
            const double f = double(need - s.cruiseAltitude) / (need - cur.Alt);
            const PlanItem bod = makeMarker(NAV_BOD, prev, cur, f);
            s.bodIndex = i;
            double course = 0;
            if (!s.insertTocBod) {
                // The leg keeps what the forward pass gave it but its
                // distance and magnetic course, taken again from the
                // previous item.
                PlanItem stored = item(i);
                stored.LegDist = legNm(prev, stored, &course);
                stored.MagCourse = into360(course + GetMagVar(stored.Lat, stored.Lon));
                PlanSetItem(&stored, i);
                return;
            }
            // The item keeps this computation's ground speed, heading and
            // manual speed; its leg now starts at the beginning of descent.
            cur.LegDist = legNm(bod, cur, &course);
            cur.MagCourse = into360(course + GetMagVar(cur.Lat, cur.Lon));
            PlanSetItem(&cur, i);
            if (!PlanInsertItem(&bod, i)) return;
            computeLeg(i, Phase::Cruise);
            computeLeg(i + 1, Phase::Descent);
            return;
        }
        if (!s.manualAltitudeMode && !isTocOrBod(prev.Type)) {
            PlanItem p = prev;
            p.Alt = need < s.cruiseAltitude ? need : s.cruiseAltitude;
            PlanSetItem(&p, i - 1);
        }
    }

    // 7. Time and fuel.
    cur.LegTime = cur.GroundSpeed == 0 ? cur.LegDist * 60 : cur.LegDist / cur.GroundSpeed * 60;
    cur.LegFuel = fuelFlow * cur.LegTime / 60;
    PlanSetItem(&cur, i);
}

void forwardPass(Phase phase) {
    for (int i = 1; i < PlanGetCount(); ++i) {
        // The item after an inserted top of climb was computed with it.
        if (g_state.tocIndex != -1 && i == g_state.tocIndex + 1) continue;
        computeLeg(i, phase);
    }
}

void backwardPass() {
    for (int i = PlanGetCount() - 1; i >= 1; --i) {
        if (g_state.bodIndex != -1 && i <= g_state.bodIndex) break;
        computeLeg(i, Phase::Descent);
    }
}

// Elevation of the first airport of the database lying less than 2000 m from
// the item.
void takeAirportElevation(int index) {
    PlanItem p = item(index);
    if (p.Type != NAV_APT) return;
    const int32_t* list = GetSubDatabasePtr(NAV_APT);
    const BglItem* db = GetNavDatabasePtr();
    const int n = GetSubArrayCount(NAV_APT);
    for (int k = 0; list && db && k < n; ++k) {
        const BglItem& apt = db[list[k]];
        if (geodesy::distanceCourse(p.Lat, p.Lon, apt.Lat, apt.Lon, nullptr) < 2000.0) {
            p.Alt = apt.Alt;
            PlanSetItem(&p, index);
            return;
        }
    }
}

int lastAltitude() {
    const int n = PlanGetCount();
    return n > 0 ? int(item(n - 1).Alt) : 0;
}

}  // namespace

State& state() { return g_state; }

int roundUpToThousand(double value) {
    const double t = std::trunc(value);
    if (!(t == t) || std::fabs(t) > 2e9) return 0;
    long long v = (long long)t;
    long long r = v / 1000 * 1000;
    if (r < v) r += 1000;
    return int(r);
}

void aircraftSettingsStep() {
    State& s = g_state;
    s.aircraft = readAircraftValues();
    AircraftValues& a = s.aircraft;
    s.manualAltitudeMode = a.altitudeMode == 2;
    s.manualSpeedMode = a.speedMode != 0;
    const int n = PlanGetCount();
    if (n < 2) return;
    if (s.manualSpeedMode) a.climbSpeed = a.cruiseSpeed = a.descentSpeed = a.manualSpeed;
    switch (a.altitudeMode) {
    case 0:
        s.cruiseAltitude = a.cruiseAlt;
        break;
    case 1: {
        const PlanItem first = item(0), lastItem = item(n - 1);
        double alt = geodesy::distanceCourse(first.Lat, first.Lon, lastItem.Lat, lastItem.Lon, nullptr) *
                     geodesy::kMetresToNm * 100;
        if (alt == 0 || alt >= a.cruiseAlt) alt = a.cruiseAlt;
        s.cruiseAltitude = roundUpToThousand(alt);
        break;
    }
    case 2:
        s.cruiseAltitude = a.manualAltitude < a.cruiseAlt ? a.manualAltitude : a.cruiseAlt;
        break;
    default:
        break;
    }
}

}  // namespace compute

extern "C" {

KRV_API int KRV_STDCALL PlanBuild(int* error) {
    using namespace compute;
    State& s = state();
    if (PlanGetCount() == 0) return 0;
    aircraftSettingsStep();
    s.insertTocBod = s.aircraft.useTocBod != 0;
    s.windError = 0;
    for (int i = PlanGetCount() - 1; i >= 0; --i) {
        if (isTocOrBod(item(i).Type)) PlanDelItem(i);
    }
    const int n = PlanGetCount();
    if (n == 0) return 0;

    // Initial pass: leg distances and magnetic courses.
    for (int i = 0; i < n; ++i) {
        PlanItem p = item(i);
        if (i == 0) {
            p.LegDist = p.TotalDist = p.LegTime = p.TotalTime = p.LegFuel = p.TotalFuel = 0;
            p.MagCourse = p.Heading = 0;
            p.GroundSpeed = isProcedure(p.Type) ? p.Speed : 0;
            if (std::trunc(p.Alt) <= 0 && p.Type != NAV_ILS && p.Type != NAV_APT && p.Type != NAV_RWY)
                p.Alt = s.cruiseAltitude;
        } else {
            const PlanItem prev = item(i - 1);
            double course = 0;
            p.LegDist = legNm(prev, p, &course);
            p.MagCourse = course + GetMagVar(p.Lat, p.Lon);
            if (p.MagCourse <= 0) p.MagCourse += 360.0;
            if (isProcedure(p.Type)) p.GroundSpeed = p.Speed;
        }
        PlanSetItem(&p, i);
    }
    if (n == 1) return lastAltitude();

    s.tocIndex = s.bodIndex = -1;
    s.departureIsField = isField(item(0).Type);
    s.destinationIsField = isField(item(n - 1).Type);

    if (n > 2) {
        if (s.departureIsField || !s.destinationIsField) {
            forwardPass(s.departureIsField ? Phase::Climb : Phase::Cruise);
            if (s.destinationIsField) backwardPass();
        } else {
            backwardPass();
        }
    }

    // Sums.
    const int count = PlanGetCount();
    PlanItem prev = item(0);
    for (int i = 1; i < count; ++i) {
        PlanItem p = item(i);
        p.TotalDist = p.LegDist + prev.TotalDist;
        p.TotalTime = p.LegTime + prev.TotalTime;
        p.TotalFuel = p.LegFuel + prev.TotalFuel;
        PlanSetItem(&p, i);
        prev = p;
    }

    if (error && s.windError) *error = 1;

    if (count > 2) {
        takeAirportElevation(0);
        takeAirportElevation(count - 1);
    }

    const int firstType = item(0).Type, lastType = item(count - 1).Type;
    if (isTocOrBod(firstType) || isTocOrBod(lastType)) {
        PlanDelItem(isTocOrBod(firstType) ? 0 : count - 1);
        return PlanBuild(error);
    }
    return lastAltitude();
}

}  // extern "C"
