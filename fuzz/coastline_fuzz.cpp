// Fuzz target: coastline "*.map" files, loaded and drawn.
//
// The first input byte picks the view, the rest is the file:
//   bit 0: flat (0) or round (1) view;
//   bits 1-4: zoom level (1..14);
//   bits 5-7: one of eight centres, on and beside the date line and poles.
// The file is loaded with LoadMaps from a folder of its own, must give one
// point per whole record, and its coastlines are drawn by DrawMaps.
#include "fuzzfiles.h"
#include "mappaint.h"
#include "maplayers.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <sys/stat.h>
#include <string>

namespace {

std::string g_folder, g_file;
// Made once and never destroyed: Qt's own globals are gone by the time
// static destructors would run at exit.
QGuiApplication* g_app = nullptr;
int g_argc = 1;
char g_arg0[] = "fuzz_coastline";
char* g_argv[] = {g_arg0, nullptr};

struct Centre {
    double lat, lon;
};
constexpr Centre kCentres[8] = {{0, 0},     {47.5, -122.3}, {0, 180},   {0, -179.99},
                                {89.9, 10}, {-90, 0},       {-33.9, 151.2}, {60, 179.5}};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string root = krvfuzz::scratchFolder("coastline");
    setenv("KORVANE_SETTINGS", (root + "/settings").c_str(), 1);
    g_folder = root + "/system";
    if (::mkdir(g_folder.c_str(), 0755) != 0) std::abort();
    g_file = g_folder + "/WORLD.MAP";
    g_app = new QGuiApplication(g_argc, g_argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t view = data[0];
    ++data;
    --size;
    krvfuzz::writeInput(g_file, data, size);

    MapScene s;
    if (LoadMaps(g_folder, s.outline) != 1 || !s.outline.MapLoaded) std::abort();
    if (s.outline.MapPoints.size() != size / 8) std::abort();

    constexpr int kWidth = 160, kHeight = 100;
    MapView& v = s.view;
    v.ZoomAll();
    v.FlatView = !(view & 1);
    v.CanvasWidth = kWidth;
    v.CanvasHeight = kHeight;
    v.OrgX = v.OrgY = 0;
    const int zoom = 1 + ((view >> 1) & 15) % MapView::MaxZoomLevel;
    for (int i = 1; i < zoom; ++i) v.ZoomIn();
    const Centre c = kCentres[view >> 5];
    v.CenterAt(c.lat, c.lon);
    v.Size(kWidth, kHeight);

    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter canvas(&img);
    DrawMaps(s, canvas);
    return 0;
}
