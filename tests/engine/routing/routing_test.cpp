#include "navengine.h"
#include "geodesy/geodesy_internal.h"
#include "routing/posindex.h"
#include "routing/routing_internal.h"
#include "navitems.h"
#include "settings.h"
#include "settingskey.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>
#include "packedcopy.h"

namespace {

constexpr double kNmDeg = 1852.0 / 111130.0;  // degrees of latitude per NM, about

BglItem nav(int type, const char* id, double lat, double lon) {
    BglItem b = krvtest::navaid(type, id, lat, lon);
    b.Alt = 100;
    return b;
}

PlanItem item(int type, const char* id, double lat, double lon) { return krvtest::planItem(type, id, lat, lon); }

std::vector<std::string> ids() {
    std::vector<std::string> out;
    PlanItem p;
    for (int i = 0; i < PlanGetCount(); ++i) {
        PlanGetItem(&p, i);
        out.push_back(p.Id);
    }
    return out;
}

std::vector<std::string> g_progress;
void KRV_STDCALL progress(const char* name) { g_progress.push_back(name); }

class Routing : public ::testing::Test {
protected:
    void SetUp() override {
        InitBglArray(100);
        InitSubArray();
        InitMvTable(0);
        PlanCreate();
        PlanClear();
        g_progress.clear();
        // Record 0 is never a candidate.
        add(nav(3, "ZERO", 0.001, 0.001));
        krv::Settings::Instance().writeString(krv::SettingsKey, "AltitudeMode", "0");
        krv::Settings::Instance().writeString(krv::SettingsKey, "SpeedMode", "0");
    }
    void TearDown() override {
        PlanFree();
        FreeSubArray();
        FreeBglArray();
    }
    void add(const BglItem& b) {
        const int before = GetBglItemsCount();
        ASSERT_EQ(AddBglItem(&b), before + 1);
    }
    void index() {
        ClearSubArray(0);
        MainArrayToSubArrays();
    }
    void plan(std::vector<PlanItem> items) {
        PlanClear();
        for (auto& p : items) PlanAddItem(&p);
    }
};

TEST(RoutingText, FixNamesAndCoordinates) {
    EXPECT_EQ(routing::fixName(0), "AAAA");
    EXPECT_EQ(routing::fixName(1), "AAAB");
    EXPECT_EQ(routing::fixName(2), "AAAC");
    EXPECT_EQ(routing::fixName(26), "AABA");
    EXPECT_EQ(routing::fixName(26 * 26 * 26 * 26 - 1), "ZZZZ");
    EXPECT_EQ(routing::coordinateText(45.5), "+45d30m0.00s");
    EXPECT_EQ(routing::coordinateText(-122.25), "-122d15m0.00s");
    EXPECT_EQ(routing::coordinateText(0), "+0d0m0.00s");
    EXPECT_EQ(routing::coordinateText(10.99999999), "+11d0m0.00s");
}

TEST_F(Routing, FirstTargetMidpointOrOneAverageOut) {
    // Leg of 150 NM along the equator band with 100 NM average: target at 75 NM.
    // Two VORs: one at 75 NM, one at 100 NM; the midpoint one wins.
    const double lat = 10.0;
    auto at = [&](double nm) { return nm * kNmDeg / std::cos(lat * geodesy::kDegToRad); };
    add(nav(3, "MID", lat, at(75)));
    add(nav(3, "HUND", lat, at(100)));
    index();
    plan({item(4, "A", lat, 0), item(4, "B", lat, at(150))});
    PlanAutoRoute(100, 0, 0, 22, 0, progress);
    EXPECT_EQ(ids(), (std::vector<std::string>{"A", "MID", "B"}));
    EXPECT_EQ(g_progress, (std::vector<std::string>{"MID"}));

    // A 500 NM leg: the first target lies 100 NM out.
    plan({item(4, "A", lat, 0), item(4, "B", lat, at(500))});
    PlanAutoRoute(100, 0, 0, 22, 0, nullptr);
    auto got = ids();
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(got[1], "HUND");
}

TEST_F(Routing, ShortLegUnchangedAndUselessCandidateRefused) {
    add(nav(3, "NEAR", 20.3, 0.0));
    index();
    plan({item(4, "A", 20, 0), item(4, "B", 21, 0)});  // 60 NM
    PlanAutoRoute(100, 1, 1, 22, 1, nullptr);
    EXPECT_EQ(ids(), (std::vector<std::string>{"A", "B"}));

    // The only navaid lies beside the start: nearest to the target but no
    // 1000 m closer to the destination than the start.
    PlanClear();
    FreeBglArray();
    InitBglArray(10);
    add(nav(3, "ZERO", 0.001, 0.001));
    add(nav(3, "SIDE", 30.0, -0.5));
    index();
    plan({item(4, "A", 30, 0), item(4, "B", 30, 4)});  // about 208 NM east
    PlanAutoRoute(50, 0, 0, 22, 0, nullptr);
    EXPECT_EQ(ids(), (std::vector<std::string>{"A", "B"}));
}

TEST_F(Routing, GeneratedFixesAreNamedAndAddedToTheDatabase) {
    routing::fixCounter() = 25;
    index();
    plan({item(4, "A", 45.5, -122.25), item(4, "B", 45.5, -118.0)});  // about 180 NM
    const int before = GetBglItemsCount();
    PlanAutoRoute(50, 0, 1, 22, 0, progress);
    auto got = ids();
    ASSERT_GE(got.size(), 4u);
    EXPECT_EQ(got[1], "AAAZ");
    EXPECT_EQ(got[2], "AABA");
    EXPECT_EQ(g_progress[0], "AAAZ");
    PlanItem fix;
    PlanGetItem(&fix, 1);
    EXPECT_EQ(copyOf(fix.Type), 9);
    EXPECT_EQ(copyOf(fix.Alt), -2);
    EXPECT_EQ(copyOf(fix.Range), 40.0);
    EXPECT_EQ(std::string(fix.Name).rfind("+45d", 0), 0u) << fix.Name;
    const int added = GetBglItemsCount() - before;
    EXPECT_EQ(added, int(got.size()) - 2);
    BglItem rec;
    GetBglItem(&rec, before);
    EXPECT_STREQ(rec.Id, "AAAZ");
    EXPECT_EQ(copyOf(rec.Alt), -1);
    EXPECT_EQ(copyOf(rec.ScanTag), 0);
    EXPECT_EQ(GetSubArrayCount(9), added);
    EXPECT_EQ(GetSubDatabasePtr(9)[0], before);
}

TEST_F(Routing, FixStandInAndNavaidsAlreadyInThePlan) {
    // A fix at the midpoint with a VOR 10 km away: the VOR goes into the plan.
    add(nav(9, "FIXA", 40.0, 1.0));
    add(nav(1, "NDBF", 40.1, 1.0));   // 11 km, but an NDB later in the array
    add(nav(3, "VORA", 40.09, 1.0));  // 10 km
    index();
    plan({item(4, "A", 40, 0), item(4, "B", 40, 2)});  // 92 NM, 60 NM average
    PlanAutoRoute(60, 0, 0, 22, 0, nullptr);
    EXPECT_EQ(ids(), (std::vector<std::string>{"A", "NDBF", "B"}));  // first VOR or NDB in array order

    // The midpoint VOR is already in the plan (it is the departure): not taken twice.
    PlanClear();
    FreeBglArray();
    InitBglArray(10);
    add(nav(3, "ZERO", 0.001, 0.001));
    add(nav(3, "MIDV", 40.0, 1.0));
    index();
    PlanItem dep = item(3, "MIDV", 40.0, 1.0);
    plan({dep, item(4, "B", 40, 1.0 + 4)});
    PlanAutoRoute(60, 0, 0, 22, 0, nullptr);
    for (size_t i = 1; i < ids().size(); ++i) EXPECT_NE(ids()[i], "MIDV");
}

TEST_F(Routing, RoutingStopsAtTheFirstStarItem) {
    add(nav(3, "V50", 50.0, 2.0));
    index();
    PlanItem star1 = item(20, "S1", 50.0, 4.0), star2 = item(20, "S2", 50.0, 4.5);
    plan({item(4, "A", 50, 0), star1, star2, item(4, "B", 50, 5)});
    PlanAutoRouteEx(60, 0, 0, 22, 0, nullptr, 3, 1, 0, 0, 9000, 0);
    EXPECT_EQ(ids(), (std::vector<std::string>{"A", "V50", "S1", "S2", "B"}));
}

TEST_F(Routing, MarkersAreLeftOutOfTheIndexesAndTheApproachNavaidLeadsIn) {
    // Destination airport at 60N 10E, reached from a VOR 20 km west of it.
    // A VOR 8 km west of the airport lies on the way in; one 6 km north of it
    // is nearer but 17 degrees off the direction of travel (a score of 1.67
    // times its distance).
    add(nav(3, "INB", 60.0, 10.0 - 0.1434));
    add(nav(3, "OFF", 60.054, 10.0));
    index();
    PlanItem toc = item(11, "TOC", 60, 8), bod = item(12, "BOD", 60, 9.8);
    plan({item(4, "A", 60, 7.5), toc, item(3, "MIDX", 60, 9.642), bod, item(4, "DEST", 60, 10)});
    PlanAutoRouteEx(200, 1, 0, 22, 0, nullptr, -1, -1, 1, 250, 9000, 2);
    EXPECT_EQ(ids(), (std::vector<std::string>{"A", "MIDX", "INB", "DEST"}));
    PlanItem inb;
    PlanGetItem(&inb, 2);
    EXPECT_EQ(copyOf(inb.Alt), 9000);    // manual altitude mode
    EXPECT_EQ(copyOf(inb.Speed), 250);   // manual speed
}

// The index must give exactly what a scan of the whole array in array order
// gives: smallest engine distance, lowest index on ties, record 0 skipped.
TEST_F(Routing, IndexEqualsThePlainScan) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> la(-89.9, 89.9), lo(-179.9, 179.9);
    const int types[] = {1, 3, 4, 9, 2, 10};
    for (int i = 0; i < 5000; ++i) {
        BglItem b = nav(types[i % 6], "N", la(rng), lo(rng));
        add(b);
        if (i % 97 == 0) add(b);  // exact duplicates: ties
    }
    auto scan = [](const std::vector<int>& ts, double lat, double lon, double* best) {
        const BglItem* db = GetNavDatabasePtr();
        int found = -1;
        for (int i = 1; i < GetBglItemsCount(); ++i) {
            if (std::find(ts.begin(), ts.end(), int(db[i].Type)) == ts.end()) continue;
            const double d = geodesy::distanceCourse(lat, lon, db[i].Lat, db[i].Lon, nullptr);
            if (found == -1 || d < *best) found = i, *best = d;
        }
        return found;
    };
    const std::vector<std::vector<int>> sets = {{3, 9}, {3, 9, 1}, {3, 9, 1, 4}, {4}};
    for (int round = 0; round < 2; ++round) {
        for (int q = 0; q < 400; ++q) {
            const double lat = la(rng), lon = lo(rng);
            const auto& ts = sets[q % sets.size()];
            double d1 = 0, d2 = 0;
            const int a = routing::RouteIndex::instance().nearest(ts, lat, lon, &d1);
            const int b = scan(ts, lat, lon, &d2);
            ASSERT_EQ(a, b) << lat << " " << lon;
            // Queries right on a record with a duplicate.
            const BglItem& r = GetNavDatabasePtr()[1 + q * 7 % (GetBglItemsCount() - 1)];
            ASSERT_EQ(routing::RouteIndex::instance().nearest(ts, r.Lat, r.Lon, &d1), scan(ts, r.Lat, r.Lon, &d2));
        }
        // Appended records are found before the next rebuild too.
        for (int i = 0; i < 50; ++i) add(nav(9, "NEW", la(rng), lo(rng)));
    }
}

}  // namespace
