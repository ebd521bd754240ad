/*
 * Checks the magnetic variation lookup. A table of 16-bit entries, one per whole degree of
 * latitude and longitude, is filled by AddMvItem and read by GetMvItem and GetMagVar. When no
 * entry has been stored, GetMagVar instead returns the MagDev of the nearest VOR in the navaid
 * array, or of the nearest one in the VOR index list when that list is filled. The fixture creates
 * the table, the navaid array and the sub-arrays for each test and frees all three afterwards.
 */
#include "navengine.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// 181 latitudes (-90..90) times 360 longitudes (0..359).
constexpr int kEntries = 65160;

// Latitude varies fastest. For example, (10, 20) is 100 + 3620 = 3720, and (-90, 359) is 64979,
// which is kEntries - 181.
int entryIndex(int lat, int lon) { return (lat + 90) + lon * 181; }

void setEntry(int lat, int lon, uint16_t value) { AddMvItem(&value, lat, lon); }

// Sums every entry, which shows that refused writes left nothing behind and that clearing zeroed
// the whole table.
long tableSum() {
    long sum = 0;
    for (int i = 0; i < kEntries; ++i) sum += GetMvItem(i);
    return sum;
}

class MagVar : public ::testing::Test {
protected:
    void SetUp() override {
        InitMvTable(kEntries);
        ASSERT_NE(InitBglArray(100), 0);
        InitSubArray();
    }
    void TearDown() override {
        FreeMvTable();
        FreeSubArray();
        FreeBglArray();
    }

    static void addNavaid(int type, double lat, double lon, double magDev) {
        BglItem b{};
        b.Type = int16_t(type);
        b.Lat = lat;
        b.Lon = lon;
        b.MagDev = magDev;
        ASSERT_GT(AddBglItem(&b), 0);
    }
};

TEST_F(MagVar, TableStoresByLatitudeThenLongitudeAndCounts) {
    EXPECT_EQ(MagTableExists(), 0);
    uint16_t v = 1234;
    // AddMvItem returns the number of entries stored so far, and MagTableExists turns 1 once there
    // is at least one.
    EXPECT_EQ(AddMvItem(&v, 10, 20), 1);
    EXPECT_EQ(GetMvItem(entryIndex(10, 20)), 1234);
    v = 4321;
    EXPECT_EQ(AddMvItem(&v, -90, 359), 2);
    EXPECT_EQ(GetMvItem(kEntries - 181), 4321);
    EXPECT_EQ(GetMvCount(), 2);
    EXPECT_EQ(MagTableExists(), 1);

    EXPECT_EQ(ClearMvItems(), 0);
    EXPECT_EQ(GetMvCount(), 0);
    EXPECT_EQ(MagTableExists(), 0);
    EXPECT_EQ(tableSum(), 0);
}

TEST_F(MagVar, PositionsOutsideTheTableAreRefused) {
    setEntry(0, 0, 7);
    struct Case { int lat, lon; } cases[] = {{-91, 0}, {91, 0}, {0, -1}, {0, 360}, {90, 360}, {-1000000, 5}};
    const uint16_t v = 0xFFFF;
    for (const auto& c : cases) {
        // Positions outside -90..90 and 0..359 are refused, as is a null value. The call still
        // returns the current count, 1, and the table is left unchanged.
        EXPECT_EQ(AddMvItem(&v, c.lat, c.lon), 1) << c.lat << "," << c.lon;
    }
    EXPECT_EQ(AddMvItem(nullptr, 0, 0), 1);
    EXPECT_EQ(GetMvCount(), 1);
    EXPECT_EQ(tableSum(), 7);
    // Reads outside 0..kEntries-1 return 0.
    EXPECT_EQ(GetMvItem(-1), 0);
    EXPECT_EQ(GetMvItem(kEntries), 0);
}

TEST_F(MagVar, EntriesBecomeCorrectionsToTheTrueCourse) {
    // An entry maps to value * 360 / 65536 degrees and comes back negated as a correction. 1000
    // gives 5.4932, so the result is -5.4932. 65000 gives 357.0557, which is -2.9443 after
    // wrapping, so the result is +2.9443. The position rounds to the nearest degree, with halves
    // going up, and the longitude wraps by 360. So -0.6 gives 359, -0.5 latitude gives 0, and
    // 1080.2 gives 0.
    setEntry(0, 0, 1000);
    setEntry(0, 359, 65000);
    setEntry(1, 0, 16384);   // 90 degrees
    setEntry(0, 1, 32768);   // 180 degrees
    struct Case { double lat, lon, var; } cases[] = {
        {0, 0, -5.4932}, {0, -0.4, -5.4932}, {0, 359.6, -5.4932}, {0, 0.4, -5.4932},
        {0, -0.6, 2.9443}, {0, 359.4, 2.9443},
        {0.5, 0, -90},     {-0.5, 0, -5.4932}, {0, 0.6, -180},
        {0, 2, 0},  // empty entry
        // far outside the usual ranges: still inside the table
        {0, -720.6, 2.9443}, {0, 1080.2, -5.4932}, {95, 12, 0},
    };
    // Both the return form and the out-parameter form must give the same value for each case.
    for (const auto& c : cases) {
        EXPECT_NEAR(GetMagVar(c.lat, c.lon), c.var, 1e-4) << c.lat << "," << c.lon;
        double ex = 99;
        GetMagVarEx(c.lat, c.lon, &ex);
        EXPECT_NEAR(ex, c.var, 1e-4);
    }
}

TEST_F(MagVar, WithoutTableTheNearestVorGivesTheVariation) {
    // Only VORs count, so a nearer NDB or airport is ignored. The VORs at (10,12) and (10,8) are
    // equally far from (10,10), and the one added first wins.
    EXPECT_EQ(GetMagVar(10, 10), 0.0);  // no VOR at all
    addNavaid(NAV_NDB, 10, 10, -50);   // nearer, but not a VOR
    addNavaid(NAV_VOR, 10, 12, 4.5);
    addNavaid(NAV_VOR, 20, 10, -7.25);
    addNavaid(NAV_APT, 10.1, 10, 33);
    addNavaid(NAV_VOR, 10, 8, 1.5);     // as near as the first VOR
    EXPECT_EQ(GetMagVar(10, 10), 4.5);  // the first of equals wins
    EXPECT_EQ(GetMagVar(19, 10), -7.25);
    EXPECT_EQ(GetMagVar(10, 7), 1.5);
}

TEST_F(MagVar, IndexListAndMainArrayAgree) {
    // VORs scattered between other navaids, many at equal distances from the
    // sample points; the index list holds them in reverse order.
    int n = 0;
    for (int lat = -80; lat <= 80; lat += 20) {
        for (int lon = -170; lon <= 170; lon += 40) {
            // Every third navaid is an NDB, and each gets MagDev n, so the station that answers
            // can be told from its value.
            addNavaid(n % 3 == 0 ? NAV_NDB : NAV_VOR, lat, lon, n);
            ++n;
        }
    }
    std::vector<double> plain;
    for (int lat = -90; lat <= 90; lat += 10)
        for (int lon = -180; lon <= 180; lon += 10) plain.push_back(GetMagVar(lat, lon));
    // addNavaid fills only the main array, so the first pass scans it. The reverse-order list
    // below then has to give the same answers, ties included.
    ASSERT_EQ(GetSubArrayCount(NAV_VOR), 0);
    const BglItem* items = GetNavDatabasePtr();
    for (int i = GetBglItemsCount() - 1; i >= 0; --i)
        if (items[i].Type == NAV_VOR) AddSubArray(NAV_VOR, i);
    ASSERT_GT(GetSubArrayCount(NAV_VOR), 0);
    size_t k = 0;
    for (int lat = -90; lat <= 90; lat += 10)
        for (int lon = -180; lon <= 180; lon += 10)
            EXPECT_EQ(GetMagVar(lat, lon), plain[k++]) << lat << "," << lon;
}

TEST_F(MagVar, EvenAnAntipodalStationCounts) {
    // The longest distance the engine's constants give stays below the
    // lookup's bound, so no station is ever too far.
    addNavaid(NAV_VOR, 0, 180, 9);
    // A VOR at the antipode is still found.
    EXPECT_EQ(GetMagVar(0, 0), 9.0);
    EXPECT_EQ(GetMagVar(0.0001, -0.0001), 9.0);
}

TEST_F(MagVar, LookupLeavesTheLastCourse) {
    addNavaid(NAV_VOR, 0, 10, 3);
    // GetBearing on two identical points returns the last course computed. This checks that
    // neither form of GetMagVar changes that course.
    const double east = GetBearing(0, 0, 0, 1);
    GetMagVar(40, 40);                      // nearest-VOR form
    EXPECT_EQ(GetBearing(5, 5, 5, 5), east);
    setEntry(0, 0, 1000);
    GetMagVar(1, 1);                        // table form
    EXPECT_EQ(GetBearing(5, 5, 5, 5), east);
}

}  // namespace
