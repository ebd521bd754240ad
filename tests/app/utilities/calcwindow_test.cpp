// The calculator dialog, offscreen: its pages and captions, the rate of
// climb as the user types, the Compute buttons, the coordinate fields' keys,
// the desktop calculator and the help file. With KRV_SCREENSHOTS set, each
// page is saved there.
#include "utilfixture.h"

#include "utilities/calcformulas.h"
#include "utilities/tcalcmain.h"

#include "plan/tfrmplandialog.h"
#include "shell/coordtext.h"

#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <filesystem>

namespace {

using utiltest::UtilTest;

// Builds and shows a fresh calculator for each test. Its help path points into an empty temporary
// folder, so the help file never exists.
class Calculator : public UtilTest {
protected:
    void SetUp() override {
        UtilTest::SetUp();
        dialog = std::make_unique<TCalcMain>(QString::fromStdString(program.file("HELP/KORVANE.CHM")));
        dialog->show();
    }
    // The dialog is destroyed before the base fixture tears down, so it never outlives what the
    // base set up.
    void TearDown() override {
        dialog.reset();
        UtilTest::TearDown();
    }
    krvtest::TempDir program;
    std::unique_ptr<TCalcMain> dialog;
};

// Sets PATH for the life of the object.
class ScopedPath {
public:
    // Keeps the old PATH, or an empty string when none is set, and replaces it for the object's
    // lifetime.
    explicit ScopedPath(const std::string& path) : old_(std::getenv("PATH") ? std::getenv("PATH") : "") {
        setenv("PATH", path.c_str(), 1);
    }
    // Writes the saved value back, so a PATH that was unset returns set to empty.
    ~ScopedPath() { setenv("PATH", old_.c_str(), 1); }

private:
    std::string old_;
};

TEST_F(Calculator, PagesAndCaptions) {
    EXPECT_EQ(dialog->windowTitle(), "Korvane Calculator");
    EXPECT_EQ(dialog->property("helpContext").toInt(), 6600);
    QStringList tabs;
    for (int i = 0; i < dialog->PageControl->count(); ++i) tabs << dialog->PageControl->tabText(i);
    // Later tests pick pages by these positions: 1 is the degrees-minutes-seconds input page and 6
    // the wind page.
    EXPECT_EQ(tabs, (QStringList{"R.0.C./R.O.D", "DD/MM/SS->Dec. Degrees", "Dec. Degrees->DD/MM/SS", "Distance(GCC)",
                                 "Turn/Pivotal", "Ias/Tas/Mach", "WCA"}));
    // The rate-of-climb labels are "&", the field's hint and ":".
    QStringList labels;
    // Each spin box is matched to the labels whose buddy it is, so the list follows the field
    // order rather than the order of the dialog's children.
    for (QDoubleSpinBox* e : {dialog->edtRocTas, dialog->edtRocCurAlt, dialog->edtRocDesAlt, dialog->edtRocDistance}) {
        for (QLabel* l : dialog->findChildren<QLabel*>())
            if (l->buddy() == e) labels << l->text();
    }
    EXPECT_EQ(labels, (QStringList{"&True airspeed (in knots):", "&Current altitude (in feet):",
                                   "&Desired altitude (in feet):", "&Ground distance (in NM):"}));
    EXPECT_EQ(dialog->edtRocTas->maximum(), 2000);
    EXPECT_EQ(dialog->edtRocCurAlt->maximum(), 80000);
    EXPECT_EQ(dialog->edtRocDistance->maximum(), 22000);
    EXPECT_EQ(dialog->edtRadBank->maximum(), 90);
    EXPECT_EQ(dialog->edtWindFrom->maximum(), 360);
    EXPECT_EQ(dialog->btnOk->text(), "OK");
    EXPECT_EQ(dialog->btnCalculator->text(), "Calculator");
    EXPECT_EQ(dialog->btnHelp->text(), "&Help");
}

// The result label follows each field change; no button is involved.
TEST_F(Calculator, RateOfClimbFollowsTheFields) {
    EXPECT_EQ(dialog->lblRocResult->text(), "0.0 fps");
    dialog->edtRocTas->setValue(120);
    dialog->edtRocCurAlt->setValue(3000);
    dialog->edtRocDesAlt->setValue(9000);
    // A distance of 0 gives no rate, so the label keeps its starting text.
    EXPECT_EQ(dialog->lblRocResult->text(), "0.0 fps");  // no distance yet
    dialog->edtRocDistance->setValue(30);
    // At 120 kt the aircraft covers 2 NM a minute, so 30 NM takes 15 minutes, and 6000 ft over 15
    // minutes is 400.
    EXPECT_EQ(dialog->lblRocResult->text(), "400.0 fps");
    // Typed: 60 NM take 30 minutes.
    dialog->edtRocDistance->selectAll();
    // Typed key by key, the field passes through 6 NM (3 minutes, 2000) before reaching 60 NM: 30
    // minutes, and 6000 / 30 = 200.
    QTest::keyClicks(dialog->edtRocDistance, "60");
    EXPECT_EQ(dialog->lblRocResult->text(), "200.0 fps");
    // Without a speed the last result stays.
    dialog->edtRocTas->setValue(0);
    // A TAS of 0 gives no rate, so the label keeps 200.0 instead of resetting.
    EXPECT_EQ(dialog->lblRocResult->text(), "200.0 fps");
}

TEST_F(Calculator, ComputeButtonsShowTheirPagesResults) {
    dialog->edtRadTas->setValue(120);
    // Bank 0 makes the radius a division by zero. The page puts the error text in its label rather
    // than opening a box.
    dialog->edtRadBank->setValue(0);
    dialog->btnRadCompute->click();
    EXPECT_EQ(dialog->lblRadResult->text(), "Error - division by 0");
    dialog->edtRadBank->setValue(30);
    dialog->btnRadCompute->click();
    EXPECT_EQ(dialog->lblRadResult->text().toStdString(), TurnRadiusText(120, 30));

    dialog->edtRateTas->setValue(120);
    // The rate page's radius is still 0, so it gives the same error.
    dialog->btnRateCompute->click();
    EXPECT_EQ(dialog->lblRateResult->text(), "Error - division by 0");
    dialog->edtPivTas->setValue(120);
    dialog->btnPivCompute->click();
    EXPECT_EQ(dialog->lblPivResult->text().toStdString(), PivotalAltitudeText(120));

    // Altitude and temperature stay at 0, matching MachToSpeedText(0.5, 0, 0).
    dialog->edtMachMach->setValue(0.5);
    dialog->btnMachCompute->click();
    EXPECT_EQ(dialog->lblMachResult->text().toStdString(), MachToSpeedText(0.5, 0, 0));
    dialog->edtT2iTas->setValue(400);
    dialog->edtT2iAlt->setValue(30000);
    dialog->edtT2iOat->setValue(-45);
    dialog->btnT2iCompute->click();
    EXPECT_EQ(dialog->lblT2iResult->text().toStdString(), TasToIasText(400, 30000, -45));
    dialog->edtI2tIas->setValue(250);
    dialog->edtI2tAlt->setValue(30000);
    dialog->edtI2tOat->setValue(-45);
    dialog->btnI2tCompute->click();
    EXPECT_EQ(dialog->lblI2tResult->text().toStdString(), IasToTasText(250, 30000, -45));

    dialog->edtWindFrom->setValue(90);
    dialog->edtWindSpeed->setValue(20);
    dialog->edtWindTas->setValue(100);
    dialog->edtWindCourse->setValue(0);
    dialog->btnWindCompute->click();
    EXPECT_EQ(dialog->lblHeadWind->text(), "HeadWind: 0.0 kts");
    EXPECT_EQ(dialog->lblCrossWind->text(), "CrossWind: 20.0 kts");
    EXPECT_EQ(dialog->lblWca->text(), "WCA: -11.5, New Course: 11.5");
    // A 150 kt crosswind against a 100 kt TAS cannot be held, so only the correction label changes
    // to the warning.
    dialog->edtWindSpeed->setValue(150);
    dialog->btnWindCompute->click();
    EXPECT_EQ(dialog->lblWca->text(), "Wind too strong!");
    EXPECT_TRUE(boxes->boxes.empty());
}

TEST_F(Calculator, CoordinatePages) {
    dialog->edtDmsInput->setText("W122:18:40");
    dialog->btnDmsCompute->click();
    EXPECT_EQ(dialog->edtDmsResult->text(), "Result: -122.311111");
    // Compute rewrites the input in degrees, minutes and seconds, and the next click reads that
    // text back to the same value.
    EXPECT_EQ(dialog->edtDmsInput->text(), "W122° 18' 40.00\"");
    // The rewritten text reads again to the same value.
    dialog->btnDmsCompute->click();
    EXPECT_EQ(dialog->edtDmsResult->text(), "Result: -122.311111");

    dialog->edtDecInput->setText("47.5");
    dialog->btnDecCompute->click();
    // The decimal page writes only its result field. 47.5 is read as a longitude, hence E047.
    EXPECT_EQ(dialog->edtDecResult->text(), "Result: E047° 30' 0.00\"");
    EXPECT_EQ(dialog->edtDecInput->text(), "47.5");
    dialog->edtDecInput->clear();
    dialog->btnDecCompute->click();
    EXPECT_EQ(dialog->edtDecResult->text(), "*** ERROR *** String cannot be empty");
}

TEST_F(Calculator, GreatCircleStopsAtAnEndLongitudeOfAbc) {
    dialog->edtStartLat->setText("47.5");
    dialog->edtStartLon->setText("-122.5");
    dialog->edtEndLat->setText("45.25");
    // setText bypasses the key filter that is tested further down.
    dialog->edtEndLon->setText("abc");  // pasted: the keys would not take it
    dialog->btnGccCompute->click();
    double ignored;
    const int code = ParseCoordinate("abc", ignored, true);
    // Reading stops at the failing field. The three fields before it are rewritten, the failing
    // one keeps its text, and the result names the field with the parser's message.
    EXPECT_EQ(dialog->edtGccResult->text(), QString("(Ending longitude) ") + CoordinateErrorText[code]);
    EXPECT_EQ(dialog->edtStartLat->text(), "N47° 30' 0.00\"");
    EXPECT_EQ(dialog->edtStartLon->text(), "W122° 30' 0.00\"");
    EXPECT_EQ(dialog->edtEndLat->text(), "N45° 15' 0.00\"");
    EXPECT_EQ(dialog->edtEndLon->text(), "abc");

    // Once corrected, the same click gives a distance and rewrites the last field as well.
    dialog->edtEndLon->setText("-122.75");
    dialog->btnGccCompute->click();
    EXPECT_TRUE(dialog->edtGccResult->text().startsWith("Result: Distance "));
    EXPECT_EQ(dialog->edtEndLon->text(), "W122° 45' 0.00\"");
}

TEST_F(Calculator, CoordinateFieldsTakeOnlyCoordinateKeys) {
    QLineEdit* fields[] = {dialog->edtDmsInput, dialog->edtDecInput, dialog->edtStartLat, dialog->edtEndLon};
    for (QLineEdit* e : fields) {
        SCOPED_TRACE(e->objectName().toStdString());
        // Each field's page is made current so the field can take focus and receive the keys.
        dialog->PageControl->setCurrentWidget(e->parentWidget());
        e->clear();
        e->setFocus();
        // Traced: a, b, c, the space, x and ';' are dropped, while digits, N, E, W, S and the
        // punctuation shown all pass.
        QTest::keyClicks(e, "N47:30abc'15 x,5#$%+-.EWS;");
        EXPECT_EQ(e->text(), "N47:30'15,5#$%+-.EWS");
        // Editing keys still work.
        QTest::keyClick(e, Qt::Key_Backspace);
        // Backspace removed the trailing S; Home followed by Delete removes the leading N.
        QTest::keyClick(e, Qt::Key_Home);
        QTest::keyClick(e, Qt::Key_Delete);
        EXPECT_EQ(e->text(), "47:30'15,5#$%+-.EW");
    }
    // Number fields are not filtered.
    dialog->PageControl->setCurrentIndex(0);
    // The climb page's spin box is unfiltered and takes the digits 250.
    dialog->edtRocTas->setFocus();
    dialog->edtRocTas->selectAll();
    QTest::keyClicks(dialog->edtRocTas, "250");
    EXPECT_EQ(dialog->edtRocTas->value(), 250);
}

TEST_F(Calculator, EnterComputesThePageShownAndKeepsTheDialogOpen) {
    dialog->PageControl->setCurrentIndex(1);
    dialog->edtDmsInput->setFocus();
    dialog->edtDmsInput->setText("S33:52:10");
    // Return runs the shown page's computation without closing the dialog: -(33 + 52/60 + 10/3600)
    // gives -33.869444.
    QTest::keyClick(dialog->edtDmsInput, Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->edtDmsResult->text(), "Result: -33.869444");

    dialog->PageControl->setCurrentIndex(6);
    dialog->edtWindTas->setFocus();
    dialog->edtWindTas->setValue(100);
    // On the wind page with no wind entered the correction is 0, and keypad Enter behaves like
    // Return.
    QTest::keyClick(dialog->edtWindTas, Qt::Key_Enter);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->lblWca->text(), "WCA: 0.0, New Course: 0.0");
}

TEST_F(Calculator, DesktopCalculator) {
    krvtest::TempDir bin;
    // A file of a calculator's name that cannot be run is passed over.
    krvtest::writeText(bin.file("gnome-calculator"), "not a program\n");
    {
        // With PATH holding only this folder, the unrunnable file is passed over and nothing is
        // found, so the button explains this in an Information box.
        ScopedPath path(bin.path().string());
        EXPECT_EQ(FindDesktopCalculator(), "");
        dialog->btnCalculator->click();
        ASSERT_EQ(boxes->boxes.size(), 1u);
        EXPECT_EQ(boxes->boxes[0].icon, QMessageBox::Information);
        EXPECT_TRUE(boxes->boxes[0].text.startsWith("No calculator program is installed on this desktop."));
    }
    // Once the script has owner permissions it is found; passing the folder searches it without
    // PATH.
    const std::string calc = bin.file("xcalc");
    krvtest::writeText(calc, "#!/bin/sh\nexit 0\n");
    std::filesystem::permissions(calc, std::filesystem::perms::owner_all);
    EXPECT_EQ(FindDesktopCalculator({QString::fromStdString(bin.path().string())}), QString::fromStdString(calc));
    {
        // Clicking with the script on PATH starts it and adds no box.
        ScopedPath path(bin.path().string());
        dialog->btnCalculator->click();
    }
    EXPECT_EQ(boxes->boxes.size(), 1u);  // started: nothing more to say
    // A preferred calculator wins over a later one.
    const std::string kcalc = bin.file("kcalc");
    // kcalc now sits beside xcalc and is the one returned, so it ranks ahead in the search.
    krvtest::writeText(kcalc, "#!/bin/sh\nexit 0\n");
    std::filesystem::permissions(kcalc, std::filesystem::perms::owner_all);
    EXPECT_EQ(FindDesktopCalculator({QString::fromStdString(bin.path().string())}), QString::fromStdString(kcalc));
}

TEST_F(Calculator, HelpWithoutAHelpFileSaysSo) {
    // The help file is absent from the empty program folder, so Help gives a Critical box ending
    // with its path.
    dialog->btnHelp->click();
    ASSERT_EQ(boxes->boxes.size(), 1u);
    EXPECT_EQ(boxes->boxes[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(boxes->boxes[0].text.endsWith("HELP/KORVANE.CHM"));
}

TEST_F(Calculator, OkCloses) {
    // The fixture's dialog is hidden so that the dialog Execute creates is the visible one.
    dialog->hide();
    bool seen = false;
    // The driver's callback gets the modal dialog, records that it is the calculator and shown,
    // then clicks OK so Execute returns.
    ScopedPlanDialogDriver driver([&](QDialog& d) {
        seen = d.objectName() == "TCalcMain" && d.isVisible();
        d.findChild<QPushButton*>("btnOk")->click();
    });
    TCalcMain::Execute(nullptr, "help");
    EXPECT_TRUE(seen);
}

// Each page with an example, for a look.
TEST_F(Calculator, PicturesOfEveryPage) {
    // Fills every page with an example and computes it, then saves one picture per page, numbered
    // from 1.
    dialog->edtRocTas->setValue(120);
    dialog->edtRocCurAlt->setValue(3000);
    dialog->edtRocDesAlt->setValue(9000);
    dialog->edtRocDistance->setValue(30);
    dialog->edtDmsInput->setText("W122:18:40");
    dialog->btnDmsCompute->click();
    dialog->edtDecInput->setText("47.4491");
    dialog->btnDecCompute->click();
    dialog->edtStartLat->setText("47.4491");
    dialog->edtStartLon->setText("-122.3111");
    dialog->edtEndLat->setText("37.6190");
    dialog->edtEndLon->setText("-122.3750");
    dialog->btnGccCompute->click();
    dialog->edtRadTas->setValue(120);
    dialog->edtRadBank->setValue(30);
    dialog->btnRadCompute->click();
    dialog->edtRateTas->setValue(120);
    dialog->edtRateRadius->setValue(2000);
    dialog->btnRateCompute->click();
    dialog->edtPivTas->setValue(120);
    dialog->btnPivCompute->click();
    dialog->edtT2iTas->setValue(450);
    dialog->edtT2iAlt->setValue(35000);
    dialog->edtT2iOat->setValue(-54);
    dialog->btnT2iCompute->click();
    dialog->edtI2tIas->setValue(250);
    dialog->edtI2tAlt->setValue(10000);
    dialog->edtI2tOat->setValue(-5);
    dialog->btnI2tCompute->click();
    dialog->edtMachMach->setValue(0.78);
    dialog->edtMachAlt->setValue(35000);
    dialog->edtMachOat->setValue(-54);
    dialog->btnMachCompute->click();
    dialog->edtWindFrom->setValue(90);
    dialog->edtWindSpeed->setValue(20);
    dialog->edtWindTas->setValue(100);
    dialog->btnWindCompute->click();
    // Confirms the great-circle page produced a distance before the pictures are taken.
    EXPECT_EQ(dialog->edtGccResult->text().left(17), "Result: Distance ");
    for (int i = 0; i < dialog->PageControl->count(); ++i) {
        dialog->PageControl->setCurrentIndex(i);
        // Processes events so the newly shown page is laid out and painted before its picture.
        QApplication::processEvents();
        keepPicture(*dialog, QString("calculator_%1.png").arg(i + 1));
    }
    // None of the examples opened a box.
    EXPECT_TRUE(boxes->boxes.empty());
}

}  // namespace
