// Automatic routing over small and large databases.
//
//   build/bench/bench_routing
//
// Routes of 100, 1,000 and 3,000 NM with a 50 NM average leg over databases
// of 20,000 and 2,000,000 navaids spread over the world (VORs, NDBs,
// airports and fixes). Fixes are not generated, so the database stays the
// same between iterations; the position index is built before timing starts
// (BM_IndexBuild measures that once-per-database cost on its own).
#include "navengine.h"
#include "routing/posindex.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

namespace {

int g_loaded = 0;

void load(int navaids) {
    if (g_loaded == navaids) return;
    FreeSubArray();
    FreeBglArray();
    InitBglArray(navaids + 16);
    InitSubArray();
    std::mt19937 rng(1234);
    std::uniform_real_distribution<double> u(-1.0, 1.0), lo(-180.0, 180.0);
    const int types[] = {3, 1, 4, 9, 9, 9};
    BglItem b;
    for (int i = 0; i < navaids; ++i) {
        std::memset(&b, 0, sizeof b);
        b.Type = int16_t(types[i % 6]);
        b.Lat = std::asin(u(rng)) * 57.29577951308232;  // uniform over the sphere
        b.Lon = lo(rng);
        std::snprintf(b.Id, sizeof b.Id, "N%d", i % 10000);
        std::snprintf(b.Name, sizeof b.Name, "NAVAID %d", i);
        AddBglItem(&b);
    }
    MainArrayToSubArrays();
    PlanCreate();
    g_loaded = navaids;
}

void route(double nm) {
    PlanClear();
    PlanItem a, z;
    std::memset(&a, 0, sizeof a);
    a.Type = 4;
    a.Lat = 35.0;
    a.Lon = -100.0;
    std::strcpy(a.Id, "DEP");
    z = a;
    std::strcpy(z.Id, "ARR");
    z.Lon = a.Lon + nm / 60.0 / 0.8191520442889918;  // along the 35th parallel, about
    PlanAddItem(&a);
    PlanAddItem(&z);
    PlanAutoRoute(50, 1, 0, 22, 1, nullptr);
}

void BM_Route(benchmark::State& state) {
    load(int(state.range(0)));
    route(double(state.range(1)));  // warms the index
    for (auto _ : state) route(double(state.range(1)));
    state.counters["items"] = PlanGetCount();
}

void BM_IndexBuild(benchmark::State& state) {
    load(int(state.range(0)));
    for (auto _ : state) {
        routing::PositionIndex ix;
        ix.build(9);
        benchmark::DoNotOptimize(ix.size());
    }
}

BENCHMARK(BM_Route)->ArgsProduct({{20000}, {100, 1000, 3000}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IndexBuild)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Route)->ArgsProduct({{2000000}, {100, 1000, 3000}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IndexBuild)->Arg(2000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
