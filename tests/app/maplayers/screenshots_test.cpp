// The default world (the program's coastlines and default database) with a
// small generated region of every navaid kind, airways, control centres, a
// plan and a track, painted with every layer on at several zoom levels in
// both projections. The pictures go to $KRV_SCREENSHOT_DIR when it is set.
#include "layerfixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <cstdlib>

using namespace maptest;

namespace {

// A region around Zurich: VORs joined by airways, NDBs, fixes, an airport
// with two runways, their ILS, markers and ATIS, and a second airport.
std::vector<BglItem> sampleRegion() {
    // Builds a VOR with a frequency and a magnetic variation, so each of the five VORs in the list
    // takes one line.
    auto vor = [](const char* id, double lat, double lon, double freq, const char* name, double var) {
        BglItem b = withFreq(krvtest::navaid(NAV_VOR, id, lat, lon, name), freq);
        // The VORs near Zurich get -2 and the two further west get -1.
        b.MagDev = var;
        return b;
    };
    // The airways join the VORs by their exact coordinates: UN850 runs ZUE to TRA to HOC, A9 runs
    // KLO to WIL, and R1 runs KLO to ZUE. UL613 spans from 46,6 to 49,11.5, so it crosses every
    // view centred on the region.
    std::vector<BglItem> items = {
        vor("ZUE", 47.592, 8.818, 110.05, "ZURICH EAST", -2),
        vor("KLO", 47.457, 8.545, 114.85, "KLOTEN", -2),
        vor("TRA", 47.689, 8.437, 114.3, "TRASADINGEN", -2),
        vor("HOC", 47.469, 7.993, 111.0, "HOCHWALD", -1),
        vor("WIL", 47.178, 8.117, 116.9, "WILLISAU", -1),
        withFreq(krvtest::navaid(NAV_NDB, "ZH", 47.525, 8.567, "ZURICH NDB"), 370),
        withFreq(krvtest::navaid(NAV_NDB, "KO", 47.385, 8.61, "KLOTEN NDB"), 321),
        withFreq(krvtest::navaid(NAV_NDB, "SPR", 47.306, 8.95, "SPREITENBACH"), 403),
        krvtest::navaid(NAV_APT, "LSZH", 47.458, 8.548, "ZURICH"),
        krvtest::navaid(NAV_APT, "LSZB", 46.914, 7.499, "BERN"),
        runway("14", 47.471, 8.535, 0, 138, 10800, 200),
        runway("16", 47.468, 8.553, 0, 155, 12100, 200),
        runway("28", 47.457, 8.565, 3, 278, 8200, 200),
        runway("14", 46.914, 7.499, 2, 138, 5700, 100),
        ils("IZH", 47.44, 8.56, 108.3, 140),
        ils("IKL", 47.44, 8.565, 110.5, 156),
        withFreq(krvtest::navaid(NAV_ATIS, "ZHA", 47.46, 8.54), 128.525),
        krvtest::navaid(NAV_OM, "OM", 47.535, 8.47),
        krvtest::navaid(NAV_MM, "MM", 47.495, 8.505),
        krvtest::navaid(NAV_IM, "IM", 47.482, 8.52),
        segment(NAV_JRT, "UN850", 47.592, 8.818, 47.689, 8.437),
        segment(NAV_JRT, "UN850", 47.689, 8.437, 47.469, 7.993),
        segment(NAV_VAWY, "A9", 47.457, 8.545, 47.178, 8.117),
        segment(NAV_VAWY, "R1", 47.457, 8.545, 47.592, 8.818),
        segment(NAV_JRT, "UL613", 46.0, 6.0, 49.0, 11.5),
    };
    const char* fixes[] = {"ABESI", "BELUS", "RILAX", "GIPOL", "AMIKI", "DEGES", "NEGRA", "ODINA"};
    // Latitudes step 0.07 from 47.2 to 47.69. Because 5 and 8 share no factor, (i*5)%8 visits each
    // of 0..7 once (0,5,2,7,4,1,6,3), so each fix gets its own longitude between 8.2 and 8.83.
    for (int i = 0; i < 8; ++i)
        items.push_back(krvtest::navaid(NAV_FIX, fixes[i], 47.2 + 0.07 * i, 8.2 + 0.09 * ((i * 5) % 8)));
    return items;
}

// Renders the scene and returns the image whether or not it is saved. With KRV_SCREENSHOT_DIR set,
// the image is written there as layers-<name>.png.
QImage shoot(MapScene& s, const char* name) {
    const QImage img = picture(s);
    if (const char* out = std::getenv("KRV_SCREENSHOT_DIR"))
        img.save(QDir(out).filePath(QString("layers-%1.png").arg(name)));
    return img;
}

TEST(MapLayerScreenshots, DefaultWorldWithARegionOfEveryKind) {
    needApp();
    // The coastlines and the default database both come from the distribution's system folder.
    const auto folder = krvtest::distDir() / "system";
    MapOutline outline;
    LoadMaps(folder.string(), outline);
    loadDatabase({});
    CacheReadFromFile((folder / "sysdefs.kvd").c_str());
    // Every sample item is added before MainArrayToSubArrays is called once.
    for (const BglItem& b : sampleRegion()) AddBglItem(&b);
    MainArrayToSubArrays();
    // The temporary folder holds the centres' files and outlives CloseCenterDatabase at the end of
    // the test, because it is destroyed only when the test's scope ends.
    krvtest::TempDir dir;
    setCentres(dir.path().string(), {centre("LSAZ", 47.4, 8.6, 134.6, 60, 1), centre("EDUU", 48.8, 9.5, 133.1, 120, 1)});
    // The plan flies from Bern to Zurich by WIL, a TOC point, KLO and the ZH NDB, using the same
    // coordinates as the sample items.
    setPlan({planItem(NAV_APT, "LSZB", 46.914, 7.499, 0, 0, 0, "BERN"),
             planItem(NAV_VOR, "WIL", 47.178, 8.117, 116.9, 29.3, 57, "WILLISAU"),
             planItem(NAV_TOC, "", 47.3, 8.3, 0, 9.5, 45, "TOC"),
             planItem(NAV_VOR, "KLO", 47.457, 8.545, 114.85, 20.1, 62, "KLOTEN"),
             planItem(NAV_NDB, "ZH", 47.525, 8.567, 370, 4.2, 11, "ZURICH NDB"),
             planItem(NAV_APT, "LSZH", 47.458, 8.548, 0, 4.1, 190, "ZURICH")});

    // One picture: flat picks the projection, lat and lon centre the view, and large and planOnly
    // set the LargeSymbols and PlanOnly toggles.
    struct Shot {
        const char* name;
        bool flat;
        int zoom;
        double lat, lon;
        bool large, planOnly;
    } shots[] = {
        {"flat-1", true, 1, 0, 0, false, false},        {"flat-4", true, 4, 48, 8, false, false},
        {"flat-7", true, 7, 47.4, 8.4, false, false},   {"flat-9", true, 9, 47.4, 8.45, false, false},
        {"flat-11", true, 11, 47.46, 8.54, false, false}, {"flat-9-large", true, 9, 47.4, 8.45, true, false},
        {"flat-8-planonly", true, 8, 47.2, 8.0, false, true}, {"round-1", false, 1, 40, 0, false, false},
        {"round-5", false, 5, 47, 8, false, false},     {"round-9", false, 9, 47.4, 8.45, false, false},
        {"round-11", false, 11, 47.46, 8.54, true, false},
    };
    for (const Shot& shot : shots) {
        // Names the shot in any failure reported inside this iteration.
        SCOPED_TRACE(shot.name);
        // Each shot builds a new scene, so the toggles and the track below are set up again every
        // time.
        MapScene s = makeScene(shot.flat, shot.zoom, shot.lat, shot.lon);
        s.colors = DefaultColorSet;
        s.outline = outline;
        allNavaidLayers(s.toggles, true);
        MapToggles& t = s.toggles;
        t.ShowIds = t.ShowFreqs = t.ShowMap = t.ShowGrid = t.PlanShown = t.TrackShown = true;
        t.PlanOnly = shot.planOnly;
        s.view.LargeSymbols = shot.large;
        // 400 track points run from 46.95,7.55 to about 47.43,8.55, from near Bern towards Zurich,
        // with a sine wiggle of ±0.02 in longitude.
        for (int i = 0; i < 400; ++i)
            s.FlightTrack.push_back({i, 46.95 + 0.0012 * i, 7.55 + 0.0025 * i + 0.02 * std::sin(i / 20.0)});
        const QImage img = shoot(s, shot.name);
        // The coastline colour is only counted when the outline loaded and the zoom is below 9.
        if (outline.MapLoaded && shot.zoom < 9) {
            EXPECT_GT(countColor(img, q(s.colors.MapColor)), 300);
        }
        if (shot.zoom >= 7) {
            EXPECT_GT(countColor(img, QColor(Qt::blue)), 50);  // the plan's legs
        }
        // The airway, VOR and NDB colours are not checked for the plan-only shot.
        if (shot.zoom >= 7 && !shot.planOnly) {
            EXPECT_GT(countColor(img, q(s.colors.VawyColor)), 20);
            EXPECT_GT(countColor(img, q(s.colors.VorColor)), 50);
            EXPECT_GT(countColor(img, q(s.colors.NdbColor)), 5);
        }
    }
    // Runs after all eleven shots, while the temporary folder still exists.
    CloseCenterDatabase();
}

}  // namespace
