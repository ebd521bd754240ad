// What the plan dialog tests share: the application object, the engine's
// stores emptied for each test, and small record builders.
#pragma once
#include "navengine.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace plandlgtest {

// One application object for the whole program, never destroyed.
inline void needApp() {
    static int argc = 1;
    static char name[] = "test_plandialogs";
    static char* argv[] = {name, nullptr};
    if (!qApp) new QApplication(argc, argv);
}

// The engine's navaid database, index lists and plan, empty for each test.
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
};

inline BglItem navaid(int type, double lat, double lon, const char* id, const char* name, double magDev = 0) {
    BglItem b{};
    b.Type = int16_t(type);
    b.Lat = lat;
    b.Lon = lon;
    std::strncpy(b.Id, id, sizeof b.Id - 1);
    std::strncpy(b.Name, name, sizeof b.Name - 1);
    b.MagDev = magDev;
    b.ScanTag = -1;
    return b;
}

inline PlanItem planItem(const char* id, const char* name) {
    PlanItem p{};
    p.Type = 4;
    std::strncpy(p.Id, id, sizeof p.Id - 1);
    std::strncpy(p.Name, name, sizeof p.Name - 1);
    return p;
}

// The FIX index list as a vector of main-array indexes.
inline std::vector<int> fixIndexes() {
    std::vector<int> out;
    const int32_t* p = GetSubDatabasePtr(9);
    for (int i = 0; p && i < GetSubArrayCount(9); ++i) out.push_back(p[i]);
    return out;
}

}  // namespace plandlgtest
