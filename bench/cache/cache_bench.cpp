// Loading a large database file against reading the same bytes in one go.
//
//   build/bench/bench_cache [--records=N] [google benchmark flags]
//
// The file is generated once into the system temp folder (164 MB for the
// default 2,048,000 records) and reused by both benchmarks, so both read it
// from the page cache.
#include "navengine.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

int g_records = 2048000;
std::string g_path;

// Writes a database of G_RECORDS navaids of every kind spread over the world.
void generate() {
    g_path = (std::filesystem::temp_directory_path() /
              ("krv-bench-cache-" + std::to_string(g_records) + ".kvd")).string();
    struct stat st;
    if (::stat(g_path.c_str(), &st) == 0 && st.st_size == 128 + 80LL * g_records) return;
    if (!InitBglArray(g_records)) std::abort();
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> lat(-89.0, 89.0), lon(-179.0, 179.0);
    const int types[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 14};
    BglItem b{};
    for (int i = 0; i < g_records; ++i) {
        std::memset(&b, 0, sizeof b);
        b.Type = int16_t(types[i % 12]);
        b.Lat = lat(rng);
        b.Lon = lon(rng);
        b.Alt = i % 9000;
        b.Freq = b.Type == 1 ? 200 + (i % 1500) * 0.5 : 108 + (i % 400) * 0.05;
        std::snprintf(b.Id, sizeof b.Id, "N%04d", i % 10000);
        std::snprintf(b.Name, sizeof b.Name, "NAVAID NUMBER %d", i);
        b.MagDev = (i % 40) - 20;
        b.Course = (i % 360);
        b.Range = 40 + i % 100;
        AddBglItem(&b);
    }
    const std::string tmp = g_path + ".tmp";
    if (CacheSaveToFile(tmp.c_str()) != 1) std::abort();
    std::rename(tmp.c_str(), g_path.c_str());
    FreeBglArray();
}

void BM_PlainRead(benchmark::State& state) {
    for (auto _ : state) {
        int fd = ::open(g_path.c_str(), O_RDONLY);
        struct stat st;
        ::fstat(fd, &st);
        std::vector<char> buf(size_t(st.st_size));
        size_t got = 0;
        while (got < buf.size()) {
            ssize_t n = ::read(fd, buf.data() + got, buf.size() - got);
            if (n <= 0) break;
            got += size_t(n);
        }
        ::close(fd);
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * (128 + 80LL * g_records));
}

void BM_CacheLoad(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh start as at program start: the arrays grow while loading.
        FreeSubArray();
        FreeBglArray();
        InitBglArray(20000);
        InitSubArray();
        state.ResumeTiming();
        if (CacheReadFromFile(g_path.c_str()) != 1) state.SkipWithError("read failed");
        MainArrayToSubArrays();
    }
    if (GetBglItemsCount() != g_records) state.SkipWithError("wrong count");
    state.SetBytesProcessed(int64_t(state.iterations()) * (128 + 80LL * g_records));
}

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CacheLoad)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--records=", 10) == 0) g_records = std::atoi(argv[i] + 10);
    }
    generate();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
