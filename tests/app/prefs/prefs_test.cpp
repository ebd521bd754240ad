// The preferences dialog, offscreen, on its own and from the main window:
// what it shows and writes, the grid rule, colour combinations, and the map
// taking the colours when the dialog closes.
#include "../startup/launchfixture.h"

#include "map/colorlabel.h"
#include "map/colortable.h"
#include "map/drawmap.h"
#include "map/kvnmain.h"
#include "map/tfrmpref.h"
#include "plan/tfmrfltplan.h"
#include "plan/tfrmplandialog.h"
#include "shell/dialoghooks.h"

#include "filelimit.h"
#include "profile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>

#include <cstring>
#include <functional>
#include <memory>
#include "packedcopy.h"

namespace {

using namespace krvtest;

// Every setting below is read and written under this one key.
constexpr const char* kKey = krv::SettingsKey;

// Compares every byte, so a difference in any slot counts.
bool sameColors(const ColorSet& a, const ColorSet& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::vector<uint8_t> bytesOf(const ColorSet& set) {
    const auto* p = reinterpret_cast<const uint8_t*>(&set);
    return std::vector<uint8_t>(p, p + sizeof set);
}

// Differs from the defaults in four slots, among them both ILS and VOR, and in the background
// colour that mapPixel checks at (40, 30).
ColorSet nightColors() {
    ColorSet set = DefaultColorSet;
    set.MapBackGroundColor = 0x402010;
    set.VorColor = 0x00FFFF;
    set.IlsColor = 0x112233;
    set.JRoutesColor = 0x445566;
    return set;
}

QStringList items(const QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
}

// Each test starts from settings that SetUp writes. rec catches every message box, input box and
// file dialog the code opens.
class Prefs : public LaunchTest {
protected:
    void SetUp() override {
        LaunchTest::SetUp();
        // An installed program: no simulator or aircraft questions at start.
        ASSERT_TRUE(store().writeString(kKey, "FsPath", "/games/fs2002"));
        ASSERT_TRUE(store().writeString(kKey, "PlanPath", programFile("Plans")));
        ASSERT_TRUE(store().writeString(kKey, "CraftName", "Learjet 45"));
        ASSERT_TRUE(store().writeInt(kKey, "ActiveCraft", 0));
    }

    // The combinations table; the dialog creates it when it opens.
    std::string tablePath() { return systemFile("Colors.Dbf"); }

    ColorSet storedColors() {
        ColorSet set{};
        // A failed read is reported as a test failure, and the set stays zero-filled.
        EXPECT_TRUE(ReadColorSet(store(), set));
        return set;
    }

    // Opens the preferences from W's menu; ACT works the dialog as a user
    // would (a dialog it leaves open is cancelled).
    static void runPrefs(TfrmKvnMain& w, const std::function<void(TfrmPref&)>& act) {
        bool ran = false;
        // The driver is handed the dialog once it is shown. The cast checks it is the preferences
        // dialog, and ran proves the menu reached it.
        ScopedPlanDialogDriver driver([&](QDialog& d) {
            auto* p = qobject_cast<TfrmPref*>(&d);
            ASSERT_NE(p, nullptr);
            ran = true;
            act(*p);
        });
        // Triggering the menu runs the dialog modally, so act has finished by the time trigger
        // returns.
        w.mnuOptPref->trigger();
        EXPECT_TRUE(ran);
    }

    // The map's colour at (X, Y) after a paint of a 300 x 200 map.
    static QColor mapPixel(TfrmKvnMain& w, int x, int y) {
        w.Map->resize(300, 200);
        // The paint is forced at a known size, so the pixel read below comes from this paint.
        w.Map->PaintBitmap();
        return w.Map->ScreenBitmap.pixelColor(x, y);
    }

    // Tests queue answers in inputAnswers and boxAnswers before the click that asks for them.
    DialogRecorder rec;
};

TEST_F(Prefs, OpensWithTheStoredValuesOrTheDefaults) {
    {
        TfrmPref p;
        EXPECT_EQ(p.windowTitle(), "Preferences");
        EXPECT_TRUE(p.chkFlatMap->isChecked());
        EXPECT_FALSE(p.chkRoundView->isChecked());
        EXPECT_TRUE(p.chkSplashScreen->isChecked());
        EXPECT_FALSE(p.chkTips->isChecked());
        EXPECT_EQ(p.spnFontSize->value(), 8);
        EXPECT_EQ(p.spnFontSize->maximum(), 100);
        EXPECT_EQ(p.cmbFonts->currentIndex(), 0);
        EXPECT_EQ(p.edtFsPath->text(), "/games/fs2002");
        QStringList navaids;
        for (int i = 0; i < p.chkNavaids->count(); ++i) {
            navaids << p.chkNavaids->item(i)->text();
            EXPECT_EQ(p.chkNavaids->item(i)->checkState(), Qt::Unchecked);
        }
        EXPECT_EQ(navaids, (QStringList{"Airport Zones", "Airports", "Atis", "GPS Fixes", "Ils", "Inner Markers",
                                        "Middle Markers", "Ndb", "Outer Markers", "Runways", "Vor"}));
        EXPECT_TRUE(sameColors(p.LabelColors(), DefaultColorSet));
        // Four pages, as EveryPageFitsTheDialog walks.
        EXPECT_EQ(p.PageControl->count(), 4);
    }
    ASSERT_TRUE(store().writeInt(kKey, "SplashScreen", 0));
    ASSERT_TRUE(store().writeInt(kKey, "FontIndex", 2));
    ASSERT_TRUE(store().writeInt(kKey, "FontSize", 21));
    ASSERT_TRUE(store().writeInt(kKey, "ViewRound", 1));
    ASSERT_TRUE(store().writeInt(kKey, "ViewRwy", 1));
    ASSERT_TRUE(store().writeString(kKey, "PluginsPath", "C:\\Korvane\\PLUGIN"));
    ASSERT_TRUE(WriteColorSet(store(), nightColors()));
    {
        TfrmPref p;
        EXPECT_FALSE(p.chkSplashScreen->isChecked());
        // Offscreen there may be fewer than three fonts; the index is then expected on the last
        // one.
        EXPECT_EQ(p.cmbFonts->currentIndex(), std::min(2, p.cmbFonts->count() - 1));
        EXPECT_EQ(p.spnFontSize->value(), 21);
        EXPECT_TRUE(p.chkRoundView->isChecked());
        // ViewRound is set, and the grid box is disabled under the round view.
        EXPECT_FALSE(p.chkGrid->isEnabled());
        EXPECT_EQ(p.chkNavaids->findItems("Runways", Qt::MatchExactly).value(0)->checkState(), Qt::Checked);
        EXPECT_EQ(p.edtPlugsPath->text(), "C:\\Korvane\\PLUGIN");
        EXPECT_TRUE(sameColors(p.LabelColors(), nightColors()));
        EXPECT_EQ(p.findChild<TColorLabel*>("MapBackGroundColor")->Color(), 0x402010);
    }
    // A font index that names no font gives the first font.
    ASSERT_TRUE(store().writeInt(kKey, "FontIndex", 1 << 30));
    TfrmPref p;
    EXPECT_EQ(p.cmbFonts->currentIndex(), 0);
    // No message box was opened; any that was has its text printed on failure.
    EXPECT_TRUE(rec.boxes.empty()) << rec.boxTexts().join(" | ").toStdString();
}

TEST_F(Prefs, OkWritesEveryValueInItsOrderAndCancelNothing) {
    // With the key gone, the value order afterwards is exactly the order OK writes in.
    ASSERT_TRUE(store().deleteKey(kKey));
    // Stands in for the colour dialog. It checks the title and starting colour it is given, then
    // returns the new colour.
    ScopedColorChooser chooser([](TColor current, const QString& title) -> std::optional<TColor> {
        EXPECT_EQ(title, "Grid");
        EXPECT_EQ(current, copyOf(DefaultColorSet.GridColor));
        return 0x123456;
    });
    auto edit = [](TfrmPref& p) {
        p.spnFontSize->setValue(14);
        p.chkNavaids->findItems("Ndb", Qt::MatchExactly).value(0)->setCheckState(Qt::Checked);
        p.edtPlugsPath->setText("  \" /opt/korvane/plug ins \"  ");
        // Quotes go, and the backslashes stay as typed.
        p.edtPlanPath->setText("\"C:\\Plans\"");
        p.chkTips->setChecked(true);
        // Clicking a colour label opens the chooser for that slot.
        p.findChild<TColorLabel*>("GridColor")->click();
        EXPECT_EQ(p.LabelColors().GridColor, 0x123456);
    };
    {
        TfrmPref p;
        edit(p);
        // Cancel must leave the whole settings text unchanged, not just the values checked below.
        const std::string before = registryText();
        p.btnCancel->click();
        EXPECT_EQ(registryText(), before);
    }
    TfrmPref p;
    edit(p);
    p.btnOk->click();
    EXPECT_EQ(p.result(), QDialog::Accepted);

    // A new key shows its values in the order they were written.
    const std::vector<std::string> order = {
        "SplashScreen", "FontIndex", "FontSize",  "FsPath",    "PlanPath",  "PluginsPath", "ViewZones",
        "ViewApt",      "ViewAtis",  "ViewGps",   "ViewIls",   "ViewIms",   "ViewMms",     "ViewNdb",
        "ViewOms",      "ViewRwy",   "ViewVor",   "ShowTips",  "ViewFlat",  "ViewRound",   "ViewGrid",
        "ViewMap",      "ShowVAwys", "ShowJRoutes", "LargeSymbols", "Colors"};
    EXPECT_EQ(store().valueNames(kKey), order);
    EXPECT_EQ(store().readInt(kKey, "FontSize", 0), 14);
    // Still 1 because the splash box is checked by default and edit does not touch it.
    EXPECT_EQ(store().readInt(kKey, "SplashScreen", 0), 1);
    EXPECT_EQ(store().readInt(kKey, "ViewNdb", 0), 1);
    // The read's default is 1, so 0 proves the unchecked box was written.
    EXPECT_EQ(store().readInt(kKey, "ViewVor", 1), 0);
    EXPECT_EQ(store().readInt(kKey, "ShowTips", 0), 1);
    EXPECT_EQ(store().readInt(kKey, "ViewFlat", 0), 1);
    EXPECT_EQ(store().readString(kKey, "PluginsPath"), "/opt/korvane/plug ins");
    EXPECT_EQ(store().readString(kKey, "PlanPath"), "C:\\Plans");
    ColorSet expected = DefaultColorSet;
    expected.GridColor = 0x123456;
    EXPECT_TRUE(sameColors(storedColors(), expected));
    EXPECT_TRUE(rec.boxes.empty()) << rec.boxTexts().join(" | ").toStdString();
}

TEST_F(Prefs, RoundViewDisablesShowGridAndWritesViewGridFalse) {
    // Makes the grid box start checked and enabled.
    ASSERT_TRUE(store().writeInt(kKey, "ViewGrid", 1));
    auto w = std::make_unique<TfrmKvnMain>();
    runPrefs(*w, [](TfrmPref& p) {
        EXPECT_TRUE(p.chkGrid->isEnabled());
        EXPECT_TRUE(p.chkGrid->isChecked());
        // The round view both disables and unchecks the grid box.
        p.chkRoundView->click();
        EXPECT_FALSE(p.chkGrid->isEnabled());
        EXPECT_FALSE(p.chkGrid->isChecked());
        // Back to flat: the box is as the user left it.
        p.chkFlatMap->click();
        EXPECT_TRUE(p.chkGrid->isEnabled() && p.chkGrid->isChecked());
        p.chkRoundView->click();
        p.btnOk->click();
    });
    // ViewGrid is written 0 even though the box remembered the user's check.
    EXPECT_EQ(store().readInt(kKey, "ViewGrid", -1), 0);
    EXPECT_EQ(store().readInt(kKey, "ViewRound", -1), 1);
    EXPECT_EQ(store().readInt(kKey, "ViewFlat", -1), 0);
    // The running map keeps its view; the next start takes the round one.
    EXPECT_TRUE(w->Scene.view.FlatView);
    w.reset();
    // A new window reads the round view, and with it the grid is off and cannot be turned on.
    auto next = std::make_unique<TfrmKvnMain>();
    EXPECT_FALSE(next->Scene.view.FlatView);
    EXPECT_FALSE(next->Grid1->isEnabled() || next->btnGrid->isEnabled());
    EXPECT_FALSE(next->Scene.toggles.ShowGrid);
    EXPECT_TRUE(rec.boxes.empty()) << rec.boxTexts().join(" | ").toStdString();
}

TEST_F(Prefs, SavingUnderAnExistingNameAndAnsweringNoLeavesTheTable) {
    TfrmPref p;
    // Constructing the dialog created the table, which is still empty.
    ASSERT_TRUE(std::filesystem::exists(tablePath()));  // made on opening
    EXPECT_EQ(p.cmbLoad->count(), 0);

    rec.inputAnswers.push_back(QString("Dusk"));
    p.btnSave->click();
    ASSERT_EQ(rec.inputs.size(), 1u);
    EXPECT_EQ(rec.inputs[0].caption, "Save color combination");
    EXPECT_EQ(rec.inputs[0].prompt, "Type a color combination name (max. 60 chars.)");
    EXPECT_EQ(items(p.cmbLoad), QStringList{"DUSK"});
    const std::vector<uint8_t> saved = readFile(tablePath());

    p.SetLabelColors(nightColors());
    // Trimmed and upper-cased this is DUSK again, so the replace question is asked.
    rec.inputAnswers.push_back(QString(" dusk "));
    rec.boxAnswers.push_back(QMessageBox::No);
    p.btnSave->click();
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].text, "Selected color combination already exists.\nReplace?");
    EXPECT_EQ(rec.boxes[0].icon, QMessageBox::Question);
    // Answering No leaves the file byte for byte.
    EXPECT_EQ(readFile(tablePath()), saved);
    EXPECT_EQ(items(p.cmbLoad), QStringList{"DUSK"});

    // Cancelled or empty names change nothing either.
    rec.inputAnswers.push_back(std::nullopt);
    p.btnSave->click();
    // A name that is only spaces gives the error box.
    rec.inputAnswers.push_back(QString("   "));
    p.btnSave->click();
    ASSERT_EQ(rec.boxes.size(), 2u);
    EXPECT_EQ(rec.boxes[1].text, "Cannot add empty color selection names");
    EXPECT_EQ(rec.boxes[1].icon, QMessageBox::Critical);
    EXPECT_EQ(readFile(tablePath()), saved);

    // Yes replaces it: the old record is marked deleted until the table is packed.
    rec.inputAnswers.push_back(QString("DUSK"));
    rec.boxAnswers.push_back(QMessageBox::Yes);
    // Yes replaces: the table now holds the old record, marked deleted, and the new one.
    p.btnSave->click();
    EXPECT_EQ(items(p.cmbLoad), QStringList{"DUSK"});
    krv::dbf::Table file;
    ASSERT_TRUE(file.load(tablePath()));
    ASSERT_EQ(file.recordCount(), 2u);
    EXPECT_TRUE(file.deleted(0));
    EXPECT_FALSE(file.deleted(1));

    p.btnPack->click();
    ASSERT_TRUE(file.load(tablePath()));
    ASSERT_EQ(file.recordCount(), 1u);
    EXPECT_FALSE(file.deleted(0));
    EXPECT_EQ(items(p.cmbLoad), QStringList{"DUSK"});
    p.SetLabelColors(DefaultColorSet);
    // The pack kept the night record. Activating it loads those colours into the labels.
    emit p.cmbLoad->activated(0);
    EXPECT_TRUE(sameColors(p.LabelColors(), nightColors()));
    EXPECT_EQ(rec.boxes.size(), 3u);
}

TEST_F(Prefs, LoadingACombinationChangesOnlyTheLabelsUntilOk) {
    ColorTable table;
    ASSERT_TRUE(table.open(tablePath()));
    // Written before the window exists, so the dialog lists both.
    ASSERT_TRUE(table.store("DAY", DefaultColorSet));
    ASSERT_TRUE(table.store("NIGHT", nightColors()));
    auto w = std::make_unique<TfrmKvnMain>();
    ASSERT_TRUE(sameColors(w->Scene.colors, DefaultColorSet));

    runPrefs(*w, [&](TfrmPref& p) {
        EXPECT_EQ(items(p.cmbLoad), (QStringList{"DAY", "NIGHT"}));
        p.cmbLoad->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, which is the signal that loads the colours; it
        // is emitted by hand.
        emit p.cmbLoad->activated(1);
        EXPECT_TRUE(sameColors(p.LabelColors(), nightColors()));
        // Neither the stored colours nor the map change before OK.
        EXPECT_TRUE(sameColors(storedColors(), DefaultColorSet));
        EXPECT_TRUE(sameColors(w->Scene.colors, DefaultColorSet));
        p.btnCancel->click();
    });
    EXPECT_TRUE(sameColors(storedColors(), DefaultColorSet));
    EXPECT_TRUE(sameColors(w->Scene.colors, DefaultColorSet));

    runPrefs(*w, [&](TfrmPref& p) {
        // Activation alone is enough; the current index does not matter.
        emit p.cmbLoad->activated(1);
        p.btnOk->click();
    });
    EXPECT_TRUE(sameColors(storedColors(), nightColors()));
    EXPECT_TRUE(sameColors(w->Scene.colors, nightColors()));
    EXPECT_TRUE(rec.boxes.empty()) << rec.boxTexts().join(" | ").toStdString();
}

TEST_F(Prefs, ResetThenOkWritesTheDefaultsAndTheMapTakesThemAtOnce) {
    ASSERT_TRUE(WriteColorSet(store(), nightColors()));
    auto w = std::make_unique<TfrmKvnMain>();
    // The stored night background is what the new window paints.
    EXPECT_EQ(mapPixel(*w, 40, 30), ToQColor(0x402010));
    runPrefs(*w, [&](TfrmPref& p) {
        EXPECT_TRUE(sameColors(p.LabelColors(), nightColors()));
        p.btnReset->click();
        EXPECT_TRUE(sameColors(p.LabelColors(), DefaultColorSet));
        EXPECT_TRUE(sameColors(storedColors(), nightColors()));  // not before OK
        p.btnOk->click();
    });
    // OK writes the whole set as raw bytes.
    EXPECT_EQ(store().readBinary(kKey, "Colors"), bytesOf(DefaultColorSet));
    EXPECT_TRUE(sameColors(w->Scene.colors, DefaultColorSet));
    // The default background paints white straight away, with no restart.
    EXPECT_EQ(mapPixel(*w, 40, 30), QColor(Qt::white));

    // Apply stores the colours and the map takes them while the dialog stays.
    runPrefs(*w, [&](TfrmPref& p) {
        // Sets the colour without going through the chooser.
        p.findChild<TColorLabel*>("MapBackGroundColor")->SetColor(0x00FF00);
        p.btnApply->click();
        EXPECT_TRUE(p.isVisible());
        EXPECT_EQ(copyOf(w->Scene.colors.MapBackGroundColor), 0x00FF00);
        p.btnCancel->click();
    });
    // Cancel after Apply does not undo what Apply stored.
    EXPECT_EQ(copyOf(w->Scene.colors.MapBackGroundColor), 0x00FF00);
    EXPECT_TRUE(rec.boxes.empty()) << rec.boxTexts().join(" | ").toStdString();
}

TEST_F(Prefs, UnreadableColorsFallBackToTheDefaults) {
    auto w = std::make_unique<TfrmKvnMain>();
    const std::vector<std::pair<const char*, std::function<bool()>>> values = {
        {"three bytes", [&] { return store().writeBinary(kKey, "Colors", std::vector<uint8_t>{1, 2, 3}); }},
        {"105 bytes", [&] { return store().writeBinary(kKey, "Colors", std::vector<uint8_t>(105, 7)); }},
        {"a text", [&] { return store().writeString(kKey, "Colors", std::string(104, 'x')); }},
        {"a number", [&] { return store().writeInt(kKey, "Colors", 255); }},
        {"missing", [&] { return store().deleteValue(kKey, "Colors"); }},
    };
    // The same window is reused for every case.
    for (const auto& [what, write] : values) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(write());
        const std::string before = registryText();
        // The map first holds other colours, so the fall back to the defaults can be seen.
        w->Scene.colors = nightColors();
        runPrefs(*w, [&](TfrmPref& p) {
            EXPECT_TRUE(sameColors(p.LabelColors(), DefaultColorSet));
            p.btnCancel->click();
        });
        // The map takes the defaults; the value is left as it is.
        EXPECT_TRUE(sameColors(w->Scene.colors, DefaultColorSet));
        // Cancel leaves the unreadable value as it is.
        EXPECT_EQ(registryText(), before);
    }
    EXPECT_TRUE(rec.boxes.empty()) << rec.boxTexts().join(" | ").toStdString();
}

TEST_F(Prefs, ADamagedTableIsShownAndLeftAlone) {
    const std::vector<uint8_t> junk = {0x03, 0x01, 0x02, 0x03, 0xFF, 0xFF};
    writeFile(tablePath(), junk);
    TfrmPref p;
    // The constructor opens the table and shows one critical box that names its path.
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(rec.boxes[0].text.contains(QString::fromStdString(tablePath()))) << rec.boxes[0].text.toStdString();
    // The controls that use the table are disabled; Reset does not need it.
    EXPECT_FALSE(p.btnSave->isEnabled() || p.btnPack->isEnabled() || p.cmbLoad->isEnabled());
    EXPECT_TRUE(p.btnReset->isEnabled());
    p.btnOk->click();  // the settings are still written
    EXPECT_EQ(p.result(), QDialog::Accepted);
    // The damaged file is never rewritten.
    EXPECT_EQ(readFile(tablePath()), junk);
}

TEST_F(Prefs, MenuPageAndFoldersKept) {
    auto w = std::make_unique<TfrmKvnMain>();
    EXPECT_TRUE(w->mnuOptPref->isEnabled() && w->btnPref->isEnabled());
    const std::string plans = programFile("MyPlans");
    std::filesystem::create_directories(plans);
    runPrefs(*w, [&](TfrmPref& p) {
        // With nothing saved, the first page and its hint are shown.
        EXPECT_EQ(p.PageControl->currentWidget(), p.tabDisplay);
        EXPECT_EQ(p.pnlHint->text(), "Map display setup");
        p.PageControl->setCurrentWidget(p.tabColors);
        EXPECT_EQ(p.pnlHint->text(), "Colors setup");
        p.edtPlanPath->setText(QString::fromStdString(plans));
        p.btnOk->click();
    });
    // The folder is kept with a trailing slash.
    EXPECT_EQ(w->PlanPath, plans + "/");
    // The page and hint the dialog closed on are saved in the ini file, then restored when it next
    // opens.
    krv::Profile ini(KorvaneIniPath());
    EXPECT_EQ(ini.readString("PrefPropSheet", "PageControl.ActivePage"), "tabColors");
    EXPECT_EQ(ini.readString("PrefPropSheet", "pnlHint.Caption"), "Colors setup");
    runPrefs(*w, [&](TfrmPref& p) {
        EXPECT_EQ(p.PageControl->currentWidget(), p.tabColors);
        EXPECT_EQ(p.pnlHint->text(), "Colors setup");
    });
    EXPECT_TRUE(rec.boxes.empty()) << rec.boxTexts().join(" | ").toStdString();
}

// Apply (and OK) hand a new plan folder to the flight plan window at once:
// its Open and Save dialogs start there, not in the folder of the last plan.
TEST_F(Prefs, ANewPlanFolderReachesTheFlightPlanWindowAtOnce) {
    auto w = std::make_unique<TfrmKvnMain>();
    ASSERT_NE(w->FltPlan, nullptr);
    const QString oldPlans = QString::fromStdString(programFile("Plans"));
    // Both dialogs start out remembering a plan in the old folder.
    w->FltPlan->dlgOpen.fileName = oldPlans + "/TRIP.PLN";
    w->FltPlan->dlgSave.fileName = oldPlans + "/TRIP.PLN";
    const std::string plans = programFile("MyPlans");
    std::filesystem::create_directories(plans);
    const std::string folder = plans + "/";
    runPrefs(*w, [&](TfrmPref& p) {
        p.edtPlanPath->setText(QString::fromStdString(plans));
        p.btnApply->click();
        // Apply alone moves both dialogs to the new folder, with its trailing slash.
        EXPECT_EQ(w->FltPlan->dlgOpen.folder.toStdString(), folder);
        EXPECT_EQ(w->FltPlan->dlgSave.folder.toStdString(), folder);
        p.btnCancel->click();
    });
    // Each trigger records one file dialog, so the folder and file name actually offered can be
    // checked.
    w->FltPlan->btnOpen->trigger();
    w->FltPlan->btnSave->trigger();
    ASSERT_EQ(rec.fileDialogs.size(), 2u);
    for (const auto& dialog : rec.fileDialogs) {
        EXPECT_EQ(dialog.options.folder.toStdString(), folder);
        // The last plan's name is still proposed, in the new folder.
        EXPECT_EQ(dialog.options.fileName.toStdString(), "TRIP.PLN");
    }
    EXPECT_EQ(rec.fileDialogs[0].kind, DialogKind::OpenFile);
    EXPECT_EQ(rec.fileDialogs[1].kind, DialogKind::SaveFile);
    EXPECT_TRUE(rec.boxes.empty()) << rec.boxTexts().join(" | ").toStdString();
}

TEST_F(Prefs, HelpShowsTheHintOfTheControlOrOpensTheHelpFile) {
    TfrmPref p;
    // No box is opened, so the control's hint was shown.
    p.ShowHelp(p.edtFsPath);  // a hint at the control
    EXPECT_TRUE(rec.boxes.empty());
    p.ShowHelp(p.findChild<TColorLabel*>("VorColor"));  // no hint: the help file, which is missing here
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_TRUE(rec.boxes[0].text.startsWith("Can't open ")) << rec.boxes[0].text.toStdString();
    EXPECT_TRUE(rec.boxes[0].text.endsWith("HELP/KORVANE.CHM")) << rec.boxes[0].text.toStdString();
}

TEST_F(Prefs, EveryPageFitsTheDialog) {
    // KRV_SCREENSHOTS names a folder to keep a picture of each page in.
    const char* shots = std::getenv("KRV_SCREENSHOTS");
    TfrmPref p;
    // Shown so that visibility and the layout hold, which the checks below rely on.
    p.show();
    for (int i = 0; i < p.PageControl->count(); ++i) {
        QWidget* page = p.PageControl->widget(i);
        SCOPED_TRACE(page->objectName().toStdString());
        p.PageControl->setCurrentIndex(i);
        // Lets the new page lay out before it is grabbed and measured.
        QApplication::processEvents();
        const QPixmap picture = p.grab();
        ASSERT_FALSE(picture.isNull());
        if (shots) picture.save(QString("%1/prefs-%2.png").arg(shots, page->objectName()));
        for (QWidget* c : page->findChildren<QWidget*>()) {
            // Skipped: hidden widgets and the parts Qt puts inside an edit.
            if (!c->isVisible() || c->isWindow() || qobject_cast<QLineEdit*>(c->parentWidget())) continue;
            // The child's rectangle in the page's coordinates, which must fall inside the page.
            const QRect r(c->mapTo(page, QPoint(0, 0)), c->size());
            EXPECT_TRUE(page->rect().contains(r)) << c->objectName().toStdString() << " " << c->metaObject()->className();
            // No widget is narrower than its minimum size hint, so none of them is squeezed.
            EXPECT_GE(c->width(), c->minimumSizeHint().width()) << c->objectName().toStdString();
        }
    }
    p.reject();
}


// The disk fills while the settings are written: the settings file stays as
// it was, byte for byte, the failure is shown and the dialog stays open.
TEST_F(Prefs, ASettingsFileThatCannotBeWrittenStaysWholeAndTheFailureIsShown) {
    // Enough values that a rewrite is well past the limit below.
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(store().writeString(kKey, "Filler" + std::to_string(i), std::string(20, 'f')));
    // Taken after the filler, as the text that must survive the failed write.
    const std::string before = registryText();
    const fs::path file = settingsDir() / "registry.reg";
    TfrmPref p;
    // The font size changes either way, so OK has something new to write.
    p.spnFontSize->setValue(p.spnFontSize->value() == 14 ? 15 : 14);
    // Half the settings text is the size limit. The callback gives back the box texts and 1 if the
    // dialog was accepted.
    const LimitedRun run = RunWithFileSizeLimit(before.size() / 2, [&](std::string& text) {
        p.btnOk->click();
        text = rec.boxTexts().join("\n").toStdString();
        return p.result() == QDialog::Accepted ? 1 : 0;
    });
    EXPECT_EQ(run.status, 0) << "the dialog closed as if the settings were written";
    EXPECT_EQ(registryText(), before);
    // rfind at 0 tests that the message starts with this text naming the settings file.
    EXPECT_EQ(run.text.rfind("Can't write " + file.string(), 0), 0u) << run.text;
    // No file starting ".registry.reg." is left in the settings folder.
    for (const auto& e : fs::directory_iterator(settingsDir()))
        EXPECT_EQ(e.path().filename().string().rfind(".registry.reg.", 0), std::string::npos) << e.path();

    // Without the limit the same OK writes them.
    p.btnOk->click();
    EXPECT_NE(registryText(), before);
}

}  // namespace
