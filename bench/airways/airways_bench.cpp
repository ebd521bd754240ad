// The fix and route import against reading the same scenery files once.
//
//   build/bench/bench_airways [google benchmark flags]
//
// One network of 200,000 waypoints and 20,000 routes of 10 to 30 waypoints
// (half jet routes, half victor airways; one route key in fifty unknown) is
// generated once into the system temp folder, in two installations:
//
//   network  200 files holding nothing but the waypoint and airway sections
//            (1,000 waypoints and 100 routes each, 15 MB);
//   scenery  the same sections spread over 3,200 files in 32 area folders,
//            each file with 60 to 140 KB of other scenery content before
//            them, shaped like the database build benchmark's installation.
//
// The import runs BuildAirwayNetwork in process, as the main window and
// "kvn import-airways" run it, into an output folder in the temp folder,
// with a variation table in the engine. BM_PlainRead reads every file of an
// installation once into a 128 KiB buffer, as cat does. Every file is read
// once before the timing starts.
#include "bglscan.h"
#include "navengine.h"
#include "scenerygen.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using krvtest::Bytes;

constexpr int kWaypoints = 200000, kRoutes = 20000;
constexpr int kNetworkFiles = 200;
constexpr int kAreas = 32, kFilesPerArea = 100;  // the scenery installation: 3,200 files
constexpr const char* kVersion = "v1";

fs::path g_root;
struct Installation {
    const char* name;
    fs::path folder;
    std::vector<std::string> files;
} g_network{"network", {}, {}}, g_scenery{"scenery", {}, {}};

fs::path outputFolder() { return g_root.parent_path() / "krv-bench-airways-out"; }

void writeBytes(const fs::path& path, const Bytes& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) std::abort();
}

// The network: waypoints in 200 regions of 10 x 10 degrees, each route
// through waypoints of its own region.
struct Network {
    std::vector<krvtest::WaypointEntry> waypoints;
    std::vector<krvtest::AirwaySection> routes;
};

Network makeNetwork() {
    std::mt19937 rng(20261215);
    auto pick = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    Network n;
    const int perRegion = kWaypoints / kNetworkFiles;
    for (int region = 0; region < kNetworkFiles; ++region) {
        const double lat0 = -60 + (region % 13) * 10.0, lon0 = -180 + (region / 13) * 23.0;
        const std::string prefix = {digits[10 + region % 26], digits[region / 26]};
        for (int i = 0; i < perRegion; ++i) {
            std::string key = prefix;
            for (int v = i, d = 0; d < 5; ++d, v /= 36) key += digits[v % 36];
            n.waypoints.push_back({krvtest::waypointLatitude(uniform(lat0, lat0 + 10)),
                                   krvtest::waypointLongitude(uniform(lon0, lon0 + 10)), key});
        }
    }
    for (int r = 0; r < kRoutes; ++r) {
        const int region = r % kNetworkFiles;
        std::vector<std::string> keys;
        const int length = pick(10, 30);
        for (int k = 0; k < length; ++k)
            keys.push_back(pick(0, 49) == 0 ? std::string("ZZNONE")
                                            : n.waypoints[size_t(region * perRegion + pick(0, perRegion - 1))].key);
        const std::string name = (r % 2 ? "J" : "V") + std::to_string(r);
        n.routes.push_back(r % 2 ? krvtest::jetRoute(name, keys) : krvtest::victorAirway(name, keys));
    }
    return n;
}

// The sections of file INDEX when the network is spread over COUNT files.
std::vector<krvtest::AirwaySection> share(const Network& n, int index, int count) {
    const size_t w0 = n.waypoints.size() * size_t(index) / size_t(count);
    const size_t w1 = n.waypoints.size() * size_t(index + 1) / size_t(count);
    const size_t r0 = n.routes.size() * size_t(index) / size_t(count);
    const size_t r1 = n.routes.size() * size_t(index + 1) / size_t(count);
    std::vector<krvtest::AirwaySection> s;
    s.push_back(krvtest::waypointSection({n.waypoints.begin() + long(w0), n.waypoints.begin() + long(w1)}));
    s.insert(s.end(), n.routes.begin() + long(r0), n.routes.begin() + long(r1));
    return s;
}

void generate() {
    g_root = fs::temp_directory_path() / (std::string("krv-bench-airways-") + kVersion);
    g_network.folder = g_root / "network";
    g_scenery.folder = g_root / "scenery";
    const fs::path stamp = g_root / "complete";
    if (!fs::exists(stamp)) {
        std::fprintf(stderr, "generating the scenery into %s ...\n", g_root.c_str());
        fs::remove_all(g_root);
        const Network n = makeNetwork();
        for (int f = 0; f < kNetworkFiles; ++f) {
            krvtest::SceneryBuilder b;
            b.airways = share(n, f, kNetworkFiles);
            char name[48];
            std::snprintf(name, sizeof name, "Scenery/Nav%02d/scenery/nav%03d.bgl", f / 10, f);
            writeBytes(g_network.folder / name, b.build());
        }
        std::mt19937 rng(7);
        for (int f = 0; f < kAreas * kFilesPerArea; ++f) {
            krvtest::SceneryBuilder b;
            b.airways = share(n, f, kAreas * kFilesPerArea);
            // The rest of a scenery file (objects, textures) lies between the
            // header and the sections; object records of 32 bytes.
            b.padding = size_t(std::uniform_int_distribution<int>(60, 140)(rng)) * 1024;
            Bytes bytes = b.build();
            uint32_t x = uint32_t(f) * 2654435761u;
            for (size_t i = 0x100; i < 0x100 + b.padding; ++i) {
                const size_t field = (i - 0x100) % 32;
                if (field < 8) {
                    x = x * 1664525u + 1013904223u;
                    bytes[i] = uint8_t(x >> 24);
                } else {
                    bytes[i] = uint8_t(field * 7);
                }
            }
            char name[48];
            std::snprintf(name, sizeof name, "Scenery/area%02d/scenery/f%03d.bgl", f / kFilesPerArea, f % kFilesPerArea);
            writeBytes(g_scenery.folder / name, bytes);
        }
        std::ofstream(stamp) << "done\n";
    }
    for (Installation* inst : {&g_network, &g_scenery}) {
        inst->files.clear();
        for (const auto& e : fs::recursive_directory_iterator(inst->folder))
            if (e.is_regular_file()) inst->files.push_back(e.path().string());
    }
}

uint64_t readAll(const Installation& inst) {
    static std::vector<char> buf(128 * 1024);
    uint64_t total = 0;
    for (const std::string& f : inst.files) {
        const int fd = ::open(f.c_str(), O_RDONLY);
        if (fd < 0) std::abort();
        for (ssize_t n; (n = ::read(fd, buf.data(), buf.size())) > 0;) total += uint64_t(n);
        ::close(fd);
    }
    return total;
}

// A variation table in the engine, so that every fix looks its variation up
// there as at the program's start.
void variationTable() {
    InitMvTable(65160);
    for (int lon = 0; lon < 360; ++lon)
        for (int lat = -90; lat <= 90; ++lat) {
            const uint16_t v = uint16_t((lat * 7 + lon) % 2000);
            AddMvItem(&v, lat, lon);
        }
}

AirwayImportResult import(const Installation& inst) {
    TBglScanObject scanner;
    scanner.ImportSimFolder = inst.folder.string();
    scanner.ImportFolder = outputFolder().string();
    const AirwayImportResult r = scanner.BuildAirwayNetwork();
    if (r.outcome != AirwayImportResult::Outcome::Imported) {
        std::fprintf(stderr, "import failed: %s\n", r.message.c_str());
        std::abort();
    }
    return r;
}

void plainRead(benchmark::State& state, const Installation& inst) {
    uint64_t bytes = 0;
    for (auto _ : state) bytes = readAll(inst);
    state.counters["files"] = double(inst.files.size());
    state.counters["MB"] = double(bytes) / 1e6;
}

void runImport(benchmark::State& state, const Installation& inst) {
    AirwayImportResult r;
    for (auto _ : state) r = import(inst);
    state.counters["waypoints"] = double(r.waypoints);
    state.counters["jet legs"] = double(r.jetLegs);
    state.counters["victor legs"] = double(r.victorLegs);
}

void BM_PlainReadNetwork(benchmark::State& state) { plainRead(state, g_network); }
void BM_ImportNetwork(benchmark::State& state) { runImport(state, g_network); }
void BM_PlainReadScenery(benchmark::State& state) { plainRead(state, g_scenery); }
void BM_ImportScenery(benchmark::State& state) { runImport(state, g_scenery); }

// The goal as a ratio: every round reads the files of an installation once
// and imports it; the best time of each over the rounds is taken (the least
// disturbed by other work on the machine), in process CPU time and in wall
// time.
void ratios(benchmark::State& state, const Installation& inst) {
    using Clock = std::chrono::steady_clock;
    struct Best {
        double cpu = 1e30, wall = 1e30;
    } read, imported;
    auto cpuNow = [] {
        timespec t;
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) + t.tv_nsec * 1e-9;
    };
    auto measure = [&](Best& best, auto&& work) {
        const double c0 = cpuNow();
        const auto w0 = Clock::now();
        work();
        best.wall = std::min(best.wall, std::chrono::duration<double>(Clock::now() - w0).count());
        best.cpu = std::min(best.cpu, cpuNow() - c0);
    };
    for (auto _ : state) {
        measure(read, [&] { benchmark::DoNotOptimize(readAll(inst)); });
        measure(imported, [&] { import(inst); });
    }
    state.counters["read_ms"] = read.cpu * 1e3;
    state.counters["import_ms"] = imported.cpu * 1e3;
    state.counters["import/read"] = imported.cpu / read.cpu;
    state.counters["wall import/read"] = imported.wall / read.wall;
}
void BM_RatioNetwork(benchmark::State& state) { ratios(state, g_network); }
void BM_RatioScenery(benchmark::State& state) { ratios(state, g_scenery); }

BENCHMARK(BM_PlainReadNetwork)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ImportNetwork)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PlainReadScenery)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ImportScenery)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RatioNetwork)->Unit(benchmark::kMillisecond)->Iterations(11);
BENCHMARK(BM_RatioScenery)->Unit(benchmark::kMillisecond)->Iterations(11);

}  // namespace

int main(int argc, char** argv) {
    generate();
    readAll(g_network);  // a warm page cache for every benchmark
    readAll(g_scenery);
    fs::create_directories(outputFolder());
    variationTable();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(outputFolder(), ec);
    return 0;
}
