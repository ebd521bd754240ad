// The culling index: the navaids it hands a layer are exactly those the
// plain walk over the type's list shows, in the same order, and it follows
// every change of the database.
#include "maptest.h"

#include <gtest/gtest.h>
#include <cmath>
#include <tuple>

using maptest::navaid;
using maptest::setView;

namespace {

struct Shown {
    int32_t index, x, y;
    friend bool operator==(const Shown&, const Shown&) = default;
};

std::vector<Shown> shown(NavCullIndex& index, MapView& v, int type) {
    std::vector<Shown> out;
    const BglItem* base = GetNavDatabasePtr();
    index.ForEachVisible(v, type, [&](const BglItem& item, int32_t x, int32_t y) {
        out.push_back({int32_t(&item - base), x, y});
    });
    return out;
}

// What MapView::LtoC shows of the type's list, walked record by record.
std::vector<Shown> projected(MapView& v, int type) {
    std::vector<Shown> out;
    const BglItem* items = GetNavDatabasePtr();
    const int32_t* list = GetSubDatabasePtr(type);
    for (int p = 0; list && p < GetSubArrayCount(type); ++p) {
        const int32_t i = list[p];
        if (i < 0 || i >= GetBglItemsCount()) continue;
        int32_t x, y;
        if (v.LtoC(x, y, items[i].Lon, items[i].Lat)) out.push_back({i, x, y});
    }
    return out;
}

double wrapLon(double lon) { return std::remainder(lon, 360.0); }

// Views of every kind: both projections, every zoom level, odd canvases,
// centres at the poles and on the date line.
std::vector<MapView> testViews(unsigned seed, int count) {
    std::mt19937 rng(seed);
    const int canvases[][2] = {{800, 600}, {900, 300}, {300, 900}, {17, 11}, {1024, 1024}};
    std::uniform_real_distribution<double> lat(-90, 90), lon(-180, 180);
    std::vector<MapView> views;
    for (int i = 0; i < count; ++i) {
        MapView v;
        const auto& c = canvases[rng() % 5];
        double la = lat(rng), lo = lon(rng);
        if (i % 7 == 1) la = i % 2 ? 90 : -90;
        if (i % 5 == 2) lo = i % 2 ? 180 : -180;
        setView(v, i % 2 == 0, c[0], c[1], 1 + int(rng() % 14), la, lo);
        views.push_back(v);
    }
    return views;
}

// Navaids spread over the world, plus a cluster around each view's centre
// and on the edges of its flat window.
std::vector<BglItem> databaseFor(const std::vector<MapView>& views, unsigned seed) {
    std::vector<BglItem> items = maptest::randomNavaids(20000, seed);
    std::mt19937 rng(seed + 1);
    std::uniform_real_distribution<double> u(-1, 1);
    const int types[] = {NAV_NDB, NAV_VOR, NAV_APT, NAV_FIX, NAV_ILS, NAV_ATIS, NAV_IM};
    for (const MapView& v : views) {
        const double spanLon = v.MapRight - v.MapLeft, spanLat = v.MapTop - v.MapBottom;
        for (int i = 0; i < 40; ++i) {
            const double la = std::clamp(v.CenterLat + u(rng) * spanLat, -90.0, 90.0);
            items.push_back(navaid(types[i % 7], la, wrapLon(v.CenterLon + u(rng) * spanLon)));
        }
        for (double la : {v.MapTop, v.MapBottom})
            for (double lo : {v.MapLeft, v.MapRight})
                if (std::fabs(la) <= 90 && std::fabs(lo) <= 180) items.push_back(navaid(NAV_VOR, la, lo));
    }
    for (double la : {-90.0, 90.0, 0.0})
        for (double lo : {-180.0, 180.0, 0.0}) items.push_back(navaid(NAV_NDB, la, lo));
    return items;
}

TEST(NavCull, PointTypesGiveThePlainWalksNavaids) {
    const auto views = testViews(7, 400);
    maptest::loadDatabase(databaseFor(views, 7));
    // Records no projection can place: off the earth and undefined.
    BglItem odd = navaid(NAV_VOR, 10, 190);
    SetBglItem(&odd, 3 * 5 + 1);  // a VOR slot of the spread part
    odd.Lat = NAN;
    SetBglItem(&odd, 4 * 5 + 1);

    NavCullIndex culled, plain;
    plain.SetEnabled(false);
    size_t total = 0;
    for (MapView v : views) {
        for (int type : {NAV_NDB, NAV_VOR, NAV_APT, NAV_FIX, NAV_ILS, NAV_ATIS, NAV_IM, NAV_MM}) {
            // The index projects from the positions it keeps: the same
            // points as LtoC from the records.
            const auto want = projected(v, type);
            ASSERT_EQ(shown(plain, v, type), want)
                << (v.FlatView ? "flat" : "round") << " zoom " << v.ZoomLevel << " type " << type;
            const auto got = shown(culled, v, type);
            ASSERT_EQ(got, want) << (v.FlatView ? "flat" : "round") << " zoom " << v.ZoomLevel << " at "
                                 << v.CenterLat << "," << v.CenterLon << " " << v.CanvasWidth << "x"
                                 << v.CanvasHeight << " type " << type;
            total += want.size();
            // At close range the index hands out far fewer than the whole list.
            if (v.ZoomLevel >= 8 && std::fabs(v.CenterLat) < 80) {
                EXPECT_LE(culled.Candidates(v, type).size(), size_t(GetSubArrayCount(type)) / 10);
            }
        }
    }
    EXPECT_GT(total, 100000u);
}

BglItem segment(int type, double lat1, double lon1, double lat2, double lon2) {
    BglItem b = navaid(type, lat1, lon1);
    b.Course = lat2;
    b.Range = lon2;
    return b;
}

QImage paintSegments(NavCullIndex& index, MapView& v, int type) {
    QImage img = maptest::blankImage(v.CanvasWidth, v.CanvasHeight);
    QPainter p(&img);
    const BglItem* items = GetNavDatabasePtr();
    for (int32_t i : index.Candidates(v, type))
        DrawGcSegment(v, p, items[i].Lon, items[i].Lat, items[i].Range, items[i].Course, 10, clBlack);
    return img;
}

TEST(NavCull, AirwaySegmentsDrawTheSamePicture) {
    maptest::needApp();
    const auto views = testViews(11, 50);
    std::vector<BglItem> items;
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-1, 1), len(0, 1);
    for (const MapView& v : views) {
        const double span = v.MapRight - v.MapLeft;
        for (int i = 0; i < 12; ++i) {
            // From near the view, in any direction, short to very long.
            const double la = std::clamp(v.CenterLat + u(rng) * span, -90.0, 90.0);
            const double lo = wrapLon(v.CenterLon + u(rng) * span);
            const double l = std::pow(len(rng), 3) * 120;
            const double a = u(rng) * std::numbers::pi;
            items.push_back(segment(i % 2 ? NAV_JRT : NAV_VAWY, la, lo,
                                    std::clamp(la + l * std::sin(a), -90.0, 90.0), wrapLon(lo + l * std::cos(a))));
        }
    }
    // Across the date line, over a pole, antipodes, a single point.
    items.push_back(segment(NAV_JRT, 10, 175, 12, -170));
    items.push_back(segment(NAV_JRT, 70, 20, 75, -160));
    items.push_back(segment(NAV_VAWY, 0, 0, 0, 180));
    items.push_back(segment(NAV_VAWY, 5, 5, 5, 5));
    maptest::loadDatabase(items);

    NavCullIndex culled, plain;
    plain.SetEnabled(false);
    int drawn = 0;
    for (MapView v : views) {
        for (int type : {NAV_JRT, NAV_VAWY}) {
            const QImage want = paintSegments(plain, v, type);
            ASSERT_EQ(paintSegments(culled, v, type), want)
                << (v.FlatView ? "flat" : "round") << " zoom " << v.ZoomLevel << " at " << v.CenterLat << ","
                << v.CenterLon << " " << v.CanvasWidth << "x" << v.CanvasHeight;
            drawn += maptest::countColor(want, Qt::black) > 0;
        }
    }
    EXPECT_GT(drawn, 40);
}

TEST(NavCull, FollowsEveryChangeOfTheDatabase) {
    MapView v;
    setView(v, true, 800, 600, 10, 47, 8);
    maptest::loadDatabase({navaid(NAV_VOR, 47, 8), navaid(NAV_VOR, -30, 100), navaid(NAV_NDB, 47.01, 8.01)});
    NavCullIndex index;
    // The whole world in both projections: the walk over every kept position.
    MapView worlds[2];
    setView(worlds[0], true, 800, 600, 1, 47, 8);
    setView(worlds[1], false, 800, 600, 1, 47, 8);
    auto visibleVors = [&] {
        for (MapView& w : worlds)
            for (int type : {NAV_VOR, NAV_NDB})
                EXPECT_EQ(shown(index, w, type), projected(w, type)) << (w.FlatView ? "flat" : "round");
        return shown(index, v, NAV_VOR).size();
    };
    EXPECT_EQ(visibleVors(), 1u);

    // A record moved through the engine.
    BglItem moved = navaid(NAV_VOR, 47.02, 8.02);
    SetBglItem(&moved, 1);
    EXPECT_EQ(visibleVors(), 2u);

    // A new database of the same size in the same place.
    ClearBglArray();
    ClearSubArray(0);
    for (const BglItem& b : {navaid(NAV_VOR, 0, 0), navaid(NAV_VOR, 1, 1), navaid(NAV_NDB, 2, 2)}) AddBglItem(&b);
    MainArrayToSubArrays();
    EXPECT_EQ(visibleVors(), 0u);

    // Records appended, then a record written straight through the pointer
    // (announced with Invalidate).
    BglItem more = navaid(NAV_VOR, 47.001, 8.001);
    AddBglItem(&more);
    AddSubArray(NAV_VOR, GetBglItemsCount() - 1);
    EXPECT_EQ(visibleVors(), 1u);
    GetNavDatabasePtr()[0].Lat = 47;
    GetNavDatabasePtr()[0].Lon = 8;
    index.Invalidate();
    EXPECT_EQ(visibleVors(), 2u);

    // An index list naming no record is skipped, not followed.
    AddSubArray(NAV_VOR, 999999);
    EXPECT_EQ(visibleVors(), 2u);
    index.SetEnabled(false);
    EXPECT_EQ(visibleVors(), 2u);
    EXPECT_TRUE(index.Candidates(v, 0).empty());
    EXPECT_TRUE(index.Candidates(v, 15).empty());
}

}  // namespace
