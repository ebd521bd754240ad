// The control-centre data, its file, and the dialog shown offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

#include "centerfile.h"
#include "centersdialog.h"
#include "settings.h"
#include "settingskey.h"
#include "testsupport.h"

namespace fs = std::filesystem;
using namespace craftdlg;

namespace {

// Starts from NewCenterFields, so lat and lon pass through its clamping, then sets every other
// field to a value ValidateCenter accepts. The validation cases change one field at a time from
// this base.
CenterFields fields(const char* id, double lat, double lon) {
    CenterFields f = NewCenterFields(lat, lon);
    f.id = id;
    f.name = "Center";
    f.freq = 127.1;
    f.range = 150;
    return f;
}

}  // namespace

TEST(CenterData, ValidationAndPrefill) {
    // Each case breaks one field of an otherwise valid record and pairs it with the message
    // expected. A blank id counts as no id, six characters is too long, and a NaN range is
    // refused.
    const std::pair<std::function<void(CenterFields&)>, const char*> cases[] = {
        {[](CenterFields& f) { f.id = "  "; }, kTxtCenterNoId},
        {[](CenterFields& f) { f.id = "ABCDEF"; }, kTxtCenterIdTooLong},
        {[](CenterFields& f) { f.lat = 90.5; }, kTxtCenterBadLat},
        {[](CenterFields& f) { f.lon = -181; }, kTxtCenterBadLon},
        {[](CenterFields& f) { f.freq = -1; }, kTxtCenterBadFreq},
        {[](CenterFields& f) { f.range = std::nan(""); }, kTxtCenterBadRange},
    };
    EXPECT_FALSE(ValidateCenter(fields("EGTT", 10, 10)));
    for (const auto& [change, message] : cases) {
        CenterFields f = fields("EGTT", 10, 10);
        change(f);
        EXPECT_EQ(ValidateCenter(f), std::optional<std::string>(message));
    }

    // The position the dialog opens at: clamped and wrapped.
    const CenterFields at = NewCenterFields(95, 190);
    EXPECT_EQ(at.lat, 90);
    // 190 wraps by 360 to -170; the latitude of 95 is clamped to 90 instead.
    EXPECT_EQ(at.lon, -170);
    EXPECT_TRUE(at.active);
    // -540 plus 360 lands on -180, which is kept.
    EXPECT_EQ(NewCenterFields(-12.5, -540).lon, -180);
    EXPECT_EQ(NewCenterFields(std::nan(""), 1e300).lat, 0);
}

TEST(CenterData, ListEditsAndEntryLayout) {
    CenterList list;
    int index = -1;
    // add returns an empty optional on success and reports the new index; the surrounding spaces
    // are trimmed, so the stored id is EGTT.
    ASSERT_FALSE(list.add(fields(" EGTT ", 51.5, -0.25), &index));
    EXPECT_EQ(index, 0);
    CenterFields second = fields("LFFF", 48.9, 2.4);
    second.active = false;
    // Forty characters go in, but only 30 are stored in the entry's name.
    second.name = std::string(40, 'n');
    ASSERT_FALSE(list.add(second, &index));
    EXPECT_TRUE(list.modified());

    // Packed fields are read through copies (a reference would be misaligned).
    const BglItem& e = list.entries()[0];
    EXPECT_STREQ(e.Id, "EGTT");
    const int32_t flags = e.Flags, secondFlags = list.entries()[1].Flags;
    const double lat = e.Lat, lon = e.Lon, freq = e.Freq, range = e.Range;
    // Flags mirrors active: 1 for the first entry, 0 for the one added inactive.
    EXPECT_EQ(flags, 1);
    EXPECT_EQ(lat, 51.5);
    EXPECT_EQ(lon, -0.25);
    EXPECT_DOUBLE_EQ(freq, 127.1);
    EXPECT_EQ(range, 150);
    EXPECT_EQ(secondFlags, 0);
    EXPECT_EQ(std::string(list.entries()[1].Name), std::string(30, 'n'));

    // An index past the end is refused with the select message rather than being ignored.
    EXPECT_EQ(list.update(5, second), std::optional<std::string>(kTxtCenterSelect));
    second.active = true;
    ASSERT_FALSE(list.update(1, second));
    const int32_t updatedFlags = list.entries()[1].Flags;
    EXPECT_EQ(updatedFlags, 1);
    EXPECT_EQ(list.add(fields("", 0, 0)), std::optional<std::string>(kTxtCenterNoId));
    ASSERT_FALSE(list.remove(0));
    EXPECT_EQ(list.count(), 1);
    EXPECT_STREQ(list.entries()[0].Id, "LFFF");
    // After the removal only index 0 remains, so removing index 1 returns a message.
    EXPECT_TRUE(list.remove(1));
}

TEST(CenterData, FileRoundTripAndDamagedFileKeptAside) {
    krvtest::TempDir dir;
    const std::string path = dir.file("CENTERS.KVC");
    CenterList list;
    ASSERT_FALSE(list.add(fields("KZNY", 40.7, -74)));
    ASSERT_FALSE(list.add(fields("KZBW", 42.4, -71.5)));

    std::vector<BglItem> read;
    EXPECT_EQ(ReadCenterFile(path, read), CenterRead::Missing);
    ASSERT_TRUE(WriteCenterFile(path, list.entries(), false));
    // A 16-byte header followed by 103 bytes per entry.
    EXPECT_EQ(fs::file_size(path), 16u + 2 * 103);
    ASSERT_EQ(ReadCenterFile(path, read), CenterRead::Ok);
    ASSERT_EQ(read.size(), 2u);
    // The read-back entries match the written ones byte for byte, padding included.
    EXPECT_EQ(std::memcmp(read.data(), list.entries().data(), 2 * sizeof(BglItem)), 0);

    // Truncated, an entry count that does not match, a foreign entry size.
    auto bytes = krvtest::readFile(path);
    auto countOff = bytes, sizeOff = bytes;
    // The count field is set to 3 while only two entries follow, and the entry-size field to 104
    // instead of 103.
    countOff[8] = 3;
    sizeOff[12] = 104;
    // The first damaged copy is one byte short; DecodeCenters must refuse all three.
    for (const auto& bad : {std::vector<uint8_t>(bytes.begin(), bytes.end() - 1), countOff, sizeOff}) {
        EXPECT_FALSE(DecodeCenters(bad.data(), bad.size(), read));
    }
    krvtest::writeFile(path, countOff);
    EXPECT_EQ(ReadCenterFile(path, read), CenterRead::Damaged);
    // A damaged file yields no entries at all, not a partial list.
    EXPECT_TRUE(read.empty());
    // Saving over it moves the damaged file aside first.
    ASSERT_TRUE(WriteCenterFile(path, list.entries(), true));
    // The moved-aside copy is the damaged bytes, unchanged.
    EXPECT_EQ(krvtest::readFile(path + ".bad"), countOff);
    EXPECT_EQ(ReadCenterFile(path, read), CenterRead::Ok);
}

namespace {

// Runs ACT on the modal dialog as soon as it shows, from the event loop.
void whenDialogShows(std::function<void(TfrmCenters*)> act) {
    // ExecCenters blocks in the modal loop, so the test acts from a timer that polls every 10 ms
    // until the dialog is the active modal widget.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* dialog = dynamic_cast<TfrmCenters*>(QApplication::activeModalWidget());
        if (!dialog) return;
        // The timer is stopped before act runs, so a dialog that act closes is not acted on again.
        timer->stop();
        timer->deleteLater();
        act(dialog);
    });
    timer->start(10);
}

// When findChild finds nothing, a failure naming the widget is recorded and the null pointer is
// still returned.
template <class W> W* child(QWidget* dialog, const char* name) {
    W* w = dialog->findChild<W*>(name);
    EXPECT_TRUE(w) << name;
    return w;
}

class CenterDialog : public testing::Test {
protected:
    void SetUp() override {
        const fs::path system = program_.path() / "system";
        fs::create_directory(system);
        krv::Settings settings(krvtest::settingsDir());
        // ProgramPath is pointed at the temporary system folder, so the dialog reads and writes
        // the centre file there.
        ASSERT_TRUE(settings.writeString(krv::SettingsKey, "ProgramPath", system.string()));
        path_ = (system / kCenterFileName).string();
        CenterList existing;
        ASSERT_FALSE(existing.add(fields("KZNY", 40.7, -74)));
        ASSERT_TRUE(WriteCenterFile(path_, existing.entries(), false));
        // The seeded file holds one entry, KZNY; its bytes are kept so a test can prove that
        // nothing was saved.
        before_ = krvtest::readFile(path_);
    }

    // argc_ and argv_ are declared before app_, so they are built before the application and
    // destroyed after it.
    int argc_ = 1;
    char arg0_[8] = "test";
    char* argv_[2] = {arg0_, nullptr};
    QApplication app_{argc_, argv_};
    krvtest::TempDir program_;
    std::string path_;
    std::vector<uint8_t> before_;
};

}  // namespace

TEST_F(CenterDialog, AddsACentreAtThePositionItWasOpenedAt) {
    bool shown = false;
    whenDialogShows([&](TfrmCenters* dialog) {
        shown = true;
        // The one row is the entry seeded in SetUp.
        EXPECT_EQ(child<QTableWidget>(dialog, "grdCenters")->rowCount(), 1);
        // The spin boxes open at the position passed to ExecCenters.
        EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(dialog, "edtLat")->value(), 51.5);
        EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(dialog, "edtLon")->value(), -0.25);
        EXPECT_TRUE(child<QCheckBox>(dialog, "chkActive")->isChecked());
        child<QLineEdit>(dialog, "edtId")->setText("EGTT");
        child<QLineEdit>(dialog, "edtName")->setText("London Control");
        child<QDoubleSpinBox>(dialog, "edtFreq")->setValue(127.1);
        child<QDoubleSpinBox>(dialog, "edtRange")->setValue(180);
        child<QPushButton>(dialog, "btnAdd")->click();
        EXPECT_EQ(child<QTableWidget>(dialog, "grdCenters")->rowCount(), 2);
        EXPECT_EQ(dialog->selectedRow(), 1);
        if (const char* shots = std::getenv("KRV_SCREENSHOT_DIR"))
            dialog->grab().save(QString::fromLocal8Bit(shots) + "/centers-dialog.png");
        // OK saves the list; the checks after ExecCenters read the file it wrote.
        child<QDialogButtonBox>(dialog, "buttons")->button(QDialogButtonBox::Ok)->click();
    });
    ExecCenters(51.5, -0.25);
    // Fails if the timer never found the dialog.
    ASSERT_TRUE(shown);

    std::vector<BglItem> saved;
    ASSERT_EQ(ReadCenterFile(path_, saved), CenterRead::Ok);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_STREQ(saved[1].Id, "EGTT");
    EXPECT_STREQ(saved[1].Name, "London Control");
    const double lat = saved[1].Lat, lon = saved[1].Lon, range = saved[1].Range;
    const int32_t flags = saved[1].Flags;
    EXPECT_EQ(lat, 51.5);
    EXPECT_EQ(lon, -0.25);
    EXPECT_EQ(range, 180);
    EXPECT_EQ(flags, 1);

    // The database reads the same file, so it now counts the seeded entry plus the new one.
    OpenCenterDatabase();
    EXPECT_EQ(GetCenterDatabaseCount(), 2);
    CloseCenterDatabase();
}

TEST_F(CenterDialog, RefusedFieldsAndCancelChangeNothing) {
    whenDialogShows([&](TfrmCenters* dialog) {
        // With no identifier the add is refused and the list keeps its single entry.
        child<QPushButton>(dialog, "btnAdd")->click();  // no identifier
        EXPECT_EQ(dialog->list().count(), 1);
        // Delete stays disabled until a row is selected; selecting a row loads its fields into the
        // editors.
        EXPECT_FALSE(child<QPushButton>(dialog, "btnDelete")->isEnabled());
        child<QTableWidget>(dialog, "grdCenters")->selectRow(0);
        EXPECT_EQ(child<QLineEdit>(dialog, "edtId")->text(), "KZNY");
        child<QPushButton>(dialog, "btnDelete")->click();
        EXPECT_EQ(dialog->list().count(), 0);
        // The delete above changed only the dialog's list; rejecting leaves the file byte for byte
        // as it was.
        dialog->reject();
    });
    ExecCenters(10, 20);
    EXPECT_EQ(krvtest::readFile(path_), before_);
}
