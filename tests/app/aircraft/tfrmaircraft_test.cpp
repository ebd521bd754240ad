// The aircraft dialog, shown offscreen and driven through its controls; every
// message box and file dialog is answered by a DialogRecorder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProxyStyle>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sys/resource.h>

#include "aircraftgen.h"
#include "settings.h"
#include "settingskey.h"
#include "shell/dialoghooks.h"
#include "testsupport.h"
#include "tfrmaircraft.h"

namespace fs = std::filesystem;
using namespace krv::aircraft;
using krvtest::CraftRec;

namespace {

// Creates one QApplication per process, on first use, and reuses it afterwards. The argument count
// and vector are static because QApplication keeps referring to them for as long as it lives.
void needApp() {
    static int argc = 1;
    static char name[] = "test_aircraftdlg";
    static char* argv[] = {name, nullptr};
    if (!qApp) new QApplication(argc, argv);
}

// Looks up a descendant widget by its object name. A missing name is recorded as a non-fatal
// failure that carries the name, and a null pointer is returned to the caller.
template <class W = QWidget> W* child(QWidget* dialog, const char* name) {
    W* w = dialog->findChild<W*>(name);
    EXPECT_TRUE(w) << name;
    return w;
}

// QPushButton::click emits the button's signals synchronously, so the dialog's handler has
// finished before this returns.
void click(QWidget* dialog, const char* button) { child<QPushButton>(dialog, button)->click(); }

// The two status bar panels, as "records | active".
QString status(QWidget* dialog) {
    // For example "3 of 3 | Active aircraft: 3", with a selected row, or "3 records | Active
    // aircraft: 3" with none.
    return child<QLabel>(dialog, "pnlRecords")->text() + " | " + child<QLabel>(dialog, "pnlActive")->text();
}

// The rows in display order, which the tests compare with the expected name order.
QStringList listTexts(QWidget* dialog) {
    QStringList texts;
    auto* list = child<QListWidget>(dialog, "lstViewCraft");
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
}

// The expected text of a system error box: the message, then "Error code #" with the number, then
// the strerror text in parentheses, each on its own line.
QString sysErrorText(const std::string& message, int code) {
    return QString::fromStdString(message) + "\nError code #" + QString::number(code) + "\n(" +
           std::strerror(code) + ")";
}

// The controls that are enabled only while an entry is being edited. chkHeavy is not listed
// because it also depends on the chosen type, and the tests check it separately.
const char* const kEditControls[] = {
    "edtCraftName", "lstCraftType",   "chkCopilot",    "edtV1",          "edtV2",
    "edtVr",        "sldReliability", "edtCost",       "edtClimbSpeed",  "edtClimbRate",
    "edtClimbFuel", "edtCruiseSpeed", "edtCruiseFuel", "spnMaxAltitude", "edtDescentSpeed",
    "edtDescentRate", "edtDescentFuel"};
// The buttons that are enabled only in view mode. Update and Cancel are checked separately in
// expectMode because they follow the opposite rule.
const char* const kViewButtons[] = {"btnNew",  "btnEdit",   "btnCopy", "btnDel", "btnSet",
                                    "btnSave", "btnImport", "btnOK",   "btnHelp"};

// Which controls are enabled: edit mode enables the fields, Update and
// Cancel; view mode the list and every other button.
void expectMode(QWidget* dialog, bool editing) {
    // Each edit control must be enabled exactly when EDITING is true, and each view button exactly
    // when it is false.
    for (const char* name : kEditControls) EXPECT_EQ(child(dialog, name)->isEnabled(), editing) << name;
    for (const char* name : kViewButtons) EXPECT_EQ(child(dialog, name)->isEnabled(), !editing) << name;
    EXPECT_EQ(child(dialog, "btnUpdate")->isEnabled(), editing);
    EXPECT_EQ(child(dialog, "btnCancel")->isEnabled(), editing);
    EXPECT_EQ(child(dialog, "lstViewCraft")->isEnabled(), !editing);
}

// True when the focus of DIALOG is in the control NAME (or inside it, as the
// text field of a spin box is).
bool hasFocusIn(QWidget* dialog, const char* name) {
    // focusWidget may be null when no control in the dialog has focus, so the null check comes
    // first.
    QWidget* focus = dialog->focusWidget();
    QWidget* control = child(dialog, name);
    // isAncestorOf also accepts focus in the line edit that a spin box or double spin box holds
    // inside itself.
    return focus && (focus == control || control->isAncestorOf(focus));
}

// Each test gets a fresh temporary folder that stands as the installation folder. path_ is the
// aircraft file inside that folder. before_ holds the bytes written by writeFleet, so a test can
// prove that nothing was written.
class AircraftDialog : public testing::Test {
protected:
    // The file path is only computed here and no file is created. Tests that need a file call
    // writeFleet or write their own bytes.
    void SetUp() override {
        needApp();
        path_ = system_.file("AIRCRAFT.KVN");
    }

    // Three aircraft, written out of name order, the jet "Zulu" active.
    void writeFleet() {
        // Fields that are not set keep CraftRec's defaults. The records are written Zulu, Alpha,
        // Mike, so the dialog has to sort them itself.
        CraftRec zulu{"Zulu"};
        zulu.type = CraftTypeJet, zulu.flags = CraftHeavy, zulu.cruiseSpeed = 450, zulu.reliability = 90;
        zulu.v1 = 120, zulu.vr = 130, zulu.v2 = 140;
        CraftRec alpha{"Alpha"};
        alpha.type = CraftTypeProp, alpha.cruiseSpeed = 140, alpha.cruiseFuel = 14, alpha.maxAltitude = 12000;
        CraftRec mike{"Mike"};
        mike.type = CraftTypeTurboProp, mike.climbRate = 1500, mike.climbSpeed = 160, mike.climbFuel = 220;
        mike.maxAltitude = 25000, mike.cruiseSpeed = 270, mike.cruiseFuel = 160, mike.descentRate = 1800;
        mike.descentSpeed = 240, mike.descentFuel = 90, mike.reliability = 80, mike.cost = 1200;
        mike.v1 = 95, mike.vr = 105, mike.v2 = 115;
        // Active index 0 names Zulu, the first record written. After sorting, Zulu is the third
        // row, which is why the status reads "Active aircraft: 3". The 0x11 is expected back at
        // header byte 40 after a save.
        krvtest::writeFile(path_, krvtest::craftFileV2({zulu, alpha, mike}, 0, 0x11));
        // The file's bytes as written, compared later to show that viewing, cancelling or deleting
        // without Save leaves the file as it was.
        before_ = krvtest::readFile(path_);
    }

    // The dialog loads AIRCRAFT.KVN from the folder it is given, and load errors appear as boxes
    // during construction. It waits until the window is active so that focus checks and key clicks
    // reach it.
    std::unique_ptr<TfrmAircraft> open() {
        // A returned unique_ptr destroys the dialog at the end of the scope, or when it is
        // replaced by a later open().
        auto dialog = std::make_unique<TfrmAircraft>(QString::fromStdString(system_.path().string()));
        dialog->show();
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        return dialog;
    }

    // setCurrentRow changes both the current row and the selection, so the dialog's handlers
    // refill the fields and the status bar.
    void select(QWidget* dialog, int row) { child<QListWidget>(dialog, "lstViewCraft")->setCurrentRow(row); }

    krvtest::TempDir system_;
    std::string path_;
    std::vector<uint8_t> before_;
};

}  // namespace

TEST_F(AircraftDialog, ViewAndEditModesStatusBarAndHeavyRule) {
    writeFleet();
    // Stores the installation folder under "InstalledTo" so that Help later builds its path below
    // system_.
    krv::Settings(krvtest::settingsDir()).writeString(krv::SettingsKey, "InstalledTo", system_.path().string());
    // Created before open() so that any box shown while loading is recorded.
    DialogRecorder rec;
    auto d = open();
    // On failure, prints the texts of the unexpected boxes.
    ASSERT_TRUE(rec.boxes.empty()) << rec.boxTexts().join("; ").toStdString();

    // The list in name order, the active aircraft selected and shown.
    EXPECT_EQ(listTexts(d.get()), (QStringList{"Alpha", "Mike", "Zulu"}));
    // Row 2 is Zulu after sorting. The active aircraft is selected when the dialog opens.
    EXPECT_EQ(d->selectedIndex(), 2);
    // "3 of 3" is the selected row plus one, out of the count. The active entry is also shown
    // counting from one.
    EXPECT_EQ(status(d.get()), "3 of 3 | Active aircraft: 3");
    EXPECT_EQ(child<QLineEdit>(d.get(), "edtCraftName")->text(), "Zulu");
    EXPECT_EQ(child<QComboBox>(d.get(), "lstCraftType")->currentText(), "Jet");
    // The stored record has CraftHeavy set, so the box is checked even though it is disabled in
    // view mode.
    EXPECT_TRUE(child<QCheckBox>(d.get(), "chkHeavy")->isChecked());
    EXPECT_EQ(child<QSpinBox>(d.get(), "edtCruiseSpeed")->value(), 450);
    EXPECT_EQ(child<QSlider>(d.get(), "sldReliability")->value(), 90);
    EXPECT_EQ(child<QDoubleSpinBox>(d.get(), "edtVr")->value(), 130);
    expectMode(d.get(), false);
    EXPECT_FALSE(child(d.get(), "chkHeavy")->isEnabled());

    // The reliability slider: vertical, 100% at the top.
    auto* slider = child<QSlider>(d.get(), "sldReliability");
    // The vertical orientation and the 0 to 100 range are checked before the label positions.
    EXPECT_EQ(slider->orientation(), Qt::Vertical);
    EXPECT_EQ(slider->maximum(), 100);
    EXPECT_EQ(slider->minimum(), 0);
    EXPECT_EQ(child<QLabel>(d.get(), "lblReliabilityTop")->text(), "100%");
    EXPECT_EQ(child<QLabel>(d.get(), "lblReliabilityBottom")->text(), "0%");
    // mapTo gives each label's position in dialog coordinates. A smaller y means the "100%" label
    // sits higher.
    EXPECT_LT(child(d.get(), "lblReliabilityTop")->mapTo(d.get(), QPoint()).y(),
              child(d.get(), "lblReliabilityBottom")->mapTo(d.get(), QPoint()).y());
    // A step of 100 is what turns stepBy(5) into an increase of 500 in the copy test.
    EXPECT_EQ(child<QSpinBox>(d.get(), "spnMaxAltitude")->singleStep(), 100);
    EXPECT_EQ(child<QComboBox>(d.get(), "lstCraftType")->count(), 3);

    // Selecting Alpha updates the status and the fields without changing the active aircraft.
    select(d.get(), 0);
    EXPECT_EQ(status(d.get()), "1 of 3 | Active aircraft: 3");
    EXPECT_EQ(child<QLineEdit>(d.get(), "edtCraftName")->text(), "Alpha");
    EXPECT_EQ(child<QSpinBox>(d.get(), "spnMaxAltitude")->value(), 12000);
    // With no selection, the records panel shows only the count.
    child<QListWidget>(d.get(), "lstViewCraft")->clearSelection();
    EXPECT_EQ(status(d.get()), "3 records | Active aircraft: 3");

    // A double click on the jet edits it.
    auto* list = child<QListWidget>(d.get(), "lstViewCraft");
    // The centre of Zulu's row in viewport coordinates. That is where QTest sends the mouse
    // events.
    const QRect zuluRect = list->visualItemRect(list->item(2));
    // QTest::mouseDClick sends only the double-click event, so a single click first makes Zulu the
    // current row.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, zuluRect.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, zuluRect.center());
    ASSERT_EQ(d->list().mode(), AircraftList::Mode::Edit);
    expectMode(d.get(), true);
    // Starting an edit moves the focus to the name field.
    EXPECT_TRUE(hasFocusIn(d.get(), "edtCraftName"));

    // Heavy is offered for a jet only; another type clears it.
    auto* type = child<QComboBox>(d.get(), "lstCraftType");
    auto* heavy = child<QCheckBox>(d.get(), "chkHeavy");
    EXPECT_TRUE(heavy->isEnabled());
    // For each non-jet index the loop starts from a jet with Heavy checked, then switches the
    // type. Heavy must end up unchecked and disabled.
    for (int index : {1, 2}) {
        type->setCurrentIndex(0);
        heavy->setChecked(true);
        type->setCurrentIndex(index);
        EXPECT_FALSE(heavy->isChecked()) << index;
        EXPECT_FALSE(heavy->isEnabled()) << index;
    }
    // Switching back to the jet enables Heavy again, but it stays cleared.
    type->setCurrentIndex(0);
    EXPECT_TRUE(heavy->isEnabled());
    EXPECT_FALSE(heavy->isChecked());

    // Cancel drops the edit; Escape does the same.
    click(d.get(), "btnCancel");
    expectMode(d.get(), false);
    // Cancelling shows the stored record again, so Zulu's stored heavy flag checks the box once
    // more.
    EXPECT_TRUE(heavy->isChecked()) << "the stored record shows again";
    EXPECT_FALSE(d->list().modified());
    click(d.get(), "btnEdit");
    // Escape ends the edit session instead of closing the dialog, as the visibility check below
    // shows.
    QTest::keyClick(d.get(), Qt::Key_Escape);
    expectMode(d.get(), false);
    EXPECT_TRUE(d->isVisible());

    // Help opens the help file below "InstalledTo".
    click(d.get(), "btnHelp");
    const QString help = QString::fromStdString((system_.path() / "HELP" / "KORVANE.CHM").string());
    EXPECT_EQ(rec.boxTexts(), QStringList{"Can't open " + help});
    // Viewing, editing, cancelling and Help leave the file byte for byte as it was.
    EXPECT_EQ(krvtest::readFile(path_), before_);
}

namespace {

// Fusion, where a left click on a slider puts the handle under the mouse, so
// a test can point at either end of the slider whatever the desktop's style.
class ClickSetsSlider : public QProxyStyle {
public:
    // QProxyStyle takes ownership of the Fusion style that is created here, and deletes it with
    // itself.
    ClickSetsSlider() : QProxyStyle(QStyleFactory::create("Fusion")) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* answer) const override {
        // Makes a left click move the slider handle straight to the point clicked, instead of
        // paging towards it.
        if (hint == SH_Slider_AbsoluteSetButtons) return Qt::LeftButton;
        return QProxyStyle::styleHint(hint, option, widget, answer);
    }
};

}  // namespace

// The slider's top end is labelled "100%" and stores 0 (the adventure maker
// shows 100 minus the stored value as the reliability); the bottom end
// stores 100. Keys move the handle the way the arrow points.
TEST_F(AircraftDialog, ReliabilitySliderTopEndStoresZero) {
    writeFleet();
    DialogRecorder rec;
    // Declared before the dialog, so it is destroyed after the dialog. setStyle does not hand
    // ownership to the slider.
    ClickSetsSlider style;
    auto d = open();
    auto* slider = child<QSlider>(d.get(), "sldReliability");
    slider->setStyle(&style);
    // The "100%" label sits above the slider's top edge.
    EXPECT_LT(child(d.get(), "lblReliabilityTop")->mapTo(d.get(), QPoint()).y(), slider->mapTo(d.get(), QPoint()).y());

    // Mike is stored with reliability 80, and the form shows that stored value unchanged.
    select(d.get(), 1);  // Mike, stored 80
    click(d.get(), "btnEdit");
    ASSERT_EQ(d->list().mode(), AircraftList::Mode::Edit);
    EXPECT_EQ(d->form().reliability, 80);

    // Both points are at the horizontal middle of the slider, on its first and last pixel rows.
    const QPoint top(slider->width() / 2, 0), bottom(slider->width() / 2, slider->height() - 1);
    // A click at the bottom stores 100 and a click at the top stores 0. The slider's top is
    // therefore its minimum.
    QTest::mouseClick(slider, Qt::LeftButton, {}, bottom);
    EXPECT_EQ(d->form().reliability, 100) << "bottom end, labelled 0%";
    QTest::mouseClick(slider, Qt::LeftButton, {}, top);
    EXPECT_EQ(d->form().reliability, 0) << "top end, labelled 100%";

    // Each key starts from FROM and must end at TO. Up lowers the stored value by one and Down
    // raises it, because the top end is the minimum. PageUp lowers it by ten, and Home goes to 0,
    // the top end.
    struct Key {
        const char* name;
        Qt::Key key;
        int from, to;
    } keys[] = {{"Up", Qt::Key_Up, 50, 49},
                {"Down", Qt::Key_Down, 50, 51},
                {"PageUp", Qt::Key_PageUp, 50, 40},
                {"Home", Qt::Key_Home, 50, 0}};
    // Gives the slider keyboard focus, so that the key clicks below move it.
    slider->setFocus();
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        // setValue resets the start value before each key, so the cases do not depend on each
        // other.
        slider->setValue(k.from);
        QTest::keyClick(slider, k.key);
        EXPECT_EQ(slider->value(), k.to);
    }

    // The top end stores 0, and Update writes that value into Mike's record.
    QTest::mouseClick(slider, Qt::LeftButton, {}, top);
    click(d.get(), "btnUpdate");
    EXPECT_TRUE(rec.boxes.empty()) << rec.boxTexts().join("; ").toStdString();
    const int32_t stored = d->list().at(1).Reliability;
    EXPECT_EQ(stored, 0);
    click(d.get(), "btnSave");
    // The header is 48 bytes and each record 149, so 48 + 149 is the start of row 1, Mike. Offset
    // 49 in the record is where the stored value is read back.
    EXPECT_EQ(krvtest::get32(krvtest::readFile(path_), 48 + 149 + 49), 0) << "Mike's record on disk";
}

TEST_F(AircraftDialog, UpdateRefusesWithFocusOnTheFailingField) {
    writeFleet();
    DialogRecorder rec;
    auto d = open();
    // New opens an empty form with no type chosen (index -1), in edit mode.
    click(d.get(), "btnNew");
    expectMode(d.get(), true);
    EXPECT_EQ(child<QLineEdit>(d.get(), "edtCraftName")->text(), "");
    EXPECT_EQ(child<QComboBox>(d.get(), "lstCraftType")->currentIndex(), -1);

    struct Case {
        const char* name;
        int type;
        double v1, vr, v2;
        const char* message;
        const char* focus;
    } cases[] = {
        {"   ", 0, 0, 0, 0, kTxtNameEmpty, "edtCraftName"},
        {"Lear", -1, 0, 0, 0, kTxtNoType, "lstCraftType"},
        {"Lear", 0, 69, 80, 90, kTxtBadV1, "edtV1"},
        {"Lear", 0, 70, 79, 90, kTxtBadVr, "edtVr"},
        {"Lear", 0, 70, 80, 89, kTxtBadV2, "edtV2"},
        {"Lear", 0, 0, 0, 120, kTxtBadV1, "edtV1"},
    };
    // Each case fills the form and moves the focus to edtCost, so that a move of focus afterwards
    // shows which field failed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        child<QLineEdit>(d.get(), "edtCraftName")->setText(c.name);
        child<QComboBox>(d.get(), "lstCraftType")->setCurrentIndex(c.type);
        child<QDoubleSpinBox>(d.get(), "edtV1")->setValue(c.v1);
        child<QDoubleSpinBox>(d.get(), "edtVr")->setValue(c.vr);
        child<QDoubleSpinBox>(d.get(), "edtV2")->setValue(c.v2);
        child(d.get(), "edtCost")->setFocus();
        // Clears the boxes recorded for earlier cases, so exactly one new box is counted.
        rec.boxes.clear();
        click(d.get(), "btnUpdate");
        // A refused Update shows one critical box, leaves the session in New mode, and adds
        // nothing to the list.
        ASSERT_EQ(rec.boxes.size(), 1u);
        EXPECT_EQ(rec.boxes[0].text, c.message);
        EXPECT_EQ(rec.boxes[0].icon, QMessageBox::Critical);
        EXPECT_TRUE(hasFocusIn(d.get(), c.focus));
        EXPECT_EQ(d->list().mode(), AircraftList::Mode::New);
        EXPECT_EQ(d->list().count(), 3);
        expectMode(d.get(), true);
    }

    // An 80th character cannot be typed; 70/80/90 and a 79-character name are stored.
    auto* name = child<QLineEdit>(d.get(), "edtCraftName");
    name->clear();
    name->setFocus();
    // Eighty characters are typed. The field's length limit drops the last one, leaving 79.
    const QString typed = QString(79, 'L') + "X";
    QTest::keyClicks(name, typed);
    EXPECT_EQ(name->text(), QString(79, 'L'));
    child<QComboBox>(d.get(), "lstCraftType")->setCurrentIndex(0);
    child<QCheckBox>(d.get(), "chkHeavy")->setChecked(true);
    child<QDoubleSpinBox>(d.get(), "edtV1")->setValue(70);
    child<QDoubleSpinBox>(d.get(), "edtVr")->setValue(80);
    child<QDoubleSpinBox>(d.get(), "edtV2")->setValue(90);
    rec.boxes.clear();
    // Return in the name field finishes the New session as Update would.
    QTest::keyClick(name, Qt::Key_Return);  // Enter stores the entry being edited
    EXPECT_TRUE(rec.boxes.empty());
    expectMode(d.get(), false);
    EXPECT_EQ(listTexts(d.get()), (QStringList{"Alpha", QString(79, 'L'), "Mike", "Zulu"}));
    // The 79-character name sorts to row 1, and the new entry becomes the active one.
    EXPECT_EQ(status(d.get()), "2 of 4 | Active aircraft: 2") << "the new aircraft is active";
    // Packed fields are read through copies (a reference would be misaligned).
    const AircraftSpec& added = d->list().at(1);
    // The packed fields are copied into locals before they are compared.
    const int32_t v1 = added.V1Speed, vr = added.VrSpeed, v2 = added.V2Speed, flags = added.CraftFlags;
    EXPECT_EQ(v1, 70);
    EXPECT_EQ(vr, 80);
    EXPECT_EQ(v2, 90);
    // Heavy was checked and Copilot was not, so the flags hold CraftHeavy alone.
    EXPECT_EQ(flags, CraftHeavy);
    EXPECT_TRUE(d->list().modified());
    // Added entries stay in memory until Save is clicked.
    EXPECT_EQ(krvtest::readFile(path_), before_) << "nothing is written before Save";
}

// Values from the file that lie outside what a control offers are shown as
// they are, so Edit then Update without a change keeps the record, leaves
// the list unmodified and writes nothing.
TEST_F(AircraftDialog, EditThenUpdateWithoutChangesKeepsTheRecord) {
    struct Case {
        const char* what;
        int32_t reliability, v1, vr, v2;
    } cases[] = {
        {"reliability above the slider", 150, 120, 130, 140},
        {"reliability below the slider", -3, 0, 0, 0},
        {"take-off speeds above their fields", 10, 4000, 4010, 4020},
    };
    // Each case writes a single jet record whose values lie outside what the slider or the
    // take-off fields offer.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CraftRec rec{"Rocket"};
        rec.type = CraftTypeJet, rec.flags = CraftHeavy, rec.cruiseSpeed = 500, rec.reliability = c.reliability;
        rec.v1 = c.v1, rec.vr = c.vr, rec.v2 = c.v2;
        auto file = krvtest::craftFileV2({rec}, 0);
        // Offset 5 of the record is a spare field with no control. Writing 77 there shows that the
        // untouched bytes survive the edit.
        krvtest::put32(file, 48 + 5, 77);  // a spare field the form has no control for
        krvtest::writeFile(path_, file);

        // Named rec2 because rec already names the CraftRec above.
        DialogRecorder rec2;
        auto d = open();
        click(d.get(), "btnEdit");
        ASSERT_EQ(d->list().mode(), AircraftList::Mode::Edit);
        click(d.get(), "btnUpdate");
        EXPECT_TRUE(rec2.boxes.empty()) << rec2.boxTexts().join("; ").toStdString();
        expectMode(d.get(), false);
        EXPECT_FALSE(d->list().modified());
        // The in-memory record must equal, byte for byte, the 149 record bytes in the file.
        EXPECT_EQ(std::memcmp(&d->list().at(0), &file[48], 149), 0);
        // Closing an unmodified list asks nothing and does not save.
        d->close();
        EXPECT_TRUE(rec2.boxes.empty()) << "nothing to save";
        EXPECT_FALSE(d->saved());
        EXPECT_EQ(krvtest::readFile(path_), file);
    }
}

TEST_F(AircraftDialog, DeleteAndSetRules) {
    writeFleet();
    DialogRecorder rec;
    auto d = open();
    auto* list = child<QListWidget>(d.get(), "lstViewCraft");

    // Commands that need a selection.
    list->clearSelection();
    // With no selection, each of these four commands shows the "select an entry" box and stays in
    // view mode.
    for (const char* button : {"btnDel", "btnSet", "btnEdit", "btnCopy"}) {
        rec.boxes.clear();
        click(d.get(), button);
        EXPECT_EQ(rec.boxTexts(), QStringList{kTxtSelectEntry}) << button;
        expectMode(d.get(), false);
    }
    EXPECT_FALSE(d->list().modified());

    // Deleting another aircraft keeps the active one by name.
    select(d.get(), 1);
    // Mike, row 1, is deleted. Zulu stays active and moves to row 1, so the status reads "2 of 2 |
    // Active aircraft: 2".
    click(d.get(), "btnDel");
    EXPECT_EQ(listTexts(d.get()), (QStringList{"Alpha", "Zulu"}));
    EXPECT_EQ(status(d.get()), "2 of 2 | Active aircraft: 2");
    // Deleting the active aircraft makes the first one active.
    click(d.get(), "btnDel");
    EXPECT_EQ(listTexts(d.get()), QStringList{"Alpha"});
    EXPECT_EQ(status(d.get()), "1 of 1 | Active aircraft: 1");
    // The last aircraft stays.
    rec.boxes.clear();
    // The only remaining entry cannot be deleted. The refusal shows kTxtLastAircraft.
    click(d.get(), "btnDel");
    EXPECT_EQ(rec.boxTexts(), QStringList{kTxtLastAircraft});
    EXPECT_EQ(listTexts(d.get()), QStringList{"Alpha"});
    EXPECT_TRUE(d->list().modified());
    // Deletes change the file only when the list is saved.
    EXPECT_EQ(krvtest::readFile(path_), before_);
}

TEST_F(AircraftDialog, CopySetAndSaveWriteNameOrderAndSettings) {
    writeFleet();
    DialogRecorder rec;
    auto d = open();

    // A copy of Alpha named Bravo, with its cruise altitude raised.
    select(d.get(), 0);
    // Copy starts a New session with Alpha's values filled in, including the name, which the test
    // then replaces.
    click(d.get(), "btnCopy");
    EXPECT_EQ(d->list().mode(), AircraftList::Mode::New);
    EXPECT_EQ(child<QLineEdit>(d.get(), "edtCraftName")->text(), "Alpha");
    child<QLineEdit>(d.get(), "edtCraftName")->setText("Bravo");
    // Five steps of 100 raise Alpha's 12000 to 12500.
    child<QSpinBox>(d.get(), "spnMaxAltitude")->stepBy(5);
    click(d.get(), "btnUpdate");
    EXPECT_EQ(listTexts(d.get()), (QStringList{"Alpha", "Bravo", "Mike", "Zulu"}));
    // Bravo sorts to row 1 and, as a newly added entry, becomes active.
    EXPECT_EQ(status(d.get()), "2 of 4 | Active aircraft: 2");

    // Mike becomes active and the list is saved.
    select(d.get(), 2);
    // Set makes the selected row active and marks the list modified.
    click(d.get(), "btnSet");
    EXPECT_EQ(status(d.get()), "3 of 4 | Active aircraft: 3");
    EXPECT_TRUE(d->list().modified());
    click(d.get(), "btnSave");
    EXPECT_TRUE(rec.boxes.empty()) << rec.boxTexts().join("; ").toStdString();
    EXPECT_FALSE(d->list().modified());
    EXPECT_TRUE(d->saved());

    const auto file = krvtest::readFile(path_);
    ASSERT_EQ(file.size(), 48u + 4 * 149);
    EXPECT_EQ(krvtest::get32(file, 0), kSignatureV2);
    // Header offset 32 holds the active index counting from zero: Mike's row 2.
    EXPECT_EQ(krvtest::get32(file, 32), 2);
    EXPECT_EQ(file[40], 0x11) << "other header bytes are kept";
    const char* names[] = {"Alpha", "Bravo", "Mike", "Zulu"};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(krvtest::craftNameAt(file, i), names[i]);
    // The second record slot, Bravo's, read at record offsets 25 and 33. The values are the raised
    // altitude and the cruise speed copied from Alpha.
    EXPECT_EQ(krvtest::get32(file, 48 + 149 + 25), 12500) << "Bravo's maximum altitude";
    EXPECT_EQ(krvtest::get32(file, 48 + 149 + 33), 140) << "copied from Alpha";

    // A separate Settings reader shows that Save wrote the active aircraft's values, with
    // ActiveCraft counting from zero.
    krv::Settings reader(krvtest::settingsDir());
    const std::pair<const char*, const char*> want[] = {
        {"CraftName", "Mike"},   {"ActiveCraft", "2"},  {"ClimbRate", "1500"}, {"ClimbSpeed", "160"},
        {"ClimbFuel", "220"},    {"CruiseAlt", "25000"}, {"CruiseSpeed", "270"}, {"CruiseFuel", "160"},
        {"DescentRate", "1800"}, {"DescentSpeed", "240"}, {"DescentFuel", "90"},
    };
    for (const auto& [name, value] : want) EXPECT_EQ(reader.readString(krv::SettingsKey, name), value) << name;

    // Nothing left to ask about when closing.
    click(d.get(), "btnOK");
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(rec.boxes.empty());
}

TEST_F(AircraftDialog, ImportsFltPlnFilesAndRefusesBadOnes) {
    writeFleet();
    const fs::path imports = system_.path() / "imports";
    fs::create_directory(imports);
    // Leading and trailing blanks in the name are trimmed on import to "Dash 8-100".
    CraftRec dash{"  Dash 8-100   "};
    dash.cruiseSpeed = 270, dash.cruiseFuel = 160, dash.maxAltitude = 25000, dash.climbSpeed = 160;
    dash.climbRate = 1500, dash.climbFuel = 220, dash.descentSpeed = 240, dash.descentRate = 1800;
    dash.descentFuel = 90;
    const std::string good = (imports / "dash8.FPA").string(), shortFile = (imports / "short.FPA").string(),
                      foreign = (imports / "other.FPA").string();
    krvtest::writeFile(good, krvtest::fpaFile(dash));
    // This file is written 90 bytes long, as the size check at the end confirms. Reading it fails
    // with ENODATA.
    krvtest::writeFile(shortFile, krvtest::fpaFile(dash, 4, 90));
    krvtest::writeFile(foreign, krvtest::fpaFile(dash, 3));

    DialogRecorder rec;
    auto d = open();
    // The recorder answers the next file dialog with this path.
    rec.fileAnswers = {{QString::fromStdString(good)}};
    click(d.get(), "btnImport");
    ASSERT_EQ(rec.fileDialogs.size(), 1u);
    EXPECT_EQ(rec.fileDialogs[0].kind, DialogKind::OpenFile);
    EXPECT_EQ(rec.fileDialogs[0].options.filter, "FltPln 4.0 Aircraft Files|*.FPA");
    EXPECT_EQ(rec.fileDialogs[0].options.defaultExt, "FPA");
    EXPECT_TRUE(rec.boxes.empty());
    // Import only fills a New session. Nothing is added until Update succeeds.
    ASSERT_EQ(d->list().mode(), AircraftList::Mode::New);
    expectMode(d.get(), true);
    const AircraftForm f = d->form();
    EXPECT_EQ(f.name, "Dash 8-100");
    EXPECT_EQ(child<QComboBox>(d.get(), "lstCraftType")->currentText(), "Turbo-Prop");
    const int32_t got[] = {f.cruiseSpeed, f.cruiseFuel, f.maxAltitude, f.climbSpeed, f.climbRate,
                           f.climbFuel,   f.descentSpeed, f.descentRate, f.descentFuel, f.cost};
    // Cost has no value in the file and comes out as 0.
    const int32_t want[] = {270, 160, 25000, 160, 1500, 220, 240, 1800, 90, 0};
    for (size_t i = 0; i < std::size(want); ++i) EXPECT_EQ(got[i], want[i]) << i;
    click(d.get(), "btnUpdate");
    EXPECT_EQ(listTexts(d.get()), (QStringList{"Alpha", "Dash 8-100", "Mike", "Zulu"}));

    // A short file, a foreign one, and a cancelled file dialog: no edit
    // session, the list as it was.
    struct Case {
        std::string path;
        QString box;
    } cases[] = {
        {shortFile, sysErrorText("Cannot read from aircraft file: " + shortFile, ENODATA)},
        {foreign, kTxtNotFpa},
        {"", ""},
    };
    // Each failure, and the cancelled dialog answered with an empty path, ends with no session and
    // still four entries.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        rec.boxes.clear();
        rec.fileAnswers = {{QString::fromStdString(c.path)}};
        click(d.get(), "btnImport");
        // The dialog starts in the folder of the last import.
        EXPECT_EQ(rec.fileDialogs.back().options.folder, QString::fromStdString(imports.string()));
        EXPECT_EQ(rec.boxTexts(), c.box.isEmpty() ? QStringList{} : QStringList{c.box});
        EXPECT_EQ(d->list().mode(), AircraftList::Mode::View);
        expectMode(d.get(), false);
        EXPECT_EQ(d->list().count(), 4);
    }
    // Import never writes to the file it reads.
    EXPECT_EQ(krvtest::readFile(shortFile).size(), 90u);
}

TEST_F(AircraftDialog, CloseQuestionYesNoCancel) {
    writeFleet();
    struct Case {
        QMessageBox::StandardButton answer;
        bool closes;
        bool writes;
    } cases[] = {
        {QMessageBox::Cancel, false, false},
        {QMessageBox::No, true, false},
        {QMessageBox::Yes, true, true},
    };
    // Each case restores the original file, then makes the list modified by setting Mike active.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        krvtest::writeFile(path_, before_);
        DialogRecorder rec;
        auto d = open();
        select(d.get(), 1);
        click(d.get(), "btnSet");
        // The queued answer replies to the save question that close() asks.
        rec.boxAnswers = {c.answer};
        d->close();
        ASSERT_EQ(rec.boxes.size(), 1u);
        EXPECT_EQ(rec.boxes[0].text, kTxtSaveQuestion);
        EXPECT_EQ(rec.boxes[0].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        EXPECT_EQ(d->isVisible(), !c.closes);
        EXPECT_EQ(d->saved(), c.writes);
        // Header offset 32 holds 1 only if Save wrote Mike's sorted row. Otherwise the original
        // index 0 stays.
        EXPECT_EQ(krvtest::get32(krvtest::readFile(path_), 32), c.writes ? 1 : 0);
    }

    // Through the main window's entry point: OK, then yes.
    krvtest::writeFile(path_, before_);
    DialogRecorder rec;
    rec.boxAnswers = {QMessageBox::Yes};
    // singleShot(0) runs once the modal dialog's event loop has started, so the lambda finds the
    // dialog as the active modal widget and drives it.
    QTimer::singleShot(0, [this] {
        auto* d = dynamic_cast<TfrmAircraft*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        select(d, 1);
        click(d, "btnSet");
        click(d, "btnOK");
    });
    // ExecAircraftDialog returns true here, after the list has been saved on closing.
    EXPECT_TRUE(ExecAircraftDialog(nullptr, QString::fromStdString(system_.path().string())));
    EXPECT_EQ(rec.boxTexts(), QStringList{kTxtSaveQuestion});
    EXPECT_EQ(krvtest::get32(krvtest::readFile(path_), 32), 1);
}

TEST_F(AircraftDialog, ConvertsAFirstVersionFileAfterSayingSo) {
    CraftRec a{"Cessna 172"}, b{"Beech Baron"};
    a.cruiseSpeed = 120, b.cruiseSpeed = 190;
    krvtest::writeFile(path_, krvtest::craftFileV1({a, b}));
    DialogRecorder rec;
    int32_t signatureWhenTold = 0;
    // Reads the file's signature at the moment the box appears, proving the notice comes before
    // the conversion writes the file.
    rec.onBox = [&](const MessageBoxRequest&) { signatureWhenTold = krvtest::get32(krvtest::readFile(path_), 0); };
    auto d = open();
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].text, kTxtWillConvert);
    EXPECT_EQ(rec.boxes[0].icon, QMessageBox::Information);
    EXPECT_EQ(signatureWhenTold, kSignatureV1) << "told before the file changes";
    // The converted file is 48 + 2 * 149 bytes: a second-version header and two records.
    EXPECT_EQ(fs::file_size(path_), 346u);
    // Converting writes the file, so the dialog counts as saved while the list is unmodified.
    EXPECT_TRUE(d->saved());
    EXPECT_FALSE(d->list().modified());
    EXPECT_EQ(listTexts(d.get()), (QStringList{"Beech Baron", "Cessna 172"}));
    EXPECT_EQ(status(d.get()), "1 of 2 | Active aircraft: 1");
    EXPECT_EQ(child<QSlider>(d.get(), "sldReliability")->value(), 100);
}

TEST_F(AircraftDialog, UnreadableFilesAreReportedAndKept) {
    auto badSignature = krvtest::craftFileV2({CraftRec{"Cub"}}, 0);
    // Overwriting the signature makes the load fail with EBADMSG rather than ENODATA.
    krvtest::put32(badSignature, 0, 4711);
    struct Case {
        bool create;
        std::vector<uint8_t> bytes;
        const char* message;
        int code;
    } cases[] = {
        {true, std::vector<uint8_t>(20, 0x86), kTxtCannotRead, ENODATA},
        {true, badSignature, kTxtCannotRead, EBADMSG},
        {false, {}, kTxtCannotOpen, ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Removes files left by the previous case, including its backup.
        fs::remove(path_);
        fs::remove(path_ + ".bad");
        if (c.create) krvtest::writeFile(path_, c.bytes);
        DialogRecorder rec;
        auto d = open();
        std::string message = c.message;
        // The message template holds "%s", which is replaced by the file path.
        message.replace(message.find("%s"), 2, path_);
        EXPECT_EQ(rec.boxTexts(), QStringList{sysErrorText(message, c.code)});
        EXPECT_EQ(d->list().count(), 0);
        // With an empty list the records panel shows "0 records", and the active panel still shows
        // 1.
        EXPECT_EQ(status(d.get()), "0 records | Active aircraft: 1");
        expectMode(d.get(), false);
        // A failed load neither deletes nor rewrites the file.
        EXPECT_EQ(fs::exists(path_), c.create);
        if (c.create) {
            EXPECT_EQ(krvtest::readFile(path_), c.bytes);
        }

        // Closing unchanged asks nothing and writes nothing.
        rec.boxes.clear();
        d->close();
        EXPECT_TRUE(rec.boxes.empty());
        EXPECT_EQ(fs::exists(path_), c.create);

        // A new list saved over an unreadable file keeps that file beside it.
        d = open();
        click(d.get(), "btnNew");
        child<QLineEdit>(d.get(), "edtCraftName")->setText("Cub");
        child<QComboBox>(d.get(), "lstCraftType")->setCurrentIndex(2);
        click(d.get(), "btnUpdate");
        rec.boxes.clear();
        click(d.get(), "btnSave");
        EXPECT_TRUE(rec.boxes.empty());
        // The new list replaces the file with a header and a single record.
        EXPECT_EQ(fs::file_size(path_), 48u + 149);
        // The unreadable bytes are moved to ".bad" only when there was a file to keep.
        EXPECT_EQ(fs::exists(path_ + ".bad"), c.create);
        if (c.create) {
            EXPECT_EQ(krvtest::readFile(path_ + ".bad"), c.bytes);
        }
    }
}

TEST_F(AircraftDialog, FailedSaveKeepsFileListAndQuestion) {
    writeFleet();
    DialogRecorder rec;
    auto d = open();
    select(d.get(), 0);
    // Set makes the list modified, so that closing asks the save question.
    click(d.get(), "btnSet");

    // Writes beyond 100 bytes fail (EFBIG), for every user.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // 100 bytes is less than the 48 + 3 * 149 bytes that Save needs.
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // This Save fails and shows the first error box. The Yes answer then goes to the question on
    // close, whose save fails again.
    click(d.get(), "btnSave");
    rec.boxAnswers = {QMessageBox::Yes};
    d->close();
    // Restores the old limit before the checks, so later file writes in the test process succeed.
    setrlimit(RLIMIT_FSIZE, &old);

    const QString error = sysErrorText("Cannot write to aircraft file: " + path_, EFBIG);
    EXPECT_EQ(rec.boxTexts(), (QStringList{error, kTxtSaveQuestion, error}));
    EXPECT_TRUE(d->isVisible()) << "a failed save on closing keeps the dialog open";
    EXPECT_TRUE(d->list().modified());
    EXPECT_FALSE(d->saved());
    EXPECT_EQ(krvtest::readFile(path_), before_);
    EXPECT_EQ(listTexts(d.get()), (QStringList{"Alpha", "Mike", "Zulu"}));
    EXPECT_EQ(status(d.get()), "1 of 3 | Active aircraft: 1");
    // Only AIRCRAFT.KVN remains in the folder, so the failed writes left no temporary file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(system_.path()), {}), 1) << "no temporary file is left";
}

TEST_F(AircraftDialog, Screenshot) {
    writeFleet();
    DialogRecorder rec;
    auto d = open();
    select(d.get(), 1);
    // grab renders the widget into a pixmap even though the dialog is shown offscreen.
    const QPixmap view = d->grab();
    click(d.get(), "btnEdit");
    const QPixmap edit = d->grab();
    EXPECT_GT(view.width(), 500);
    EXPECT_GT(view.height(), 300);
    // The pictures are saved only when KRV_SCREENSHOT_DIR is set. Otherwise only their size is
    // checked.
    if (const char* dir = std::getenv("KRV_SCREENSHOT_DIR")) {
        EXPECT_TRUE(view.save(QString::fromLocal8Bit(dir) + "/aircraft-dialog.png"));
        EXPECT_TRUE(edit.save(QString::fromLocal8Bit(dir) + "/aircraft-dialog-edit.png"));
    }
}
