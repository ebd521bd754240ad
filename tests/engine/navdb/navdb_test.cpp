/*
 * Checks the main navaid array and its per-type index lists. It covers validation on add, capacity
 * growth, building and writing through the sub-arrays, clearing, the item limit, duplicate
 * detection and the comparators. Capacities are read through navdb::capacity and
 * navdb::subCapacity from the internal header. The fixture sets capacity 20000, prepares the
 * sub-arrays and sets duplicate mode 0 before each test.
 */
#include "navengine.h"
#include "navdb/navdb_internal.h"

#include <gtest/gtest.h>

#include <cstring>
#include "packedcopy.h"

namespace {

// The item is zero-initialised first, so the short strings used here stay terminated after
// strncpy.
BglItem navaid(int type, double lat, double lon, const char* name = "", const char* id = "") {
    BglItem b{};
    b.Type = int16_t(type);
    b.Lat = lat;
    b.Lon = lon;
    std::strncpy(b.Name, name, 30);
    std::strncpy(b.Id, id, 5);
    return b;
}

class NavDb : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(InitBglArray(20000), 0);
        InitSubArray();
        // Duplicate mode is global state that a test below changes, so it is reset here.
        SetDuplicateMode(0);
    }
    void TearDown() override {
        FreeSubArray();
        FreeBglArray();
    }
};

TEST_F(NavDb, RefusesBadTypesAndCoordinatesAcceptsTheLimits) {
    struct Case { int type; double lat, lon; bool accepted; } cases[] = {
        {0, 10, 10, false},   {-3, 10, 10, false},  {3, 90.5, 10, false},
        {3, 10, -180.1, false}, {3, -90.5, 0, false}, {3, 90, 10, true},
        {3, 10, -180, true},  {4, -90, 180, true},  {14, 1, 1, true},
    };
    int expected = 0;
    for (const auto& c : cases) {
        BglItem b = navaid(c.type, c.lat, c.lon);
        expected += c.accepted ? 1 : 0;
        // AddBglItem returns the new count, and a refused item leaves the count unchanged. Types 0
        // and below, and positions beyond ±90 or ±180, are refused, while the limits themselves
        // are accepted.
        EXPECT_EQ(AddBglItem(&b), expected) << c.type << " " << c.lat << " " << c.lon;
    }
    EXPECT_EQ(GetBglItemsCount(), expected);
}

TEST_F(NavDb, GrowthRuleStepsAndCopiesWhole) {
    // Each pair is traced from the code: adding one item past the initial capacity grows it, for
    // example 20000 to 25000, 8 to 12 and 40 to 56.
    struct Case { int initial; int grown; } cases[] = {{20000, 25000}, {8, 12}, {40, 56}, {64, 80}, {65, 81}, {1, 5}};
    for (const auto& c : cases) {
        ASSERT_NE(InitBglArray(c.initial), 0);
        for (int i = 0; i <= c.initial; ++i) {
            BglItem b = navaid(3, 1 + i % 80, 1, "VOR", "ABC");
            b.Alt = i;
            ASSERT_EQ(AddBglItem(&b), i + 1);
        }
        EXPECT_EQ(navdb::capacity(), c.grown) << "from " << c.initial;
        BglItem last{};
        GetBglItem(&last, c.initial);
        // The item at index `initial` is the first one past the old capacity, and its Alt and Name
        // are checked after the growth.
        EXPECT_EQ(copyOf(last.Alt), c.initial);
        EXPECT_STREQ(last.Name, "VOR");
    }
}

TEST_F(NavDb, SubArraysIndexByTypeAndAppend) {
    const int types[] = {3, 4, 3, 11, 1, 15, 4};
    for (int t : types) {
        BglItem b = navaid(t, 10, 10);
        AddBglItem(&b);
    }
    // Seven items, one of them of type 15; each list keeps main-array indexes in the order the
    // items were added.
    EXPECT_EQ(MainArrayToSubArrays(), 7);
    EXPECT_EQ(GetSubArrayCount(3), 2);
    EXPECT_EQ(GetSubArrayCount(4), 2);
    EXPECT_EQ(GetSubArrayCount(11), 1);
    EXPECT_EQ(GetSubArrayCount(1), 1);
    const int32_t* vors = GetSubDatabasePtr(3);
    EXPECT_EQ(vors[0], 0);
    EXPECT_EQ(vors[1], 2);
    // A second build without clearing lists every index twice.
    MainArrayToSubArrays();
    EXPECT_EQ(GetSubArrayCount(3), 4);
    EXPECT_EQ(GetSubDatabasePtr(3)[3], 2);

    BglItem changed = navaid(4, 20, 20, "CHANGED");
    // The second type-4 entry is main index 6, so SetSubArray writes through to item 6.
    SetSubArray(4, 1, &changed);
    BglItem back{};
    GetBglItem(&back, 6);
    EXPECT_STREQ(back.Name, "CHANGED");
    GetSubArray(4, 1, &back);
    EXPECT_EQ(copyOf(back.Lat), 20);

    EXPECT_EQ(AddSubArray(9, 5), 1);
    EXPECT_EQ(GetSubDatabasePtr(9)[0], 5);
    // AddSubArray returns the new list length and refuses type 0 with 0. Type 15 has no list at
    // all.
    EXPECT_EQ(AddSubArray(0, 5), 0);
    EXPECT_EQ(GetSubDatabasePtr(15), nullptr);
}

TEST_F(NavDb, ClearKeepsCapacities) {
    for (int i = 0; i < 1500; ++i) {
        BglItem b = navaid(9, 10, 10);
        AddBglItem(&b);
    }
    MainArrayToSubArrays();
    const int cap = navdb::subCapacity(9);
    // Holding 1500 entries grows the type-9 list by a quarter twice, and 1562.5 is truncated to
    // 1562.
    EXPECT_EQ(cap, 1562);  // 1000 -> 1250 -> 1562
    EXPECT_EQ(ClearBglArray(), 0);
    // With argument 0, every list from type 1 to 14 is emptied here, while both capacities are
    // kept.
    EXPECT_EQ(ClearSubArray(0), 0);
    EXPECT_EQ(GetBglItemsCount(), 0);
    for (int t = 1; t <= 14; ++t) EXPECT_EQ(GetSubArrayCount(t), 0);
    EXPECT_EQ(navdb::subCapacity(9), cap);
    EXPECT_EQ(navdb::capacity(), 20000);
}

TEST_F(NavDb, MainArrayEndsAt2048001Items) {
    ASSERT_NE(InitBglArray(2048000), 0);
    BglItem b = navaid(9, 10, 10);
    int n = 0;
    // The limit is 2048001 items. The next add returns 0 rather than the count, unlike the
    // refusals above.
    for (int i = 0; i < 2048001; ++i) n = AddBglItem(&b);
    EXPECT_EQ(n, 2048001);
    EXPECT_EQ(AddBglItem(&b), 0);
    EXPECT_EQ(GetBglItemsCount(), 2048001);
}

TEST_F(NavDb, DuplicateModeRefusesOtherValues) {
    // Setting 1 or 0 returns the mode just set. Setting 2 returns 0 and leaves the mode at 1.
    EXPECT_EQ(SetDuplicateMode(1), 1);
    EXPECT_EQ(SetDuplicateMode(2), 0);
    EXPECT_EQ(GetDuplicateMode(), 1);
    EXPECT_EQ(SetDuplicateMode(0), 0);
    EXPECT_EQ(GetDuplicateMode(), 0);
    EXPECT_EQ(DuplicateEntry("X", 1, 1), -1);
    EXPECT_EQ(IndexOfBglItem(nullptr, 1, 2), 0);
}

TEST_F(NavDb, DuplicateAirportByDistanceOrName) {
    // 0.027 degrees of latitude is about 3 km; 0.045 about 5 km.
    BglItem apt = navaid(4, 47.0, -122.0, "Seattle Tacoma  ");
    // An airport counts as a duplicate within about 3 km whatever its name. Up to about 5 km it
    // still counts when the trimmed name matches without regard to case. At 0.25 degrees it is
    // outside the search box. A VOR with the same name and position is not counted.
    AddBglItem(&apt);
    BglItem vor = navaid(3, 47.1, -122.0, "Far Field");
    AddBglItem(&vor);
    struct Case { const char* name; double lat, lon; int dup; } cases[] = {
        {"Other", 47.027, -122.0, 1},           // 3 km, names differ
        {"Other", 47.045, -122.0, 0},           // 5 km, names differ
        {"SEATTLE TACOMA\t", 47.045, -122.0, 1},  // 5 km, same trimmed name
        {"Seattle Tacoma", 47.25, -122.0, 0},   // 0.25 degrees: outside the box
        {"Far Field", 47.1, -122.0, 0},         // only airports count
    };
    for (const auto& c : cases) EXPECT_EQ(DuplicateAirport(c.name, c.lat, c.lon), c.dup) << c.name << " " << c.lat;
}

TEST_F(NavDb, ComparatorsOrderUnsignedBytes) {
    BglItem a = navaid(3, 1, 1, "ALPHA", "AB");
    BglItem b = navaid(9, 1, 1, "ALPHAB", "AC");
    BglItem c = navaid(3, 1, 1, "\xC4LPHA", "AB");
    EXPECT_EQ(CmpByName(&a, &b), -1);
    EXPECT_EQ(CmpByName(&b, &a), 1);
    // Bytes compare as unsigned, so 0xC4 sorts above 'A', and a shorter prefix sorts first. The
    // name and id comparators return -1, 0 or 1, while CmpByNav returns the type difference, 3 - 9
    // = -6.
    EXPECT_EQ(CmpByName(&a, &c), -1);  // 0xC4 sorts above 'A'
    EXPECT_EQ(CmpById(&a, &c), 0);
    EXPECT_EQ(CmpById(&b, &a), 1);
    EXPECT_EQ(CmpByNav(&a, &b), -6);
}

}  // namespace
