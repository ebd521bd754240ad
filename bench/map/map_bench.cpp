// Painting the map and placing its labels.
//
//   build/bench/bench_map [google benchmark flags]
//   (the figures of docs/PERFORMANCE.md: --benchmark_repetitions=5)
//
// Paint: an 800 x 600 map painted into an off-screen image, flat and round,
// at zoom levels 1, 6 and 10, with 20,000 and 2,000,000 records spread evenly
// over the world (generated here: every navaid kind, runways and airway
// segments in turn) plus the same local region of 36 records around the
// view's centre (a city's navaids, airways and runways, so that a paint
// closer in has symbols and labels to draw whatever the database's size);
// every layer on with identifiers and frequencies, the grid, a flight plan
// of ten items and a track of 2,000 points around the view's centre, the
// coastlines of dist/system/*.map when they are built, the world outline and
// the centre mark.
//
// Labels: 500 and 5,000 labels placed at the same density (the canvas grows
// with the count, as a print job's canvas does: the work per label is what
// the overlap test must keep flat), through the grid and through the plain
// walk over every placed rectangle; and through the grid at twice the
// density, where the smaller canvas's edges (fewer neighbours) make its
// labels a little cheaper.
//
// Every paint is measured twice: merging symbols per pixel on (as the map
// paints) and off ("/every": every record drawn, as before merging).
//
// At the end the program prints the ratios of the goals, from the medians
// when repetitions were asked for.
#include "mappaint.h"
#include "navengine.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

int g_loaded = -1;  // navaids in the engine's database

const int kKinds[] = {NAV_NDB, NAV_VOR, NAV_APT, NAV_FIX, NAV_ILS, NAV_ATIS,
                      NAV_IM,  NAV_MM,  NAV_OM,  NAV_RWY, NAV_JRT, NAV_VAWY};

// Three records of every kind around the view's centre (47.5, 8.5).
void addLocalRegion() {
    BglItem b;
    for (int i = 0; i < 36; ++i) {
        std::memset(&b, 0, sizeof b);
        b.Type = int16_t(kKinds[i % 12]);
        b.Lat = 47.5 + 0.2 * std::sin(i * 0.7) * (i % 3 + 1) / 3;
        b.Lon = 8.5 + 0.3 * std::cos(i * 0.7) * (i % 3 + 1) / 3;
        std::snprintf(b.Id, sizeof b.Id, "L%03d", i);
        std::snprintf(b.Name, sizeof b.Name, "LOCAL %d", i);
        b.Freq = b.Type == NAV_NDB ? 350 : 112.5;
        b.Course = 10.0 * i;
        b.Range = 40;
        if (b.Type == NAV_RWY) {
            b.Freq = i % 4;
            b.Range = 8000;
            b.MagDev = 150;
        } else if (b.Type == NAV_JRT || b.Type == NAV_VAWY) {
            b.Course = b.Lat + 0.3;
            b.Range = b.Lon - 0.4;
        }
        AddBglItem(&b);
    }
}

// A database of COUNT records of every kind in turn, evenly spread over
// latitude and longitude; airway segments run up to half a degree.
void ensureDatabase(int count) {
    if (g_loaded == count) return;
    FreeSubArray();
    FreeBglArray();
    if (!InitBglArray(count)) std::abort();
    InitSubArray();
    std::mt19937 rng(1234);
    std::uniform_real_distribution<double> lat(-90, 90), lon(-180, 180), step(-0.5, 0.5), angle(0, 360);
    BglItem b;
    for (int i = 0; i < count; ++i) {
        std::memset(&b, 0, sizeof b);
        b.Type = int16_t(kKinds[i % 12]);
        b.Lat = lat(rng);
        b.Lon = lon(rng);
        std::snprintf(b.Id, sizeof b.Id, "N%04d", i % 10000);
        std::snprintf(b.Name, sizeof b.Name, "NAVAID %d", i);
        b.Freq = b.Type == NAV_NDB ? 350 : 112.5;
        b.Course = angle(rng);
        b.Range = 40;
        b.MagDev = 2;
        if (b.Type == NAV_RWY) {
            b.Freq = i % 4;  // surface
            b.Range = 8000;  // length, ft
            b.MagDev = 150;  // width, ft
        } else if (b.Type == NAV_JRT || b.Type == NAV_VAWY) {
            b.Course = std::clamp(b.Lat + step(rng), -90.0, 90.0);  // the far end
            b.Range = std::clamp(b.Lon + step(rng), -180.0, 180.0);
        }
        AddBglItem(&b);
    }
    addLocalRegion();
    MainArrayToSubArrays();
    g_loaded = count;
}

// Ten plan items around the view's centre, with their legs.
void setPlan() {
    static bool created = false;
    if (!created) PlanCreate();
    created = true;
    PlanClear();
    const int types[] = {NAV_APT, NAV_VOR, NAV_NDB, NAV_FIX, NAV_TOC};
    PlanItem p;
    for (int i = 0; i < 10; ++i) {
        std::memset(&p, 0, sizeof p);
        p.Type = types[i % 5];
        p.Lat = 47.3 + 0.05 * i;
        p.Lon = 8.2 + 0.07 * (i % 3) + 0.02 * i;
        p.Freq = 114.5;
        p.LegDist = 3.5;
        p.Heading = 35.0 * i;
        std::snprintf(p.Id, sizeof p.Id, "P%d", i);
        std::snprintf(p.Name, sizeof p.Name, "POINT %d", i);
        PlanAddItem(&p);
    }
}

MapOutline& coastlines() {
    static MapOutline outline = [] {
        MapOutline o;
        LoadMaps(KRV_DIST_DIR "/system", o);
        return o;
    }();
    return outline;
}

void BM_Paint(benchmark::State& state, bool flat, int zoom, int navaids, bool merge) {
    ensureDatabase(navaids);
    MapScene scene;
    scene.FirstPaint = false;
    scene.MergeSymbols = merge;
    scene.outline = coastlines();
    MapToggles& t = scene.toggles;
    t.ShowVor = t.ShowNdb = t.ShowAirports = t.ShowFixes = t.ShowIls = t.ShowMap = true;
    t.ShowAtis = t.ShowIm = t.ShowMm = t.ShowOm = t.ShowCenters = t.ShowZones = true;
    t.ShowJRoutes = t.ShowVAwys = t.ShowGrid = t.ShowIds = t.ShowFreqs = true;
    t.PlanShown = t.TrackShown = true;
    for (int i = 0; i < 2000; ++i)
        scene.FlightTrack.push_back({i, 47.3 + 0.0002 * i, 8.3 + 0.0003 * i});
    MapView& v = scene.view;
    v.FlatView = flat;
    v.CanvasWidth = 800;
    v.CanvasHeight = 600;
    for (int i = 1; i < zoom; ++i) v.ZoomIn();
    v.CenterAt(47.5, 8.5);
    QImage image(800, 600, QImage::Format_RGB32);
    PaintTarget target;
    target.width = 800;
    target.height = 600;
    auto paint = [&] {
        QPainter canvas(&image);
        DrawMapPaint(scene, canvas, target);
    };
    setPlan();
    paint();  // builds the culling grids once for this database
    for (auto _ : state) paint();
    int shown = 0;
    for (int type : kKinds)
        scene.navIndex.ForEachVisible(v, type, [&](const BglItem&, int32_t, int32_t) { ++shown; });
    state.counters["shown"] = shown;
    state.counters["merged"] = double(scene.MergedRecords);
    state.counters["coast_points"] = double(scene.outline.MapPoints.size());
}

struct LabelScene {
    int32_t width, height;
    std::vector<TRect> labels;  // default places; the anchor is 4 pixels above
};

// COUNT labels of 24..60 x 12 pixels at random anchors, AREA square pixels
// of canvas for each.
LabelScene makeLabels(int count, double area) {
    const double side = std::sqrt(count * area / (800.0 * 600.0));
    LabelScene s{int32_t(800 * side), int32_t(600 * side), {}};
    std::mt19937 rng(count);
    std::uniform_int_distribution<int32_t> x(0, s.width - 1), y(0, s.height - 1), w(24, 60);
    for (int i = 0; i < count; ++i) {
        const int32_t ax = x(rng), ay = y(rng);
        s.labels.push_back({ax, ay + 4, ax + w(rng), ay + 16});
    }
    return s;
}

void BM_Labels(benchmark::State& state, int count, double area, bool indexed) {
    const LabelScene s = makeLabels(count, area);
    LabelPlacer placer;
    placer.SetIndexed(indexed);
    for (auto _ : state) {
        placer.Reset(0, 0, s.width, s.height);
        for (TRect r : s.labels) {
            const int32_t ax = r.left, ay = r.top - 4;
            placer.AddLabelRect({ax, ay, ax + 1, ay + 1});
            placer.idPlacement(ax, ay, false, r);
        }
        benchmark::DoNotOptimize(placer.Count());
    }
}

// Keeps each benchmark's real and CPU time (their medians when repeated) for
// the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds, cpuSeconds;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const double unit = benchmark::GetTimeUnitMultiplier(r.time_unit);
            const double s = r.GetAdjustedRealTime() / unit, cpu = r.GetAdjustedCPUTime() / unit;
            const std::string name = r.run_name.str();
            if (r.run_type == Run::RT_Aggregate) {
                if (r.aggregate_name == "median") seconds[name] = s, cpuSeconds[name] = cpu;
            } else if (!seconds.count(name) || r.repetitions <= 1) {
                seconds[name] = s, cpuSeconds[name] = cpu;
            }
        }
    }
    // Real time, the CPU time ratio in brackets; a goal is judged on CPU time.
    void ratio(const char* what, const std::string& a, const std::string& b, double goal) {
        if (!seconds.count(a) || !seconds.count(b)) return;
        const double r = seconds[a] / seconds[b], c = cpuSeconds[a] / cpuSeconds[b];
        std::printf("%-48s %9.3f ms / %9.3f ms = %6.2f (CPU %6.2f)", what, seconds[a] * 1e3, seconds[b] * 1e3, r, c);
        if (goal > 0)
            std::printf("  (goal <= %.1f) %s", goal, c <= goal ? "ok" : "MISSED");
        std::printf("\n");
    }
};

// EVERY: merging symbols per pixel off, every record drawn (the paint as it
// was before merging).
std::string paintName(bool flat, int zoom, int navaids, bool every = false) {
    return std::string("Paint/") + (flat ? "flat" : "round") + "/zoom:" + std::to_string(zoom) +
           "/navaids:" + std::to_string(navaids) + (every ? "/every" : "");
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    // The small database first, so each database is generated once.
    for (int navaids : {20000, 2000000})
        for (bool flat : {true, false})
            for (int zoom : {1, 6, 10})
                for (bool every : {false, true})
                    benchmark::RegisterBenchmark(paintName(flat, zoom, navaids, every).c_str(), BM_Paint, flat,
                                                 zoom, navaids, !every)
                        ->Unit(benchmark::kMillisecond);
    // One label per 1,920 square pixels: 250 on an 800 x 600 map, crowded
    // enough that most labels must move. "crowded": twice as dense.
    struct LabelCase {
        const char* name;
        double area;
        bool indexed;
    } labelCases[] = {{"grid", 1920, true}, {"plain", 1920, false}, {"grid-crowded", 960, true}};
    for (const LabelCase& c : labelCases)
        for (int count : {500, 5000})
            benchmark::RegisterBenchmark((std::string("Labels/") + c.name + "/" + std::to_string(count)).c_str(),
                                         BM_Labels, count, c.area, c.indexed)
                ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    for (bool flat : {true, false})
        reporter.ratio(flat ? "zoom 10 flat: 2,000,000 / 20,000 navaids" : "zoom 10 round: 2,000,000 / 20,000 navaids",
                       paintName(flat, 10, 2000000), paintName(flat, 10, 20000), 1.5);
    for (bool flat : {true, false})
        reporter.ratio(flat ? "zoom 1 flat: 2,000,000 / 20,000 navaids" : "zoom 1 round: 2,000,000 / 20,000 navaids",
                       paintName(flat, 1, 2000000), paintName(flat, 1, 20000), 3);
    // Each paint against the same paint drawing every record.
    for (int navaids : {20000, 2000000})
        for (bool flat : {true, false})
            for (int zoom : {1, 6, 10}) {
                const std::string what = std::string("merged / every: ") + (flat ? "flat" : "round") + " zoom " +
                                         std::to_string(zoom) + ", " + std::to_string(navaids);
                reporter.ratio(what.c_str(), paintName(flat, zoom, navaids), paintName(flat, zoom, navaids, true), 0);
            }
    reporter.ratio("labels (grid): 5,000 / 500", "Labels/grid/5000", "Labels/grid/500", 12);
    reporter.ratio("labels (plain walk, for comparison): 5,000 / 500", "Labels/plain/5000", "Labels/plain/500", 0);
    reporter.ratio("labels (grid, crowded): 5,000 / 500", "Labels/grid-crowded/5000", "Labels/grid-crowded/500", 0);
    benchmark::Shutdown();
    return 0;
}
