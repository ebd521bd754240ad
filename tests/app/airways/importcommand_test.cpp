// The main window's "I&mport Fixes and Routes" driven offscreen: the
// simulator choice, the caption while the import works, the error boxes,
// and the imported jet routes and victor airways on the map.
//
// With KRV_SCREENSHOTS set to a folder, the main window after an import is
// saved there as "airways_main.png".
#include "../mapinteraction/mapwindowfixture.h"
#include "airwayfixture.h"

#include "map/colorset.h"
#include "scanner/tfrmchoosefs.h"
#include "shell/product.h"

#include <QAbstractButton>
#include <QLabel>
#include <QRadioButton>
#include <QTimer>

#include <cstdlib>

namespace {

using namespace mapint;
using airwaytest::crlfLines;
using airwaytest::waypoint;

// Registry keys whose values installSimulator writes; SetUp and TearDown delete both, so each test
// starts with no simulator installed and leaves none behind for the next test.
constexpr const char* kFs2000Key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Microsoft Games\\Flight Simulator\\7.0";
constexpr const char* kFs2002Key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Microsoft Games\\Flight Simulator\\8.0";

class ImportCommandTest : public MapWindowTest {
protected:
    // The keys go before MapWindowTest::SetUp so the window is built with no simulator present;
    // connect() comes after it because w exists only once the base SetUp has run.
    void SetUp() override {
        store().deleteKey(kFs2000Key);
        store().deleteKey(kFs2002Key);
        MapWindowTest::SetUp();
        connect();
    }
    // The keys are cleared before the base teardown, so a failed test cannot leave a simulator
    // installed for the next one.
    void TearDown() override {
        store().deleteKey(kFs2000Key);
        store().deleteKey(kFs2002Key);
        MapWindowTest::TearDown();
    }
    void connect() {
        // Records every caption the window shows. cursorDuringWork starts true and latches false
        // once any progress caption appears without the wait cursor. A run that shows no progress
        // caption leaves it true, so the tests also check the captions themselves.
        QObject::connect(w.get(), &QWidget::windowTitleChanged, [this](const QString& t) {
            captions << t;
            // The progress captions show under the hourglass.
            if (t.startsWith(QString(ApplicationTitle()) + " - "))
                cursorDuringWork = cursorDuringWork && QApplication::overrideCursor() &&
                                   QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        });
    }
    // A simulator below C:\ with its registry value.
    fs::path installSimulator(const char* key, const char* value, const std::string& folder) {
        // EXPECT rather than ASSERT, because ASSERT can only be used in a function returning void.
        // A value of "C:\\FS2002" is found under the Wine drive as drive_c/FS2002, which is the
        // folder created below.
        EXPECT_TRUE(store().writeString(key, value, "C:\\" + folder));
        const fs::path root = wine.path() / "drive_c" / folder;
        fs::create_directories(root);
        return root;
    }
    // Creates the parent folders first, then writes a scenery file that holds only the given
    // airway sections.
    static void putScenery(const fs::path& file, const std::vector<AirwaySection>& sections) {
        fs::create_directories(file.parent_path());
        SceneryBuilder b;
        b.airways = sections;
        writeFile(file.string(), b.build());
    }
    // The import lists the scenery files it scanned in system/awyfiles.txt, one per CRLF line,
    // lowercased as the expectations below spell them.
    std::vector<std::string> fileList() { return crlfLines(programFile("system/awyfiles.txt")); }
    // A dialog shown by the command: answered by ANSWER once it is up.
    void whenModal(std::function<void(QWidget*)> answer) {
        // singleShot(0) queues the answer, so it runs inside the modal dialog's own event loop,
        // started by trigger(). A failing ASSERT_TRUE here only returns from the lambda and leaves
        // the dialog open.
        QTimer::singleShot(0, [answer] {
            QWidget* modal = QApplication::activeModalWidget();
            ASSERT_TRUE(modal);
            answer(modal);
        });
    }

    // Accumulates over every trigger in one test, so later checks see the captions of earlier
    // imports too.
    QStringList captions;
    bool cursorDuringWork = true;
};

// A jet route and a victor airway crossing near 10N 20E.
const std::vector<AirwaySection> kNetwork = {
    waypointSection({waypoint("K1WEST", 10, 18), waypoint("K1EAST", 10, 22), waypoint("K1SOUTH", 8, 20),
                     waypoint("K1NORTH", 12, 20), waypoint("K1MID", 10, 20)}),
    jetRoute("J10", {"K1WEST", "K1MID", "K1EAST"}),
    victorAirway("V20", {"K1SOUTH", "K1MID", "K1NORTH"}),
};

// Pixels of COLOR in IMAGE.
int pixelsOf(const QImage& image, TColor color) {
    // Both sides are masked to 0xFFFFFF, so alpha never decides a match.
    const QRgb want = ToQColor(color).rgb();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xFFFFFF) == (want & 0xFFFFFF);
    return n;
}

TEST_F(ImportCommandTest, ImportShowsTheRoutesOnTheMap) {
    const fs::path fs2002 = installSimulator(kFs2002Key, "EXE path", "FS2002");
    putScenery(fs2002 / "Scenery/World/scenery/nav.bgl", kNetwork);
    // A navaid loaded before stays; fixes and legs loaded before give way.
    const BglItem vor = navaid(NAV_VOR, "ABC", 10.5, 20.5);
    const BglItem oldFix = navaid(NAV_FIX, "OLD", 11, 21);
    addNavaids({vor, oldFix});
    // Taken before the import, to check that the caption is put back afterwards.
    const QString caption = w->windowTitle();

    w->mnuFileImportRoutes->trigger();

    // The texts of any unexpected boxes are joined into the failure message.
    EXPECT_TRUE(rec->boxes.empty()) << rec->boxTexts().join("|").toStdString();
    EXPECT_EQ(w->windowTitle(), caption);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(cursorDuringWork);
    const QString title = QString(ApplicationTitle());
    // The scanner reports the path lowercased, so the Searching caption and the file list use this
    // spelling.
    const std::string nav = airwaytest::lowered("c:\\fs2002\\scenery\\world\\scenery\\nav.bgl");
    EXPECT_TRUE(captions.contains(title + " - Scanning C:\\FS2002")) << captions.join("|").toStdString();
    EXPECT_TRUE(captions.contains(title + " - Searching " + QString::fromStdString(nav)));
    EXPECT_TRUE(captions.contains(title + " - Computing J-Routes"));
    EXPECT_TRUE(captions.contains(title + " - Computing Victor Airways"));
    EXPECT_TRUE(captions.contains(title + " - Saving waypoints to " +
                                  QString::fromStdString(programFile("DATABASE/Waypoints.kvd"))));
    EXPECT_EQ(fileList(), (std::vector<std::string>{nav}));

    // The imported network is loaded: 5 fixes, 2 jet and 2 victor legs.
    EXPECT_EQ(GetSubArrayCount(NAV_FIX), 5);
    // J10 has three points, giving two legs; V20 likewise gives two victor legs.
    EXPECT_EQ(GetSubArrayCount(NAV_JRT), 2);
    EXPECT_EQ(GetSubArrayCount(NAV_VAWY), 2);
    EXPECT_EQ(GetSubArrayCount(NAV_VOR), 1);
    // A second import replaces the first.
    w->mnuFileImportRoutes->trigger();
    EXPECT_EQ(GetSubArrayCount(NAV_FIX), 5);
    EXPECT_EQ(GetSubArrayCount(NAV_JRT), 2);
    EXPECT_EQ(GetSubArrayCount(NAV_VAWY), 2);
    // 5 fixes + 2 jet legs + 2 victor legs + 1 VOR = 10. The same count after a second import
    // shows replacement, not duplication.
    EXPECT_EQ(GetBglItemsCount(), 10);

    // J-Rte and V-Awy draw them, each in its colour.
    showOnly({});
    setView(true, 6, 10, 20);
    // A baseline with both layers off holds neither colour, so any pixels found later come from
    // the two toggles.
    const QImage none = w->Map->ScreenBitmap.copy();
    const TColor jet = w->Scene.colors.JRoutesColor, victor = w->Scene.colors.VawyColor;
    EXPECT_EQ(pixelsOf(none, jet), 0);
    EXPECT_EQ(pixelsOf(none, victor), 0);
    // Each button flips its Scene toggle, which the next two checks confirm before repainting.
    w->btnJRoutes->trigger();
    w->btnVictorAirways->trigger();
    EXPECT_TRUE(w->Scene.toggles.ShowJRoutes);
    EXPECT_TRUE(w->Scene.toggles.ShowVAwys);
    paint();
    const QImage shown = w->Map->ScreenBitmap.copy();
    // Each route runs 4 degrees across the view.
    const int span = at(10, 22).x() - at(10, 18).x();
    EXPECT_GT(pixelsOf(shown, jet), span / 2);
    EXPECT_GT(pixelsOf(shown, victor), span / 2);
    // The jet route lies along 10N, the victor airway along 20E.
    const QPoint west = at(10, 19), north = at(11, 20);
    // 10N 19E lies on J10 between K1WEST and K1MID, and 11N 20E lies on V20 between K1MID and
    // K1NORTH. Both are away from the crossing, so neither line overdraws the other there.
    EXPECT_EQ(shown.pixel(west) & 0xFFFFFF, ToQColor(jet).rgb() & 0xFFFFFF);
    EXPECT_EQ(shown.pixel(north) & 0xFFFFFF, ToQColor(victor).rgb() & 0xFFFFFF);
    // The screenshot turns on VORs, fixes and idents as well, and repaints through setView before
    // grabbing.
    if (const char* shots = std::getenv("KRV_SCREENSHOTS")) {
        w->Scene.toggles.ShowVor = true;
        w->Scene.toggles.ShowFixes = true;
        w->Scene.toggles.ShowIds = true;
        setView(true, 6, 10, 20);
        EXPECT_TRUE(w->grab().save(QString(shots) + "/airways_main.png"));
    }
}

// Both keys are installed, each simulator with its own scenery file, so the file list shows which
// one was scanned.
TEST_F(ImportCommandTest, BothSimulatorsAskWhichOne) {
    const fs::path fs2000 = installSimulator(kFs2000Key, "path", "FS2000");
    const fs::path fs2002 = installSimulator(kFs2002Key, "EXE path", "FS2002");
    putScenery(fs2000 / "Scenery/a.bgl", kNetwork);
    putScenery(fs2002 / "Scenery/b.bgl", kNetwork);

    // Cancel: nothing is written.
    QString text;
    bool preselected2002 = false;
    // Queued before trigger(), so it answers the chooser as soon as it is up.
    whenModal([&](QWidget* d) {
        EXPECT_EQ(d->objectName(), "TfrmChooseFs");
        EXPECT_EQ(d->windowTitle(), "Choose simulator");
        text = d->findChild<QLabel*>("lblText")->text();
        // FS1 is the FS 2002 button; it is checked when the dialog opens.
        preselected2002 = d->findChild<QRadioButton*>("FS1")->isChecked();
        EXPECT_EQ(d->findChild<QRadioButton*>("FS0")->text(), "&FS 2000");
        EXPECT_EQ(d->findChild<QRadioButton*>("FS1")->text(), "F&S 2002");
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);  // the normal cursor while it asks
        d->findChild<QAbstractButton*>("btnCancel")->click();
    });
    w->mnuFileImportRoutes->trigger();
    EXPECT_EQ(text, "More than one simulator is installed on this machine.\nChoose the one you want to extract "
                    "routes from.");
    EXPECT_TRUE(preselected2002);
    // Cancel stops before any scan, so awyfiles.txt is never created and no box is shown.
    EXPECT_FALSE(fs::exists(programFile("system/awyfiles.txt")));
    EXPECT_TRUE(rec->boxes.empty());
    EXPECT_EQ(GetSubArrayCount(NAV_JRT), 0);

    // OK as it comes: FS2002.
    whenModal([](QWidget* d) { d->findChild<QAbstractButton*>("btnOk")->click(); });
    w->mnuFileImportRoutes->trigger();
    // OK with the preselected button imports FS2002's b.bgl only.
    EXPECT_EQ(fileList(), (std::vector<std::string>{"c:\\fs2002\\scenery\\b.bgl"}));

    // FS 2000 chosen.
    whenModal([](QWidget* d) {
        // Clicking FS0 selects FS 2000. The file list is then rewritten to hold a.bgl alone.
        d->findChild<QRadioButton*>("FS0")->click();
        d->findChild<QAbstractButton*>("btnOk")->click();
    });
    w->mnuFileImportRoutes->trigger();
    EXPECT_EQ(fileList(), (std::vector<std::string>{"c:\\fs2000\\scenery\\a.bgl"}));
    // The FS2000 scenery holds the same network, so its two jet legs are loaded.
    EXPECT_EQ(GetSubArrayCount(NAV_JRT), 2);
}

TEST_F(ImportCommandTest, OneSimulatorIsTakenWithoutAsking) {
    const fs::path fs2000 = installSimulator(kFs2000Key, "path", "FS2000");
    putScenery(fs2000 / "Scenery/a.bgl", kNetwork);
    // No answer is queued here, so the test only passes if no chooser is shown.
    w->mnuFileImportRoutes->trigger();  // a dialog would abort the test program
    EXPECT_EQ(fileList(), (std::vector<std::string>{"c:\\fs2000\\scenery\\a.bgl"}));
}

TEST_F(ImportCommandTest, FailuresAreShownAndLoadNothing) {
    struct Case {
        const char* what;
        bool install;
        std::vector<AirwaySection> scenery;
        QString box;
    };
    // The first case installs nothing; the second installs FS2002 with a waypoint whose key "K1"
    // is refused as too short.
    const Case cases[] = {
        {"no simulator", false, {}, "You need FS2000 or FS2002 to use waypoint/routes import feature"},
        {"a key of two characters", true, {waypointSection({waypoint("K1", 1, 1)})},
         "Import stopped: the waypoint key \"K1\" is too short, file: c:\\fs2002\\scenery\\bad.bgl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared on each pass so the first case really has no simulator and the second starts
        // from a fresh key.
        store().deleteKey(kFs2002Key);
        rec->boxes.clear();
        if (c.install) {
            const fs::path fs2002 = installSimulator(kFs2002Key, "EXE path", "FS2002");
            putScenery(fs2002 / "Scenery/bad.bgl", c.scenery);
        }
        const QString caption = w->windowTitle();
        w->mnuFileImportRoutes->trigger();
        // ASSERT here, so boxes[0] is only read when exactly one box was shown.
        ASSERT_EQ(rec->boxes.size(), 1u);
        EXPECT_EQ(rec->boxes[0].icon, QMessageBox::Critical);
        EXPECT_EQ(rec->boxes[0].text, c.box);
        EXPECT_EQ(w->windowTitle(), caption);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(GetSubArrayCount(NAV_FIX), 0);
        // Neither failure writes the waypoint database or loads any fix.
        EXPECT_FALSE(fs::exists(programFile("DATABASE/Waypoints.kvd")));
    }
}

}  // namespace
