// Helpers of the map tests: the application object, views set up like a
// paint would, images, and a navaid database of random positions.
#pragma once
#include "mappaint.h"
#include "navengine.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cstring>
#include <random>

namespace maptest {

// One application object for the whole program, never destroyed.
inline void needApp() {
    static int argc = 1;
    static char name[] = "test_map";
    static char* argv[] = {name, nullptr};
    if (!qApp) new QApplication(argc, argv);
}

// A view of a WIDTH x HEIGHT canvas at ZOOM centred on (LAT, LON), as it is
// during a paint.
inline void setView(MapView& v, bool flat, int32_t width, int32_t height, int zoom, double lat,
                    double lon) {
    v.ZoomAll();
    v.FlatView = flat;
    v.CanvasWidth = width;
    v.CanvasHeight = height;
    v.OrgX = v.OrgY = 0;
    for (int i = 1; i < zoom; ++i) v.ZoomIn();
    v.CenterAt(lat, lon);
    v.Size(width, height);
}

inline QImage blankImage(int w, int h, QColor c = Qt::white) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

inline int countColor(const QImage& img, QColor c) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += img.pixelColor(x, y) == c;
    return n;
}

inline BglItem navaid(int type, double lat, double lon) {
    BglItem b;
    std::memset(&b, 0, sizeof b);
    b.Type = int16_t(type);
    b.Lat = lat;
    b.Lon = lon;
    std::strcpy(b.Id, "TST");
    return b;
}

// Replaces the engine's database with ITEMS and builds the type lists.
inline void loadDatabase(const std::vector<BglItem>& items) {
    static bool ready = false;
    if (!ready) {
        InitBglArray(20000);
        InitSubArray();
        ready = true;
    }
    ClearBglArray();
    ClearSubArray(0);
    for (const BglItem& b : items) AddBglItem(&b);
    MainArrayToSubArrays();
}

// COUNT navaids of the point types, spread evenly over latitude and longitude.
inline std::vector<BglItem> randomNavaids(int count, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> lat(-90, 90), lon(-180, 180);
    const int types[] = {NAV_NDB, NAV_VOR, NAV_APT, NAV_FIX, NAV_ILS};
    std::vector<BglItem> out;
    for (int i = 0; i < count; ++i) out.push_back(navaid(types[i % 5], lat(rng), lon(rng)));
    return out;
}

}  // namespace maptest
