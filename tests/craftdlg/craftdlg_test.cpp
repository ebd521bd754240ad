// The exports of libcraftdlg.so on files in a temporary program folder.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "aircraftgen.h"
#include "craftdlg.h"
#include "settings.h"
#include "settingskey.h"
#include "testsupport.h"

namespace fs = std::filesystem;
using krvtest::CraftRec;

namespace {

// Reads the name up to its first NUL but never past 80 bytes, so a name filling the field without
// a terminator still yields a bounded string.
std::string nameOf(const AircraftSpec& s) { return std::string(s.CraftName, strnlen(s.CraftName, 80)); }

// A program folder whose system folder is spelt "system" on disk while the
// setting says "System", as the program writes it.
class CraftDlg : public testing::Test {
protected:
    // The settings key is deleted before anything is written, so values left by an earlier test
    // cannot satisfy a later expectation. The engine is initialised only after the path setting
    // points at this test's folder.
    void SetUp() override {
        system_ = program_.path() / "system";
        fs::create_directory(system_);
        ASSERT_TRUE(settings().deleteKey(krv::SettingsKey));
        // The setting spells the folder "System" while the disk holds "system", so every load and
        // save below also checks that the library finds the folder under that spelling.
        ASSERT_TRUE(settings().writeString(krv::SettingsKey, "ProgramPath",
                                           (program_.path() / "System").string()));
        aircraft_ = (system_ / "AIRCRAFT.KVN").string();
        centers_ = (system_ / "CENTERS.KVC").string();
        InitAircraftEngine();
    }
    void TearDown() override { DoneAircraftEngine(); }

    // One settings object serves every test in the process; the key deletion in SetUp is what
    // keeps the tests apart.
    static krv::Settings& settings() {
        static krv::Settings s(krvtest::settingsDir());
        return s;
    }
    std::string setting(const char* name) { return settings().readString(krv::SettingsKey, name, "<none>"); }

    krvtest::TempDir program_;
    fs::path system_;
    std::string aircraft_, centers_;
};

// Every varying field is derived from the cruise speed, so aircraft differ in more than their
// names; for 450 that gives cruise fuel 45 and maximum altitude 45000.
CraftRec craft(const std::string& name, int32_t cruiseSpeed) {
    CraftRec r{name};
    r.cruiseSpeed = cruiseSpeed;
    r.cruiseFuel = cruiseSpeed / 10;
    r.maxAltitude = 100 * cruiseSpeed;
    r.climbRate = 1000, r.climbSpeed = 150, r.climbFuel = 30;
    r.descentRate = 900, r.descentSpeed = 200, r.descentFuel = 12;
    r.type = 1;
    return r;
}

// Copies the bytes of a file record straight into an AircraftSpec, treating the two as one byte
// layout, as the memcmp in the first test also checks.
AircraftSpec specOf(const CraftRec& r) {
    const auto bytes = krvtest::craftRecord(r);
    AircraftSpec s;
    std::memcpy(&s, bytes.data(), sizeof s);
    return s;
}

}  // namespace

TEST_F(CraftDlg, LoadsTheAircraftFileAndAnswersQueries) {
    // File order Zeta, Alpha with Zeta active: the library's list is in name
    // order, like the aircraft dialog's, and the active record goes with it.
    krvtest::writeFile(aircraft_, krvtest::craftFileV2({craft("Zeta", 450), craft("Alpha", 120)}, 0));
    // Sorting by name makes Alpha record 0 and Zeta record 1, so the active index read from the
    // file as 0 must come back as 1.
    ASSERT_EQ(CraftLoadFromFile(), 1);
    ASSERT_EQ(GetActiveAircraft(), 1);
    AircraftSpec spec{};
    EXPECT_EQ(GetAircraftSpec(GetActiveAircraft(), &spec), 1);
    EXPECT_EQ(nameOf(spec), "Zeta");
    // Packed fields are read through copies (a reference would be misaligned).
    const int32_t cruise = spec.CruiseSpeed, altitude = spec.MaxAltitude;
    EXPECT_EQ(cruise, 450);
    EXPECT_EQ(altitude, 45000);
    EXPECT_EQ(std::memcmp(&spec, krvtest::craftRecord(craft("Zeta", 450)).data(), sizeof spec), 0);

    // Filling the record with 0x33 first shows that a failing lookup overwrites the caller's
    // record instead of leaving it unchanged.
    std::memset(&spec, 0x33, sizeof spec);
    EXPECT_EQ(GetAircraftSpec(2, &spec), 0);
    const int inUse = spec.InUse;
    EXPECT_EQ(inUse, 0) << "an index beyond the list yields an empty record";
    EXPECT_EQ(GetAircraftSpec(0, nullptr), 0);

    DoneAircraftEngine();
    EXPECT_EQ(GetActiveAircraft(), -1);
}

TEST_F(CraftDlg, MissingOrDamagedFilesLoadNothingAndStayUntouched) {
    auto foreign = krvtest::craftFileV2({craft("A", 100)}, 0);
    // Changing the second byte of an otherwise valid file gives a file the library must refuse.
    foreign[1] = 0x77;
    const std::pair<const char*, std::vector<uint8_t>> files[] = {
        {"short", std::vector<uint8_t>(20, 1)},
        {"foreign", foreign},
        {"header only", krvtest::craftFileV2({}, 0)},
    };
    // With no file nothing loads, the active index stays -1 and no file is created as a side
    // effect.
    EXPECT_EQ(CraftLoadFromFile(), 0) << "missing";
    EXPECT_EQ(GetActiveAircraft(), -1);
    EXPECT_FALSE(fs::exists(aircraft_));
    for (const auto& [what, bytes] : files) {
        SCOPED_TRACE(what);
        krvtest::writeFile(aircraft_, bytes);
        EXPECT_EQ(CraftLoadFromFile(), 0);
        EXPECT_EQ(GetActiveAircraft(), -1);
        // Each refused file still holds exactly the bytes written, so loading never repairs or
        // truncates it.
        EXPECT_EQ(krvtest::readFile(aircraft_), bytes);
    }
    // A first-version file is read (converted in memory) but not rewritten.
    const auto v1 = krvtest::craftFileV1({craft("Old One", 90)});
    krvtest::writeFile(aircraft_, v1);
    ASSERT_EQ(CraftLoadFromFile(), 1);
    AircraftSpec spec{};
    GetAircraftSpec(GetActiveAircraft(), &spec);
    EXPECT_EQ(nameOf(spec), "Old One");
    const int32_t reliability = spec.Reliability;
    // The converted record gets a reliability of 100, which the first-version record written here
    // does not carry.
    EXPECT_EQ(reliability, 100);
    EXPECT_EQ(krvtest::readFile(aircraft_), v1);
}

TEST_F(CraftDlg, SetActiveSpecPicksTheFilesAircraftOfThatName) {
    const auto file = krvtest::craftFileV2({craft("Alpha", 120), craft("Bravo", 300)}, 0);
    krvtest::writeFile(aircraft_, file);
    // The plan's copy of Bravo is older than the user's: the user's wins.
    ASSERT_EQ(SetActiveAircraftSpec(nullptr), 0);
    // The file's Bravo has cruise speed 300 and the plan's 280; the settings below show 300, so
    // the file's record is the one made active.
    const AircraftSpec fromPlan = specOf(craft("Bravo", 280));
    ASSERT_EQ(SetActiveAircraftSpec(&fromPlan), 1);

    const auto after = krvtest::readFile(aircraft_);
    ASSERT_EQ(after.size(), file.size());
    // The 32-bit word at offset 32 of the 48-byte header holds the active index; Bravo is record
    // 1, and the records after the header keep their bytes.
    EXPECT_EQ(krvtest::get32(after, 32), 1);
    EXPECT_TRUE(std::equal(file.begin() + 48, file.end(), after.begin() + 48)) << "records unchanged";
    EXPECT_EQ(setting("CraftName"), "Bravo");
    EXPECT_EQ(setting("CruiseSpeed"), "300");
    // The cruise altitude is the maximum altitude, 100 * 300 = 30000, and the cruise fuel is 300 /
    // 10 = 30.
    EXPECT_EQ(setting("CruiseAlt"), "30000");
    EXPECT_EQ(setting("CruiseFuel"), "30");
    EXPECT_EQ(setting("ActiveCraft"), "1");
    EXPECT_EQ(setting("ClimbRate"), "1000");
    EXPECT_EQ(setting("DescentFuel"), "12");
    EXPECT_EQ(GetActiveAircraft(), 1);
}

TEST_F(CraftDlg, SetActiveSpecAddsAnUnknownAircraftInNameOrder) {
    const auto file = krvtest::craftFileV2({craft("Alpha", 120), craft("Charlie", 300)}, 1);
    krvtest::writeFile(aircraft_, file);
    // Baron 58 sorts between Alpha and Charlie, so it is inserted as record 1 and the file grows
    // by one 149-byte record.
    const AircraftSpec baron = specOf(craft("Baron 58", 200));
    ASSERT_EQ(SetActiveAircraftSpec(&baron), 1);

    const auto after = krvtest::readFile(aircraft_);
    ASSERT_EQ(after.size(), file.size() + 149);
    EXPECT_EQ(krvtest::get32(after, 32), 1);
    EXPECT_EQ(krvtest::craftNameAt(after, 0), "Alpha");
    EXPECT_EQ(krvtest::craftNameAt(after, 1), "Baron 58");
    EXPECT_EQ(krvtest::craftNameAt(after, 2), "Charlie");
    // Charlie's record keeps its bytes but moves one record further on, from offset 48 + 149 to 48
    // + 2 * 149.
    EXPECT_TRUE(std::equal(file.begin() + 48 + 149, file.end(), after.begin() + 48 + 2 * 149));
    EXPECT_EQ(setting("CraftName"), "Baron 58");
    EXPECT_EQ(setting("CruiseSpeed"), "200");
    EXPECT_EQ(setting("ActiveCraft"), "1");

    // Another user of the library sees the same.
    InitAircraftEngine();
    // Initialising and loading again reads the rewritten file, so the new record and the active
    // index were saved to disk.
    ASSERT_EQ(CraftLoadFromFile(), 1);
    AircraftSpec spec{};
    GetAircraftSpec(GetActiveAircraft(), &spec);
    EXPECT_EQ(nameOf(spec), "Baron 58");
}

TEST_F(CraftDlg, SetActiveSpecCreatesAMissingFileButNeverADamagedOne) {
    const AircraftSpec cub = specOf(craft("Cub", 70));
    // With no aircraft file, the call creates one holding the 48-byte header and the single new
    // record.
    ASSERT_EQ(SetActiveAircraftSpec(&cub), 1);
    auto created = krvtest::readFile(aircraft_);
    ASSERT_EQ(created.size(), 48u + 149);
    EXPECT_EQ(krvtest::get32(created, 0), 135046);
    EXPECT_EQ(krvtest::craftNameAt(created, 0), "Cub");

    // A 30-byte file is too short to load; the call still succeeds and updates the settings and
    // the list in memory, but leaves these bytes as they are.
    const std::vector<uint8_t> damaged(30, 0xEE);
    krvtest::writeFile(aircraft_, damaged);
    const AircraftSpec jet = specOf(craft("Jet", 460));
    ASSERT_EQ(SetActiveAircraftSpec(&jet), 1);
    EXPECT_EQ(krvtest::readFile(aircraft_), damaged);
    EXPECT_EQ(setting("CraftName"), "Jet");
    AircraftSpec spec{};
    // The active aircraft is answered from memory, since the file on disk does not contain Jet.
    ASSERT_EQ(GetAircraftSpec(GetActiveAircraft(), &spec), 1);
    const int32_t cruise = spec.CruiseSpeed;
    EXPECT_EQ(cruise, 460);
}

TEST_F(CraftDlg, SetActiveSpecIgnoresEmptyRecords) {
    // A plan saved without an aircraft carries 149 zero bytes.
    const auto file = krvtest::craftFileV2({craft("Alpha", 120)}, 0);
    // A zeroed record and one whose name is only blanks are both refused with 0, and neither the
    // settings nor the file change.
    krvtest::writeFile(aircraft_, file);
    AircraftSpec none{};
    EXPECT_EQ(SetActiveAircraftSpec(&none), 0);
    AircraftSpec blank = specOf(craft("   ", 100));
    EXPECT_EQ(SetActiveAircraftSpec(&blank), 0);
    EXPECT_EQ(setting("CraftName"), "<none>");
    EXPECT_EQ(krvtest::readFile(aircraft_), file);
}

namespace {

std::vector<uint8_t> centerFile(const std::vector<BglItem>& entries) {
    // Lays out a 16-byte header, a four-character tag and three 32-bit words with the entry count
    // third, and then each entry's raw bytes.
    std::vector<uint8_t> b(16, 0);
    std::memcpy(&b[0], "KVCC", 4);
    krvtest::put32(b, 4, 1);
    krvtest::put32(b, 8, int32_t(entries.size()));
    krvtest::put32(b, 12, 103);
    for (const auto& e : entries) {
        const auto* p = reinterpret_cast<const uint8_t*>(&e);
        b.insert(b.end(), p, p + sizeof e);
    }
    return b;
}

BglItem center(const char* id, double lat, double lon, int32_t flags) {
    // Zero-initialising leaves every byte not copied below at zero, so an identifier shorter than
    // five characters ends with a NUL.
    BglItem e{};
    std::memcpy(e.Id, id, std::min<size_t>(std::strlen(id), 5));
    std::memcpy(e.Name, "Center", 6);
    e.Lat = lat, e.Lon = lon, e.Freq = 132.6, e.Range = 150, e.Flags = flags;
    return e;
}

}  // namespace

TEST_F(CraftDlg, CenterDatabaseHandsOutEveryEntry) {
    BglItem overlong = center("ABCDE", 1, 2, 1);
    std::memset(overlong.Id, 'X', sizeof overlong.Id);  // no NUL in the file
    krvtest::writeFile(centers_, centerFile({center("EGTT", 51.5, -0.2, 1), center("LFFF", 48.9, 2.4, 0),
                                             overlong}));
    // Before OpenCenterDatabase nothing is loaded, so the count is 0 even though the file exists.
    EXPECT_EQ(GetCenterDatabaseCount(), 0) << "nothing before it is opened";
    OpenCenterDatabase();
    ASSERT_EQ(GetCenterDatabaseCount(), 3);
    BglItem e{};
    GetCenterEntry(&e, 1);
    EXPECT_STREQ(e.Id, "LFFF");
    const int32_t inactive = e.Flags;
    const double lat = e.Lat;
    EXPECT_EQ(inactive, 0) << "inactive entries are handed out too; the map skips them";
    EXPECT_DOUBLE_EQ(lat, 48.9);
    GetCenterEntry(&e, 2);
    EXPECT_EQ(std::string(e.Id), "XXXXX") << "the identifier ends within its field";
    // Index 3 is one past the last of three entries. e still holds the overlong entry's flags 1
    // and latitude 1, so the zeros show that the out-of-range call clears the record.
    GetCenterEntry(&e, 3);
    const int32_t beyondFlags = e.Flags;
    const double beyondLat = e.Lat;
    EXPECT_EQ(beyondFlags, 0);
    EXPECT_EQ(beyondLat, 0);
    CloseCenterDatabase();
    EXPECT_EQ(GetCenterDatabaseCount(), 0);

    // Damaged: nothing, and the file stays as it is.
    auto bytes = centerFile({center("EGTT", 51.5, -0.2, 1)});
    // Dropping the last byte leaves a partial entry, and the whole file is refused.
    bytes.pop_back();
    krvtest::writeFile(centers_, bytes);
    OpenCenterDatabase();
    EXPECT_EQ(GetCenterDatabaseCount(), 0);
    EXPECT_EQ(krvtest::readFile(centers_), bytes);

    // Without a QApplication the dialog is not shown, and nothing changes.
    ExecCenters(51.5, -0.2);
    EXPECT_EQ(krvtest::readFile(centers_), bytes);
}
