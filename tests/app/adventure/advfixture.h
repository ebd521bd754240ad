// What the adventure tests share: the application object, the engine's plan
// store, a plan builder and byte views of records.
#pragma once
#include "advrecord.h"
#include "navitems.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace advtest {

inline void needApp() {
    static int argc = 1;
    static char name[] = "test_adventure";
    static char* argv[] = {name, nullptr};
    if (!qApp) new QApplication(argc, argv);
}

inline void needPlanStore() {
    static const bool ready = [] {
        PlanCreate();
        return true;
    }();
    (void)ready;
    PlanClear();
}

// The plan store holds one item per TYPE, with the given altitudes (0 where
// ALTS runs short).
inline void setPlan(const std::vector<int>& types, const std::vector<double>& alts = {}) {
    PlanClear();
    for (size_t i = 0; i < types.size(); ++i) {
        char id[24];
        std::snprintf(id, sizeof id, "W%zu", i);
        PlanItem p = krvtest::planItem(types[i], id, 40 + double(i), -3 - double(i), i < alts.size() ? alts[i] : 0);
        PlanAddItem(&p);
    }
}

inline std::vector<uint8_t> bytesOf(const void* data, size_t size) {
    auto p = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(p, p + size);
}
inline std::vector<uint8_t> bytesOf(const AdventureRecord& r) { return bytesOf(&r, sizeof r); }

}  // namespace advtest
