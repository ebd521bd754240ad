/*
 * Tests the in-memory plan store. The cases cover how its capacity grows, the 800-item limit,
 * insert, delete, swap and set with indexes outside the plan, SetWind, PlanReverse with procedure
 * items, and the variation given to climb and descent points. Each test numbers its items through
 * Alt, and alts reads them back in plan order. TearDown also clears the variation entries, because
 * one test adds an entry with AddMvItem.
 */
#include "navengine.h"
#include "plan/plan_internal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

PlanItem item(int type, double alt, double lat = 10, double lon = 20) {
    PlanItem p{};
    p.Type = type;
    p.Lat = lat;
    p.Lon = lon;
    p.Alt = alt;
    // MagDev 77 is a marker value: an item whose variation is not replaced on adding keeps 77.
    p.MagDev = 77;
    std::snprintf(p.Id, sizeof p.Id, "W%d", int(alt) % 1000);
    return p;
}

// The Alt of every item in order; tests number their items through Alt.
std::vector<int> alts() {
    std::vector<int> out;
    for (int i = 0; i < PlanGetCount(); ++i) {
        PlanItem p;
        PlanGetItem(&p, i);
        out.push_back(int(p.Alt));
    }
    return out;
}

class PlanStore : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(PlanCreate(), nullptr);
        ClearMvItems();
    }
    void TearDown() override {
        PlanFree();
        ClearMvItems();
    }
    static void fill(int n, int type = NAV_VOR) {
        for (int i = 0; i < n; ++i) {
            PlanItem p = item(type, i);
            ASSERT_EQ(PlanAddItem(&p), 1);
        }
    }
};

TEST_F(PlanStore, GrowsLikeTheNavaidStoreAndKeepsItems) {
    EXPECT_EQ(plan::capacity(), 20);
    EXPECT_EQ(PlanGetCount(), 0);
    // Each pair gives a count reached and the capacity expected at that point: 20 holds 20, then
    // adding the 21st, 37th, 53rd and 69th item grows it to 36, 52, 68 and 85.
    struct Step { int count, capacity; } steps[] = {{20, 20}, {21, 36}, {37, 52}, {53, 68}, {69, 85}};
    int have = 0;
    for (const auto& s : steps) {
        for (; have < s.count; ++have) {
            PlanItem p = item(NAV_VOR, have);
            ASSERT_EQ(PlanAddItem(&p), 1);
        }
        EXPECT_EQ(plan::capacity(), s.capacity) << "at " << s.count;
    }
    auto a = alts();
    for (int i = 0; i < have; ++i) ASSERT_EQ(a[size_t(i)], i);

    PlanClear();
    EXPECT_EQ(PlanGetCount(), 0);
    // Clearing releases the storage, so the capacity drops to 0 and the next add allocates only 4
    // slots.
    EXPECT_EQ(plan::capacity(), 0);
    PlanItem p = item(NAV_VOR, 5);
    EXPECT_EQ(PlanAddItem(&p), 1);  // allocates again, small
    EXPECT_EQ(plan::capacity(), 4);
    EXPECT_EQ(alts(), std::vector<int>{5});
}

TEST_F(PlanStore, HoldsAtMost800Items) {
    fill(800);
    PlanItem p = item(NAV_VOR, 9999);
    EXPECT_EQ(PlanAddItem(&p), 0);
    EXPECT_EQ(PlanInsertItem(&p, 800), 0);
    EXPECT_EQ(PlanInsertItem(&p, 0), 0);  // full: no 801st item at the front either
    EXPECT_EQ(PlanGetCount(), 800);
    EXPECT_EQ(alts().front(), 0);
    // Deleting the last item makes room again, so an insert at the front then succeeds.
    ASSERT_EQ(PlanDelItem(799), 1);
    EXPECT_EQ(PlanInsertItem(&p, 0), 1);
    EXPECT_EQ(alts().front(), 9999);
}

TEST_F(PlanStore, InsertBeforeAnIndexOrAtTheEnd) {
    fill(3);
    PlanItem p = item(NAV_NDB, 50);
    EXPECT_EQ(PlanInsertItem(&p, 3), 1);  // index == count appends
    p.Alt = 60;
    EXPECT_EQ(PlanInsertItem(&p, 1), 1);
    p.Alt = 70;
    EXPECT_EQ(PlanInsertItem(&p, 0), 1);
    // Worked through: 0,1,2 → append 50 → 0,1,2,50 → 60 before index 1 → 0,60,1,2,50 → 70 before
    // index 0 → 70,0,60,1,2,50.
    EXPECT_EQ(alts(), (std::vector<int>{70, 0, 60, 1, 2, 50}));
    // Beyond the end or before the start nothing is inserted.
    EXPECT_EQ(PlanInsertItem(&p, 7), 0);
    EXPECT_EQ(PlanInsertItem(&p, -1), 0);
    EXPECT_EQ(PlanGetCount(), 6);
}

TEST_F(PlanStore, DeleteSwapSetAndIndexesOutsideThePlan) {
    fill(4);
    EXPECT_EQ(PlanDelItem(1), 1);
    EXPECT_EQ(alts(), (std::vector<int>{0, 2, 3}));
    // On 0,2,3, swapping indexes 0 and 2 gives 3,2,0.
    PlanSwapItem(0, 2);
    EXPECT_EQ(alts(), (std::vector<int>{3, 2, 0}));
    PlanItem p = item(NAV_FIX, 42);
    PlanSetItem(&p, 1);
    EXPECT_EQ(alts(), (std::vector<int>{3, 42, 0}));

    // Outside the plan: no change, and a read yields an empty item.
    EXPECT_EQ(PlanDelItem(3), 0);
    EXPECT_EQ(PlanDelItem(-1), 0);
    PlanSwapItem(0, 3);
    PlanSetItem(&p, 3);
    PlanSetItem(&p, -1);
    EXPECT_EQ(alts(), (std::vector<int>{3, 42, 0}));
    PlanItem out = item(NAV_VOR, 1);
    PlanGetItem(&out, 3);
    // An out-of-range read overwrites the whole output with an empty item rather than leaving the
    // old values.
    EXPECT_EQ(+out.Type, 0);
    EXPECT_EQ(+out.Alt, 0.0);
}

TEST_F(PlanStore, SetWindStoresWhereTheWindBlows) {
    fill(5);
    // Each case gives speed, direction the wind blows from, item index, and the expected stored
    // direction toward. The table pins the mapping: 270 gives 90, 1 gives 181, 181 gives 1, 360
    // gives 180, 180 gives 360 and 0 stays 0.
    struct Case { int speed, from, index; double toward; } cases[] = {
        {20, 270, 3, 90}, {10, 180, 1, 360}, {5, 0, 0, 0}, {7, 1, 2, 181},
        {8, 181, 4, 1}, {9, 360, 0, 180}, {3, 90, 2, 270},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SetWind(c.speed, c.from, 0, c.index), 1);
        PlanItem p;
        PlanGetItem(&p, c.index);
        EXPECT_EQ(+p.WindSpeed, c.speed) << c.from;
        EXPECT_EQ(+p.WindDir, c.toward) << c.from;
    }
    // Only the given item changes.
    PlanItem p;
    PlanGetItem(&p, 3);
    EXPECT_EQ(+p.WindSpeed, 20);
    EXPECT_EQ(+p.WindDir, 90);

    // A nonzero third argument sets the same wind on every item; 45 is stored as 225.
    EXPECT_EQ(SetWind(30, 45, 1, 2), 1);
    for (int i = 0; i < 5; ++i) {
        PlanGetItem(&p, i);
        EXPECT_EQ(+p.WindSpeed, 30);
        EXPECT_EQ(+p.WindDir, 225);
    }
    EXPECT_EQ(SetWind(1, 1, 0, -1), 0);
    // Even when setting all items, an index outside 0..count-1 is refused and nothing changes.
    EXPECT_EQ(SetWind(1, 1, 1, 5), 0);
    PlanGetItem(&p, 4);
    EXPECT_EQ(+p.WindSpeed, 30);
}

TEST_F(PlanStore, ReverseSwapsEndsAndRefusesProcedures) {
    fill(5);
    EXPECT_EQ(PlanReverse(0), 1);
    EXPECT_EQ(alts(), (std::vector<int>{4, 3, 2, 1, 0}));
    PlanDelItem(0);
    EXPECT_EQ(PlanReverse(0), 1);
    EXPECT_EQ(alts(), (std::vector<int>{0, 1, 2, 3}));

    // Codes: 1 means the plan was reversed, 2 that a SID item is present, 3 that a STAR item is
    // present. In the mixed case the SID item decides the code. Types 18, 19, 23 and 14 do not
    // block reversing.
    struct Case { std::vector<int> types; int code; } cases[] = {
        {{NAV_SID_VOR}, 2}, {{NAV_SID_FIX}, 2}, {{NAV_STAR_NDB}, 3}, {{NAV_STAR_FIX}, 3},
        {{NAV_STAR_VOR, NAV_SID_NDB}, 2}, {{18, 19, 23, 14}, 1},
    };
    for (const auto& c : cases) {
        PlanClear();
        fill(2);
        for (size_t k = 0; k < c.types.size(); ++k) {
            PlanItem p = item(c.types[k], 10 + int(k));
            PlanAddItem(&p);
        }
        const auto before = alts();
        const int code = PlanReverse(0);
        EXPECT_EQ(code, c.code) << c.types.front();
        // A refused reverse must leave the order as it was.
        if (code != 1) {
            EXPECT_EQ(alts(), before);
        }
    }
}

TEST_F(PlanStore, ClimbAndDescentPointsTakeTheLocalVariation) {
    const uint16_t entry = 1000;  // -5.4932 degrees as a correction
    // The variation entry sits at 10, 20, near the items added at 10.2, 19.9. Only TOC and BOD
    // items take its value in place of their own MagDev 77.
    AddMvItem(&entry, 10, 20);
    struct Case { int type; double magDev; } cases[] = {
        {NAV_TOC, -5.4932}, {NAV_BOD, -5.4932}, {NAV_VOR, 77}, {NAV_FIX, 77},
    };
    for (const auto& c : cases) {
        PlanItem p = item(c.type, 1, 10.2, 19.9);
        ASSERT_EQ(PlanAddItem(&p), 1);
        PlanGetItem(&p, PlanGetCount() - 1);
        EXPECT_NEAR(+p.MagDev, c.magDev, 1e-4) << c.type;
    }
}

}  // namespace
