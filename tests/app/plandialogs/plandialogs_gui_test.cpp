// The plan dialogs driven as a user would: fields set, OK or Cancel pressed
// through the buttons, inside the dialogs' own modal loops (offscreen).
#include "tfrminsertfix.h"
#include "tfrmplandialog.h"
#include "tfrmplanoptions.h"
#include "tfrmprintflightplan.h"
#include "tfrmsendtoplan.h"
#include "tfrmtransition.h"
#include "tfrmwind.h"

#include "plandialogsfixture.h"
#include "settings.h"
#include "settingskey.h"
#include "shell/dialoghooks.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>

#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

using namespace plandlgtest;

// Finds a child by object name and records a non-fatal failure naming it when absent. In that case
// it returns nullptr.
template <typename T>
T* child(QWidget& parent, const char* name) {
    T* w = parent.findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Clicking the real button runs the dialog's own OK handling, checks and message boxes included,
// instead of closing it directly.
void pressOk(QDialog& d) { OkButton(d)->click(); }
void pressCancel(QDialog& d) { CancelButton(d)->click(); }

class GuiTest : public EngineTest {
protected:
    // needApp comes before EngineTest::SetUp.
    void SetUp() override {
        needApp();
        EngineTest::SetUp();
    }
    // Records the message boxes the dialogs raise during the test; tests read boxes.boxes and
    // boxTexts().
    DialogRecorder boxes;
};

// ---- Plan Options --------------------------------------------------------------

TEST_F(GuiTest, PlanOptionsOpenWithTheOptionsAndOkTakesTheControls) {
    // The fields, in order, are the distance, the deviation, and the NDB, fix and airport flags,
    // which match spnDist, spnDev, chkUseNdb, chkGenFix and chkUseApt below.
    RoutingOptions options{350, 30, false, true, false};
    // The lambda gets the dialog that Execute opens, inside its modal loop, and Execute returns
    // only after the lambda closes it.
    ScopedPlanDialogDriver driver([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Plan Options");
        auto* dist = child<QSpinBox>(d, "spnDist");
        auto* dev = child<QSpinBox>(d, "spnDev");
        EXPECT_EQ(dist->value(), 350);
        EXPECT_EQ(dev->value(), 30);
        EXPECT_FALSE(dev->isEnabled());
        EXPECT_TRUE(dev->isReadOnly());
        EXPECT_FALSE(child<QCheckBox>(d, "chkUseNdb")->isChecked());
        EXPECT_TRUE(child<QCheckBox>(d, "chkGenFix")->isChecked());
        dist->setValue(1200);
        child<QCheckBox>(d, "chkUseNdb")->setChecked(true);
        child<QCheckBox>(d, "chkGenFix")->setChecked(false);
        child<QCheckBox>(d, "chkUseApt")->setChecked(true);
        pressOk(d);
    });
    // Traced: the distance goes from 350 to 1200 and the three flags flip to true, false, true.
    // The deviation stays 30 because its field is disabled and read-only.
    ASSERT_TRUE(TfrmPlanOptions::Execute(nullptr, options));
    EXPECT_EQ(options, (RoutingOptions{1200, 30, true, false, true}));
}

TEST_F(GuiTest, PlanOptionsCancelKeepsTheOldOptions) {
    RoutingOptions options{350, 30, false, true, false};
    ScopedPlanDialogDriver driver([](QDialog& d) {
        child<QSpinBox>(d, "spnDist")->setValue(10);
        child<QCheckBox>(d, "chkUseApt")->setChecked(true);
        pressCancel(d);
    });
    // Cancel returns false and leaves options as passed, although the controls were changed.
    EXPECT_FALSE(TfrmPlanOptions::Execute(nullptr, options));
    EXPECT_EQ(options, (RoutingOptions{350, 30, false, true, false}));
}

// ---- ranges of the number fields ---------------------------------------------

TEST_F(GuiTest, NumberFieldsHaveTheirRanges) {
    // These dialogs are built directly, never executed, only so their spin boxes can be read.
    TfrmPlanOptions options(RoutingOptions{});
    TfrmWind wind(WindValues{});
    TfrmTransition transition;
    struct Case {
        QDialog* dialog;
        const char* name;
        int low, high;
    };
    const Case cases[] = {
        {&options, "spnDist", 0, 2500},     {&options, "spnDev", 0, 359},
        {&wind, "spmWindSpeed", 0, 180},    {&wind, "spnWindDir", 0, 359},
        {&transition, "spnTransition", 4, 10},
    };
    for (const Case& c : cases) {
        auto* spin = child<QSpinBox>(*c.dialog, c.name);
        // Stops the test at the first missing field rather than reading through a null pointer.
        ASSERT_NE(spin, nullptr);
        EXPECT_EQ(spin->minimum(), c.low) << c.name;
        EXPECT_EQ(spin->maximum(), c.high) << c.name;
    }
}

// ---- Winds ---------------------------------------------------------------------

TEST_F(GuiTest, WindOkReturnsTheValuesAndTheSetForAllBox) {
    WindValues wind{20, 270, false};
    ScopedPlanDialogDriver driver([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Winds");
        EXPECT_EQ(child<QSpinBox>(d, "spmWindSpeed")->value(), 20);
        EXPECT_EQ(child<QSpinBox>(d, "spnWindDir")->value(), 270);
        child<QSpinBox>(d, "spmWindSpeed")->setValue(45);
        child<QCheckBox>(d, "chkSetAll")->setChecked(true);
        pressOk(d);
    });
    ASSERT_TRUE(TfrmWind::Execute(nullptr, wind));
    // Only the speed (20 to 45) and the set-for-all flag change; the direction stays 270.
    EXPECT_EQ(wind, (WindValues{45, 270, true}));
}

TEST_F(GuiTest, WindCancelAndValuesOutsideTheRanges) {
    // Both values lie outside their fields' ranges of 0..180 and 0..359.
    WindValues wind{250, 450, true};
    WindValues shown;
    ScopedPlanDialogDriver driver([&](QDialog& d) {
        shown = static_cast<TfrmWind&>(d).values();
        pressCancel(d);
    });
    EXPECT_FALSE(TfrmWind::Execute(nullptr, wind));
    // The fields show 180, the speed clamped to its maximum, and 90, the direction 450 wrapped by
    // 360 rather than clamped to 359.
    EXPECT_EQ(shown, (WindValues{180, 90, true}));
    // Cancel hands back the caller's out-of-range values untouched.
    EXPECT_EQ(wind, (WindValues{250, 450, true}));
}

// ---- Insert Fix ---------------------------------------------------------------

TEST_F(GuiTest, InsertFixAddsTheFixWithFieldsCut) {
    // The only item already present carries 18, the magnetic variation the new fix is expected to
    // get.
    const BglItem vor = navaid(3, 47.0, -122.0, "V", "Vor", 18);
    AddBglItem(&vor);
    ScopedPlanDialogDriver driver([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Insert Fix");
        // 47.5 degrees appears as 47 degrees 30 minutes, and -122.25 as -122 degrees 15 minutes.
        EXPECT_EQ(child<QLineEdit>(d, "edtLat")->text(), "+47:30.000");
        EXPECT_EQ(child<QLineEdit>(d, "edtLon")->text(), "-122:15.000");
        child<QLineEdit>(d, "edtId")->setText("ABCDEFG");
        child<QLineEdit>(d, "edtName")->setText("Lake Washington Shoreline FX");
        child<QLineEdit>(d, "edtName")->insert("XX");  // typed on: 30 characters
        pressOk(d);
    });
    int index = -1;
    ASSERT_TRUE(TfrmInsertFix::Execute(nullptr, 47.5, -122.25, &index));
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxTexts().join("|").toStdString();
    // The new fix is appended after the existing navaid at index 0.
    ASSERT_EQ(index, 1);
    ASSERT_EQ(GetBglItemsCount(), 2);
    BglItem fix;
    GetBglItem(&fix, 1);
    // Unary plus prints a small integer field as a number rather than as a character.
    EXPECT_EQ(+fix.Type, 9);
    // The 7-character "ABCDEFG" is stored as its first 5 characters, and the 30-character name as
    // its first 24.
    EXPECT_STREQ(fix.Id, "ABCDE");
    EXPECT_STREQ(fix.Name, "Lake Washington Shorelin");
    EXPECT_DOUBLE_EQ(fix.Lat, 47.5);
    EXPECT_DOUBLE_EQ(fix.Lon, -122.25);
    EXPECT_EQ(+fix.MagDev, 18);
    EXPECT_EQ(fixIndexes(), std::vector<int>{1});
}

// Each refusal shows a critical message, moves the focus to the faulty field and keeps the dialog
// open for the next try.
TEST_F(GuiTest, InsertFixRefusalsKeepTheUserOnTheField) {
    struct Step {
        const char *id, *name, *lat, *lon;
        const char* field;    // where the focus goes
        const char* message;  // the error shown
    };
    const Step steps[] = {
        {"   ", "Name", "47", "8", "edtId", "Field may not be empty"},
        {"ID", "", "47", "8", "edtName", "Field may not be empty"},
        {"ID", "Name", "95", "8", "edtLat", "Error in latitude field: Decimal value out of range"},
        {"ID", "Name", "47", "W200", "edtLon", "Error in longitude field: Decimal value out of range"},
    };
    QStringList focused;
    bool stayedOpen = true;
    ScopedPlanDialogDriver driver([&](QDialog& d) {
        for (const Step& s : steps) {
            child<QLineEdit>(d, "edtId")->setText(s.id);
            child<QLineEdit>(d, "edtName")->setText(s.name);
            child<QLineEdit>(d, "edtLat")->setText(s.lat);
            child<QLineEdit>(d, "edtLon")->setText(s.lon);
            pressOk(d);
            // The flag stays true only if the dialog was still visible after every one of the four
            // presses.
            stayedOpen = stayedOpen && d.isVisible();
            focused << (d.focusWidget() ? d.focusWidget()->objectName() : QString());
        }
    });  // left open: cancelled
    // A value other than -1 shows that Execute writes -1 when cancelled.
    int index = 7;
    EXPECT_FALSE(TfrmInsertFix::Execute(nullptr, 1, 2, &index));
    EXPECT_EQ(index, -1);
    EXPECT_TRUE(stayedOpen);
    QStringList fields, messages;
    for (const Step& s : steps) {
        fields << s.field;
        messages << s.message;
    }
    EXPECT_EQ(focused, fields);
    EXPECT_EQ(boxes.boxTexts(), messages);
    for (const MessageBoxRequest& box : boxes.boxes) EXPECT_EQ(box.icon, QMessageBox::Critical);
    // None of the refused entries added an item.
    EXPECT_EQ(GetBglItemsCount(), 0);
    EXPECT_TRUE(fixIndexes().empty());
}

// ---- Transition ----------------------------------------------------------------

TEST_F(GuiTest, TransitionOkWritesTheSetting) {
    auto& s = krv::Settings::Instance();
    // The field still opens at 4, the low end of its range, with 6 stored.
    ASSERT_TRUE(s.writeInt(krv::SettingsKey, "SymbolTransition", 6));
    ScopedPlanDialogDriver driver([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Transition");
        auto* spin = child<QSpinBox>(d, "spnTransition");
        EXPECT_EQ(spin->value(), 4);
        EXPECT_EQ(spin->toolTip(), "Enter the amount of transition you wish. Range is 4 to 10.");
        spin->setValue(8);
        pressOk(d);
    });
    int value = 0;
    ASSERT_TRUE(TfrmTransition::Execute(nullptr, &value));
    EXPECT_EQ(value, 8);
    // OK both returns the value and stores it under SymbolTransition.
    EXPECT_EQ(s.readInt(krv::SettingsKey, "SymbolTransition", 0), 8);
}

TEST_F(GuiTest, TransitionCancelWritesNothing) {
    auto& s = krv::Settings::Instance();
    ASSERT_TRUE(s.writeInt(krv::SettingsKey, "SymbolTransition", 6));
    ScopedPlanDialogDriver driver([](QDialog& d) {
        child<QSpinBox>(d, "spnTransition")->setValue(9);
        pressCancel(d);
    });
    // Called without an output pointer; on Cancel the stored 6 stays.
    EXPECT_FALSE(TfrmTransition::Execute(nullptr));
    EXPECT_EQ(s.readInt(krv::SettingsKey, "SymbolTransition", 0), 6);
}

TEST_F(GuiTest, TransitionReportsAFailedWriteAndStaysOpen) {
    krvtest::TempDir dir;
    // A plain file named "file" means that "file/settings" cannot be created, so the settings
    // write fails.
    krvtest::writeText(dir.file("file"), "not a folder");
    const std::string saved = std::getenv("KORVANE_SETTINGS");
    setenv("KORVANE_SETTINGS", dir.file("file/settings").c_str(), 1);
    bool stayedOpen = false;
    ScopedPlanDialogDriver driver([&](QDialog& d) {
        pressOk(d);
        stayedOpen = d.isVisible();
    });
    EXPECT_FALSE(TfrmTransition::Execute(nullptr));
    // Restored before any ASSERT, so a failed assertion cannot return early and leave the settings
    // path pointing at the broken location.
    setenv("KORVANE_SETTINGS", saved.c_str(), 1);
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(boxes.boxes[0].text.startsWith("Can't write ")) << boxes.boxes[0].text.toStdString();
    EXPECT_TRUE(boxes.boxes[0].text.contains("Error code #")) << boxes.boxes[0].text.toStdString();
}

// ---- Send navaid to flight plan ---------------------------------------------

class SendToPlanGui : public GuiTest {
protected:
    // Gives the plan three waypoints, which the list shows as "id<tab>name".
    void SetUp() override {
        GuiTest::SetUp();
        for (auto [id, name] : {std::pair{"KSEA", "Seattle Tacoma Intl"}, std::pair{"SEA", "Seattle"},
                                std::pair{"KPDX", "Portland Intl"}}) {
            PlanItem p = planItem(id, name);
            PlanAddItem(&p);
        }
    }
};

TEST_F(SendToPlanGui, OkWithoutSelectionWarnsAndStaysOpen) {
    bool stayedOpen = false;
    QString focus;
    QStringList lines;
    ScopedPlanDialogDriver driver([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Send navaid to flight plan");
        auto* list = child<QListWidget>(d, "lstWaypoints");
        for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
        // The first OK with no row selected warns and keeps the dialog open with the focus on the
        // list. The second OK, with row 2 selected, closes it.
        pressOk(d);
        stayedOpen = d.isVisible();
        focus = d.focusWidget() ? d.focusWidget()->objectName() : QString();
        list->setCurrentRow(2);
        pressOk(d);
    });
    int index = -1;
    ASSERT_TRUE(TfrmSendToPlan::Execute(nullptr, index));
    // Only one warning was raised, so the second OK with a row chosen returned that row's index.
    EXPECT_EQ(index, 2);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(focus, "lstWaypoints");
    EXPECT_EQ(lines, (QStringList{"KSEA\tSeattle Tacoma Intl", "SEA\tSeattle", "KPDX\tPortland Intl"}));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(boxes.boxes[0].text, "You need to select a waypoint");
}

TEST_F(SendToPlanGui, DoubleClickChoosesTheLine) {
    ScopedPlanDialogDriver driver([](QDialog& d) {
        auto* list = child<QListWidget>(d, "lstWaypoints");
        list->setCurrentRow(1);
        // Emitting the double-click signal directly acts like OK: it closes the dialog with row 1
        // and raises no message box.
        emit list->itemDoubleClicked(list->item(1));
    });
    int index = -1;
    ASSERT_TRUE(TfrmSendToPlan::Execute(nullptr, index));
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(SendToPlanGui, CancelChoosesNothing) {
    ScopedPlanDialogDriver driver([](QDialog& d) {
        child<QListWidget>(d, "lstWaypoints")->setCurrentRow(0);
        pressCancel(d);
    });
    int index = 5;
    EXPECT_FALSE(TfrmSendToPlan::Execute(nullptr, index));
    // On Cancel the index keeps the caller's 5; TfrmInsertFix, by contrast, writes -1.
    EXPECT_EQ(index, 5);
}

TEST_F(GuiTest, SendToPlanWithAnEmptyPlanAppends) {
    ScopedPlanDialogDriver driver([](QDialog& d) {
        // With an empty plan there is nothing to select, yet OK is accepted with index 0, the
        // plan's end.
        EXPECT_EQ(child<QListWidget>(d, "lstWaypoints")->count(), 0);
        pressOk(d);
    });
    int index = -1;
    ASSERT_TRUE(TfrmSendToPlan::Execute(nullptr, index));
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(boxes.boxes.empty());
}

// ---- Print Flight Plan --------------------------------------------------------

TEST_F(GuiTest, PrintChoicesPersistInTheIniFile) {
    krvtest::TempDir dir;
    const std::string ini = dir.file("KORVANE.INI");
    QPrinter printer;
    PrintFlightPlanOptions chosen;
    ScopedPlanDialogDriver first([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Print Flight Plan");
        auto* printers = child<QComboBox>(d, "cmbPrinters");
        // The list holds each system printer plus one PDF entry.
        EXPECT_EQ(printers->count(), SystemPrinterNames().size() + 1);  // and the PDF entry
        EXPECT_TRUE(child<QCheckBox>(d, "chkPrintNumbers")->isChecked());
        EXPECT_FALSE(child<QCheckBox>(d, "chkPrintNavs")->isChecked());
        child<QCheckBox>(d, "chkPrintNumbers")->setChecked(false);
        child<QCheckBox>(d, "chkPrintNavs")->setChecked(true);
        pressOk(d);
    });
    ASSERT_TRUE(TfrmPrintFlightPlan::Execute(nullptr, printer, ini, chosen));
    EXPECT_FALSE(chosen.printNumbers);
    EXPECT_TRUE(chosen.printNavs);
    // The file stores an empty printer name, numbers off and navaids on, in the order printerName,
    // printNumbers, printNavs.
    EXPECT_EQ(LoadPrintOptions(ini), (PrintFlightPlanOptions{QString(), false, true}));

    // The next time the dialog opens with them; Cancel writes nothing.
    bool numbers = true, navs = false;
    // A second run reads the same INI file, so it shows the choices the first run saved.
    ScopedPlanDialogDriver second([&](QDialog& d) {
        numbers = child<QCheckBox>(d, "chkPrintNumbers")->isChecked();
        navs = child<QCheckBox>(d, "chkPrintNavs")->isChecked();
        child<QCheckBox>(d, "chkPrintNavs")->setChecked(false);
        pressCancel(d);
    });
    EXPECT_FALSE(TfrmPrintFlightPlan::Execute(nullptr, printer, ini, chosen));
    EXPECT_FALSE(numbers);
    EXPECT_TRUE(navs);
    // Cancel left the file as the first run wrote it, although the navaid box was unticked.
    EXPECT_EQ(LoadPrintOptions(ini), (PrintFlightPlanOptions{QString(), false, true}));
}

TEST_F(GuiTest, PrintReportsChoicesThatCouldNotBeKept) {
    krvtest::TempDir dir;
    QPrinter printer;
    PrintFlightPlanOptions chosen;
    ScopedPlanDialogDriver driver([](QDialog& d) {
        child<QCheckBox>(d, "chkPrintNavs")->setChecked(true);
        pressOk(d);
    });
    // The printing goes ahead; the user learns that the choices are not kept.
    ASSERT_TRUE(TfrmPrintFlightPlan::Execute(nullptr, printer, dir.file("gone/KORVANE.INI"), chosen));
    EXPECT_TRUE(chosen.printNavs);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(boxes.boxes[0].text.startsWith(QString::fromStdString("Can't write " + dir.file("gone/KORVANE.INI"))))
        << boxes.boxes[0].text.toStdString();
}

TEST_F(GuiTest, PrintListChoosesAPrinterAndChangeOpensTheSetup) {
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    // Built directly with two named printers. Because the printer writes PDF, the PDF entry at
    // index 2 is selected.
    TfrmPrintFlightPlan dialog(printer, {"Laser A", "Inkjet B"}, PrintFlightPlanOptions{});
    auto* printers = child<QComboBox>(dialog, "cmbPrinters");
    ASSERT_EQ(printers->count(), 3);
    EXPECT_EQ(printers->itemText(2), "PDF file");
    EXPECT_EQ(printers->currentIndex(), 2);  // the current printer: a file
    printers->setCurrentIndex(1);
    // Choosing a list entry sets printerName to that entry's text.
    EXPECT_EQ(dialog.options().printerName, "Inkjet B");

    QPrinter* setupPrinter = nullptr;
    ScopedPlanDialogDriver driver([&](QDialog& d) {
        // The driver is handed every dialog that opens; only the print setup dialog is recorded,
        // and it must be handed the very QPrinter given to the dialog.
        if (auto* setup = qobject_cast<QPrintDialog*>(&d)) setupPrinter = setup->printer();
    });  // the setup dialog is left open: cancelled
    printers->setCurrentIndex(2);
    child<QPushButton>(dialog, "btnChange")->click();
    EXPECT_EQ(setupPrinter, &printer);
    EXPECT_EQ(printers->currentIndex(), 2);  // the current printer again
    // Cancelling the setup leaves the PDF entry selected and the printer's output format
    // unchanged.
    EXPECT_EQ(printer.outputFormat(), QPrinter::PdfFormat);
}

// ---- how the dialogs look ---------------------------------------------------

// Each dialog as shown; KORVANE_SHOT_DIR keeps the pictures for a look.
TEST_F(GuiTest, DialogsAreTidy) {
    // Four waypoints give the Send dialog a list to show, with row 1 selected before the picture
    // is taken.
    for (auto [id, name] : {std::pair{"KSEA", "Seattle Tacoma Intl"}, std::pair{"SEA", "Seattle"},
                            std::pair{"BOTHL", "Bothell"}, std::pair{"KPDX", "Portland Intl"}}) {
        PlanItem p = planItem(id, name);
        PlanAddItem(&p);
    }
    QPrinter printer;
    TfrmPlanOptions options(RoutingOptions{});
    TfrmWind wind(WindValues{20, 270, false});
    TfrmInsertFix fix(47.5, -122.25);
    TfrmTransition transition;
    TfrmSendToPlan send(SendToPlanLines());
    TfrmPrintFlightPlan print(printer, {"Laser A", "Inkjet B"}, PrintFlightPlanOptions{});
    child<QListWidget>(send, "lstWaypoints")->setCurrentRow(1);
    const char* shots = std::getenv("KORVANE_SHOT_DIR");
    // Each dialog is shown, grabbed and hidden again before the next one. Its picture must be 160
    // to 700 pixels wide and at least 60 high, and it is saved as <objectName>.png when
    // KORVANE_SHOT_DIR is set.
    for (QDialog* d : std::initializer_list<QDialog*>{&options, &wind, &fix, &transition, &send, &print}) {
        d->show();
        const QPixmap shot = d->grab();
        EXPECT_GE(shot.width(), 160) << d->objectName().toStdString();
        EXPECT_GE(shot.height(), 60) << d->objectName().toStdString();
        EXPECT_LE(shot.width(), 700) << d->objectName().toStdString();
        if (shots) shot.save(QString("%1/%2.png").arg(shots, d->objectName()));
        d->hide();
    }
}

// ---- running without anyone to answer -----------------------------------------

using PlanDialogDeathTest = GuiTest;

TEST_F(PlanDialogDeathTest, UndrivenDialogAbortsUnderTest) {
    // The threadsafe style re-executes the test binary to run the dying statement in a child
    // process, instead of forking the running process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    WindValues wind;
    // With no ScopedPlanDialogDriver in place, executing a dialog must abort with a message naming
    // its title.
    EXPECT_DEATH(TfrmWind::Execute(nullptr, wind), "no test driver answers this dialog: Winds");
}

}  // namespace
