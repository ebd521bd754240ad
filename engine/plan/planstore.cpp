// The flight plan store: one ordered list of plan items per process, used from
// the UI thread only.
#include "navengine.h"
#include "plan/plan_internal.h"

#include <cstdlib>
#include <cstring>

namespace {

struct Store {
    PlanItem* items = nullptr;
    int count = 0;
    int capacity = 0;
};

Store g_plan;

bool validIndex(int index) { return index >= 0 && index < g_plan.count; }

// Grows a full block by the navaid store's rule; on failure nothing changes.
bool grow() {
    const int cap = g_plan.capacity;
    const int next = cap + (cap > 64 ? cap / 4 : (cap <= 8 ? 4 : 16));
    void* p = std::realloc(g_plan.items, size_t(next) * sizeof(PlanItem));
    if (!p) return false;
    g_plan.items = static_cast<PlanItem*>(p);
    g_plan.capacity = next;
    return true;
}

void release() {
    std::free(g_plan.items);
    g_plan = Store{};
}

bool isSid(int type) { return type >= NAV_SID_VOR && type <= NAV_SID_FIX; }
bool isStar(int type) { return type >= NAV_STAR_VOR && type <= NAV_STAR_FIX; }

// The stored wind direction is where the wind blows toward; 0 means calm.
double reversedDirection(int from) {
    if (from < 0 || from > 360) from = (from % 360 + 360) % 360;
    if (from == 0) return 0.0;
    return from <= 180 ? from + 180.0 : from - 180.0;
}

}  // namespace

namespace plan {

const PlanItem* items() { return g_plan.items; }
int count() { return g_plan.count; }
int capacity() { return g_plan.capacity; }

}  // namespace plan

extern "C" {

KRV_API PlanItem* KRV_STDCALL PlanCreate(void) {
    release();
    g_plan.items = static_cast<PlanItem*>(std::calloc(plan::kInitialCapacity, sizeof(PlanItem)));
    g_plan.capacity = g_plan.items ? plan::kInitialCapacity : 0;
    return g_plan.items;
}

// An index outside the plan yields a zeroed item.
KRV_API void KRV_STDCALL PlanGetItem(PlanItem* out, int index) {
    if (!out) return;
    if (validIndex(index)) std::memcpy(out, &g_plan.items[index], sizeof(PlanItem));
    else std::memset(out, 0, sizeof(PlanItem));
}

KRV_API void KRV_STDCALL PlanSetItem(const PlanItem* item, int index) {
    if (item && validIndex(index)) std::memcpy(&g_plan.items[index], item, sizeof(PlanItem));
}

// Inserts before INDEX (INDEX == count appends). Refused when INDEX lies
// outside 0..count, when the plan is full or when the block cannot grow.
KRV_API int KRV_STDCALL PlanInsertItem(const PlanItem* item, int index) {
    if (!item || index < 0 || index >= plan::kMaxItems || index > g_plan.count) return 0;
    if (g_plan.count >= plan::kMaxItems) return 0;
    if (g_plan.count == g_plan.capacity && !grow()) return 0;
    std::memmove(&g_plan.items[index + 1], &g_plan.items[index],
                 size_t(g_plan.count - index) * sizeof(PlanItem));
    std::memcpy(&g_plan.items[index], item, sizeof(PlanItem));
    ++g_plan.count;
    return 1;
}

// Top of climb and beginning of descent take the variation at their position.
KRV_API int KRV_STDCALL PlanAddItem(const PlanItem* item) {
    if (!item) return 0;
    PlanItem copy;
    std::memcpy(&copy, item, sizeof(PlanItem));
    if (copy.Type == NAV_TOC || copy.Type == NAV_BOD) copy.MagDev = GetMagVar(copy.Lat, copy.Lon);
    return PlanInsertItem(&copy, g_plan.count);
}

KRV_API int KRV_STDCALL PlanDelItem(int index) {
    if (!validIndex(index)) return 0;
    std::memmove(&g_plan.items[index], &g_plan.items[index + 1],
                 size_t(g_plan.count - index - 1) * sizeof(PlanItem));
    --g_plan.count;
    return 1;
}

KRV_API void KRV_STDCALL PlanSwapItem(int a, int b) {
    if (!validIndex(a) || !validIndex(b) || a == b) return;
    PlanItem t;
    std::memcpy(&t, &g_plan.items[a], sizeof(PlanItem));
    std::memcpy(&g_plan.items[a], &g_plan.items[b], sizeof(PlanItem));
    std::memcpy(&g_plan.items[b], &t, sizeof(PlanItem));
}

KRV_API void KRV_STDCALL PlanClear(void) { release(); }

KRV_API void KRV_STDCALL PlanFree(void) { release(); }

KRV_API int KRV_STDCALL PlanGetCount(void) { return g_plan.count; }

KRV_API int KRV_STDCALL SetWind(int speed, int direction, int all, int index) {
    if (!validIndex(index)) return 0;
    const double toward = reversedDirection(direction);
    const int first = all ? 0 : index;
    const int last = all ? g_plan.count - 1 : index;
    for (int i = first; i <= last; ++i) {
        g_plan.items[i].WindSpeed = speed;
        g_plan.items[i].WindDir = toward;
    }
    return 1;
}

KRV_API int KRV_STDCALL PlanReverse(int) {
    for (int i = 0; i < g_plan.count; ++i)
        if (isSid(g_plan.items[i].Type)) return 2;
    for (int i = 0; i < g_plan.count; ++i)
        if (isStar(g_plan.items[i].Type)) return 3;
    for (int i = 0; i < g_plan.count / 2; ++i) PlanSwapItem(i, g_plan.count - 1 - i);
    return 1;
}

KRV_API int KRV_STDCALL RebuildPlan(void) {
    int error = 0;
    return PlanBuild(&error);
}

}  // extern "C"
