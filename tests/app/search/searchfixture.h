// What the search tests share: the engine's stores emptied for each test and
// records put into them.
#pragma once
#include "navengine.h"
#include "navitems.h"
#include "packedcopy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace searchtest {

// A record of TYPE with the fields the search looks at.
inline BglItem rec(int type, const char* id, const char* name, double lat, double lon, double freq = 0) {
    BglItem b = krvtest::navaid(type, id, lat, lon, name);
    b.Freq = freq;
    b.ScanTag = -1;
    return b;
}

// A runway: ident, position, heading, length and width in feet.
inline BglItem runway(const char* id, double lat, double lon, double heading, double lengthFt = 8000,
                      double widthFt = 150) {
    BglItem b = rec(NAV_RWY, id, id, lat, lon);
    b.Course = heading;
    b.Range = lengthFt;
    b.MagDev = widthFt;
    return b;
}

// An ILS: ident, position, localizer course, frequency.
inline BglItem ils(const char* id, double lat, double lon, double course, double freq) {
    BglItem b = rec(NAV_ILS, id, id, lat, lon, freq);
    b.Course = course;
    return b;
}

// The engine's navaid array and index lists, and the plan, empty for each
// test.
class EngineTest : public testing::Test {
protected:
    void SetUp() override {
        static const bool ready = [] {
            InitBglArray(64);
            InitSubArray();
            PlanCreate();
            return true;
        }();
        (void)ready;
        ClearBglArray();
        ClearSubArray(0);
        ClearMvItems();
        PlanClear();
    }
    void TearDown() override { PlanClear(); }

    // Adds RECORDS and builds the index lists again; their main indices.
    std::vector<int> load(const std::vector<BglItem>& records) {
        std::vector<int> at;
        for (const BglItem& b : records) {
            at.push_back(GetBglItemsCount());
            EXPECT_EQ(AddBglItem(&b), at.back() + 1) << b.Id;
        }
        ClearSubArray(0);
        MainArrayToSubArrays();
        return at;
    }

    static BglItem item(int index) {
        BglItem b;
        GetBglItem(&b, index);
        return b;
    }
    static std::string idOf(int index) {
        const BglItem b = item(index);
        return std::string(b.Id, strnlen(b.Id, sizeof b.Id));
    }
};

}  // namespace searchtest
