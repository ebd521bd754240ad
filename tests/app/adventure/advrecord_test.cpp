// The adventure record: its bytes after a reset, its text fields, its place
// in the settings file, the write module list, and the two messages a
// module may send to the window.
#include "advfiles.h"
#include "advfixture.h"
#include "advmessages.h"
#include "packedcopy.h"
#include "profile.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <future>

namespace {

using namespace advtest;

// Copies the four bytes of v in host byte order to offset at; the caller must keep at + 4 within
// the vector.
void putInt(std::vector<uint8_t>& b, size_t at, int32_t v) { std::memcpy(&b[at], &v, 4); }
// Copies only the characters, not the NUL; the zero-filled vector supplies the terminator after
// each text.
void putText(std::vector<uint8_t>& b, size_t at, const char* t) { std::memcpy(&b[at], t, std::strlen(t)); }

TEST(AdventureRecord, ResetGivesTheDefaultsAtTheirOffsetsAndZeroElsewhere) {
    // Built from the byte offsets of the layout, not from the structure.
    std::vector<uint8_t> expected(1895, 0);
    // Offsets such as 571 and 575 are not multiples of four, so the expected layout has no padding
    // between fields.
    for (auto [at, v] : {std::pair<size_t, int32_t>{260, 21}, {264, 8}, {268, 15}, {272, 15}, {276, 200}, {280, 1},
                         {571, 1}, {575, 65535}, {912, 3000}, {916, 6000}, {920, 3000}, {924, 6000}, {928, 3200},
                         {1670, 160}, {1674, 250}})
        putInt(expected, at, v);
    for (auto [at, t] : {std::pair<size_t, const char*>{284, "NOID"}, {315, "FSAIR"}, {579, "118.05"},
                         {586, "133.25"}, {593, "122.45"}, {600, "118.55"}, {607, "118.70"}, {614, "119.20"},
                         {621, "133.10"}, {628, "122.20"}, {635, "121.90"}, {642, "118.90"}, {649, "118.70"},
                         {936, "Id"}, {946, "default.wcf"}, {1710, "131.20"}, {1717, "132.80"}, {1724, "Global"},
                         {1734, "GBL"}})
        putText(expected, at, t);

    AdventureRecord r;
    // Filling with 0xEE makes any byte that ResetRecord leaves alone differ from the zero expected
    // there.
    std::memset(&r, 0xEE, sizeof r);
    adv::ResetRecord(r);
    // Comparing whole byte vectors also checks that the record is exactly 1895 bytes.
    EXPECT_EQ(bytesOf(r), expected);
}

TEST(AdventureRecord, TextFieldsStayInsideTheirWidth) {
    AdventureRecord r;
    adv::ResetRecord(r);
    adv::SetFieldText(r.InflightAtcName, "Much too long a name");
    EXPECT_EQ(adv::FieldText(r.InflightAtcName), "Much too ");  // 9 characters and the NUL
    // The following field's first byte still holds its reset value, so SetFieldText did not write
    // past the width.
    EXPECT_EQ(copyOf(r.InflightAtcId[0]), 'G');                   // the next field is untouched
    adv::SetFieldText(r.AircraftId, "AB");
    // SetFieldText zero-fills every byte after the text, not just one NUL.
    for (size_t i = 2; i < sizeof r.AircraftId; ++i) EXPECT_EQ(copyOf(r.AircraftId[i]), 0) << i;

    // A field without a NUL reads up to its width, and TerminateTexts cuts
    // every text field at its last byte.
    std::memset(r.SpareText, 'x', sizeof r.SpareText);
    // Both fields now have no NUL anywhere inside their width.
    std::memset(r.SettingsFile, 'y', sizeof r.SettingsFile);
    // Without a NUL, FieldText returns the full width, so SpareText is 10 bytes wide.
    EXPECT_EQ(adv::FieldText(r.SpareText), std::string(10, 'x'));
    const std::vector<uint8_t> before = bytesOf(r);
    // TerminateTexts writes a NUL into each text field's last byte: SpareText drops from 10 to 9
    // characters, and the 256-byte SettingsFile reads as 255.
    adv::TerminateTexts(r);
    EXPECT_EQ(adv::FieldText(r.SpareText), std::string(9, 'x'));
    EXPECT_EQ(adv::FieldText(r.SettingsFile), std::string(255, 'y'));
    const std::vector<uint8_t> after = bytesOf(r);
    int changed = 0;
    // Counts the bytes that differ between the two snapshots.
    for (size_t i = 0; i < after.size(); ++i) changed += before[i] != after[i];
    EXPECT_EQ(changed, 2);  // only the two unterminated fields changed
}

TEST(AdventureSettingsFile, RecordRoundTripAndDamagedValues) {
    krvtest::TempDir dir;
    const std::string plan = dir.file("Rome.PLN");
    // SettingsFileFor replaces the plan's extension with .ini, or appends .ini when there is none.
    const std::string ini = adv::SettingsFileFor(plan);
    EXPECT_EQ(ini, dir.file("Rome.ini"));
    EXPECT_EQ(adv::SettingsFileFor(dir.file("NoExt")), dir.file("NoExt.ini"));

    AdventureRecord r;
    // LoadRecord returns false when the file is absent, but r still comes back reset, with
    // SettingsFile set to the ini path.
    EXPECT_FALSE(adv::LoadRecord(ini, r));  // no file: the defaults
    EXPECT_EQ(adv::FieldText(r.SettingsFile), ini);
    // This snapshot is what a failed load must give back later.
    AdventureRecord defaults = r;

    krv::Profile file(ini);
    // Entries outside [SETTINGS] are written first so the test can check that SaveRecord leaves
    // them alone.
    ASSERT_TRUE(file.writeString("DEPARTURE_RWY", "0", "09,90,8000,41.8,12.2"));
    ASSERT_TRUE(file.writeString("DEPARTURE_RWY", "1", "27,270,8000,41.8,12.3"));
    ASSERT_TRUE(file.writeString("ARRIVAL_RWY", "0", ""));
    ASSERT_TRUE(file.writeString("SETTINGS", "Stale", "1"));

    r.DepMinAlt = 4500;
    adv::SetFieldText(r.AircraftId, "N123AB");
    // A byte deep inside an array field checks that the round trip keeps every byte, not just the
    // named values.
    r.DepWeather[155] = 0x7F;
    ASSERT_TRUE(adv::SaveRecord(ini, r));
    AdventureRecord back;
    EXPECT_TRUE(adv::LoadRecord(ini, back));
    EXPECT_EQ(bytesOf(back), bytesOf(r));
    // [SETTINGS] was rewritten; the runway sections are untouched.
    EXPECT_FALSE(file.keyExists("SETTINGS", "Stale"));
    EXPECT_EQ(adv::CountRunways(ini, adv::kDepartureRunways), 2);
    // The arrival section has one key with an empty value, and it is not counted.
    EXPECT_EQ(adv::CountRunways(ini, adv::kArrivalRunways), 0);

    // Wrong checksum, wrong size: the defaults stay.
    std::string text = *file.getString("SETTINGS", "Flags");
    // The first variant swaps the last two characters between "00" and "01", so the stored check
    // no longer matches; the second drops the first two characters and shortens the data.
    for (const std::string& damaged : {text.substr(0, text.size() - 2) + (text.substr(text.size() - 2) == "00" ? "01" : "00"),
                                       text.substr(2)}) {
        ASSERT_TRUE(file.writeString("SETTINGS", "Flags", damaged));
        EXPECT_FALSE(adv::LoadRecord(ini, back));
        // A failed load still resets back to the defaults rather than leaving the bytes from the
        // previous load.
        EXPECT_EQ(bytesOf(back), bytesOf(defaults));
    }

    // A stored record whose texts lack their NUL is cut at each field's end.
    std::memset(r.CallsignName, 'c', sizeof r.CallsignName);
    ASSERT_TRUE(adv::SaveRecord(ini, r));
    EXPECT_TRUE(adv::LoadRecord(ini, back));
    // CallsignName is 31 bytes wide, so the load keeps 30 characters and puts the NUL in the last
    // byte.
    EXPECT_EQ(adv::FieldText(back.CallsignName), std::string(30, 'c'));

    // A folder that is not there cannot be written, and says so.
    int error = 0;
    // The optional third argument receives a nonzero error code when the write fails.
    EXPECT_FALSE(adv::SaveRecord(dir.file("missing/x.ini"), r, &error));
    EXPECT_NE(error, 0);
}

TEST(AdventureSettingsFile, WriteModuleListInKeyOrder) {
    krvtest::TempDir dir;
    const std::string list = dir.file("AdvPlugs.Ini");
    krvtest::writeText(list,
                       "[Modules]\r\n"
                       "10=/mods/ten.so,Ten\r\n"
                       "0=/mods/zero.so,Zero writer,extra\r\n"
                       "2=/mods/two.so\r\n"
                       "3=,No path\r\n"
                       "x=/mods/bad.so,Not a number\r\n"
                       "[Other]\r\n"
                       "1=/mods/other.so,Other\r\n");
    // Only [Modules] is read, and entries are sorted by numeric key, so 10 comes after 2. Key 3 is
    // dropped for its empty path and key x for not being a number. The description is the second
    // comma field, and anything after it is ignored.
    const std::vector<adv::WriteModule> m = adv::ReadWriteModules(list);
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].path, "/mods/zero.so");
    EXPECT_EQ(m[0].description, "Zero writer");
    EXPECT_EQ(m[1].path, "/mods/two.so");
    EXPECT_EQ(m[1].description, "");
    EXPECT_EQ(m[2].path, "/mods/ten.so");
    // A missing list file yields an empty vector.
    EXPECT_TRUE(adv::ReadWriteModules(dir.file("none.ini")).empty());
}

class AdventureMessages : public ::testing::Test {
protected:
    void SetUp() override {
        needApp();
        adv::ResetRecord(record);
        adv::SetFieldText(record.SettingsFile, "/plans/Rome.ini");
        // A value the incoming record must not be able to overwrite.
        record.WindowHandle = 4242;
        owner.onReplaced = [this] { ++replaced; };
    }
    AdventureRecord record;
    // Members initialise in declaration order, so record must be declared before owner, which is
    // given a reference to it.
    adv::RecordOwner owner{record};
    int replaced = 0;
};

TEST_F(AdventureMessages, CopyDataTakesOnlyAWholeRecord) {
    AdventureRecord incoming;
    adv::ResetRecord(incoming);
    incoming.OutputFormat = ADV_FS2002;
    adv::SetFieldText(incoming.AircraftId, "D-EFGH");
    adv::SetFieldText(incoming.SettingsFile, "/tmp/elsewhere.ini");
    incoming.WindowHandle = 1;
    std::memset(incoming.InflightAtcId, 'Z', sizeof incoming.InflightAtcId);  // no NUL
    const QByteArray whole(reinterpret_cast<const char*>(&incoming), sizeof incoming);

    // Other sizes are refused and leave every byte of the record as it was.
    const std::vector<uint8_t> before = bytesOf(record);
    // Sizes 0, 1894, 1896 and 3790 bytes are each refused.
    for (const QByteArray& data : {QByteArray(), whole.left(1894), whole + QByteArray(1, '\0'), whole + whole}) {
        EXPECT_EQ(owner.Handle({ADV_WM_COPYDATA, 0, 0, data}), 0) << data.size();
        EXPECT_EQ(bytesOf(record), before);
    }
    EXPECT_EQ(replaced, 0);
    EXPECT_EQ(owner.replacements(), 0);

    // Only an exactly sized record is accepted; it returns 1 and fires onReplaced once.
    EXPECT_EQ(owner.Handle({ADV_WM_COPYDATA, 0, 0, whole}), 1);
    EXPECT_EQ(replaced, 1);
    EXPECT_EQ(copyOf(record.OutputFormat), ADV_FS2002);
    EXPECT_EQ(adv::FieldText(record.AircraftId), "D-EFGH");
    // The incoming field had no NUL, so it is cut to nine characters when it is copied in.
    EXPECT_EQ(adv::FieldText(record.InflightAtcId), "ZZZZZZZZZ");
    // The window's own fields stay its own.
    EXPECT_EQ(adv::FieldText(record.SettingsFile), "/plans/Rome.ini");
    EXPECT_EQ(copyOf(record.WindowHandle), 4242);
}

TEST_F(AdventureMessages, ThroughTheMessageLayer) {
    // Listen registers the owner under the window class, so SendWindowMessage can find it.
    owner.Listen();
    record.OutputFormat = ADV_FS2000;
    EXPECT_EQ(SendWindowMessage(ADV_WINDOW_CLASS, {ADV_WM_OUTPUT_FORMAT, 0, 0, {}}), 2);
    // An unrecognised message number is answered with 0.
    EXPECT_EQ(SendWindowMessage(ADV_WINDOW_CLASS, {0x4B, 0, 0, {}}), 0);

    // From another process's side of the socket, while this thread serves.
    AdventureRecord incoming = record;
    incoming.OutputFormat = ADV_FS95;
    incoming.MaxApproachSpeed = 180;
    const QByteArray whole(reinterpret_cast<const char*>(&incoming), sizeof incoming);
    // The remote sends run on another thread because the owner answers them through this thread's
    // event loop; sending from here would block with nobody serving.
    auto future = std::async(std::launch::async, [&] {
        std::vector<std::optional<int64_t>> r;
        r.push_back(SendWindowMessageRemote(ADV_WINDOW_CLASS, {ADV_WM_COPYDATA, 0, 0, whole.left(100)}));
        r.push_back(SendWindowMessageRemote(ADV_WINDOW_CLASS, {ADV_WM_COPYDATA, 0, 0, whole}));
        r.push_back(SendWindowMessageRemote(ADV_WINDOW_CLASS, {ADV_WM_OUTPUT_FORMAT, 0, 0, {}}));
        return r;
    });
    QElapsedTimer t;
    t.start();
    // The events are pumped until the sender finishes, or until 20000 ms have passed.
    while (future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const auto answers = future.get();
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0], 0);
    EXPECT_EQ(answers[1], 1);
    // The third reply answers from the record after the whole copy replaced its OutputFormat with
    // the incoming value.
    EXPECT_EQ(answers[2], 0);
    EXPECT_EQ(copyOf(record.MaxApproachSpeed), 180);
    // The 100-byte message changed nothing, so only the whole record counted as a replacement.
    EXPECT_EQ(replaced, 1);
}

}  // namespace
