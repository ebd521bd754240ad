// The typical road of a new plan, done in the GUI as a user would: the
// default database loaded at start, the departure and the destination added
// from the map's pop-up menu, "&Auto" and Save in the flight plan window, and
// the export through the "MS GPS" module. The files must equal what kvn
// writes for the same plan and settings.
#include "mapwindowfixture.h"

#include "plan/planfile.h"
#include "plan/tfmrfltplan.h"
#include "plan/tfrmplandialog.h"

#include <cstdlib>
#include <QContextMenuEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>
#include <cstring>
#include <optional>
#include "packedcopy.h"

namespace {

using namespace mapint;

// Leaves the active aircraft alone when a plan file is read back.
class NoAircraft : public AircraftExchange {
public:
    bool activeAircraft(AircraftSpec&) override { return false; }
    void setActiveAircraft(const AircraftSpec&) override {}
};

std::vector<PlanItem> planFileItems(const std::string& path) {
    NoAircraft none;
    EXPECT_EQ(ReadPlanFile(path.c_str(), PlanAddItem, &none), kPlanFileRead) << path;
    std::vector<PlanItem> items(static_cast<size_t>(PlanGetCount()));
    for (int i = 0; i < PlanGetCount(); ++i) PlanGetItem(&items[size_t(i)], i);
    return items;
}

class TypicalRoad : public MapWindowTest {
protected:
    void beforeWindow() override {
        if (!fs::exists(KRV_DEFAULT_DB)) return;
        fs::copy_file(KRV_DEFAULT_DB, systemFile("sysdefs.kvd"));
        const fs::path coast = fs::path(KRV_DEFAULT_DB).parent_path() / "WORLD.MAP";
        if (fs::exists(coast)) fs::copy_file(coast, systemFile("WORLD.MAP"));
        fs::create_directories(programFile("fplexp"));
        fs::copy_file(KRV_GPSEXPORT, programFile("fplexp/gpsexport.so"));
        // A small single-engine aircraft, legs of about 30 nm, top of climb
        // and beginning of descent.
        const std::pair<const char*, int> values[] = {
            {"ClimbSpeed", 90},  {"ClimbRate", 700},    {"ClimbFuel", 11},       {"CruiseSpeed", 120},
            {"CruiseFuel", 9},   {"DescentSpeed", 120}, {"DescentRate", 500},    {"DescentFuel", 7},
            {"CruiseAlt", 8500}, {"UseTocBod", 1},      {"AverageDistance", 30}, {"ViewApt", 1},
            {"ViewMap", 1},      {"ViewId", 1}};
        for (const auto& [name, value] : values) ASSERT_TRUE(store().writeInt(kKey, name, value));
    }

    std::optional<BglItem> airport(const char* id) {
        for (int i = 0; i < GetBglItemsCount(); ++i) {
            BglItem b;
            GetBglItem(&b, i);
            if (b.Type == NAV_APT && std::strcmp(b.Id, id) == 0) return b;
        }
        return std::nullopt;
    }

    // Right-click a few pixels off the airport and choose "Add as the last
    // waypoint" in the pop-up menu.
    void addFromMap(const BglItem& b) {
        setView(true, 9, b.Lat + 0.05, b.Lon - 0.05);
        const QPoint p = at(b.Lat, b.Lon) + QPoint(2, -1);
        QTest::mouseMove(w->Map, p);
        QTest::mousePress(w->Map, Qt::RightButton, {}, p);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, p, w->Map->mapToGlobal(p));
        QApplication::sendEvent(w->Map, &menu);
        ASSERT_TRUE(w->PopMap->isVisible());
        QTest::mouseRelease(w->Map, Qt::RightButton, {}, p);
        w->PopAddFp->trigger();
        w->PopMap->hide();
    }
};

TEST_F(TypicalRoad, MapToPlanWindowToGpsExportGivesKvnsFiles) {
    if (!fs::exists(KRV_DEFAULT_DB)) GTEST_SKIP() << "no default database at " << KRV_DEFAULT_DB;
    // Loaded at the first activation.
    ASSERT_GT(GetBglItemsCount(), 5000);
    const auto ksea = airport("KSEA"), kpdx = airport("KPDX");
    ASSERT_TRUE(ksea && kpdx);

    addFromMap(*ksea);
    addFromMap(*kpdx);
    ASSERT_GE(PlanGetCount(), 2);
    PlanItem first, last;
    PlanGetItem(&first, 0);
    PlanGetItem(&last, PlanGetCount() - 1);
    EXPECT_STREQ(first.Id, "KSEA");
    EXPECT_STREQ(last.Id, "KPDX");
    EXPECT_TRUE(w->Scene.toggles.PlanShown);

    w->mnuPlanFlightPlan->trigger();
    ASSERT_TRUE(w->FltPlan->isVisible());
    w->FltPlan->btnAutoRoute->click();
    EXPECT_GT(PlanGetCount(), 2);
    EXPECT_EQ(w->FltPlan->grdFlightPlan->rowCount(), PlanGetCount());

    TempDir out;
    fs::create_directories(out.path() / "gui");
    fs::create_directories(out.path() / "cli");
    const std::string guiPlan = out.file("gui/A.PLN"), guiGps = out.file("gui/A.pln");
    rec->fileAnswers.push_back({QString::fromStdString(guiPlan)});
    w->FltPlan->btnSave->trigger();
    ASSERT_TRUE(fs::exists(guiPlan));

    {
        ScopedPlanDialogDriver driver([&](QDialog& d) {
            auto* list = d.findChild<QListWidget*>("lstFormats");
            const auto found = list->findItems("MS GPS", Qt::MatchExactly);
            QStringList all;
            for (int i = 0; i < list->count(); ++i) all << list->item(i)->text();
            ASSERT_EQ(found.size(), 1) << all.join("|").toStdString();
            list->setCurrentItem(found.front());
            d.findChild<QPushButton*>("btnOk")->click();
        });
        rec->fileAnswers.push_back({QString::fromStdString(guiGps)});
        w->FltPlan->mnuFileExport->trigger();
    }
    ASSERT_TRUE(fs::exists(guiGps));
    EXPECT_EQ(rec->boxTexts().last().toStdString(), "Flight plan successfully exported to " + guiGps);

    // kvn with the same settings (this test's settings folder) and database.
    QProcess kvn;
    kvn.setProcessChannelMode(QProcess::MergedChannels);
    const std::string cliPlan = out.file("cli/A.PLN"), cliGps = out.file("cli/A.pln");
    kvn.start(KRV_KVN, {"plan", "--db", QString::fromStdString(systemFile("sysdefs.kvd")), "KSEA", "KPDX", "--route",
                        "--save", QString::fromStdString(cliPlan), "--export", "MS GPS",
                        QString::fromStdString(cliGps)});
    ASSERT_TRUE(kvn.waitForFinished(60000));
    const QByteArray log = kvn.readAll();
    ASSERT_EQ(kvn.exitCode(), 0) << log.toStdString();

    EXPECT_EQ(readText(guiGps), readText(cliGps));
    EXPECT_NE(readText(guiGps).find("[flightplan]"), std::string::npos);
    const std::vector<PlanItem> gui = planFileItems(guiPlan), cli = planFileItems(cliPlan);
    ASSERT_EQ(gui.size(), cli.size());
    // Routed legs and the climb and descent points are there.
    auto count = [&](int type) {
        return std::count_if(gui.begin(), gui.end(), [&](const PlanItem& p) { return p.Type == type; });
    };
    EXPECT_GE(count(NAV_FIX) + count(NAV_VOR) + count(NAV_NDB), 1);
    EXPECT_EQ(count(NAV_TOC), 1);
    EXPECT_EQ(count(NAV_BOD), 1);

    // For a look: the main window with the route and the plan window.
    planFileItems(guiPlan);
    w->Scene.toggles.PlanShown = true;
    w->FltPlan->WMRebuild();
    w->FltPlan->btnAdjGridClick();
    setView(true, 7, (ksea->Lat + kpdx->Lat) / 2, (ksea->Lon + kpdx->Lon) / 2);
    const char* shots = std::getenv("KRV_SCREENSHOTS");
    const QString folder = shots ? QString(shots) + "/" : QString();
    if (shots) {
        EXPECT_TRUE(w->grab().save(folder + "typicalroad_main.png"));
        EXPECT_TRUE(w->FltPlan->grab().save(folder + "typicalroad_plan.png"));
    }
    // And measuring from Seattle to Portland.
    QTest::mousePress(w->Map, Qt::RightButton, Qt::ControlModifier, at(ksea->Lat, ksea->Lon));
    QTest::mouseMove(w->Map, at(kpdx->Lat, kpdx->Lon));
    EXPECT_TRUE(w->StatusPane->text().contains(" nm,  ")) << w->StatusPane->text().toStdString();
    if (shots) {
        EXPECT_TRUE(w->grab().save(folder + "typicalroad_measure.png"));
    }
    QTest::mouseRelease(w->Map, Qt::RightButton, Qt::ControlModifier, at(kpdx->Lat, kpdx->Lon));
    for (size_t i = 0; i < gui.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(gui[i].Id, cli[i].Id);
        EXPECT_STREQ(gui[i].Name, cli[i].Name);
        EXPECT_EQ(copyOf(gui[i].Type), copyOf(cli[i].Type));
        EXPECT_EQ(std::memcmp(&gui[i], &cli[i], sizeof(PlanItem)), 0);
    }
}

}  // namespace
