// The plan computation, checked against values worked out independently in
// the test (spherical trigonometry and the wind triangle by the law of sines).
#include "navengine.h"
#include "compute/compute_internal.h"
#include "navitems.h"
#include "settings.h"
#include "settingskey.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>
#include "packedcopy.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// The engine's own conversion factors and earth radius.
constexpr double kDeg = 0.01745330363111111;
constexpr double kRad = 57.295743037293285;
constexpr double kRadius = 12734615.509405514 / 2;
constexpr double kNm = 1.0 / 1852.0;

void set(const char* name, int value) {
    ASSERT_TRUE(krv::Settings::Instance().writeString(krv::SettingsKey, name, std::to_string(value)));
}

PlanItem pt(int type, const char* id, double lat, double lon, double alt = 0) {
    return krvtest::planItem(type, id, lat, lon, alt);
}

std::vector<PlanItem> plan() {
    std::vector<PlanItem> v(PlanGetCount());
    for (int i = 0; i < int(v.size()); ++i) PlanGetItem(&v[i], i);
    return v;
}

// Central angle by the spherical law of cosines, in the engine's radians.
double distNm(const PlanItem& a, const PlanItem& b) {
    const double p1 = a.Lat * kDeg, p2 = b.Lat * kDeg, dl = (b.Lon - a.Lon) * kDeg;
    const double c = std::sin(p1) * std::sin(p2) + std::cos(p1) * std::cos(p2) * std::cos(dl);
    return std::acos(std::min(1.0, c)) * kRadius * kNm;
}

double courseDeg(const PlanItem& a, const PlanItem& b) {
    const double p1 = a.Lat * kDeg, p2 = b.Lat * kDeg, dl = (b.Lon - a.Lon) * kDeg;
    double c = std::atan2(std::sin(dl) * std::cos(p2),
                          std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dl)) / kDeg;
    return c < 0 ? c + 360 : c;
}

// The point DISTNM nautical miles from A on the initial course COURSE
// (degrees), on the engine's sphere.
PlanItem along(int type, const char* id, const PlanItem& a, double course, double distNm, double alt) {
    const double d = distNm / kNm / kRadius, t = course * kDeg, p1 = a.Lat * kDeg;
    const double p2 = std::asin(std::sin(p1) * std::cos(d) + std::cos(p1) * std::sin(d) * std::cos(t));
    const double dl = std::atan2(std::sin(t) * std::sin(d) * std::cos(p1), std::cos(d) - std::sin(p1) * std::sin(p2));
    return krvtest::planItem(type, id, p2 / kDeg, a.Lon + dl / kDeg, alt);
}

// Fills the variation table with RAW everywhere and returns the correction a
// magnetic course gets from it: the raw angle as degrees, taken as -180..180
// and negated.
double fillVariation(uint16_t raw) {
    for (int lon = 0; lon < 360; ++lon)
        for (int lat = -90; lat <= 90; ++lat) AddMvItem(&raw, lat, lon);
    const double d = raw * 360.0 / 65536.0;
    return -(d > 180 ? d - 360 : d);
}

double into360(double a) { return a < 0 ? a + 360 : (a >= 360 ? a - 360 : a); }

// Ground speed and heading for true airspeed V on course C (degrees) with a
// wind of speed W blowing toward D (degrees): the law of sines.
void triangle(double V, double C, double W, double D, double* gs, double* hdg) {
    const double cross = W * std::sin((D - C) * kDeg);  // wind across the course, to the right
    const double along = W * std::cos((D - C) * kDeg);  // wind along the course
    const double wca = std::asin(-cross / V);           // turn into the wind
    *gs = V * std::cos(wca) + along;
    // Directions come from atan2 in -pi..pi and are brought into 0..360
    // degrees; with the engine's factors 360 degrees are not exactly 2 pi.
    double a = C * kDeg + wca;
    if (a > kPi) a -= 2 * kPi;
    double h = a * kRad;
    *hdg = h < 0 ? h + 360 : (h >= 360 ? h - 360 : h);
}

class Compute : public ::testing::Test {
protected:
    void SetUp() override {
        InitBglArray(100);
        InitSubArray();
        InitMvTable(0);
        PlanCreate();
        PlanClear();
        const std::map<std::string, int> defaults = {
            {"ClimbSpeed", 120}, {"ClimbRate", 700}, {"ClimbFuel", 12},
            {"CruiseSpeed", 150}, {"CruiseFuel", 9}, {"DescentSpeed", 160},
            {"DescentRate", 500}, {"DescentFuel", 6}, {"CruiseAlt", 9500},
            {"AltitudeMode", 0}, {"SpeedMode", 0}, {"UseTocBod", 1},
            {"ManualSpeed", 280}, {"ManualAltitude", 9000}};
        for (const auto& [k, v] : defaults) set(k.c_str(), v);
    }
    void TearDown() override {
        PlanFree();
        FreeSubArray();
        FreeBglArray();
    }
    void add(const PlanItem& p) { ASSERT_EQ(PlanAddItem(&p), 1); }
    int build() {
        int err = 0;
        PlanBuild(&err);
        return err;
    }
    // Cruise at 10000 ft; the descent at 120 kt and 500 ft/min needs 15000 ft
    // for a leg of 60 NM into a field at 0 ft, so such a leg holds the
    // beginning of descent.
    void descentAircraft() {
        set("ClimbSpeed", 100), set("ClimbRate", 500);
        set("CruiseSpeed", 140);
        set("DescentSpeed", 120), set("DescentRate", 500);
        set("CruiseAlt", 10000), set("AltitudeMode", 0);
    }
};

TEST_F(Compute, CruiseAltitudeByMode) {
    struct Case { int mode; double legNm; int manual; int expected; } cases[] = {
        {1, 45, 0, 5000},       // 4500 rounded up
        {1, 150, 0, 10000},     // above "CruiseAlt": 9500, rounded up
        {2, 100, 12000, 9500},  // the smaller of the two
        {2, 100, 8000, 8000},
        {0, 100, 0, 9500},
    };
    for (const auto& c : cases) {
        PlanClear();
        set("AltitudeMode", c.mode);
        set("ManualAltitude", c.manual);
        add(pt(3, "A", 0.5, 10));
        add(pt(3, "B", 0.5 + c.legNm / 60.0, 10));
        build();
        EXPECT_EQ(compute::state().cruiseAltitude, c.expected) << c.mode << " " << c.legNm;
    }
}

TEST_F(Compute, TwoItemsRunOnlyTheInitialPass) {
    PlanItem a = pt(4, "KAAA", 40, -100, 500), b = pt(4, "KBBB", 41, -100, 800);
    b.LegTime = 77;  // left from an earlier computation
    add(a);
    add(b);
    build();
    auto p = plan();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_NEAR(p[1].LegDist, distNm(a, b), 1e-6);
    EXPECT_NEAR(p[1].MagCourse, 360.0, 1e-9);  // due north: 0 becomes 360
    EXPECT_EQ(copyOf(p[1].LegTime), 77);
    EXPECT_EQ(copyOf(p[1].Alt), 800);
}

TEST_F(Compute, TopOfClimbInsertedOrNotWithTheSameAltitudes) {
    auto run = [&](int useTocBod) {
        PlanClear();
        set("UseTocBod", useTocBod);
        add(pt(4, "KAAA", 40, -100, 500));
        add(pt(3, "FAR", 42, -100));
        add(pt(3, "FARR", 44, -100));
        build();
        return plan();
    };
    auto with = run(1), without = run(0);
    ASSERT_EQ(with.size(), 4u);
    ASSERT_EQ(without.size(), 3u);
    const PlanItem& toc = with[1];
    EXPECT_EQ(copyOf(toc.Type), 11);
    EXPECT_STREQ(toc.Id, "TOC");
    EXPECT_STREQ(toc.Name, "Top of climb");
    EXPECT_EQ(copyOf(toc.Alt), 10000);  // 9500 rounded up
    EXPECT_EQ(copyOf(toc.Range), 20.0);
    EXPECT_EQ(copyOf(with[2].Alt), copyOf(without[1].Alt));
    EXPECT_EQ(copyOf(with[3].Alt), copyOf(without[2].Alt));
    EXPECT_EQ(copyOf(with[2].Alt), 9500);
    // The climb reaches 9000 ft after 9000 / 700 min at 120 kt (no wind).
    const double climbNm = 9000.0 / 700.0 / 60.0 * 120.0;
    EXPECT_NEAR(toc.LegDist, climbNm, 0.05 * climbNm);
    EXPECT_NEAR(toc.LegDist + with[2].LegDist, without[1].LegDist, 1e-6);
    EXPECT_NEAR(with[3].TotalDist, without[2].TotalDist, 1e-6);
}

TEST_F(Compute, ManualSpeedFliesEachItemsOwnSpeed) {
    set("SpeedMode", 1);
    set("UseTocBod", 0);
    const double speeds[] = {0, 111, 222, 133, 144};
    for (int i = 0; i < 5; ++i) {
        PlanItem p = pt(3, ("V" + std::to_string(i)).c_str(), 30 + i, 20);
        p.Speed = speeds[i];
        add(p);
    }
    build();
    auto p = plan();
    ASSERT_EQ(p.size(), 5u);
    for (int i = 1; i < 5; ++i) {
        EXPECT_NEAR(p[i].GroundSpeed, speeds[i], 1e-9) << i;
        EXPECT_NEAR(p[i].LegTime, p[i].LegDist / speeds[i] * 60, 1e-9) << i;
    }
}

TEST_F(Compute, WindStrongerThanTheAircraft) {
    set("UseTocBod", 0);
    // Cruise between VORs, 140 kt against a 200 kt head wind on the second leg.
    set("CruiseSpeed", 140);
    const double lats[] = {10, 11, 12, 13};
    for (double lat : lats) add(pt(3, "V", lat, 50));
    PlanItem p2;
    PlanGetItem(&p2, 2);
    p2.WindSpeed = 200;
    p2.WindDir = 180;  // blowing south, against a northbound leg
    PlanSetItem(&p2, 2);
    PlanItem p1;
    PlanGetItem(&p1, 1);
    p1.WindSpeed = 200;
    p1.WindDir = 180;
    PlanSetItem(&p1, 1);
    EXPECT_EQ(build(), 1);
    auto p = plan();
    EXPECT_EQ(copyOf(p[1].LegTime), 0);
    EXPECT_EQ(copyOf(p[2].LegTime), 0);
    EXPECT_EQ(copyOf(p[2].TotalFuel), 0);
    // The last leg blends 0.85 of 200 kt: 170 kt, still too strong.
    EXPECT_EQ(copyOf(p[3].LegTime), 0);
    // The error flag keeps the caller's value when nothing fails.
    PlanClear();
    add(pt(3, "A", 10, 50));
    add(pt(3, "B", 11, 50));
    add(pt(3, "C", 12, 50));
    int err = 5;
    PlanBuild(&err);
    EXPECT_EQ(err, 5);
}

TEST_F(Compute, PlanEndingInAStarNdbDescends) {
    set("UseTocBod", 1);
    add(pt(3, "VA", 40, 0.5));
    add(pt(3, "VB", 41, 0.5));
    add(pt(3, "VC", 42, 0.5));
    add(pt(21, "NDB", 42.5, 0.5, 1000));
    build();
    auto p = plan();
    bool hasBod = false;
    for (const auto& i : p) hasBod = hasBod || i.Type == 12;
    EXPECT_TRUE(hasBod);
    // Ending at a VOR instead: no descent.
    PlanClear();
    add(pt(3, "VA", 40, 0.5));
    add(pt(3, "VB", 41, 0.5));
    add(pt(3, "VC", 42, 0.5));
    add(pt(3, "VD", 42.5, 0.5, 1000));
    build();
    for (const auto& i : plan()) EXPECT_NE(copyOf(i.Type), 12);
}

// A whole flight: airport, two VORs, a fix, airport, with winds and a
// variation of 15 degrees east everywhere. Without top of climb and beginning
// of descent items the profile is: climb to VOR1 (the top of climb lies on that
// leg), cruise to VOR2 and the fix (the beginning of descent lies on the leg to
// the fix, which keeps its cruise values), descent to the destination.
TEST_F(Compute, RealisticPlanEveryField) {
    set("ClimbSpeed", 100), set("ClimbRate", 800), set("ClimbFuel", 10);
    set("CruiseSpeed", 140), set("CruiseFuel", 8);
    set("DescentSpeed", 150), set("DescentRate", 600), set("DescentFuel", 6);
    set("CruiseAlt", 7500), set("UseTocBod", 0);
    const double var = fillVariation(2731);  // 15.0018 degrees

    struct In { int type; const char* id; double lat, lon, alt, windSpeed, windToward; } in[] = {
        {4, "KAAA", 45.0, -120.0, 400, 0, 0},
        {3, "VOA", 45.5, -120.0, 0, 20, 90},
        {3, "VOB", 46.5, -120.0, 0, 30, 45},
        {9, "FIXA", 47.0, -119.0, 0, 0, 0},
        {4, "KBBB", 47.2, -119.0, 1200, 10, 270},
    };
    std::vector<PlanItem> items;
    for (const auto& i : in) {
        PlanItem p = pt(i.type, i.id, i.lat, i.lon, i.alt);
        p.WindSpeed = i.windSpeed;
        p.WindDir = i.windToward;
        items.push_back(p);
        add(p);
    }
    EXPECT_EQ(build(), 0);
    auto out = plan();
    ASSERT_EQ(out.size(), 5u);

    struct Leg { double V, flow; } legs[5] = {{0, 0}, {100, 10}, {140, 8}, {140, 8}, {150, 6}};
    std::vector<double> dist(5, 0), mc(5, 0), gs(5, 0), hdg(5, 0), time(5, 0), fuel(5, 0);
    for (int i = 1; i < 5; ++i) {
        dist[i] = distNm(items[i - 1], items[i]);
        mc[i] = courseDeg(items[i - 1], items[i]) + var;
        if (mc[i] <= 0) mc[i] += 360;
        // Leg wind: 85 % of the previous item's, 15 % of this item's.
        const double x = 0.85 * in[i - 1].windSpeed * std::cos(in[i - 1].windToward * kDeg) +
                         0.15 * in[i].windSpeed * std::cos(in[i].windToward * kDeg);
        const double y = 0.85 * in[i - 1].windSpeed * std::sin(in[i - 1].windToward * kDeg) +
                         0.15 * in[i].windSpeed * std::sin(in[i].windToward * kDeg);
        double toward = std::atan2(y, x) * kRad;
        if (toward < 0) toward += 360;
        triangle(legs[i].V, mc[i], std::hypot(x, y), toward, &gs[i], &hdg[i]);
        time[i] = dist[i] / gs[i] * 60;
        fuel[i] = legs[i].flow * time[i] / 60;
    }
    // The climb from 400 ft at 800 ft/min would pass 7500 ft before VOA.
    ASSERT_GT(400 + dist[1] / gs[1] * 60 * 800, 7500);
    // The fix's altitude is what the descent to KBBB needs, in whole thousands.
    const double need = std::ceil(std::trunc(1200 + dist[4] / gs[4] * 60 * 600) / 1000) * 1000;
    const double alt[5] = {400, 7500, 7500, std::min(need, 7500.0), 1200};

    double totalDist = 0, totalTime = 0, totalFuel = 0;
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(in[i].id);
        totalDist += dist[i], totalTime += time[i], totalFuel += fuel[i];
        EXPECT_EQ(copyOf(out[i].Type), in[i].type);
        EXPECT_NEAR(out[i].Alt, alt[i], 1e-9);
        EXPECT_NEAR(out[i].LegDist, dist[i], 1e-6);
        EXPECT_NEAR(out[i].MagCourse, mc[i], 1e-6);
        EXPECT_NEAR(out[i].GroundSpeed, gs[i], 1e-6);
        EXPECT_NEAR(out[i].Heading, hdg[i], 1e-6);
        EXPECT_NEAR(out[i].LegTime, time[i], 1e-6);
        EXPECT_NEAR(out[i].LegFuel, fuel[i], 1e-6);
        EXPECT_NEAR(out[i].TotalDist, totalDist, 1e-6);
        EXPECT_NEAR(out[i].TotalTime, totalTime, 1e-6);
        EXPECT_NEAR(out[i].TotalFuel, totalFuel, 1e-6);
        EXPECT_EQ(copyOf(out[i].WindSpeed), in[i].windSpeed);
        EXPECT_EQ(copyOf(out[i].Speed), 0);
    }
    EXPECT_EQ(compute::state().tocIndex, 1);
    EXPECT_EQ(compute::state().bodIndex, 3);
}

// The magnetic course of the leg after a beginning of descent is brought into
// 0..360 whether or not the beginning of descent becomes an item; its distance
// starts where the leg does.
TEST_F(Compute, CourseAfterTheBeginningOfDescentIsBroughtIntoRange) {
    descentAircraft();
    const double var = fillVariation(61895);  // magnetic courses gain 20.0006 degrees
    const PlanItem a = pt(3, "A", 40, -100, 10000);
    const PlanItem b = along(3, "B", a, 350, 60, 0);
    const PlanItem c = along(4, "C", b, 350, 60, 0);
    // The initial pass gives the leg to C 370 degrees.
    ASSERT_NEAR(courseDeg(b, c) + var, 370.0, 0.01);
    for (int useTocBod : {0, 1}) {
        SCOPED_TRACE(useTocBod);
        PlanClear();
        set("UseTocBod", useTocBod);
        add(a), add(b), add(c);
        build();
        const auto p = plan();
        ASSERT_EQ(p.size(), 3u + useTocBod);
        EXPECT_EQ(compute::state().bodIndex, 2);
        const PlanItem from = p[p.size() - 2], to = p.back();
        EXPECT_EQ(copyOf(from.Type), useTocBod ? 12 : 3);
        EXPECT_EQ(copyOf(to.Type), 4);
        EXPECT_NEAR(to.LegDist, distNm(from, c), 1e-6);
        EXPECT_NEAR(to.MagCourse, courseDeg(from, c) + var - 360, 1e-6);
        if (!useTocBod) {
            EXPECT_NEAR(to.MagCourse, 10.0, 0.01);
        }
    }
}

// Inserting a beginning of descent keeps what the leg computation gave the
// item after it: the ground speed and heading of its wind triangle, and with
// manual speed the manual speed of a leg that had none.
TEST_F(Compute, InsertedBeginningOfDescentKeepsTheLegsValues) {
    descentAircraft();
    set("UseTocBod", 1);
    const double var = fillVariation(61895);  // magnetic courses gain 20.0006 degrees
    // A, then B and C each about 60 NM further east along 40 N.
    const double step = 1.0 / std::cos(40 * kPi / 180);
    const PlanItem a = pt(3, "A", 40, -100, 10000), b = pt(3, "B", 40, -100 + step);
    auto fly = [&](const PlanItem& c, int* err) {
        PlanClear();
        add(a), add(b), add(c);
        *err = build();
        return plan();
    };

    {
        SCOPED_TRACE("wind on the leg");
        // 300 kt blowing west at C: the leg from B has 15 % of it, 45 kt.
        PlanItem c = pt(4, "C", 40, -100 + 2 * step);
        c.WindSpeed = 300, c.WindDir = 270;
        const double course = courseDeg(b, c) + var;
        const double x = 0.15 * 300 * std::cos(270 * kDeg), y = 0.15 * 300 * std::sin(270 * kDeg);
        double gs = 0, hdg = 0;
        triangle(120, course, std::hypot(x, y), into360(std::atan2(y, x) * kRad), &gs, &hdg);
        ASSERT_NEAR(gs, 76.7, 0.1);
        ASSERT_NEAR(hdg, 102.4, 0.1);
        int err = 0;
        const auto p = fly(c, &err);
        ASSERT_EQ(p.size(), 4u);
        ASSERT_EQ(copyOf(p[2].Type), 12);
        // From the beginning of descent the leg blends 85 % of the wind there
        // (more than half of 300 kt) and cannot be flown at 120 kt: C keeps the
        // values of its own triangle.
        EXPECT_EQ(err, 1);
        EXPECT_NEAR(p[3].GroundSpeed, gs, 1e-6);
        EXPECT_NEAR(p[3].Heading, hdg, 1e-6);
    }
    {
        SCOPED_TRACE("manual speed");
        // No speed of its own on the leg to C: it is flown at the manual
        // speed, and at 110 kt the descent needs 17000 ft.
        set("SpeedMode", 1), set("ManualSpeed", 110);
        PlanItem c = pt(4, "C", 40, -100 + 2 * step);
        int err = 0;
        const auto p = fly(c, &err);
        EXPECT_EQ(err, 0);
        ASSERT_EQ(p.size(), 4u);
        const PlanItem bod = p[2], to = p[3];
        ASSERT_EQ(copyOf(bod.Type), 12);
        EXPECT_EQ(copyOf(bod.Speed), 110);
        EXPECT_EQ(copyOf(to.Speed), 110);
        const double mc = courseDeg(bod, to) + var;
        double gs = 0, hdg = 0;
        triangle(110, mc, 0, 0, &gs, &hdg);
        EXPECT_NEAR(to.MagCourse, mc, 1e-6);
        EXPECT_NEAR(to.GroundSpeed, gs, 1e-6);
        EXPECT_NEAR(to.Heading, hdg, 1e-6);
        EXPECT_NEAR(to.LegTime, to.LegDist / gs * 60, 1e-6);
    }
}

}  // namespace
