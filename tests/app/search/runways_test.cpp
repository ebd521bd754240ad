// Runways, airports and ILS: reciprocal idents, the runways of an airport,
// the ILS of each runway end, the airport of a runway, and the indexed
// answers against the plain walk over the index lists.
#include "searchfixture.h"
#include "search/runways.h"

#include "scanner/airwaynet.h"

#include <cmath>
#include <random>

namespace {

using namespace searchtest;

constexpr double kPi = 3.14159265358979323846;
constexpr double kEarth = 6367311.808277459;  // metres, the sphere of DistanceAndCourse

// The point DISTANCE metres from (LAT, LON) on the initial course COURSE.
std::pair<double, double> destination(double lat, double lon, double course, double distance) {
    // d is the distance as an angle at the sphere's centre, c the course and p1 the start
    // latitude, all in radians, so that the great-circle destination formula below works on the
    // same sphere as DistanceAndCourse.
    const double d = distance / kEarth, c = course * kPi / 180, p1 = lat * kPi / 180;
    const double p2 = std::asin(std::sin(p1) * std::cos(d) + std::cos(p1) * std::sin(d) * std::cos(c));
    // The longitude is not wrapped: going east from 179.9 can give a value above 180, so callers
    // that need a valid longitude clamp it, as the random test does.
    const double l2 = lon * kPi / 180 +
                      std::atan2(std::sin(c) * std::sin(d) * std::cos(p1), std::cos(d) - std::sin(p1) * std::sin(p2));
    return {p2 * 180 / kPi, l2 * 180 / kPi};
}

// ---- reciprocal idents ----------------------------------------------------------

TEST(RunwayIdents, TheOtherEndSwapsSidesAndAddsOrTakes18) {
    // RunwayListIdent shows an ident with its reciprocal: numbers 0 to 18 gain 18 and 19 to 36
    // lose 18 (19 gives 1), L and R swap in the case they were written, C stays, and trailing
    // blanks go ("9R  " gives "9R/27L"). An ident with no leading number, three or more digits or
    // an unknown letter ("H1", "N", "1234", "1X", "") is shown alone.
    const std::pair<const char*, const char*> cases[] = {
        {"9L", "9L/27R"},  {"27R", "27R/9L"}, {"18", "18/36"}, {"19", "19/1"},   {"36C", "36C/18C"},
        {"0", "0/18"},     {"9", "9/27"},     {"9l", "9l/27r"}, {"9R  ", "9R/27L"}, {"H1", "H1"},
        {"H0", "H0"},      {"N", "N"},        {"", ""},       {"1234", "1234"},  {"1X", "1X"},
    };
    // The ident is quoted in the failure message so that empty and blank-padded idents can be told
    // apart.
    for (const auto& [ident, shown] : cases) EXPECT_EQ(RunwayListIdent(ident), shown) << '"' << ident << '"';
    // An ident with no reciprocal gives an empty string, not the ident itself.
    EXPECT_EQ(ReciprocalRunwayIdent("H1"), "");
    EXPECT_EQ(ReciprocalRunwayIdent("16C"), "34C");
}

TEST(RunwayIdents, AngleDifferencesLieWithin0And180) {
    // Each row is two headings and their expected difference: the smaller angle between them, from
    // 0 to 180, so 10 and 350 give 20, and 725 reduces to 5 before comparing.
    const double cases[][3] = {{10, 350, 20}, {350, 10, 20}, {0, 180, 180}, {272, 92, 180},
                               {725, 5, 0},   {-90, 90, 180}, {1, 2, 1}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(AngleDifference(c[0], c[1]), c[2]) << c[0] << " " << c[1];
}

// ---- the runways of an airport ---------------------------------------------------

class RunwayTest : public EngineTest {};

TEST_F(RunwayTest, AnAirportHasTheRunwaysWithin5000Metres) {
    const double lat = 47.45, lon = -122.31;
    // 4900 m north lies inside the 5000 m limit and 5100 m east lies outside it, so the limit
    // itself is tested from both sides.
    const auto [nLat, nLon] = destination(lat, lon, 0, 4900);
    const auto [fLat, fLon] = destination(lat, lon, 90, 5100);
    const std::vector<int> at = load({
        rec(NAV_APT, "KSEA", "SEATTLE TACOMA INTL", lat, lon),
        runway("16L", lat + 0.01, lon, 163),
        runway("FAR", fLat, fLon, 90),               // 5100 m away
        runway("34R", nLat, nLon, 343),              // 4900 m away
        runway("OTH", lat + 0.29, lon + 0.29, 10),   // within 0.3 degrees, 38 km away
        runway("H1", lat - 0.005, lon + 0.005, 0),
    });
    // The runways come in array order. FAR fails the distance rule, and OTH passes the 0.3 degree
    // box but not the distance, which shows the box alone is not enough.
    EXPECT_EQ(RunwaysOfAirport(item(at[0])), (std::vector<int32_t>{at[1], at[3], at[5]}));

    // Each runway record gives its own row, so the two ends 16L and 34R appear as two rows and are
    // not merged.
    const std::vector<RunwayRow> rows = RunwayRowsOfAirport(item(at[0]));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Id, "16L/34R");
    // Length and width are the runway() defaults of 8000 and 150 feet; "---/---" means neither end
    // has an ILS.
    EXPECT_EQ(rows[0].Length, "8000");
    EXPECT_EQ(rows[0].Width, "150");
    EXPECT_EQ(rows[0].Heading, "163");
    EXPECT_EQ(rows[0].Ils, "---/---");
    EXPECT_EQ(rows[1].Id, "34R/16L");
    EXPECT_EQ(rows[2].Id, "H1");
    EXPECT_EQ(rows[2].Index, at[5]);
}

TEST_F(RunwayTest, LengthWidthAndHeadingAreRounded) {
    // Rounding to the nearest whole number: 7999.5 gives 8000, 149.4 gives 149 and 89.6 gives 90.
    BglItem r = runway("9L", 10.0, 10.0, 89.6, 7999.5, 149.4);
    const std::vector<int> at = load({rec(NAV_APT, "APT", "AIRPORT", 10.0, 10.0), r});
    const std::vector<RunwayRow> rows = RunwayRowsOfAirport(item(at[0]));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Id, "9L/27R");
    EXPECT_EQ(rows[0].Length, "8000");
    EXPECT_EQ(rows[0].Width, "149");
    EXPECT_EQ(rows[0].Heading, "90");
}

// ---- the ILS of a runway ---------------------------------------------------------

struct IlsPlacement {
    double bearingFromRunway;  // where the ILS stands, seen from the runway
    double distance;           // metres from the runway
    double course;             // localizer course
    // Shown in the ILS text with two decimals: 110.3 gives "110.30".
    double freq;
};

// One runway heading, the ILS records placed around it in order, and the expected IlsText, written
// as "first end/second end" with "---" for an end without one.
struct IlsCase {
    const char* what;
    double heading;
    std::vector<IlsPlacement> ils;
    const char* expected;
};

// The rule, spelt out by walkIls below: an ILS counts when it is closer than the runway's length
// (8000 ft is 2438 m), its localizer course is within 5 degrees of its course to the runway, and
// that course is within 5 degrees of the heading or its opposite. The end whose course is below
// 180 is First. With heading 272, for example, a course of 272 matches the heading, and 272 is not
// below 180, so it gives "---/110.30".
TEST_F(RunwayTest, EachEndGetsTheIlsAlignedWithIt) {
    // The runway at (47, 8), 8000 ft (2438 m) long. An ILS whose course to the
    // runway is C stands on bearing C + 180 from it.
    const IlsCase cases[] = {
        {"one ILS aligned with 272: the second end", 272, {{92, 1500, 272, 110.3}}, "---/110.30"},
        {"one ILS aligned with 92: the first end", 272, {{272, 1500, 92, 109.9}}, "109.90/---"},
        {"both ends", 90, {{270, 1200, 90, 110.3}, {90, 1200, 270, 111.5}}, "110.30/111.50"},
        {"a later ILS replaces an earlier one", 90, {{270, 1200, 90, 110.3}, {270, 900, 90, 108.7}}, "108.70/---"},
        {"localizer course 4.9 degrees off the course to the runway", 90, {{270, 1200, 94.9, 110.3}}, "110.30/---"},
        {"localizer course 6 degrees off the course to the runway", 90, {{270, 1200, 96, 110.3}}, "---/---"},
        {"course to the runway 4.9 degrees off the heading", 90, {{274.9, 1200, 94.9, 110.3}}, "110.30/---"},
        {"course to the runway 5.1 degrees off the heading", 90, {{275.1, 1200, 95.1, 110.3}}, "---/---"},
        {"farther than the runway is long", 90, {{270, 2500, 90, 110.3}}, "---/---"},
        {"heading 180: the two ends apart", 180, {{0, 1200, 180, 110.3}, {180, 1200, 0, 111.5}}, "111.50/110.30"},
        {"heading 360: the two ends apart", 360, {{180, 1200, 0, 110.3}, {0, 1200, 180, 111.5}}, "110.30/111.50"},
    };
    for (const IlsCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case loads its own records; without this, the ILS from earlier cases would stay in
        // the array.
        ClearBglArray();
        // The runway sits on the airport's own point so that RunwayRowsOfAirport finds it and its
        // row can be checked as well.
        std::vector<BglItem> records{rec(NAV_APT, "APT", "AIRPORT", 47.0, 8.0), runway("RWY", 47.0, 8.0, c.heading)};
        for (const IlsPlacement& p : c.ils) {
            const auto [lat, lon] = destination(47.0, 8.0, p.bearingFromRunway, p.distance);
            records.push_back(ils("IXYZ", lat, lon, p.course, p.freq));
        }
        const std::vector<int> at = load(records);
        // The same text is expected both from IlsOfRunway directly and from the airport's runway
        // row.
        EXPECT_EQ(IlsText(IlsOfRunway(item(at[1]))), c.expected);
        const std::vector<RunwayRow> rows = RunwayRowsOfAirport(item(at[0]));
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].Ils, c.expected);
    }
}

// ---- the airport of a runway ------------------------------------------------------

TEST_F(RunwayTest, ARunwayBelongsToTheFirstAirportWithin7000Metres) {
    const auto [nearLat, nearLon] = destination(40.0, 20.0, 45, 1000);
    const auto [farLat, farLon] = destination(40.0, 20.0, 0, 6900);
    const auto [outLat, outLon] = destination(40.0, 20.0, 180, 8000);
    // FAR comes first in the array but is farther away, at 6900 m, than NEAR, at 1000 m.
    const std::vector<int> at = load({
        rec(NAV_APT, "FAR", "LISTED FIRST", farLat, farLon),
        rec(NAV_APT, "NEAR", "LISTED SECOND", nearLat, nearLon),
        runway("9", 40.0, 20.0, 90),
        runway("LONE", outLat, outLon, 0),  // 8 km from the nearest airport
    });
    // The first airport in list order within 7000 m wins, not the nearest one; LONE is at least
    // 7000 m from both airports, so it gets -1.
    EXPECT_EQ(AirportOfRunway(item(at[2])), at[0]);
    EXPECT_EQ(AirportOfRunway(item(at[3])), -1);
}

// ---- the indexes answer as the plain walk ----------------------------------------

// The rules walked over whole index lists.
std::vector<int32_t> walkRunways(const BglItem& a) {
    std::vector<int32_t> out;
    // The rules walk the runway index list in its order, which is the order the indexed answer
    // must give.
    const int32_t* list = GetSubDatabasePtr(NAV_RWY);
    for (int p = 0; p < GetSubArrayCount(NAV_RWY); ++p) {
        BglItem r;
        GetBglItem(&r, list[p]);
        // The cheap degree box comes first, then the great-circle distance. Longitudes are
        // subtracted without wrapping, so points on the two sides of the date line never match
        // here, and the index must agree with that.
        if (std::fabs(r.Lat - a.Lat) < 0.3 && std::fabs(r.Lon - a.Lon) < 0.3 &&
            DistanceAndCourse({a.Lat, a.Lon}, {r.Lat, r.Lon}).Distance < 5000)
            out.push_back(list[p]);
    }
    return out;
}

// The first airport in index order inside a 0.15 degree box and under 7000 m from the runway, or
// -1 when there is none.
int32_t walkAirport(const BglItem& r) {
    const int32_t* list = GetSubDatabasePtr(NAV_APT);
    for (int p = 0; p < GetSubArrayCount(NAV_APT); ++p) {
        BglItem a;
        GetBglItem(&a, list[p]);
        if (std::fabs(r.Lat - a.Lat) < 0.15 && std::fabs(r.Lon - a.Lon) < 0.15 &&
            DistanceAndCourse({r.Lat, r.Lon}, {a.Lat, a.Lon}).Distance < 7000)
            return list[p];
    }
    return -1;
}

RunwayIls walkIls(const BglItem& r) {
    RunwayIls out;
    const int32_t* list = GetSubDatabasePtr(NAV_ILS);
    // fmod keeps the sign, so a negative heading needs 360 added: -90 gives 270, and its opposite
    // o is 90. A heading of 360 becomes 0, with opposite 180.
    double h = std::fmod(r.Course, 360.0);
    if (h < 0) h += 360;
    const double o = std::fmod(h + 180, 360.0);
    for (int p = 0; p < GetSubArrayCount(NAV_ILS); ++p) {
        BglItem i;
        GetBglItem(&i, list[p]);
        if (std::fabs(i.Lat - r.Lat) > 0.5 || std::fabs(i.Lon - r.Lon) > 0.5) continue;
        // The course is measured from the ILS to the runway point, so an ILS before a runway end
        // looks along that end's heading.
        const DistanceCourse dc = DistanceAndCourse({i.Lat, i.Lon}, {r.Lat, r.Lon});
        // Range holds the length in feet, and 0.3048 turns it into metres. The test is written as
        // !(a < b), so a NaN distance is rejected too.
        if (!(dc.Distance < r.Range * 0.3048) || AngleDifference(dc.Course, i.Course) >= 5) continue;
        // Headings h and o lie 180 degrees apart, so at most one can be within 5 degrees of the
        // course. A later match overwrites an earlier one on the same end.
        if (AngleDifference(dc.Course, h) < 5)
            (h < 180 ? out.First : out.Second) = list[p];
        else if (AngleDifference(dc.Course, o) < 5)
            (o < 180 ? out.First : out.Second) = list[p];
    }
    // An end with no match keeps the value RunwayIls starts with.
    return out;
}

TEST_F(RunwayTest, IndexedAnswersEqualThePlainWalk) {
    // Dense airports, runways and ILS around a city, over a cell corner, by
    // the date line and near a pole, so that boxes reach over cell edges.
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(-1, 1);
    // A dense city, the corner at (10, 20), a point next to the date line and one near the pole,
    // where clamping stacks many points on latitude 90.
    const std::pair<double, double> centres[] = {{47.5, -122.3}, {10.0, 20.0}, {0.0, 179.9}, {89.8, 0.0}};
    std::vector<BglItem> records;
    int n = 0;
    for (const auto& [lat, lon] : centres) {
        auto near = [&](double spread) {
            const double la = std::clamp(lat + spread * u(rng), -90.0, 90.0);
            const double lo = std::clamp(lon + spread * u(rng), -180.0, 180.0);
            return std::pair{la, lo};
        };
        // Each centre has 300 airports, each with 3 runways and one ILS per runway: 1200 airports,
        // 3600 runways and 3600 ILS in all.
        for (int k = 0; k < 300; ++k) {
            auto [la, lo] = near(0.6);
            records.push_back(rec(NAV_APT, "A", "APT", la, lo));
            for (int r = 0; r < 3; ++r) {
                auto [rl, ro] = near(0.6);
                // The first runway lies within 0.02 degrees of its airport, so most airports own
                // at least one; the other two spread over 0.6 degrees.
                if (r == 0) rl = la + 0.02 * u(rng), ro = lo + 0.02 * u(rng);
                // The idents run from 1 to 36, headings are uniform in [0, 360), and a length of
                // 9000 ft lets an ILS stand up to 2743 m away.
                records.push_back(runway(std::to_string(++n % 36 + 1).c_str(), std::clamp(rl, -90.0, 90.0),
                                         std::clamp(ro, -180.0, 180.0), 360 * (u(rng) + 1) / 2, 9000));
                // An ILS near its end, roughly aligned with it.
                const BglItem& rw = records.back();
                // The localizer follows either end's heading, give or take 3 degrees. The ILS
                // stands 500 to 1500 m behind it, so its course to the runway is its own course.
                const double course = rw.Course + (rng() % 2 ? 0 : 180) + 3 * u(rng);
                const auto [il, io] = destination(rw.Lat, rw.Lon, course + 180, 1000 + 500 * u(rng));
                // destination can leave the valid range near the pole and the date line, so the
                // point is clamped like the other records.
                records.push_back(ils("I", std::clamp(il, -90.0, 90.0), std::clamp(io, -180.0, 180.0), course, 110));
            }
        }
    }
    load(records);
    int withRunways = 0, withIls = 0, withAirport = 0;
    for (int i = 0; i < GetBglItemsCount(); ++i) {
        const BglItem b = item(i);
        if (b.Type == NAV_APT) {
            const std::vector<int32_t> found = RunwaysOfAirport(b);
            // ASSERT stops at the first mismatch and reports the main index of that record.
            ASSERT_EQ(found, walkRunways(b)) << i;
            withRunways += !found.empty();
        } else if (b.Type == NAV_RWY) {
            const RunwayIls got = IlsOfRunway(b), want = walkIls(b);
            ASSERT_EQ(got.First, want.First) << i;
            ASSERT_EQ(got.Second, want.Second) << i;
            withIls += got.First >= 0 || got.Second >= 0;
            const int32_t airport = AirportOfRunway(b);
            ASSERT_EQ(airport, walkAirport(b)) << i;
            withAirport += airport >= 0;
        }
    }
    // The data must exercise every answer.
    EXPECT_GT(withRunways, 500);
    // These thresholds make sure the comparison is not passed by empty answers: over 1000 of the
    // 3600 runways must have an ILS and an airport.
    EXPECT_GT(withIls, 1000);
    EXPECT_GT(withAirport, 1000);
}

}  // namespace
