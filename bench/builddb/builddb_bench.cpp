// The database build against reading the same scenery files once.
//
//   build/bench/bench_builddb [google benchmark flags]
//
// An FS2002-style installation is generated once into the system temp folder
// and reused: 33 areas of scenery.cfg over 3,200 files in 32 area folders
// (one area repeats a subfolder of another), about 330 MB, one file in fifty
// compressed, about 57,600 navaids of every kind, classic and facility
// sections, a fifth of the VORs and NDBs repeating one of the file before.
// Beside it, a database of 500,000 navaids (100,000 airports, half of the
// scenery's classic airports among them) for the airport duplicate test.
//
// The build runs the build class (TDatabaseBuild) in process, as the wizard
// and "kvn build-db" do. BM_PlainRead reads every file once into a 128 KiB
// buffer, as cat does. Every file is read once before the timing starts.
#include "dbbuild.h"
#include "navengine.h"
#include "scenerygen.h"
#include "sceneryindex.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using krvtest::Bytes;

constexpr int kAreas = 32, kFoldersPerArea = 2, kFilesPerFolder = 50;
constexpr int kLoadedNavaids = 500000;
constexpr const char* kVersion = "v2";

fs::path g_root;
std::vector<std::string> g_files;

fs::path cfgPath() { return g_root / "scenery.cfg"; }
fs::path loadedDbPath() { return g_root / "loaded500k.kvd"; }
fs::path outputPath() { return g_root.parent_path() / "krv-bench-builddb-out.kvd"; }

void writeBytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) std::abort();
}

// The compressed scenery form: "KBZ1", the size, one zlib stream.
Bytes compressed(const Bytes& plain) {
    uLongf size = compressBound(uLong(plain.size()));
    Bytes out(8 + size);
    std::memcpy(out.data(), "KBZ1", 4);
    const uint32_t n = uint32_t(plain.size());
    std::memcpy(out.data() + 4, &n, 4);
    if (compress2(out.data() + 8, &size, plain.data(), uLong(plain.size()), 6) != Z_OK) std::abort();
    out.resize(8 + size);
    return out;
}

struct Generator {
    std::mt19937 rng{20261214};
    std::vector<std::pair<double, double>> classicAirports;

    double uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); }
    int pick(int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); }

    krvtest::SceneryBuilder last;  // the file made before

    // One scenery file around LAT, LON. With REPEAT, a VOR and an NDB of the
    // file before come again, a little aside.
    Bytes file(double lat, double lon, int serial, bool repeat, bool magvar) {
        using namespace krvtest;
        SceneryBuilder b;
        auto near = [&](double spread) { return std::pair{lat + uniform(-spread, spread), lon + uniform(-spread, spread)}; };
        for (int i = 0; i < 4; ++i) {
            VorRecord v;
            v.channel = pick(0, 199);
            v.type = i == 3 ? 5 : 4;
            auto [a, o] = near(1.0);
            v.lat = rawLatitude(a), v.lon = rawLongitude(o), v.alt = int16_t(pick(0, 3000));
            v.ilsLat = v.lat, v.ilsLon = v.lon, v.ilsAlt = v.alt;
            v.rangeCode = 36, v.magVarWord = angleWord(uniform(-20, 20)), v.courseWord = angleWord(uniform(0, 360));
            v.ident = "V" + std::to_string(serial % 10000);
            v.name = "VOR " + std::to_string(serial);
            b.vors.push_back(v);
        }
        for (int i = 0; i < 5; ++i) {
            NdbRecord n;
            ndbFrequency(190 + 0.5 * pick(0, 690), n);
            auto [a, o] = near(1.0);
            n.lat = rawLatitude(a), n.lon = rawLongitude(o), n.rangeCode = uint8_t(pick(1, 4));
            n.ident = "N" + std::to_string(serial % 10000);
            n.name = "NDB " + std::to_string(serial);
            b.ndbs.push_back(n);
        }
        if (repeat) {
            b.vors[0] = last.vors[1];
            b.vors[0].lat += 100;
            b.ndbs[0] = last.ndbs[1];
            b.ndbs[0].lon += 100;
        }
        for (int i = 0; i < 2; ++i) {
            AtisRecord t;
            atisFrequency(118 + 0.05 * pick(0, 400), t);
            auto [a, o] = near(0.2);
            t.lat = rawLatitude(a), t.lon = rawLongitude(o), t.range = 27;
            b.atis.push_back(t);
        }
        for (uint8_t type : {uint8_t(6), uint8_t(5)}) {
            auto [a, o] = near(0.2);
            b.markers.push_back({type, rawLatitude(a), rawLongitude(o), int16_t(pick(0, 1000)), 12});
        }
        auto [aptLat, aptLon] = near(0.5);
        classicAirports.emplace_back(aptLat, aptLon);
        b.airportGroups = {{{double(rawLatitude(aptLat)), double(rawLongitude(aptLon)), pick(0, 500) * 256,
                             "FIELD " + std::to_string(serial) + " - RUNWAY 09"}}};
        FacilityBlock block;
        block.name = "Facility " + std::to_string(serial);
        auto [fLat, fLon] = near(0.5);
        FacilityRunway w;
        w.lat = fLat, w.lon = fLon, w.altMetres = 100, w.heading = uniform(0, 360), w.length = 8000, w.width = 150;
        w.side = pick(0, 3), w.number = uint8_t(pick(1, 36)), w.surface = 2;
        block.records = {facilityAirport(fLat, fLon, 100, "K" + std::to_string(serial % 1000)), facilityRunway(w)};
        w.lat += 0.01, w.number = uint8_t(w.number > 18 ? w.number - 18 : w.number + 18);
        block.records.push_back(facilityRunway(w));
        block.records.push_back(facilityComm(118 + 0.05 * pick(0, 400), 1));
        FacilitySection section;
        section.blocks = {block};
        b.facilities = {section};
        if (magvar) b.magVar = [](int la, int lo) { return int16_t((la * 7 + lo) % 2000); };
        // The rest of a scenery file (objects, textures) lies between the
        // header and the sections the scanner reads.
        b.padding = size_t(pick(60, 140)) * 1024;
        Bytes bytes = b.build();
        // Object records of 32 bytes: a few varying fields in a fixed frame.
        uint32_t x = uint32_t(serial) * 2654435761u;
        for (size_t i = 0x100; i < 0x100 + b.padding; ++i) {
            const size_t field = (i - 0x100) % 32;
            if (field < 8) {
                x = x * 1664525u + 1013904223u;
                bytes[i] = uint8_t(x >> 24);
            } else {
                bytes[i] = uint8_t(field * 7);
            }
        }
        b.magVar = nullptr;
        last = b;
        return bytes;
    }

    void loadedDatabase() {
        if (!InitBglArray(kLoadedNavaids)) std::abort();
        BglItem item{};
        for (int i = 0; i < kLoadedNavaids; ++i) {
            std::memset(&item, 0, sizeof item);
            static const int16_t others[] = {NAV_NDB, NAV_ILS, NAV_VOR, NAV_IM, NAV_MM, NAV_OM, NAV_RWY, NAV_ATIS};
            item.Type = i % 5 == 0 ? int16_t(NAV_APT) : others[i % 8];
            const size_t half = classicAirports.size() / 2;
            if (item.Type == NAV_APT && size_t(i / 5) < half) {
                item.Lat = classicAirports[size_t(i / 5) * 2].first;
                item.Lon = classicAirports[size_t(i / 5) * 2].second;
            } else {
                item.Lat = uniform(-85, 85);
                item.Lon = uniform(-179, 179);
            }
            std::snprintf(item.Id, sizeof item.Id, "L%04d", i % 10000);
            std::snprintf(item.Name, sizeof item.Name, "LOADED %d", i);
            AddBglItem(&item);
        }
        const std::string tmp = loadedDbPath().string() + ".tmp";
        if (CacheSaveToFile(tmp.c_str()) != 1) std::abort();
        fs::rename(tmp, loadedDbPath());
        FreeBglArray();
    }
};

void generate() {
    g_root = fs::temp_directory_path() / (std::string("krv-bench-builddb-") + kVersion);
    const fs::path stamp = g_root / "complete";
    const bool ready = fs::exists(stamp);
    if (!ready) {
        std::fprintf(stderr, "generating the scenery into %s ...\n", g_root.c_str());
        fs::remove_all(g_root);
        Generator gen;
        int serial = 0;
        std::string cfg = "[General]\r\nTitle=Benchmark scenery\r\n\r\n";
        for (int area = 0; area < kAreas; ++area) {
            const double lat = gen.uniform(-60, 60), lon = gen.uniform(-170, 170);
            char areaName[32];
            std::snprintf(areaName, sizeof areaName, "area%02d", area);
            cfg += "[Area." + std::to_string(100 + area).substr(1) + "]\r\nTitle=Area " + std::to_string(area) +
                   "\r\nLocal=scenery\\" + areaName + "\r\nActive=TRUE\r\n\r\n";
            for (int folder = 0; folder < kFoldersPerArea; ++folder) {
                const fs::path dir = g_root / "scenery" / areaName / ("sub" + std::to_string(folder));
                fs::create_directories(dir);
                for (int f = 0; f < kFilesPerFolder; ++f, ++serial) {
                    const bool first = folder == 0 && f == 0;
                    const Bytes bytes = gen.file(lat, lon, serial, !first, serial == 0);
                    char name[32];
                    std::snprintf(name, sizeof name, "f%03d.bgl", f);
                    writeBytes(dir / name, serial % 50 == 25 ? compressed(bytes) : bytes);
                }
            }
        }
        // An area that repeats a folder of another: its files are scanned once.
        cfg += "[Area.033]\r\nTitle=Repeated\r\nLocal=scenery\\area05\\sub1\r\nActive=TRUE\r\n\r\n";
        std::ofstream(cfgPath(), std::ios::binary) << cfg;
        gen.loadedDatabase();
        std::ofstream(stamp) << "done\n";
    }
    g_files.clear();
    for (const auto& e : fs::recursive_directory_iterator(g_root / "scenery"))
        if (e.is_regular_file()) g_files.push_back(e.path().string());
}

uint64_t readAll() {
    static std::vector<char> buf(128 * 1024);
    uint64_t total = 0;
    for (const std::string& f : g_files) {
        const int fd = ::open(f.c_str(), O_RDONLY);
        if (fd < 0) std::abort();
        for (ssize_t n; (n = ::read(fd, buf.data(), buf.size())) > 0;) total += uint64_t(n);
        ::close(fd);
    }
    return total;
}

void BM_PlainRead(benchmark::State& state) {
    uint64_t bytes = 0;
    for (auto _ : state) bytes = readAll();
    state.counters["files"] = double(g_files.size());
    state.counters["MB"] = double(bytes) / 1e6;
}

// The build of every area into the output file, as the wizard runs it.
class Builder {
public:
    Builder() {
        scanner_.SystemFolder = g_root.string();
        build_.Simulator = BuildSimulator::Fs2002;
        build_.SimulatorFolder = g_root.string();
        ReadBuildAreas(BuildSimulator::Fs2002, cfgPath().string(), build_.Areas);
        build_.Checked.assign(build_.Areas.AreaPaths.size(), true);
    }
    void run() {
        build_.UpdateFrom.clear();
        if (!build_.Run(outputPath().string()).written()) std::abort();
    }
    // The output file updated in place from its scenery index; the files
    // decoded again in DECODED.
    void update(size_t* decoded = nullptr) {
        build_.UpdateFrom = outputPath().string();
        const TDatabaseBuild::Result result = build_.Run(outputPath().string());
        if (!result.written() || !result.notice.empty()) std::abort();
        if (decoded) *decoded = build_.DecodedFiles.size();
    }
    void count(benchmark::State& state) const {
        state.counters["navaids"] = double((fs::file_size(outputPath()) - 128) / 80);
        state.counters["files"] = double(build_.ScannedFiles.size());
    }

private:
    TBglScanObject scanner_;
    TDatabaseBuild build_{scanner_};
};

// The engine as the build meets it: an empty database, or the 500,000
// navaids freshly loaded; DUPLICATES is the duplicate mode.
void prepareEngine(bool loaded, int duplicates) {
    InitBglArray(20000);
    InitSubArray();
    if (loaded && CacheReadFromFile(loadedDbPath().c_str()) != 1) std::abort();
    SetDuplicateMode(duplicates);
}

void runBuild(benchmark::State& state, int duplicates, bool loaded) {
    Builder builder;
    for (auto _ : state) {
        state.PauseTiming();
        prepareEngine(loaded, duplicates);
        state.ResumeTiming();
        builder.run();
    }
    builder.count(state);
    prepareEngine(false, 0);
}

void BM_Build(benchmark::State& state) { runBuild(state, 0, false); }
void BM_BuildRemoveDuplicates(benchmark::State& state) { runBuild(state, 1, false); }
void BM_BuildLoaded500k(benchmark::State& state) { runBuild(state, 0, true); }

// The goals as ratios: every round reads the files once and runs the three
// builds; the best time of each over the rounds is taken (the least
// disturbed by other work on the machine), in process CPU time and in wall
// time.
void BM_Ratios(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    struct Best {
        double cpu = 1e30, wall = 1e30;
    } read, build, dup, loaded;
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
    Builder builder;
    for (auto _ : state) {
        measure(read, [] { benchmark::DoNotOptimize(readAll()); });
        prepareEngine(false, 0);
        measure(build, [&] { builder.run(); });
        prepareEngine(false, 1);
        measure(dup, [&] { builder.run(); });
        prepareEngine(true, 0);
        measure(loaded, [&] { builder.run(); });
    }
    prepareEngine(false, 0);
    state.counters["read_ms"] = read.cpu * 1e3;
    state.counters["build_ms"] = build.cpu * 1e3;
    state.counters["dup_ms"] = dup.cpu * 1e3;
    state.counters["loaded_ms"] = loaded.cpu * 1e3;
    state.counters["build/read"] = build.cpu / read.cpu;
    state.counters["dup/build"] = dup.cpu / build.cpu;
    state.counters["loaded/build"] = loaded.cpu / build.cpu;
    state.counters["wall build/read"] = build.wall / read.wall;
    state.counters["wall dup/build"] = dup.wall / build.wall;
    state.counters["wall loaded/build"] = loaded.wall / build.wall;
}

// One scenery file of the 3,200 changed: its modification time set to one
// of its own, different each round (the contents stay).
void changeOneFile(int round) {
    const std::string& file = g_files[g_files.size() / 2];
    const timespec times[2] = {{1500000000 + round, 0}, {1500000000 + round, 0}};
    if (utimensat(AT_FDCWD, file.c_str(), times, 0) != 0) std::abort();
}

// The update after one file changed, alone.
void BM_UpdateOneChanged(benchmark::State& state) {
    Builder builder;
    prepareEngine(false, 0);
    builder.run();
    int round = 0;
    size_t decoded = 0;
    for (auto _ : state) {
        state.PauseTiming();
        changeOneFile(++round);
        state.ResumeTiming();
        builder.update(&decoded);
    }
    state.counters["decoded"] = double(decoded);
    builder.count(state);
}

// The update's goal as a ratio: every round runs the full build (which
// writes the scenery index), changes one file and runs the update, with
// duplicate removal off and on; the best CPU time of each over the rounds.
void BM_UpdateRatio(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    struct Best {
        double cpu = 1e30, wall = 1e30;
    } build, update, dupBuild, dupUpdate;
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
    Builder builder;
    int round = 0;
    size_t decoded = 0;
    for (auto _ : state) {
        for (int duplicates : {0, 1}) {
            prepareEngine(false, duplicates);
            measure(duplicates ? dupBuild : build, [&] { builder.run(); });
            changeOneFile(++round);
            measure(duplicates ? dupUpdate : update, [&] { builder.update(&decoded); });
            if (decoded != 1) std::abort();
        }
    }
    prepareEngine(false, 0);
    state.counters["build_ms"] = build.cpu * 1e3;
    state.counters["update_ms"] = update.cpu * 1e3;
    state.counters["update/build"] = update.cpu / build.cpu;
    state.counters["dup update/build"] = dupUpdate.cpu / dupBuild.cpu;
    state.counters["wall update/build"] = update.wall / build.wall;
}

// The airport test's first call after the 500,000-navaid database was loaded
// and after one of its records changed: the airports are found in the array
// and sorted into the index.
void airportIndex(benchmark::State& state, bool changed) {
    prepareEngine(true, 0);
    for (auto _ : state) {
        state.PauseTiming();
        if (changed) {
            BglItem first;
            GetBglItem(&first, 0);
            SetBglItem(&first, 0);
        } else {
            prepareEngine(true, 0);
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(DuplicateAirport("NOWHERE", 0.5, 0.5));
    }
    prepareEngine(false, 0);
}
void BM_AirportIndexLoaded500k(benchmark::State& state) { airportIndex(state, false); }
void BM_AirportIndexChanged500k(benchmark::State& state) { airportIndex(state, true); }

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Build)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BuildRemoveDuplicates)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BuildLoaded500k)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_AirportIndexLoaded500k)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_AirportIndexChanged500k)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Ratios)->Unit(benchmark::kMillisecond)->Iterations(11);
BENCHMARK(BM_UpdateOneChanged)->Unit(benchmark::kMillisecond)->Iterations(11);
BENCHMARK(BM_UpdateRatio)->Unit(benchmark::kMillisecond)->Iterations(11);

}  // namespace

int main(int argc, char** argv) {
    generate();
    readAll();  // a warm page cache for every benchmark
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::remove(outputPath().c_str());
    std::remove(SceneryIndexPath(outputPath().string()).c_str());
    return 0;
}
