// The plug-ins of the main window: the "&List" menu built at start, its
// commands, the sample plug-in that centres the map, and the execute,
// install and remove dialogs.
#include "../startup/launchfixture.h"

#include "drawmap.h"
#include "map/kvnmain.h"
#include "plan/tfrmplandialog.h"
#include "plugins/tfrmplugins.h"
#include "shell/dialoghooks.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>

#include <memory>

namespace {

using namespace krvtest;

constexpr const char* kKey = krv::SettingsKey;
const std::string kTestPlugins = KRV_TESTPLUGIN_DIR;

// Saves IMAGE as NAME in the KRV_SCREENSHOTS folder, when one is named.
void screenshot(const QImage& image, const char* name) {
    // Nothing is saved unless KRV_SCREENSHOTS is set, so ordinary runs write no images.
    if (const char* shots = std::getenv("KRV_SCREENSHOTS")) {
        fs::create_directories(shots);
        image.save(QString::fromLocal8Bit(shots) + "/" + name);
    }
}

class PluginWindow : public LaunchTest {
protected:
    // The main window reads these settings when it starts; PluginsPath names the program's PLUGIN
    // folder, where install copies libraries, and the log lets calls() see which library ran.
    void SetUp() override {
        LaunchTest::SetUp();
        ASSERT_TRUE(store().writeString(kKey, "FsPath", "/games/fs2002"));
        ASSERT_TRUE(store().writeString(kKey, "PlanPath", programFile("Plans")));
        ASSERT_TRUE(store().writeString(kKey, "CraftName", "Learjet 45"));
        ASSERT_TRUE(store().writeInt(kKey, "ActiveCraft", 0));
        ASSERT_TRUE(store().writeString(kKey, "PluginsPath", programFile("PLUGIN")));
        setenv("KRV_PLUGIN_LOG", log.c_str(), 1);
        unsetenv("KRV_PLUGIN_RESULT");
    }
    void TearDown() override {
        unsetenv("KRV_PLUGIN_LOG");
        LaunchTest::TearDown();
    }

    // Copies the library FROM into the program's plug-in folder as NAME.
    std::string install(const fs::path& from, const std::string& name) {
        const fs::path to = program.path() / "PLUGIN" / name;
        // Overwriting lets a test copy a library over one already there;
        // std::filesystem::copy_file would otherwise fail on an existing target.
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
        return to.string();
    }
    void writeList(const std::string& text) { writeText(systemFile("PLUGINS.LST"), text); }
    std::string list() { return readText(systemFile("PLUGINS.LST")); }

    static QStringList captions(QMenu* menu) {
        QStringList out;
        for (QAction* a : menu->actions()) out << a->text();
        return out;
    }
    // The files the recorder was loaded from, in call order.
    std::vector<std::string> calls() {
        std::vector<std::string> out;
        // A missing log means no recorder call has happened yet, giving an empty list.
        std::string text = fs::exists(log) ? readText(log) : std::string();
        for (size_t at = 0; at < text.size();) {
            const size_t end = text.find('\n', at);
            const std::string line = text.substr(at, end - at);
            // The path is the field before the first '|'; a line with no '|' is kept whole.
            out.push_back(line.substr(0, line.find('|')));
            // find gives npos for a last line without a newline, which ends the loop after that
            // line.
            at = end == std::string::npos ? text.size() : end + 1;
        }
        return out;
    }

    TempDir logDir;
    std::string log = logDir.file("calls.log");
};

TEST_F(PluginWindow, MenuListsFlaggedLinesAndTheLaterOfTwoCaptionsRuns) {
    const std::string early = install(kTestPlugins + "/recorder.so", "early.so");
    const std::string later = install(kTestPlugins + "/recorder.so", "later.so");
    install(kTestPlugins + "/recorder.so", "hidden.so");
    // Of the eight lines, only three are usable with flag 1: the empty and fieldless lines, the
    // 3000-byte line, the line with control bytes and HIDDEN.SO's flag 0 keep the others out. The
    // description with commas keeps them, and LATER.SO's caption keeps its blanks.
    writeList("EARLY.SO,Same description,1\r\n"
              "HIDDEN.SO,Listed only,0\r\n"
              "\r\n"
              "no fields at all\r\n" +
              std::string(3000, 'L') + ",too long,1\r\n" + "BIN\x01\x02.SO,\xff\xfe junk,1\r\n" +
              "ACME.SO,Acme Co., Ltd,1\r\n"
              "LATER.SO , Same description ,1\r\n");
    DialogRecorder rec;
    auto w = std::make_unique<TfrmKvnMain>();
    // The junk lines are dropped quietly at start; no box is shown.
    EXPECT_TRUE(rec.boxes.empty()) << rec.boxTexts().join(" | ").toStdString();
    EXPECT_EQ(captions(w->mnuPlgList),
              (QStringList{"Same description", "Acme Co., Ltd", " Same description "}));
    EXPECT_TRUE(w->mnuPlgExecute->isEnabled());
    EXPECT_TRUE(w->btnPlugin->isEnabled());

    // Both commands of the same description run the later line.
    const QList<QAction*> items = w->mnuPlgList->actions();
    // Captions are looked up with blanks ignored and the last line wins, so EARLY.SO's command
    // also runs later.so; early.so is installed only so that a wrong choice would show in the log.
    items[0]->trigger();
    items[2]->trigger();
    EXPECT_EQ(calls(), (std::vector<std::string>{later, later}));
    EXPECT_TRUE(rec.boxes.empty()) << rec.boxTexts().join(" | ").toStdString();

    // A command whose library is gone fails silently up to the load, which
    // is reported with its path.
    items[1]->trigger();
    // ACME.SO was never installed, so the load fails; the path in the message is the plug-ins
    // folder plus the name as listed.
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].text.toStdString(),
              "ERROR. Can't load or find plugin: " + programFile("PLUGIN") + "/ACME.SO");
    (void)early;
}

TEST_F(PluginWindow, AListThatCannotBeReadIsReportedAtStart) {
    fs::create_directories(systemFile("PLUGINS.LST"));  // a folder: nothing to read
    DialogRecorder rec;
    auto w = std::make_unique<TfrmKvnMain>();
    // One box at start, and the menu gets no entries.
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].text, "Can't load PLUGINS.LST");
    EXPECT_TRUE(w->mnuPlgList->actions().isEmpty());
}

TEST_F(PluginWindow, CentringPluginMovesTheMap) {
    install(distDir() / "PLUGIN" / "centermap.so", "centermap.so");
    writeList("CENTERMAP.SO,Centre on the corner,1\r\nFAILING.SO,Fails,1\r\n");
    install(distDir() / "PLUGIN" / "failing.so", "failing.so");
    DialogRecorder rec;
    auto w = std::make_unique<TfrmKvnMain>();
    w->show();
    QApplication::processEvents();
    // Two zoom steps and a centre away from the poles put the map's top and right edges inside the
    // world's range, as the two asserts check, so the corner the plug-in sends is no world edge.
    w->Scene.view.ZoomIn();
    w->Scene.view.ZoomIn();
    w->CenterAt(10.0, 20.0);
    const double top = w->Scene.view.MapTop, right = w->Scene.view.MapRight;
    ASSERT_LT(top, 90.0);
    ASSERT_LT(right, 180.0);
    const QString before = w->StatusPane->text();

    const QList<QAction*> items = w->mnuPlgList->actions();
    ASSERT_EQ(items.size(), 2);
    items[0]->trigger();
    QElapsedTimer clock;
    clock.start();
    while (w->StatusPane->text() == before && clock.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(rec.boxes.empty()) << rec.boxTexts().join(" | ").toStdString();

    // The plug-in sent the north-east corner in the cache files' raw units.
    const double lat = std::nearbyint(top * 5000875.0 / 90.0) * 90.0 / 5000875.0;
    const double lon = std::nearbyint(right * 16777216.0 / 360.0) * 360.0 / 16777216.0;
    const QString expected = QString::asprintf("Center: %8.6f, %8.6f (", lat, lon);
    EXPECT_TRUE(w->StatusPane->text().startsWith(expected))
        << w->StatusPane->text().toStdString() << " / " << expected.toStdString();
    // The map's centre must land on the rounded corner itself, within 1e-9 degrees, not merely
    // near it.
    EXPECT_NEAR(w->Scene.view.FlatMidLat(), lat, 1e-9);
    EXPECT_NEAR(w->Scene.view.FlatMidLon(), lon, 1e-9);

    // The failing sample is reported by name and leaves the map alone.
    const QString centred = w->StatusPane->text();
    // The second command names FAILING.SO while the file is failing.so; the box uses the name as
    // listed, and the status pane text must not change.
    items[1]->trigger();
    QApplication::processEvents();
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].text, "Error detected from FAILING.SO");
    EXPECT_EQ(w->StatusPane->text(), centred);

    // The main window with the Plug-ins menu open.
    w->Map->Invalidate();
    QApplication::processEvents();
    QImage shot = w->grab().toImage();
    // Menus open as windows of their own, which a grab of the main window leaves out, so each menu
    // is popped up to lay it out, grabbed alone and drawn onto the window image.
    w->mnuPlugins->popup(w->mapToGlobal(QPoint(0, 0)));
    w->mnuPlgList->popup(w->mapToGlobal(QPoint(0, 0)));
    QApplication::processEvents();
    const QImage menu = w->mnuPlugins->grab().toImage();
    const QImage sub = w->mnuPlgList->grab().toImage();
    const QRect title = w->menuBar()->actionGeometry(w->mnuPlugins->menuAction());
    {
        QPainter p(&shot);
        // The Plug-ins menu goes under its title in the menu bar, and the list submenu beside it
        // at the row of its entry, overlapping by four pixels.
        const QPoint at = w->menuBar()->mapTo(w.get(), title.bottomLeft());
        p.drawImage(at, menu);
        const int listRow = w->mnuPlugins->actionGeometry(w->mnuPlgList->menuAction()).top();
        p.drawImage(at + QPoint(menu.width() - 4, listRow), sub);
    }
    // Both popups are closed so no open menu outlives the test.
    w->mnuPlgList->hide();
    w->mnuPlugins->hide();
    screenshot(shot, "plugins_mainwindow.png");
}

TEST_F(PluginWindow, ExecuteDialogListsEveryLineAndRunsTheSelectedOne) {
    const std::string path = install(kTestPlugins + "/recorder.so", "recorder.so");
    writeList("\"RECORDER.SO\" ,Recorder,0\r\nREC.SO,Not installed,1\r\nbroken line\r\n\x01\x02\x03,junk,1\r\n");
    DialogRecorder rec;
    auto w = std::make_unique<TfrmKvnMain>();
    TfrmPlugins dlg(w->PluginListPath(), w->PluginsPath,
                    [&](const std::string& name, const std::string& p) { w->RunPlugin(name, p); }, w.get());
    ASSERT_TRUE(dlg.LoadList());
    // All four lines appear, including the one with flag 0 and the two unusable ones.
    ASSERT_EQ(dlg.lstPlugins->topLevelItemCount(), 4);
    // The name column shows the field as written, with its quotes and trailing blank kept.
    EXPECT_EQ(dlg.lstPlugins->topLevelItem(0)->text(0), "\"RECORDER.SO\" ");
    EXPECT_EQ(dlg.lstPlugins->topLevelItem(0)->text(1), "Recorder");
    EXPECT_EQ(dlg.lstPlugins->topLevelItem(1)->text(0), "REC.SO");
    for (int row : {2, 3}) {
        // Unusable rows carry a marker and cannot be selected.
        EXPECT_EQ(dlg.lstPlugins->topLevelItem(row)->text(1), "(unusable line)");
        EXPECT_FALSE(dlg.lstPlugins->topLevelItem(row)->flags() & Qt::ItemIsSelectable);
    }
    // Control bytes are shown as '?', one for each byte.
    EXPECT_EQ(dlg.lstPlugins->topLevelItem(3)->text(0), "???,junk,1");

    dlg.show();
    QApplication::processEvents();
    screenshot(dlg.grab().toImage(), "plugins_execute.png");

    // Nothing selected.
    dlg.btnExecClick();
    // The first row: quotes removed, blanks trimmed; run with the map window.
    dlg.lstPlugins->setCurrentItem(dlg.lstPlugins->topLevelItem(0));
    // The quoted, padded name still runs recorder.so, and the dialog stays open after a run.
    dlg.btnExecClick();
    EXPECT_TRUE(dlg.isVisible());
    ASSERT_EQ(calls(), std::vector<std::string>{path});
    const QPoint origin = w->Map->mapTo(w.get(), QPoint(0, 0));
    // The log must end with the map widget's top-left corner in main-window coordinates and its
    // width and height, so the plug-in gets the map's rectangle.
    EXPECT_NE(readText(log).find(QString::asprintf("|%d|%d|%d|%d\n", origin.x(), origin.y(), w->Map->width(),
                                                   w->Map->height())
                                     .toStdString()),
              std::string::npos)
        << readText(log);
    // An unusable row cannot be chosen.
    dlg.lstPlugins->clearSelection();
    dlg.lstPlugins->setCurrentItem(dlg.lstPlugins->topLevelItem(2));
    // setCurrentItem does not select a row that is not selectable, so this click gets the same box
    // as the first one and runs nothing.
    EXPECT_FALSE(dlg.lstPlugins->topLevelItem(2)->isSelected());
    dlg.btnExecClick();
    EXPECT_EQ(calls().size(), 1u);
    EXPECT_EQ(rec.boxTexts(), (QStringList{"Nothing to Execute\nDid you select a plugin, first?",
                                           "Nothing to Execute\nDid you select a plugin, first?"}));

    // Without a plug-ins folder nothing runs.
    TfrmPlugins noFolder(w->PluginListPath(), "", [&](const std::string&, const std::string&) { FAIL(); });
    ASSERT_TRUE(noFolder.LoadList());
    noFolder.lstPlugins->setCurrentItem(noFolder.lstPlugins->topLevelItem(0));
    noFolder.btnExecClick();
    EXPECT_EQ(rec.boxTexts().back(), "Error. Can't locate plugins directory.\nPlease check Preferences");

    // A list that cannot be read.
    fs::remove(systemFile("PLUGINS.LST"));
    // An empty callback is enough, since the list cannot load and nothing can run.
    TfrmPlugins missing(w->PluginListPath(), w->PluginsPath, {});
    EXPECT_FALSE(missing.LoadList());
    EXPECT_EQ(rec.boxTexts().back(), "Can't load plugins list");
}

TEST_F(PluginWindow, InstallAddsOneSortedLine) {
    writeList("ZULU.SO,Last,0\r\nALPHA.SO,First,1\r\n");
    DialogRecorder rec;
    // Each call fills a fresh dialog on the same list file and reports whether OK accepted it.
    auto install = [&](const char* name, const char* description, bool menu) {
        TfrmInstallPlugin dlg(systemFile("PLUGINS.LST"));
        dlg.edtDllName->insert(name);
        dlg.edtDllDesc->setText(description);
        dlg.chkInstallMenu->setChecked(menu);
        dlg.btnOkClick();
        return dlg.result() == QDialog::Accepted;
    };
    // Typed names become upper case; a comma cannot be typed into the name.
    EXPECT_TRUE(install("centre.so", "  Centre the map ", true));
    // The name is upper-cased, the description is trimmed, and the new line goes into its sorted
    // place.
    EXPECT_EQ(list(), "ALPHA.SO,First,1\r\nCENTRE.SO,Centre the map,1\r\nZULU.SO,Last,0\r\n");
    EXPECT_TRUE(install("centre.so", "Centre the map", true));
    // The same entry again leaves the file as it was.
    EXPECT_EQ(list(), "ALPHA.SO,First,1\r\nCENTRE.SO,Centre the map,1\r\nZULU.SO,Last,0\r\n");
    EXPECT_TRUE(install("centre.so", "Centre the map", false));
    // A different flag makes a different line, so both are kept, the one ending in 0 first in sort
    // order.
    EXPECT_EQ(list(), "ALPHA.SO,First,1\r\nCENTRE.SO,Centre the map,0\r\nCENTRE.SO,Centre the map,1\r\n"
                      "ZULU.SO,Last,0\r\n");
    EXPECT_TRUE(rec.boxes.empty()) << rec.boxTexts().join(" | ").toStdString();
    {
        TfrmInstallPlugin dlg(systemFile("PLUGINS.LST"));
        dlg.edtDllName->insert("A,B.SO");
        // The name field refuses the whole insert, not only the comma, so it stays empty.
        EXPECT_EQ(dlg.edtDllName->text(), "");
    }

    // Empty fields keep the dialog open.
    EXPECT_FALSE(install("", "description", true));
    EXPECT_FALSE(install("X.SO", "   ", true));
    // Each empty field gives the same box, one per attempt.
    EXPECT_EQ(rec.boxTexts(), (QStringList{"Either DLL Name or Desc fields are empty.",
                                           "Either DLL Name or Desc fields are empty."}));

    // Without a list, one is made.
    fs::remove(systemFile("PLUGINS.LST"));
    EXPECT_TRUE(install("new.so", "New", false));
    // A missing list is announced, then written anew with just the new line.
    EXPECT_EQ(rec.boxTexts().back(), "Can't find PLUGINS.LST. Creating from scratch.");
    EXPECT_EQ(list(), "NEW.SO,New,0\r\n");

    // A list that cannot be written.
    TempDir gone;
    const std::string nowhere = gone.file("no folder/PLUGINS.LST");
    // The list's folder does not exist, so writing fails, a box is shown and the dialog is not
    // accepted.
    TfrmInstallPlugin dlg(nowhere);
    dlg.edtDllName->insert("x.so");
    dlg.edtDllDesc->setText("X");
    dlg.btnOkClick();
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(rec.boxTexts().back(), "Can't add plugin to plugins list.");
}

TEST_F(PluginWindow, RemoveWritesTheListBackHoweverTheDialogCloses) {
    // Five lines give four rows: the empty line is dropped, and the control byte in the junk line
    // shows as '?'.
    writeList("A.SO,a,1\r\nB.SO,b,0\r\n\r\njunk\x01line\r\nC.SO,c,1\r\n");
    DialogRecorder rec;
    {
        TfrmRemovePlugin dlg(systemFile("PLUGINS.LST"));
        ASSERT_EQ(dlg.lstRemovePlugins->count(), 4);
        EXPECT_EQ(dlg.lstRemovePlugins->item(2)->text(), "junk?line");
        // No selection: asked, then refused.
        rec.boxAnswers.push_back(QMessageBox::Yes);
        // The confirmation comes before the check for a selection, so a Yes with no row chosen
        // still ends in a refusal.
        dlg.btnRemoveClick();
        // No: nothing removed.
        dlg.lstRemovePlugins->setCurrentRow(1);
        rec.boxAnswers.push_back(QMessageBox::No);
        dlg.btnRemoveClick();
        EXPECT_EQ(dlg.lstRemovePlugins->count(), 4);
        rec.boxAnswers.push_back(QMessageBox::Yes);
        dlg.btnRemoveClick();
        EXPECT_EQ(dlg.lstRemovePlugins->count(), 3);
        EXPECT_EQ(dlg.lstRemovePlugins->item(1)->text(), "junk?line");
        EXPECT_EQ(list(), "A.SO,a,1\r\nB.SO,b,0\r\n\r\njunk\x01line\r\nC.SO,c,1\r\n");  // not yet
        // Cancel, too, writes the list back.
        dlg.btnCancel->click();
    }
    EXPECT_EQ(rec.boxTexts(), (QStringList{"Remove plugin: are you sure?",
                                           "Can't delete plugin\nPlease select an item first",
                                           "Remove plugin: are you sure?", "Remove plugin: are you sure?"}));
    // The file keeps the junk line byte for byte but loses B.SO and the empty line.
    EXPECT_EQ(list(), "A.SO,a,1\r\njunk\x01line\r\nC.SO,c,1\r\n");

    // A list that could not be read is not written over.
    fs::remove(systemFile("PLUGINS.LST"));
    {
        TfrmRemovePlugin dlg(systemFile("PLUGINS.LST"));
        EXPECT_EQ(rec.boxTexts().back(), "Can't load plugins list");
        dlg.reject();
    }
    // The unread list is not created when the dialog is rejected.
    EXPECT_FALSE(fs::exists(systemFile("PLUGINS.LST")));
}

TEST_F(PluginWindow, MenuCommandsAndTheToolButtonOpenTheDialogs) {
    const std::string path = install(kTestPlugins + "/recorder.so", "recorder.so");
    writeList("RECORDER.SO,Recorder,0\r\n");
    DialogRecorder rec;
    auto w = std::make_unique<TfrmKvnMain>();
    QStringList seen;
    {
        // The driver takes each dialog as it opens and drives it; seen records which dialog each
        // command opened.
        ScopedPlanDialogDriver driver([&](QDialog& d) {
            seen << d.objectName();
            auto& dlg = dynamic_cast<TfrmPlugins&>(d);
            dlg.lstPlugins->setCurrentItem(dlg.lstPlugins->topLevelItem(0));
            dlg.btnExec->click();
        });
        // The tool button opens the execute dialog, whose run of recorder.so shows in the log.
        w->btnPlugin->trigger();
    }
    EXPECT_EQ(calls(), std::vector<std::string>{path});
    {
        ScopedPlanDialogDriver driver([&](QDialog& d) {
            seen << d.objectName();
            auto& dlg = dynamic_cast<TfrmInstallPlugin&>(d);
            dlg.edtDllName->insert("other.so");
            dlg.edtDllDesc->setText("Other");
            dlg.btnOkClick();
        });
        w->mnuPlgInstall->trigger();
    }
    // The install command puts OTHER.SO in its sorted place before RECORDER.SO.
    EXPECT_EQ(list(), "OTHER.SO,Other,0\r\nRECORDER.SO,Recorder,0\r\n");
    {
        ScopedPlanDialogDriver driver([&](QDialog& d) {
            seen << d.objectName();
            auto& dlg = dynamic_cast<TfrmRemovePlugin&>(d);
            dlg.lstRemovePlugins->setCurrentRow(1);
            rec.boxAnswers.push_back(QMessageBox::Yes);
            dlg.btnRemove->click();
        });  // left open: the driver's end cancels it
        w->mnuPlgRemove->trigger();
    }
    // The list is written back without RECORDER.SO even though the dialog ended cancelled.
    EXPECT_EQ(list(), "OTHER.SO,Other,0\r\n");
    EXPECT_EQ(seen, (QStringList{"TfrmPlugins", "TfrmInstallPlugin", "TfrmRemovePlugin"}));
    // The only box is the remove confirmation; the run and the install showed none.
    EXPECT_EQ(rec.boxTexts(), QStringList{"Remove plugin: are you sure?"});
}

}  // namespace
