// The main window's simulator link against fssim started by each test: Link,
// the aircraft on the map, Fly To, Move To, the link options, and flight
// track import.
#include "fssimprocess.h"

#include "../mapinteraction/mapwindowfixture.h"

#include "map/linkview.h"
#include "map/tfrmlinkoptions.h"
#include "plan/tfrmplandialog.h"
#include "shell/coordtext.h"
#include "simlink/fsvalues.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <cmath>
#include <cstring>

namespace {

using namespace mapint;
using simtest::Fssim;
using simtest::waitFor;

constexpr char kTrackFilter[] = "FltRec Files (*.DAT)|*.DAT|All files (*.*)|(*.*)";

class LinkWindow : public MapWindowTest {
protected:
    // "lastpath.txt" goes to the current folder: the test's own.
    void SetUp() override {
        savedFolder_ = QDir::currentPath();
        QDir::setCurrent(QString::fromStdString(cwd.path().string()));
        MapWindowTest::SetUp();
    }
    void TearDown() override {
        MapWindowTest::TearDown();
        QDir::setCurrent(savedFolder_);
    }

    // The aircraft as the simulator has it, read with an object of the test's.
    static FsAircraft simAircraft() {
        TKrvIpcObject ipc;
        TFsAircraftData raw{};
        EXPECT_TRUE(ipc.Open() && ipc.ReadAircraft(raw));
        return ConvertAircraft(raw);
    }
    // A 32-bit value at a simulator offset.
    static int32_t simValue(int32_t offset) {
        TKrvIpcObject ipc;
        int32_t value = -12345;
        EXPECT_TRUE(ipc.Open() && ipc.BeginRequest() && ipc.AddRead(offset, 4, &value) && ipc.Process());
        return value;
    }
    void linkOn() {
        w->mnuLink->trigger();
        ASSERT_TRUE(w->LinkOn);
    }
    // Pixels where the screen differs from the map picture under it.
    std::vector<QPoint> overlayPixels() {
        w->Map->repaint();
        const QImage screen = w->Map->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage& map = w->Map->ScreenBitmap;
        std::vector<QPoint> differ;
        for (int y = 0; y < std::min(screen.height(), map.height()); ++y)
            for (int x = 0; x < std::min(screen.width(), map.width()); ++x)
                if ((screen.pixel(x, y) & 0xFFFFFF) != (map.pixel(x, y) & 0xFFFFFF)) differ.emplace_back(x, y);
        return differ;
    }

    TempDir cwd;
    QString savedFolder_;
};

// ---- without a simulator ----

TEST_F(LinkWindow, LinkAndFlyToWithoutASimulator) {
    // The pop-up holds the main menu's own link items; all are enabled.
    EXPECT_EQ(w->popFs6Ipc->actions(), (QList<QAction*>{w->mnuLinkOptions, w->mnuLink, w->mnuMoveTo, w->mnuFlyTo}));
    for (QAction* a : w->mnuFs6Ipc->actions()) EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();

    // Fly To wants the link first.
    w->mnuFlyTo->trigger();
    EXPECT_EQ(rec->boxTexts(), QStringList{"Please activate link first (choose Link menu voice)."});
    EXPECT_EQ(rec->boxes[0].icon, QMessageBox::Information);
    EXPECT_FALSE(w->Scene.toggles.FlyToActive);
    EXPECT_FALSE(w->mnuFlyTo->isChecked());
    EXPECT_FALSE(w->FlyTimer->isActive());

    // Link on: the tick finds no simulator and says nothing.
    ASSERT_TRUE(store().writeInt(kKey, "IpcMapUpdateTime", 2));
    w->mnuLink->trigger();
    EXPECT_TRUE(w->LinkOn);
    EXPECT_TRUE(w->LinkConnected);
    EXPECT_TRUE(w->mnuLink->isChecked());
    ASSERT_TRUE(w->LinkTimer->isActive());
    EXPECT_EQ(w->LinkTimer->interval(), 2000);
    w->Linktrd();
    EXPECT_TRUE(w->LinkConnected);
    EXPECT_FALSE(w->AircraftDrawn);
    EXPECT_EQ(rec->boxes.size(), 1u);
    EXPECT_TRUE(overlayPixels().empty()) << "no aircraft drawn before one was read";

    // Switching the link on counted as connected: Fly To starts, aimed at
    // the map centre, every 10 seconds unless set otherwise.
    setView(true, 5, 12, 34);
    w->mnuFlyTo->trigger();
    EXPECT_TRUE(w->Scene.toggles.FlyToActive);
    EXPECT_TRUE(w->mnuFlyTo->isChecked());
    EXPECT_DOUBLE_EQ(w->Scene.toggles.FlyToLat, 12);
    EXPECT_DOUBLE_EQ(w->Scene.toggles.FlyToLon, 34);
    EXPECT_EQ(w->FlyTimer->interval(), 10000);

    // Its first tick says once that there is no simulator and ends Fly To and
    // the link.
    w->FlyThread();
    ASSERT_EQ(rec->boxes.size(), 2u);
    EXPECT_EQ(rec->boxes[1].text, "Flight Simulator is not running");
    EXPECT_EQ(rec->boxes[1].caption, "Error");
    EXPECT_EQ(rec->boxes[1].icon, QMessageBox::Critical);
    EXPECT_FALSE(w->Scene.toggles.FlyToActive);
    EXPECT_FALSE(w->FlyTimer->isActive());
    EXPECT_FALSE(w->mnuFlyTo->isChecked());
    EXPECT_FALSE(w->mnuLink->isChecked());
    EXPECT_FALSE(w->LinkOn);
    EXPECT_FALSE(w->LinkTimer->isActive());

    w->mnuMoveTo->trigger();
    ASSERT_EQ(rec->boxes.size(), 3u);
    EXPECT_EQ(rec->boxes[2].text, "Can't find Flight Simulator, is it running?");
    EXPECT_EQ(rec->boxes[2].icon, QMessageBox::Critical);
}

// ---- the aircraft on the map ----

TEST_F(LinkWindow, MapFollowsTheAircraftAndShowsALongitudeAbove180West) {
    Fssim sim({"--lat", "35", "--lon", "270", "--heading", "45", "--speed", "0", "--variation", "5", "--tick",
               "60000"});
    ASSERT_TRUE(sim.ready());
    setView(true, 6, 0, 0);  // the aircraft is far outside
    linkOn();
    w->Linktrd();
    EXPECT_TRUE(w->LinkConnected);
    EXPECT_NEAR(w->Aircraft.Lon, -90.0, 1e-9);
    EXPECT_NEAR(w->Scene.view.FlatMidLat(), 35.0, 1e-9);
    EXPECT_NEAR(w->Scene.view.FlatMidLon(), -90.0, 1e-9);
    EXPECT_EQ(w->HintPanel->text().toStdString(),
              "(" + FormatLatLon(1, 35) + ", " + FormatLatLon(2, -90) + "),     45 deg (40 mag),   5000 ft,    0 kts");

    // The symbol is drawn over the map at the aircraft, and goes with the link.
    const std::vector<QPoint> drawn = overlayPixels();
    EXPECT_GT(drawn.size(), 40u);
    const QPoint centre(w->Map->width() / 2, w->Map->height() / 2);
    for (const QPoint& p : drawn) EXPECT_LE((p - centre).manhattanLength(), 260) << p.x() << "," << p.y();
    w->mnuLink->trigger();
    EXPECT_FALSE(w->LinkOn);
    EXPECT_TRUE(overlayPixels().empty());
    EXPECT_TRUE(rec->boxes.empty());
}

TEST_F(LinkWindow, FlyToShowsTheTimeToGoWithSpeedZeroAsOneKnot) {
    Fssim sim({"--lat", "0", "--lon", "0", "--heading", "90", "--speed", "0", "--tick", "60000"});
    ASSERT_TRUE(sim.ready());
    setView(true, 5, 0, 1);
    linkOn();
    w->Linktrd();
    w->mnuFlyTo->trigger();
    ASSERT_TRUE(w->Scene.toggles.FlyToActive);
    w->Linktrd();
    // One degree of the equator is 60.006 nm: 60 hours at one knot.
    EXPECT_EQ(w->HintPanel->text(), "FlyTo: 60.0 nm,  ETA: 60:00.3, 90 deg (90 mag), 5000 ft, 0 kts");
    EXPECT_TRUE(rec->boxes.empty());
}

TEST_F(LinkWindow, MoveToPutsTheAircraftAtTheMapCentre) {
    Fssim sim({"--lat", "10", "--lon", "20", "--speed", "0", "--tick", "60000"});
    ASSERT_TRUE(sim.ready());
    struct Case {
        const char* name;
        bool flat;
        int zoom;
        double lat, lon;
        double wantLat, wantLon;
    } cases[] = {
        {"flat", true, 5, -33.9, 151.2, -33.9, 151.2},
        {"round", false, 3, 10.5, -170.25, 10.5, -170.25},
        {"just west of Greenwich, south of the equator", true, 12, -0.000001, -0.0000001, -0.000001, -0.0000001},
        // A flat window whose middle lies beyond the pole stands for the
        // place across it.
        {"beyond the pole", true, 5, 100, 10, 80, -170},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setView(c.flat, c.zoom, c.lat, c.lon);
        w->mnuMoveTo->trigger();
        const FsAircraft a = simAircraft();
        EXPECT_NEAR(a.Lat, c.wantLat, 1e-9);
        EXPECT_NEAR(a.Lon, c.wantLon, 1e-9);
        EXPECT_EQ(std::signbit(a.Lat), std::signbit(c.wantLat));
        EXPECT_EQ(std::signbit(a.Lon), std::signbit(c.wantLon));
    }
    EXPECT_TRUE(rec->boxes.empty());
}

TEST_F(LinkWindow, MoveToSaysWhenTheSimulatorDidNotTakeIt) {
    Fssim sim({"--speed", "0", "--tick", "60000", "--fault", "zero"});
    ASSERT_TRUE(sim.ready());
    w->mnuMoveTo->trigger();
    EXPECT_EQ(rec->boxTexts(), QStringList{"Flight Simulator did not take the new position of the aircraft."});
}

TEST_F(LinkWindow, FlyToTurnsTheAircraftTowardTheTarget) {
    // Heading north on the equator, 10 degrees east variation; the target is
    // east of it.
    Fssim sim({"--lat", "0", "--lon", "0", "--heading", "0", "--speed", "300", "--variation", "10", "--turn-rate",
               "30", "--tick", "250"});
    ASSERT_TRUE(sim.ready());
    ASSERT_TRUE(store().writeInt(kKey, "IpcAutoPilot", 1));
    setView(true, 4, 0, 5);
    linkOn();
    w->Linktrd();
    w->mnuFlyTo->trigger();
    ASSERT_TRUE(w->Scene.toggles.FlyToActive);
    EXPECT_TRUE(w->AutopilotOn);
    w->FlyThread();
    // East less 10 degrees east variation: about 80 magnetic.
    const double magnetic = fsvalue::AutopilotHeadingDegrees(w->LastAutopilotHeading);
    EXPECT_NEAR(magnetic, 80.0, 0.5);
    // The autopilot values went with it.
    EXPECT_EQ(simValue(0x7C8), w->LastAutopilotHeading);
    EXPECT_EQ(simValue(0x7C4), 1);
    EXPECT_EQ(simValue(0x7D4), 0);
    // Within a few ticks the aircraft flies the course: true = magnetic +
    // the simulator's variation (the course of the last Fly To tick).
    const double variation = fsvalue::MagVarFromValue(fsvalue::MagVarToValue(10));
    double heading = 0, course = 0;
    EXPECT_TRUE(waitFor([&] {
        course = fsvalue::AutopilotHeadingDegrees(w->LastAutopilotHeading) + variation;
        heading = simAircraft().Heading;
        return std::fabs(heading - course) < 0.01;
    })) << "heading " << heading << ", course " << course;
    EXPECT_NEAR(heading, 90.0, 1.0);
    EXPECT_TRUE(rec->boxes.empty());
}

// ---- the link options ----

TEST_F(LinkWindow, LinkOptionsLoadAndWriteTheirThreeValues) {
    int mapUpdates = 0, flyToUpdates = 0;
    bool autopilot = true;
    QString caption;
    {
        ScopedPlanDialogDriver driver([&](QDialog& d) {
            auto& dlg = dynamic_cast<TfrmLinkOptions&>(d);
            caption = d.windowTitle();
            mapUpdates = dlg.edtMapUpdates->value();
            flyToUpdates = dlg.edtFlyToUpdates->value();
            autopilot = dlg.chkEnableAutoPilot->isChecked();
            EXPECT_EQ(dlg.edtMapUpdates->minimum(), 1);
            EXPECT_EQ(dlg.edtMapUpdates->maximum(), 10);
            if (const char* shots = std::getenv("KRV_SCREENSHOTS")) {
                EXPECT_TRUE(d.grab().save(QString(shots) + "/simlink_options.png"));
            }
            dlg.btnHelp->click();  // no help file here
            dlg.edtMapUpdates->setValue(3);
            dlg.edtFlyToUpdates->setValue(7);
            dlg.chkEnableAutoPilot->setChecked(true);
            OkButton(d)->click();
        });
        w->mnuLinkOptions->trigger();
    }
    EXPECT_EQ(caption, "Link Options");
    EXPECT_EQ(mapUpdates, 5);
    EXPECT_EQ(flyToUpdates, 5);
    EXPECT_FALSE(autopilot);
    ASSERT_EQ(rec->boxes.size(), 1u);
    EXPECT_TRUE(rec->boxes[0].text.startsWith("Can't open ")) << rec->boxes[0].text.toStdString();
    EXPECT_EQ(store().readInt(kKey, "IpcMapUpdateTime", 0), 3);
    EXPECT_EQ(store().readInt(kKey, "IpcFlyToUpdateTime", 0), 7);
    EXPECT_EQ(store().readInt(kKey, "IpcAutoPilot", 0), 1);

    // Cancel writes nothing.
    {
        ScopedPlanDialogDriver driver([&](QDialog& d) {
            auto& dlg = dynamic_cast<TfrmLinkOptions&>(d);
            EXPECT_EQ(dlg.edtMapUpdates->value(), 3);
            dlg.edtMapUpdates->setValue(9);
            dlg.chkEnableAutoPilot->setChecked(false);
            CancelButton(d)->click();
        });
        w->mnuLinkOptions->trigger();
    }
    EXPECT_EQ(store().readInt(kKey, "IpcMapUpdateTime", 0), 3);
    EXPECT_EQ(store().readInt(kKey, "IpcAutoPilot", 0), 1);
    // The link and Fly To take them.
    w->mnuLink->trigger();
    EXPECT_EQ(w->LinkTimer->interval(), 3000);
}

// ---- flight tracks ----

std::vector<uint8_t> trackRecord(int32_t latHigh, int32_t lonHigh) {
    std::vector<uint8_t> r(80, 0);
    std::memcpy(r.data() + 18, &latHigh, 4);
    std::memcpy(r.data() + 26, &lonHigh, 4);
    return r;
}

TEST_F(LinkWindow, ImportAndClearFlightTracks) {
    const FileDialogOptions before = w->dlgBglList;
    const std::string lastPath = (cwd.path() / "lastpath.txt").string();
    auto import = [&](const std::string& path) {
        rec->fileAnswers.push_back({QString::fromStdString(path)});
        w->mnuImportFlightTrack->trigger();
    };

    // An empty file: an empty track shown and an empty "lastpath.txt".
    writeFile(cwd.file("empty.dat"), {});
    import(cwd.file("empty.dat"));
    ASSERT_EQ(rec->fileDialogs.size(), 1u);
    EXPECT_EQ(rec->fileDialogs[0].kind, DialogKind::OpenFile);
    EXPECT_EQ(rec->fileDialogs[0].options.filter, kTrackFilter);
    EXPECT_EQ(rec->fileDialogs[0].options.defaultExt, "DAT");
    EXPECT_FALSE(rec->fileDialogs[0].options.multiSelect);
    EXPECT_TRUE(w->Scene.toggles.TrackShown);
    EXPECT_TRUE(w->Scene.FlightTrack.empty());
    ASSERT_TRUE(fs::exists(lastPath));
    EXPECT_EQ(readText(lastPath), "");
    EXPECT_TRUE(rec->boxes.empty());

    // Two records and 30 bytes more: the records, and the rest named.
    std::vector<uint8_t> bytes = trackRecord(5000875, 1073741824);  // 45 N, 90 E
    const std::vector<uint8_t> second = trackRecord(-1111306, -536870912);  // -10.000003 S, 45 W
    bytes.insert(bytes.end(), second.begin(), second.end());
    bytes.resize(bytes.size() + 30, 0x11);
    writeFile(cwd.file("track.dat"), bytes);
    import(cwd.file("track.dat"));
    ASSERT_EQ(w->Scene.FlightTrack.size(), 2u);
    const int32_t number = w->Scene.FlightTrack[1].Number;  // packed: read into plain values
    const double lon = w->Scene.FlightTrack[1].Lon;
    EXPECT_EQ(number, 1);
    EXPECT_DOUBLE_EQ(lon, -45.0);
    EXPECT_EQ(readText(lastPath), "0, 45.0000, 90.0000\n1, -10.0000, -45.0000\n");
    ASSERT_EQ(rec->boxes.size(), 1u);
    EXPECT_EQ(rec->boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(rec->boxes[0].text.toStdString(),
              cwd.file("track.dat") + " ends with 30 bytes that make no whole track record; they were left out.");

    // A file that cannot be opened leaves the track as it was.
    import(cwd.file("missing.dat"));
    ASSERT_EQ(rec->boxes.size(), 2u);
    EXPECT_EQ(rec->boxes[1].text.toStdString(), "Can't open " + cwd.file("missing.dat"));
    EXPECT_TRUE(w->Scene.toggles.TrackShown);
    EXPECT_EQ(w->Scene.FlightTrack.size(), 2u);

    // The database dialog keeps its own settings.
    EXPECT_EQ(w->dlgBglList.filter, before.filter);
    EXPECT_EQ(w->dlgBglList.folder, before.folder);
    EXPECT_EQ(w->dlgBglList.multiSelect, before.multiSelect);

    w->mnuClearFlightTrack->trigger();
    EXPECT_FALSE(w->Scene.toggles.TrackShown);
    EXPECT_TRUE(w->Scene.FlightTrack.empty());
}

// With the built program's coastlines and default database, when the build
// made them, for a picture with something under the aircraft.
class LinkWindowOverMap : public LinkWindow {
protected:
    void beforeWindow() override {
        for (const char* name : {"WORLD.MAP", "sysdefs.kvd"}) {
            const fs::path from = fs::path(KRV_DIST_SYSTEM) / name;
            if (fs::exists(from)) fs::copy_file(from, systemFile(name));
        }
        for (const char* value : {"ViewMap", "ViewApt", "ViewVor", "ViewId"})
            ASSERT_TRUE(store().writeInt(kKey, value, 1));
    }
};

// The whole road: fssim flies and records its track, the map follows the
// aircraft, Fly To turns it toward the map centre, and the recorded track
// is imported and shown. With KRV_SCREENSHOTS set, the window is saved there.
TEST_F(LinkWindowOverMap, FollowFlyToAndTheRecordedTrack) {
    const std::string track = cwd.file("fltrec.dat");
    Fssim sim({"--lat", "46.5", "--lon", "7.0", "--heading", "0", "--speed", "20000", "--turn-rate", "20",
               "--tick", "100", "--track", QString::fromStdString(track)});
    ASSERT_TRUE(sim.ready());
    setView(true, 8, 46.7, 7.5);
    linkOn();
    w->Linktrd();
    w->mnuFlyTo->trigger();
    ASSERT_TRUE(w->Scene.toggles.FlyToActive);
    w->FlyThread();
    ASSERT_TRUE(waitFor([&] { return fs::exists(track) && fs::file_size(track) >= 40 * 80; }));
    w->Linktrd();
    ASSERT_TRUE(w->LinkConnected);
    EXPECT_GT(w->Aircraft.Heading, 30.0) << "turned toward the east";
    sim.stop();

    rec->fileAnswers.push_back({QString::fromStdString(track)});
    w->mnuImportFlightTrack->trigger();
    EXPECT_TRUE(rec->boxes.empty()) << rec->boxTexts().join("; ").toStdString();
    ASSERT_GE(w->Scene.FlightTrack.size(), 40u);
    // Packed entries: their fields are read into plain values.
    const double firstLat = w->Scene.FlightTrack.front().Lat, firstLon = w->Scene.FlightTrack.front().Lon;
    const double lastLat = w->Scene.FlightTrack.back().Lat, lastLon = w->Scene.FlightTrack.back().Lon;
    EXPECT_NEAR(firstLat, 46.5, 1e-9);
    EXPECT_NEAR(firstLon, 7.0, 1e-9);
    EXPECT_GT(lastLat, firstLat);
    EXPECT_GT(lastLon, firstLon);

    w->LocationBar();
    w->Map->repaint();
    EXPECT_GT(overlayPixels().size(), 40u) << "the aircraft is on the map";
    if (const char* shots = std::getenv("KRV_SCREENSHOTS")) {
        EXPECT_TRUE(w->grab().save(QString(shots) + "/simlink_follow.png"));
    }
}

}  // namespace
