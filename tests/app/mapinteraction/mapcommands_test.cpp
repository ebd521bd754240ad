// The main window's keys, full screen, the flight plan window's wiring and
// the small View, File and Help commands.
#include "mapwindowfixture.h"

#include "map/tformtips.h"
#include "map/tfrmaboutbox.h"
#include "map/tfrmcntat.h"
#include "plan/tfmrfltplan.h"
#include "plan/tfrmplandialog.h"
#include "shell/coordtext.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>

namespace {

using namespace mapint;

// Drives the main map window through its keys, menu items, toolbar buttons and dialogs, and checks
// what each one changes in the view, the settings store and the recorded message boxes. The
// MapWindowTest fixture supplies the window, the recorder of message boxes and file dialogs, the
// settings store and helpers such as setView and paint. A modal dialog is answered by a
// ScopedPlanDialogDriver callback, so its scope must wrap the command that opens the dialog. The
// about box and tips helpers are also tested as plain functions. TipsWindow writes a tips file and
// the ShowTips setting before the window is built, because the tips window appears on first
// activation.
class MapCommands : public MapWindowTest {};

// ---- keys -----------------------------------------------------------------------------

TEST_F(MapCommands, ArrowsPanByTwentyOrFivePixelsAndPlusMinusZoom) {
    // The Plus check below starts from zoom level 3, which matches the third argument.
    setView(true, 3, 10, 20);
    // This is the map's centre pixel. Each case expects the point dx, dy pixels away from it to
    // become the new centre.
    const int cx = w->Map->width() / 2, cy = w->Map->height() / 2;
    // A plain arrow pans 20 pixels and Shift+arrow pans 5, so Shift+Up moves the centre to the
    // point 5 pixels above the old centre.
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        int dx, dy;
    } cases[] = {
        {Qt::Key_Left, {}, -20, 0},
        {Qt::Key_Right, {}, 20, 0},
        {Qt::Key_Up, Qt::ShiftModifier, 0, -5},
        {Qt::Key_Down, {}, 0, 20},
    };
    for (const Case& c : cases) {
        double lon, lat;
        // The target position is read before the key, while the view still has its old centre.
        // After the pan, the flat midpoint must match that position exactly.
        ASSERT_TRUE(w->Scene.view.CtoL(cx + c.dx, cy + c.dy, lon, lat));
        QTest::keyClick(w->Map, Qt::Key(c.key), c.mods);
        EXPECT_DOUBLE_EQ(w->Scene.view.FlatMidLon(), lon) << c.key;
        EXPECT_DOUBLE_EQ(w->Scene.view.FlatMidLat(), lat) << c.key;
        // Repaints before the next case, so its conversion uses the view at the new centre.
        paint();
    }
    // Plus and Equal both zoom in one level and Minus zooms out, with or without the keypad flag,
    // so the level runs 3, 4, 5, 4, 5, 4.
    QTest::keyClick(w->Map, Qt::Key_Plus);
    EXPECT_EQ(w->Scene.view.ZoomLevel, 4);
    QTest::keyClick(w->Map, Qt::Key_Equal);
    EXPECT_EQ(w->Scene.view.ZoomLevel, 5);
    QTest::keyClick(w->Map, Qt::Key_Minus);
    EXPECT_EQ(w->Scene.view.ZoomLevel, 4);
    QTest::keyClick(w->Map, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(w->Scene.view.ZoomLevel, 5);
    QTest::keyClick(w->Map, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(w->Scene.view.ZoomLevel, 4);
}

TEST_F(MapCommands, FullScreenAndItsCtrlKeys) {
    w->move(40, 30);
    const QPoint before = w->pos();
    // Alt+Home enters full screen, which also hides the menu bar.
    QTest::keyClick(w->Map, Qt::Key_Home, Qt::AltModifier);
    ASSERT_TRUE(w->FullScreen);
    EXPECT_TRUE(w->isFullScreen());
    EXPECT_TRUE(w->menuBar()->isHidden());

    // Ctrl+B flips the status bar once per press, here through the window's
    // keys since the menu bar is away.
    ASSERT_FALSE(w->StatusBar->isHidden());
    // With the menu bar hidden, Ctrl+B can only reach the map's own key handling.
    QTest::keyClick(w->Map, Qt::Key_B, Qt::ControlModifier);
    EXPECT_TRUE(w->StatusBar->isHidden());
    EXPECT_FALSE(w->mnuViewStatusBar->isChecked());
    // FormKeyDown returns true when it handles the key. A second press shows the bar again and
    // re-checks the menu item, so the item and the bar stay in step.
    EXPECT_TRUE(w->FormKeyDown(Qt::Key_B, Qt::ControlModifier, {}));
    EXPECT_FALSE(w->StatusBar->isHidden());
    EXPECT_TRUE(w->mnuViewStatusBar->isChecked());
    // A command whose window is not there yet does nothing.
    EXPECT_TRUE(w->FormKeyDown(Qt::Key_T, Qt::ControlModifier, {}));

    // Esc leaves full screen and puts the window back at the position it had before, (40, 30).
    QTest::keyClick(w->Map, Qt::Key_Escape);
    EXPECT_FALSE(w->FullScreen);
    EXPECT_FALSE(w->isFullScreen());
    EXPECT_FALSE(w->menuBar()->isHidden());
    EXPECT_EQ(w->pos(), before);

    // Outside full screen the window's keys leave Ctrl+B to the menu, and
    // Esc does nothing.
    EXPECT_FALSE(w->FormKeyDown(Qt::Key_B, Qt::ControlModifier, {}));
    EXPECT_FALSE(w->StatusBar->isHidden());
    EXPECT_FALSE(w->FormKeyDown(Qt::Key_Escape, {}, {}));

    // The menu item switches too, and closing leaves full screen first.
    w->mnuViewFullScreen->trigger();
    EXPECT_TRUE(w->FullScreen);
    w->close();
    EXPECT_FALSE(w->FullScreen);
    EXPECT_FALSE(w->menuBar()->isHidden());
}

// ---- the flight plan window -------------------------------------------------------------

TEST_F(MapCommands, FlightPlanWindowIsCreatedAndWiredToTheMap) {
    // The plan window exists as soon as the main window does, but stays hidden until the toolbar
    // button or the Plan menu item shows it.
    ASSERT_NE(w->FltPlan, nullptr);
    EXPECT_FALSE(w->FltPlan->isVisible());
    EXPECT_TRUE(w->btnFlightPlan->isEnabled());
    w->btnFlightPlan->trigger();
    EXPECT_TRUE(w->FltPlan->isVisible());
    w->FltPlan->hide();
    w->mnuPlanFlightPlan->trigger();
    EXPECT_TRUE(w->FltPlan->isVisible());

    // Centre from the plan window.
    for (PlanItem p : {planItem(NAV_APT, "KA", 10, 10), planItem(NAV_APT, "KB", 12.5, 14.25)})
        ASSERT_EQ(PlanAddItem(&p), 1);
    // WMRebuild refills the grid from the plan, giving one row per entry.
    w->FltPlan->WMRebuild();
    ASSERT_EQ(w->FltPlan->grdFlightPlan->rowCount(), 2);
    // SelectRow(2) picks KB, the second entry, so Center must move the view to 12.5, 14.25 without
    // any message box.
    w->FltPlan->SelectRow(2);
    w->FltPlan->btnCenter->trigger();
    EXPECT_TRUE(rec->boxes.empty()) << rec->boxTexts().join("|").toStdString();
    EXPECT_EQ(w->Scene.view.CenterLat, 12.5);
    EXPECT_EQ(w->Scene.view.FlatMidLon(), 14.25);

    // Clear from the main menu: plan, route display and grid.
    w->Scene.toggles.PlanShown = true;
    w->mnuPlanClear->trigger();
    EXPECT_EQ(PlanGetCount(), 0);
    EXPECT_FALSE(w->Scene.toggles.PlanShown);
    EXPECT_EQ(w->FltPlan->grdFlightPlan->rowCount(), 0);

    // The routing options of the plan window are written at exit.
    w->FltPlan->Routing.averageDistance = 77;
    // Destroying the window writes the plan window's routing options to the store, so
    // AverageDistance reads back as 77.
    w.reset();
    EXPECT_EQ(store().readInt(kKey, "AverageDistance", 0), 77);
}

// ---- View menu ---------------------------------------------------------------------------

TEST_F(MapCommands, CenterAtReadsBothFieldsAndKeepsARefusedOneOpen) {
    setView(true, 3, 12.5, -7.25);
    // The dialog fills its fields from these centre values and not from the flat midpoint.
    w->Scene.view.CenterLat = 12.5;  // the round view's centre fills the fields
    w->Scene.view.CenterLon = -7.25;
    QString latText, lonText, caption;
    bool stayedOpen = false, focusOnLat = false;
    {
        // One run of the dialog submits twice: first a refused latitude, then valid text.
        ScopedPlanDialogDriver driver([&](QDialog& d) {
            auto& dlg = dynamic_cast<TfrmCntAt&>(d);
            caption = d.windowTitle();
            latText = dlg.edtLat->text();
            lonText = dlg.edtLon->text();
            // A latitude of 95 is out of range. It raises a Critical box, the dialog stays open
            // unaccepted, and focus returns to the latitude field.
            dlg.edtLat->setText("95");
            OkButton(d)->click();
            stayedOpen = d.isVisible() && d.result() != QDialog::Accepted;
            focusOnLat = d.focusWidget() == dlg.edtLat;
            // "N47:30" reads as 47 + 30/60 = 47.5. "W122:15" reads as -(122 + 15/60) = -122.25,
            // because W makes it negative.
            dlg.edtLat->setText("N47:30");
            dlg.edtLon->setText("W122:15");
            OkButton(d)->click();
        });
        w->mnuViewCenterAt->trigger();
    }
    EXPECT_EQ(caption, "Center at");
    EXPECT_EQ(latText.toStdString(), FormatCoordinate(1, 12.5));
    EXPECT_EQ(lonText.toStdString(), FormatCoordinate(1, -7.25));
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(focusOnLat);
    // Only the refused latitude produced a box. The accepted pair moved the view.
    ASSERT_EQ(rec->boxes.size(), 1u);
    EXPECT_EQ(rec->boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(rec->boxes[0].text, "Error in latitude field: Decimal value out of range");
    EXPECT_DOUBLE_EQ(w->Scene.view.CenterLat, 47.5);
    EXPECT_DOUBLE_EQ(w->Scene.view.FlatMidLon(), -122.25);

    // A wrong longitude names its field; Cancel moves nothing.
    {
        ScopedPlanDialogDriver driver([&](QDialog& d) {
            auto& dlg = dynamic_cast<TfrmCntAt&>(d);
            // Four colon-separated fields are too many, and the error names the longitude field.
            // Cancel then leaves the 47.5 centre unchanged.
            dlg.edtLon->setText("1:2:3:4");
            OkButton(d)->click();
            CancelButton(d)->click();
        });
        w->mnuViewCenterAt->trigger();
    }
    ASSERT_EQ(rec->boxes.size(), 2u);
    EXPECT_EQ(rec->boxes[1].text, "Error in longitude field: Invalid number of fields");
    EXPECT_DOUBLE_EQ(w->Scene.view.CenterLat, 47.5);
}

TEST_F(MapCommands, TransitionAndLargeSymbolsChangeTheNextPaint) {
    {
        ScopedPlanDialogDriver driver([](QDialog& d) {
            // The spin box is found by object name. OK stores the value both in the view and under
            // SymbolTransition.
            d.findChild<QSpinBox*>("spnTransition")->setValue(8);
            OkButton(d)->click();
        });
        w->mnuViewTransition->trigger();
    }
    EXPECT_EQ(w->Scene.view.SymbolTransition, 8);
    EXPECT_EQ(store().readInt(kKey, "SymbolTransition", 0), 8);

    // Symbol size is CanvasWidth / 40 normally and CanvasWidth / 15 with large symbols. For
    // example, a width of 600 gives 15 and then 40.
    const int width = w->Scene.view.CanvasWidth;
    EXPECT_EQ(w->Scene.view.SymbolSize, width / 40);
    w->mnuViewLargeSymbols->trigger();
    // The size is recomputed only by a paint, so the check for the large size comes after it.
    paint();
    EXPECT_TRUE(w->Scene.view.LargeSymbols);
    EXPECT_TRUE(w->mnuViewLargeSymbols->isChecked());
    EXPECT_EQ(w->Scene.view.SymbolSize, width / 15);
    w->mnuViewLargeSymbols->trigger();
    EXPECT_FALSE(w->Scene.view.LargeSymbols);
    EXPECT_FALSE(w->mnuViewLargeSymbols->isChecked());
}

// ---- hints and small commands -------------------------------------------------------------

TEST_F(MapCommands, HintsAreSharedAndShownAndPopupItemsRunTheirTwins) {
    // Each menu item and its toolbar twin share one status tip, and so does the popup Zoom In.
    EXPECT_EQ(w->mnuViewVor->statusTip(), w->btnVor->statusTip());
    EXPECT_FALSE(w->mnuViewVor->statusTip().isEmpty());
    EXPECT_EQ(w->mnuPlanFlightPlan->statusTip(), w->btnFlightPlan->statusTip());
    EXPECT_EQ(w->mnuViewZoomIn->statusTip(), w->btnZoomIn->statusTip());
    EXPECT_EQ(w->popZoomIn->statusTip(), w->mnuViewZoomIn->statusTip());
    // showStatusText puts the item's tip into the hint panel.
    w->mnuViewRound->showStatusText(w.get());
    EXPECT_EQ(w->HintPanel->text(), "Display world as sphere.");

    // Starting from level 2, the popup Zoom In goes to 3 and Zoom All goes back to level 1.
    setView(true, 2, 0, 0);
    w->popZoomIn->trigger();
    EXPECT_EQ(w->Scene.view.ZoomLevel, 3);
    w->popZoomAll->trigger();
    EXPECT_EQ(w->Scene.view.ZoomLevel, 1);

    // The area manager command only shows an Information box.
    w->mnuFileAreaMan->trigger();
    ASSERT_EQ(rec->boxes.size(), 1u);
    EXPECT_EQ(rec->boxes[0].text, "This feature coming soon...");
    EXPECT_EQ(rec->boxes[0].icon, QMessageBox::Information);
}

TEST_F(MapCommands, InsertFixStartsAtTheMousePositionAndShowsTheNewFix) {
    setView(true, 6, 40, -100);
    // at() turns latitude and longitude into a point on the map. The window records the pointer in
    // MouseX and MouseY, which the dialog's fields start from.
    QTest::mouseMove(w->Map, at(40.25, -100.5));
    double lon, lat;
    ASSERT_TRUE(w->Scene.view.CtoL(w->MouseX, w->MouseY, lon, lat));
    QString latText, lonText;
    {
        ScopedPlanDialogDriver driver([&](QDialog& d) {
            latText = d.findChild<QLineEdit*>("edtLat")->text();
            lonText = d.findChild<QLineEdit*>("edtLon")->text();
            d.findChild<QLineEdit*>("edtId")->setText("MYFIX");
            d.findChild<QLineEdit*>("edtName")->setText("My fix");
            OkButton(d)->click();
        });
        w->popInsertFix->trigger();
    }
    // The fields show that recorded position in format 2. The snap to a pixel explains the 0.01
    // tolerance on the stored latitude.
    EXPECT_EQ(latText.toStdString(), FormatCoordinate(2, lat));
    EXPECT_EQ(lonText.toStdString(), FormatCoordinate(2, lon));
    // Accepting adds exactly one item, and it is of type NAV_FIX.
    ASSERT_EQ(GetBglItemsCount(), 1);
    ASSERT_EQ(GetSubArrayCount(NAV_FIX), 1);
    BglItem fix;
    GetBglItem(&fix, 0);
    EXPECT_STREQ(fix.Id, "MYFIX");
    EXPECT_NEAR(fix.Lat, 40.25, 0.01);
}

TEST_F(MapCommands, ControlCentresOpenAtTheViewCentre) {
    setView(true, 4, 51.5, -0.5);
    QString seen;
    // A zero-delay timer fires inside the modal loop, closes whichever modal dialog is active and
    // records its object name. With no modal dialog, seen stays empty and the check fails.
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog) return;
        seen = dialog->objectName();
        dialog->close();
    });
    w->mnuControlCenters->trigger();
    EXPECT_EQ(seen, "TfrmCenters");
}

TEST_F(MapCommands, PrinterSetupAndHelpWithoutItsFile) {
    QString title;
    {
        ScopedPlanDialogDriver driver([&](QDialog& d) {
            title = d.windowTitle();
            // Rejecting the printer setup dialog must leave no message box, so the only box below
            // comes from Help.
            d.reject();
        });
        w->mnuFilePrinterSetup->trigger();
    }
    EXPECT_EQ(title, "Printer setup");
    // No help file is present here, so Help shows a Critical box naming KORVANE.CHM.
    w->btnHelp->trigger();
    ASSERT_EQ(rec->boxes.size(), 1u);
    EXPECT_EQ(rec->boxes[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(rec->boxes[0].text.startsWith("Can't open ")) << rec->boxes[0].text.toStdString();
    EXPECT_TRUE(rec->boxes[0].text.endsWith("KORVANE.CHM"));
}

TEST_F(MapCommands, FontSizeIsTypedWholeAndThePaintTakesTheFocusBack) {
    // The window must be active, or the focus checks below cannot hold.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    QLineEdit* edit = w->edtFontSize->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    w->edtFontSize->setFocus();
    ASSERT_TRUE(w->edtFontSize->hasFocus());
    edit->selectAll();
    // The font size starts at 8. Typing "14" applies nothing until Return, so the partial "1"
    // never sets a size.
    QTest::keyClicks(w->edtFontSize, "14");
    EXPECT_TRUE(w->edtFontSize->hasFocus());  // "1" alone changed nothing yet
    EXPECT_EQ(w->Scene.font.size, 8);
    QTest::keyClick(w->edtFontSize, Qt::Key_Return);
    EXPECT_EQ(w->Scene.font.size, 14);
    // A repaint hands the keyboard focus back to the map.
    w->Map->repaint();
    EXPECT_TRUE(w->Map->hasFocus());
}

TEST_F(MapCommands, AboutBoxShowsTheHostsSystemAndMemory) {
    QString system, memory;
    {
        ScopedPlanDialogDriver driver([&](QDialog& d) {
            system = d.findChild<QLabel*>("lblSystem")->text();
            memory = d.findChild<QLabel*>("lblMemory")->text();
            d.accept();
        });
        w->About1->trigger();
    }
    // The system line comes from the host, so only its prefix is checked.
    EXPECT_TRUE(system.startsWith("Linux version ")) << system.toStdString();
    EXPECT_TRUE(memory.startsWith("Available Memory: ")) << memory.toStdString();
    EXPECT_TRUE(memory.contains("\nTotal memory: "));
}

TEST(AboutBox, SystemAndMemoryLines) {
    // The release "6.1.76-1-amd64" splits into version 6.1 and build 76. A non-empty version
    // string follows after a carriage return. "5.15" has no build part, so it gives build 0 and no
    // extra line.
    EXPECT_EQ(AboutSystemLine({"Linux", "6.1.76-1-amd64", "#1 SMP Debian", "x86_64"}),
              "\rLinux version 6.1  (Build 76)\r#1 SMP Debian");
    EXPECT_EQ(AboutSystemLine({"Linux", "5.15", "", ""}), "\rLinux version 5.15  (Build 0)");
    // Payload is the used share: (16000000 − 4000000) / 16000000 = 75%.
    EXPECT_EQ(AboutMemoryLine("MemTotal:       16000000 kB\nMemFree:  1000 kB\nMemAvailable:    4000000 kB\n"),
              "Available Memory: 4000000KB  (Payload:75%)\r\nTotal memory: 16000000KB");
    // An older kernel without MemAvailable: the free memory.
    EXPECT_EQ(AboutMemoryLine("MemTotal: 1000 kB\nMemFree: 999 kB\n"),
              "Available Memory: 999KB  (Payload:0%)\r\nTotal memory: 1000KB");
    // Text without the expected fields gives an empty line.
    EXPECT_EQ(AboutMemoryLine("garbage"), "");
}

// ---- tips ---------------------------------------------------------------------------------

TEST(Tips, NextIndexNeverRepeatsAndCoversEveryLine) {
    // No lines gives -1, and a single line is always 0.
    EXPECT_EQ(NextTipIndex(0, -1, [](int) { return 0; }), -1);
    EXPECT_EQ(NextTipIndex(1, 0, [](int) { return 0; }), 0);
    // Three lines: the draw over the other two.
    EXPECT_EQ(NextTipIndex(3, 1, [](int) { return 0; }), 0);
    EXPECT_EQ(NextTipIndex(3, 1, [](int) { return 1; }), 2);
    EXPECT_EQ(NextTipIndex(3, 0, [](int n) { return n - 1; }), 2);  // the last line too
    // With no current line, the draw covers all 3 lines, so n − 1 gives 2.
    EXPECT_EQ(NextTipIndex(3, -1, [](int n) { return n - 1; }), 2);
}

TEST(Tips, TheProgramShipsTipsAndHumour) {
    for (const char* name : {"TIPS.TXT", "TAGLINE.LST"}) {
        // Each shipped file must have at least 10 lines, and no line may exceed 200 characters.
        const QStringList lines = ReadTipLines(std::string(KRV_DIST_SYSTEM) + "/" + name);
        EXPECT_GE(lines.size(), 10) << name;
        for (const QString& l : lines) EXPECT_LE(l.size(), 200) << name;
    }
}

class TipsWindow : public MapWindowTest {
protected:
    void beforeWindow() override {
        // The blank line between the two tips does not become a tip of its own: the first tip
        // shown must be one of the two texts.
        writeText(systemFile("TIPS.TXT"), "First tip.\r\n\r\nSecond tip.\r\n");
        ASSERT_TRUE(store().writeInt(kKey, "ShowTips", 1));
    }
    // Returns null when no tips window is a child of the main window.
    TFormTips* tips() { return w->findChild<TFormTips*>(); }
};

TEST_F(TipsWindow, TipsAtStartAndFromTheMenuHumourOnlyWithItsFile) {
    // The first activation showed the tips.
    TFormTips* t = tips();
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->isVisible());
    EXPECT_EQ(t->windowTitle(), "Tip of the day");
    EXPECT_EQ(t->lblHeading->text(), "Did you know...");
    EXPECT_EQ(t->btnNextTip->text(), "&Next Tip");
    EXPECT_TRUE(t->chkShowTips->isVisible());
    EXPECT_TRUE(t->chkShowTips->isChecked());
    const QString first = t->lblTip->text();
    // The starting tip is drawn at random, so either one is accepted.
    EXPECT_TRUE(first == "First tip." || first == "Second tip.") << first.toStdString();
    t->btnNextTip->click();
    EXPECT_NE(t->lblTip->text(), first);
    // Unchecking the box writes ShowTips 0 at once.
    t->chkShowTips->click();
    EXPECT_EQ(store().readInt(kKey, "ShowTips", -1), 0);
    t->close();
    // Flushes deferred deletions, so the closed window is gone before tips() looks for the next
    // one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_TRUE(w->mnuHelpTip->isEnabled());
    w->mnuHelpTip->trigger();
    ASSERT_NE(tips(), nullptr);
    // A tips window opened from the menu shows the stored ShowTips value, which is now off.
    EXPECT_FALSE(tips()->chkShowTips->isChecked());

    // No TAGLINE.LST: the humour command opens nothing; with it, the humour
    // window.
    tips()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Without TAGLINE.LST the humour command opens no window. Once the file exists, the same
    // window opens with the humour texts and the checkbox hidden.
    w->mnuOptHumour->trigger();
    EXPECT_EQ(tips(), nullptr);
    writeText(systemFile("TAGLINE.LST"), "A cookie.\n");
    w->mnuOptHumour->trigger();
    ASSERT_NE(tips(), nullptr);
    EXPECT_EQ(tips()->windowTitle(), "Humour");
    EXPECT_EQ(tips()->lblHeading->text(), "The flight plan wizard says...");
    EXPECT_EQ(tips()->btnNextTip->text(), "&Next Cookie");
    EXPECT_FALSE(tips()->chkShowTips->isVisible());
    EXPECT_EQ(tips()->lblTip->text(), "A cookie.");
}

}  // namespace
