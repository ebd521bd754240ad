// The navaids database window over a large database: filling its list with
// the map filter over the whole world, and sorting the list.
//
//   build/bench/bench_search [google benchmark flags]
//   (the figures of docs/PERFORMANCE.md: --benchmark_repetitions=5)
//
// The database: 2,000,000 navaids of every kind in turn (runways among them,
// which the list leaves out), spread evenly over the world, with names of
// one to three words from a list of 600 (so that many names share their first
// words, as real names do) and idents of 2 to 5 characters.
//
// - OnePass: one pass over the navaid array reading each record's type and
//   position, the least any filter over the array does.
// - Fill: the list filled with the map filter over the whole world, every
//   type shown (what "Da&tabase" does at level 1).
// - OpenWindow: the window made over that filter (fill, model, list view)
//   and shown offscreen, then destroyed; OpenWindow/empty: the same with
//   every type switched off, which lists nothing without reading the array
//   (the window's own cost); for information.
// - Sort/<by>/shell: the window's sort of the filled list; Sort/<by>/std:
//   std::sort of the same list with the same comparator (CmpByName, CmpById,
//   CmpByNav) called on the records. Both start from a copy of the filled
//   list, in array order.
// - Sort/name/plain-shell: the shell sort calling CmpByName on the records at
//   every comparison, for information (one iteration).
//
// At the end the program prints the ratios of the goals, from the medians
// when repetitions were asked for.
#include "search/searchlist.h"
#include "search/tfrmsearchbgl.h"

#include "navengine.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kNavaids = 2000000;

const int kKinds[] = {NAV_NDB, NAV_VOR, NAV_APT, NAV_FIX, NAV_ILS, NAV_ATIS,
                      NAV_IM,  NAV_MM,  NAV_OM,  NAV_RWY, NAV_JRT, NAV_VAWY};

std::vector<std::string> words() {
    const char* first[] = {"SAN", "SAINT", "LAKE", "PORT", "NEW", "FORT", "MOUNT", "GRAND", "NORTH", "SOUTH",
                           "EAST", "WEST", "BIG", "LITTLE", "RED", "BLUE", "GREEN", "BLACK", "WHITE", "OLD"};
    const char* syllables[] = {"BA", "CO", "DEN", "FAR", "GO", "HAL", "KIR", "LON", "MAR", "NOR",
                               "PEL", "QUIN", "ROS", "SAL", "TOR", "VAL", "WIN", "ZEL", "AN", "ER"};
    std::vector<std::string> out(std::begin(first), std::end(first));
    std::mt19937 rng(1);
    while (out.size() < 600) {
        std::string w;
        const int n = 2 + int(rng() % 3);
        for (int k = 0; k < n; ++k) w += syllables[rng() % std::size(syllables)];
        out.push_back(w);
    }
    return out;
}

void ensureDatabase() {
    static bool ready = false;
    if (ready) return;
    ready = true;
    InitBglArray(kNavaids);
    InitSubArray();
    const std::vector<std::string> list = words();
    std::mt19937 rng(2);
    const int side = int(std::sqrt(double(kNavaids) * 2));  // columns of longitude
    BglItem b;
    for (int i = 0; i < kNavaids; ++i) {
        std::memset(&b, 0, sizeof b);
        b.Type = int16_t(kKinds[i % std::size(kKinds)]);
        b.Lat = -89.5 + 179.0 * double(i / side) / double(kNavaids / side + 1);
        b.Lon = -179.5 + 359.0 * double(i % side) / side;
        const int idLen = 2 + int(rng() % 4);
        for (int k = 0; k < idLen; ++k) b.Id[k] = char(k == 0 || rng() % 3 ? 'A' + rng() % 26 : '0' + rng() % 10);
        std::string name = list[rng() % list.size()];
        for (int extra = int(rng() % 3); extra > 0; --extra) name += " " + list[rng() % list.size()];
        std::memcpy(b.Name, name.data(), std::min<size_t>(name.size(), 30));
        b.Freq = 112.5;
        b.Range = 40;
        b.ScanTag = -1;
        AddBglItem(&b);
    }
    MainArrayToSubArrays();
}

MapFilter wholeWorld() {
    MapFilter f;
    f.Shown.fill(true);
    return f;
}

// The filled list, in array order.
const std::vector<int32_t>& filledList() {
    static std::vector<int32_t> list;
    if (list.empty()) {
        ensureDatabase();
        NavIndexList l;
        FillFromMap(l, wholeWorld());
        list.assign(l.Items().begin(), l.Items().end());
    }
    return list;
}

void BM_OnePass(benchmark::State& state) {
    ensureDatabase();
    const BglItem* items = GetNavDatabasePtr();
    const int count = GetBglItemsCount();
    for (auto _ : state) {
        // Integer counts, so no chain of floating-point additions sets the pace.
        int64_t n = 0;
        for (int i = 0; i < count; ++i) {
            const BglItem& r = items[i];
            n += (r.Type > 0) + (r.Lat >= -90.0) + (r.Lon >= -180.0);
        }
        benchmark::DoNotOptimize(n);
    }
}

void BM_Fill(benchmark::State& state) {
    ensureDatabase();
    const MapFilter filter = wholeWorld();
    for (auto _ : state) {
        NavIndexList list;
        FillFromMap(list, filter);
        benchmark::DoNotOptimize(list.Count());
    }
    state.counters["listed"] = double(filledList().size());
}

void BM_OpenWindow(benchmark::State& state, bool listed) {
    ensureDatabase();
    MapFilter filter = wholeWorld();
    if (!listed) filter.Shown.fill(false);
    for (auto _ : state) {
        TfrmSearchBgl window("", filter, SearchContext{});
        window.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(window.IndexList.Count());
    }
}

using EngineCmp = int (*)(const BglItem*, const BglItem*);

EngineCmp comparatorOf(SortMethod m) {
    return m == SortMethod::Name ? CmpByName : m == SortMethod::Id ? CmpById : CmpByNav;
}

void BM_SortShell(benchmark::State& state, SortMethod method) {
    const std::vector<int32_t>& base = filledList();
    for (auto _ : state) {
        std::vector<int32_t> list = base;
        SortIndexList(list.data(), int(list.size()), method);
        benchmark::DoNotOptimize(list.data());
    }
}

void BM_SortStd(benchmark::State& state, SortMethod method) {
    const std::vector<int32_t>& base = filledList();
    const BglItem* db = GetNavDatabasePtr();
    const EngineCmp cmp = comparatorOf(method);
    for (auto _ : state) {
        std::vector<int32_t> list = base;
        std::sort(list.begin(), list.end(), [&](int32_t a, int32_t b) { return cmp(db + a, db + b) < 0; });
        benchmark::DoNotOptimize(list.data());
    }
}

void BM_SortPlainShell(benchmark::State& state) {
    const std::vector<int32_t>& base = filledList();
    const BglItem* db = GetNavDatabasePtr();
    for (auto _ : state) {
        std::vector<int32_t> list = base;
        ShellSortIndices(list.data(), int(list.size()),
                         [&](int32_t a, int32_t b) { return CmpByName(db + a, db + b) > 0; });
        benchmark::DoNotOptimize(list.data());
    }
}

// Keeps each benchmark's time (its median when repeated) for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const double s = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
            if (r.run_type == Run::RT_Aggregate) {
                if (r.aggregate_name == "median") seconds[r.run_name.str()] = s;
            } else if (!seconds.count(r.run_name.str()) || r.repetitions <= 1) {
                seconds[r.run_name.str()] = s;
            }
        }
    }
    void ratio(const char* what, const std::string& a, const std::string& b, double goal) {
        if (!seconds.count(a) || !seconds.count(b)) return;
        const double r = seconds[a] / seconds[b];
        std::printf("%-40s %10.2f ms / %9.2f ms = %6.2f", what, seconds[a] * 1e3, seconds[b] * 1e3, r);
        if (goal > 0) std::printf("  (goal <= %.1f) %s", goal, r <= goal ? "ok" : "MISSED");
        std::printf("\n");
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The window reads and writes its placement in the settings folder: a
    // folder of the benchmark's own.
    const std::filesystem::path settings = std::filesystem::temp_directory_path() / "krv-bench-search-settings";
    std::filesystem::create_directories(settings);
    setenv("KORVANE_SETTINGS", settings.c_str(), 1);
    QApplication app(argc, argv);

    benchmark::RegisterBenchmark("OnePass", BM_OnePass)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Fill", BM_Fill)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("OpenWindow", BM_OpenWindow, true)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("OpenWindow/empty", BM_OpenWindow, false)->Unit(benchmark::kMillisecond);
    const std::pair<SortMethod, const char*> methods[] = {
        {SortMethod::Name, "name"}, {SortMethod::Id, "id"}, {SortMethod::Kind, "kind"}};
    for (const auto& [method, name] : methods) {
        benchmark::RegisterBenchmark((std::string("Sort/") + name + "/shell").c_str(), BM_SortShell, method)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("Sort/") + name + "/std").c_str(), BM_SortStd, method)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("Sort/name/plain-shell", BM_SortPlainShell)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    reporter.ratio("fill (map filter, whole world) / one pass", "Fill", "OnePass", 1.5);
    reporter.ratio("open the window / one pass", "OpenWindow", "OnePass", 0);
    reporter.ratio("open the window / empty window", "OpenWindow", "OpenWindow/empty", 0);
    reporter.ratio("sort by name: shell / std::sort", "Sort/name/shell", "Sort/name/std", 3);
    reporter.ratio("sort by ident: shell / std::sort", "Sort/id/shell", "Sort/id/std", 0);
    reporter.ratio("sort by kind: shell / std::sort", "Sort/kind/shell", "Sort/kind/std", 0);
    reporter.ratio("plain shell sort by name / std::sort", "Sort/name/plain-shell/iterations:1", "Sort/name/std", 0);
    benchmark::Shutdown();
    return 0;
}
