// The FltPln export over a large database, against writing the same lines
// without pairing runways with their airports.
//
//   build/bench/bench_exports [google benchmark flags]
//   (the figures of docs/PERFORMANCE.md: --benchmark_repetitions=5)
//
// The database: 30,000 airports spread evenly over the world (away from the
// poles), each with two runways within 3 km (60,000 runways), an ILS for one
// end of every third runway, 6,000 VOR, 6,000 NDB and 1,000 ATIS stations.
// As a database build writes them, the airports come area by area (10 x 10
// degrees), each followed by its runways and ILS; with KRV_BENCH_SCATTERED
// set they come in random order instead (for information).
//
// - FltPln: the export as the window and kvn run it: the runway ends list
//   (each runway's airport through the position index, which is rebuilt at
//   every iteration, and the ILS of each end), its sort, and the file.
// - WriteOnly: the same file from a runway ends list made beforehand in
//   runway order with no pairing and no ILS lookup: the same number of lines
//   through the same writer.
//
// - Collect: the runway ends list alone (pairing, ILS, sort), for
//   information.
//
// At the end the program prints the ratio of the goal (FltPln at most twice
// WriteOnly), from the medians when repetitions were asked for.
#include "search/dataexports.h"
#include "search/navposindex.h"

#include "navengine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kAirports = 30000;
constexpr int kRunwaysPerAirport = 2;
constexpr int kVors = 6000, kNdbs = 6000, kAtis = 1000;

BglItem record(int type, const std::string& id, const std::string& name, double lat, double lon) {
    BglItem b;
    std::memset(&b, 0, sizeof b);
    b.Type = int16_t(type);
    std::memcpy(b.Id, id.data(), std::min<size_t>(id.size(), 5));
    std::memcpy(b.Name, name.data(), std::min<size_t>(name.size(), 30));
    b.Lat = lat;
    b.Lon = lon;
    b.ScanTag = -1;
    return b;
}

std::string word(std::mt19937& rng) {
    static const char* syllables[] = {"BA", "CO", "DEN", "FAR", "GO", "HAL", "KIR", "LON", "MAR", "NOR",
                                      "PEL", "QUIN", "ROS", "SAL", "TOR", "VAL", "WIN", "ZEL", "AN", "ER"};
    std::string w;
    const int n = 2 + int(rng() % 2);
    for (int i = 0; i < n; ++i) w += syllables[rng() % 20];
    return w;
}

std::string ident(int n, int letters) {
    std::string s;
    for (int i = 0; i < letters; ++i) {
        s += char('A' + n % 26);
        n /= 26;
    }
    return s;
}

void buildDatabase() {
    InitBglArray(kAirports * 4);
    InitSubArray();
    std::mt19937 rng(20261214);
    std::uniform_real_distribution<double> lat(-70, 70), lon(-180, 180), unit(0, 1);
    constexpr double kMetresPerDegree = 111195.0;
    // The database build walks the scenery areas one after the other, so
    // the airports of a region follow each other in the array, each with its
    // runways and ILS: areas of 10 x 10 degrees here, in turn.
    std::vector<std::pair<double, double>> places(kAirports);
    for (auto& p : places) p = {lat(rng), lon(rng)};
    if (!std::getenv("KRV_BENCH_SCATTERED"))
        std::sort(places.begin(), places.end(), [](const auto& x, const auto& y) {
            const auto area = [](const std::pair<double, double>& p) {
                return std::pair(int(std::floor(p.first / 10)), int(std::floor(p.second / 10)));
            };
            return area(x) < area(y);
        });
    for (int a = 0; a < kAirports; ++a) {
        const auto [alat, alon] = places[size_t(a)];
        BglItem apt = record(NAV_APT, "K" + ident(a, 3), word(rng) + " " + word(rng), alat, alon);
        apt.Alt = int32_t(rng() % 5000);
        AddBglItem(&apt);
        for (int r = 0; r < kRunwaysPerAirport; ++r) {
            // Within 3 km of the airport.
            const double d = 3000 * unit(rng) / kMetresPerDegree, c = 2 * M_PI * unit(rng);
            const double rlat = alat + d * std::cos(c), rlon = alon + d * std::sin(c) / std::cos(alat * M_PI / 180);
            const int heading = 10 * (1 + int(rng() % 36));
            const int number = heading / 10;
            const std::string id = std::to_string(number) + (r == 0 ? "" : "L");
            BglItem rwy = record(NAV_RWY, id, id, rlat, rlon);
            rwy.Course = heading;
            rwy.Range = 4000 + double(rng() % 8000);
            rwy.MagDev = 150;
            AddBglItem(&rwy);
            if ((a * kRunwaysPerAirport + r) % 3 == 0) {
                // An ILS 1 km before the threshold, along the heading.
                const double back = 1000 / kMetresPerDegree, h = heading * M_PI / 180;
                BglItem ils = record(NAV_ILS, "I" + ident(a, 3), "ILS", rlat - back * std::cos(h),
                                     rlon - back * std::sin(h) / std::cos(rlat * M_PI / 180));
                ils.Course = heading;
                ils.Freq = 108.1 + 0.05 * (rng() % 80);
                AddBglItem(&ils);
            }
        }
    }
    for (int v = 0; v < kVors + kNdbs + kAtis; ++v) {
        const int type = v < kVors ? NAV_VOR : v < kVors + kNdbs ? NAV_NDB : NAV_ATIS;
        BglItem b = record(type, ident(v, 3), word(rng), lat(rng), lon(rng));
        b.Freq = type == NAV_NDB ? 200 + double(rng() % 1500) : 108 + 0.05 * (rng() % 200);
        b.Alt = int32_t(rng() % 3000);
        AddBglItem(&b);
    }
    MainArrayToSubArrays();
}

std::string outPath() { return (std::filesystem::temp_directory_path() / "krv-bench-exports.fpd").string(); }

void BM_FltPln(benchmark::State& state) {
    const ExportHooks hooks;
    for (auto _ : state) {
        NavPositionIndex::Shared().Invalidate();
        if (ExportFltPln(outPath(), hooks) != ExportOutcome::Written) state.SkipWithError("export failed");
    }
}

void BM_Collect(benchmark::State& state) {
    const ExportHooks hooks;
    std::vector<RunwayEndsEntry> ends;
    for (auto _ : state) {
        NavPositionIndex::Shared().Invalidate();
        CollectRunwayEnds(ends, hooks);
        benchmark::DoNotOptimize(ends.data());
    }
}

void BM_WriteOnly(benchmark::State& state) {
    // Every runway with an airport, in list order, no ILS: the lines of the
    // export without the pairing.
    std::vector<RunwayEndsEntry> ends;
    const BglItem* items = GetNavDatabasePtr();
    const int32_t* runways = GetSubDatabasePtr(NAV_RWY);
    const int32_t* airports = GetSubDatabasePtr(NAV_APT);
    for (int p = 0; p < GetSubArrayCount(NAV_RWY); ++p) {
        const BglItem& r = items[runways[p]];
        RunwayEndsEntry e;
        e.Lat = r.Lat;
        e.Lon = r.Lon;
        e.RawLat = RawLatitude(r.Lat);
        e.RawLon = RawLongitude(r.Lon);
        e.Airport = airports[p / kRunwaysPerAirport];
        e.Ident = ExportFieldText(r.Id, sizeof r.Id);
        e.Heading = int32_t(std::lround(r.Course));
        e.Length = int32_t(std::lround(r.Range));
        ends.push_back(std::move(e));
    }
    const ExportHooks hooks;
    for (auto _ : state)
        if (WriteFltPln(outPath(), ends, hooks) != ExportOutcome::Written) state.SkipWithError("write failed");
}

// Keeps each benchmark's time (its median when repeated) for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const double s = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
            const double cpu = r.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
            if (r.run_type == Run::RT_Aggregate) {
                if (r.aggregate_name == "median") {
                    seconds[r.run_name.str()] = s;
                    seconds[r.run_name.str() + "/cpu"] = cpu;
                }
            } else if (!seconds.count(r.run_name.str()) || r.repetitions <= 1) {
                seconds[r.run_name.str()] = s;
                seconds[r.run_name.str() + "/cpu"] = cpu;
            }
        }
    }
    void ratio(const char* what, const std::string& a, const std::string& b, double goal) {
        if (!seconds.count(a) || !seconds.count(b)) return;
        const double r = seconds[a] / seconds[b];
        const double rc = seconds[a + "/cpu"] / seconds[b + "/cpu"];
        std::printf("%-36s %9.2f ms / %9.2f ms = %5.2f (CPU %5.2f)  (goal <= %.1f) %s\n", what, seconds[a] * 1e3,
                    seconds[b] * 1e3, r, rc, goal, r <= goal ? "ok" : "MISSED");
    }
};

}  // namespace

int main(int argc, char** argv) {
    buildDatabase();
    std::printf("database: %d airports, %d runways, %d ILS, %d VOR, %d NDB, %d ATIS\n", GetSubArrayCount(NAV_APT),
                GetSubArrayCount(NAV_RWY), GetSubArrayCount(NAV_ILS), GetSubArrayCount(NAV_VOR),
                GetSubArrayCount(NAV_NDB), GetSubArrayCount(NAV_ATIS));
    benchmark::RegisterBenchmark("FltPln", BM_FltPln)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("WriteOnly", BM_WriteOnly)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Collect", BM_Collect)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    reporter.ratio("FltPln export / writing alone", "FltPln", "WriteOnly", 2.0);
    std::filesystem::remove(outPath());
    benchmark::Shutdown();
    return 0;
}
