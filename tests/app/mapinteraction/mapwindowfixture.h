// The main window shown offscreen with a known view, for the map interaction
// tests: an installed program folder of the test's own, every dialog answered
// by the test hooks, navaids put straight into the engine.
#pragma once
#include "../startup/launchfixture.h"

#include "map/drawmap.h"
#include "map/kvnmain.h"
#include "shell/dialoghooks.h"

#include "navengine.h"
#include "navitems.h"

#include <QApplication>
#include <QTest>

#include <memory>
#include <vector>

namespace mapint {

using namespace krvtest;

inline constexpr const char* kKey = krv::SettingsKey;

class MapWindowTest : public LaunchTest {
protected:
    void SetUp() override {
        LaunchTest::SetUp();
        // An installed program: no simulator or aircraft questions at start.
        ASSERT_TRUE(store().writeString(kKey, "FsPath", "/games/fs2002"));
        ASSERT_TRUE(store().writeString(kKey, "PlanPath", programFile("Plans")));
        ASSERT_TRUE(store().writeString(kKey, "CraftName", "Learjet 45"));
        ASSERT_TRUE(store().writeInt(kKey, "ActiveCraft", 0));
        beforeWindow();
        rec = std::make_unique<DialogRecorder>();
        w = std::make_unique<TfrmKvnMain>();
        w->resize(1000, 700);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        QApplication::processEvents();  // the first activation
        setView(true, 1, 0, 0);
    }
    void TearDown() override {
        w.reset();
        rec.reset();
        LaunchTest::TearDown();
    }
    // Settings and files the start should find.
    virtual void beforeWindow() {}

    // The view: projection, zoom level and centre, painted at once.
    void setView(bool flat, int zoom, double lat, double lon) {
        MapView& v = w->Scene.view;
        w->Scene.FirstPaint = false;
        v.FlatView = flat;
        v.ZoomAll();
        v.ZoomLevel = zoom;
        v.Magnification = 1 << (zoom - 1);
        paint();  // the flat window for the canvas and the level
        v.CenterAt(lat, lon);
        paint();
    }
    void paint() {
        w->RepaintMap();
        w->Map->repaint();
    }
    // Canvas point of a position.
    QPoint at(double lat, double lon) {
        int32_t x, y;
        w->Scene.view.LtoC(x, y, lon, lat);
        return {x, y};
    }
    // Navaids into the engine's store and its type lists.
    static void addNavaids(const std::vector<BglItem>& items) {
        for (const BglItem& b : items) ASSERT_GT(AddBglItem(&b), 0);
        ClearSubArray(0);
        MainArrayToSubArrays();
    }
    // Every view toggle off, then the given ones on.
    void showOnly(std::initializer_list<bool MapToggles::*> flags) {
        MapToggles& t = w->Scene.toggles;
        for (bool MapToggles::*f : {&MapToggles::ShowVor, &MapToggles::ShowIls, &MapToggles::ShowNdb,
                                    &MapToggles::ShowAirports, &MapToggles::ShowAtis, &MapToggles::ShowIm,
                                    &MapToggles::ShowMm, &MapToggles::ShowOm, &MapToggles::ShowFixes,
                                    &MapToggles::ShowJRoutes, &MapToggles::ShowVAwys})
            t.*f = false;
        for (auto f : flags) t.*f = true;
    }

    std::unique_ptr<DialogRecorder> rec;
    std::unique_ptr<TfrmKvnMain> w;
};

}  // namespace mapint
