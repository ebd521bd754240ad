// The aircraft file as the dialog's list loads and saves it: version 2,
// conversion of version 1, FltPln 4.0 import, and what a damaged or
// unwritable file does.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <iterator>

#include "aircraftfile.h"
#include "aircraftgen.h"
#include "aircraftlist.h"
#include "testsupport.h"

using namespace krv::aircraft;
using krvtest::CraftRec;
using krvtest::namesOf;

TEST(AircraftFile, ReadsVersion2SortedKeepsHeaderAndActiveRecord) {
    krvtest::TempDir dir;
    const std::string path = dir.file("AIRCRAFT.KVN");
    CraftRec zeta{"Zeta 1"}, alpha{"alpha"}, mike{"Mike"};
    zeta.cruiseSpeed = 310;
    zeta.v1 = 120, zeta.vr = 130, zeta.v2 = 140;
    alpha.reliability = 42;
    // The 0xA5 passed here is expected back at header bytes 4, 31, 36 and 47 after saving, so a
    // save keeps the loaded header bytes instead of rebuilding them.
    krvtest::writeFile(path, krvtest::craftFileV2({zeta, alpha, mike}, 0, 0xA5));

    AircraftList list;
    ASSERT_FALSE(list.load(path));
    // Records are written as Zeta 1, alpha, Mike. A plain byte order would put "Mike" and "Zeta 1"
    // before "alpha", so the expected order alpha, Mike, Zeta 1 shows that the sort ignores case.
    EXPECT_EQ(namesOf(list), (std::vector<std::string>{"alpha", "Mike", "Zeta 1"}));
    // Zeta 1 was written at index 0 and marked active; after sorting it sits last, so the active
    // index becomes 2.
    EXPECT_EQ(list.active(), 2) << "the active record moves with the sort";
    // Packed fields are read through copies (a reference would be misaligned).
    const int32_t cruise = list.at(2).CruiseSpeed, vr = list.at(2).VrSpeed, v2 = list.at(2).V2Speed;
    const int32_t reliability = list.at(0).Reliability;
    EXPECT_EQ(cruise, 310);
    EXPECT_EQ(vr, 130);
    EXPECT_EQ(v2, 140);
    EXPECT_EQ(reliability, 42);
    // Loading counts as unchanged even though the sort reordered the records.
    EXPECT_FALSE(list.modified());

    ASSERT_FALSE(list.save(path, nullptr));
    const auto saved = krvtest::readFile(path);
    // The file is a 48-byte header plus 149 bytes per record: 48 + 3 × 149 = 495.
    ASSERT_EQ(saved.size(), 48u + 3 * 149);
    EXPECT_EQ(krvtest::get32(saved, 0), 135046);
    // Header offset 32 holds the active index, which is 2 because Zeta 1 now sorts last.
    EXPECT_EQ(krvtest::get32(saved, 32), 2);
    for (size_t i : {4u, 31u, 36u, 47u}) EXPECT_EQ(saved[i], 0xA5) << "header byte " << i;
    EXPECT_EQ(krvtest::craftNameAt(saved, 0), "alpha");
    EXPECT_EQ(krvtest::craftNameAt(saved, 2), "Zeta 1");
}

TEST(AircraftFile, ConvertsVersion1AndRewritesIt) {
    krvtest::TempDir dir;
    const std::string path = dir.file("AIRCRAFT.KVN");
    CraftRec b{"Bonanza"}, a{"Airliner with a name that is far longer than the seventy-nine characters "
                             "a record holds"};
    b.climbRate = 900, b.climbFuel = 15, b.climbSpeed = 100, b.maxAltitude = 18000;
    b.cruiseFuel = 14, b.cruiseSpeed = 170, b.descentSpeed = 160, b.descentFuel = 10, b.descentRate = 700;
    a.maxAltitude = 41000;  // above 32767: the 16-bit field is unsigned
    a.cruiseSpeed = 480;
    // Stray bytes before each record are skipped one by one.
    krvtest::writeFile(path, krvtest::craftFileV1({b, a}, {0x00, 0x07, 0xFF}));

    AircraftList list;
    int told = 0;
    // The callback runs once, for the version 1 conversion, and load still returns no error
    // because the rewrite succeeded.
    ASSERT_FALSE(list.load(path, [&] { ++told; }));
    EXPECT_EQ(told, 1);

    const auto file = krvtest::readFile(path);
    // Two records in the version 2 layout take 48 + 2 × 149 = 346 bytes.
    ASSERT_EQ(file.size(), 346u);
    EXPECT_EQ(krvtest::get32(file, 0), 135046);
    EXPECT_EQ(krvtest::get32(file, 32), 0);
    EXPECT_EQ(file[40], 0x5A) << "the rest of the header is copied";
    // Sorted by name: the airliner first.
    const std::string longName = krvtest::craftNameAt(file, 0);
    // A name is cut to its first 79 characters.
    EXPECT_EQ(longName, a.name.substr(0, 79));
    EXPECT_EQ(krvtest::craftNameAt(file, 1), "Bonanza");
    for (size_t i = 0; i < 2; ++i) {
        // Each record starts 149 bytes after the one before it, counting from the header end at
        // 48. Fields that version 1 lacks get defaults: 1 in the first byte, zero flags and cost,
        // and reliability 100.
        const size_t r = 48 + i * 149;
        EXPECT_EQ(file[r], 1);
        EXPECT_EQ(krvtest::get32(file, r + 1), 0) << "flags";
        EXPECT_EQ(krvtest::get32(file, r + 9), 0) << "cost";
        EXPECT_EQ(krvtest::get32(file, r + 49), 100) << "reliability";
    }
    // The nine performance fields are 32-bit values that start at record offset 13 and sit four
    // bytes apart. So maximum altitude is at 13 + 3 × 4 = 25 and cruise speed is at 13 + 5 × 4 =
    // 33. Reading back 41000 shows the 16-bit value was widened as unsigned.
    EXPECT_EQ(krvtest::get32(file, 48 + 25), 41000);
    EXPECT_EQ(krvtest::get32(file, 48 + 33), 480);
    const size_t bon = 48 + 149;
    const int32_t expect[] = {900, 15, 100, 18000, 14, 170, 160, 10, 700};
    // The expected order is climb rate, climb fuel, climb speed, maximum altitude, cruise fuel,
    // cruise speed, descent speed, descent fuel and descent rate.
    for (size_t i = 0; i < 9; ++i) EXPECT_EQ(krvtest::get32(file, bon + 13 + 4 * i), expect[i]) << i;
    EXPECT_EQ(list.active(), 0);
    EXPECT_FALSE(list.modified());
}

TEST(AircraftFile, FailedReadsLeaveFileAndListAlone) {
    krvtest::TempDir dir;
    const std::string good = dir.file("good.kvn");
    krvtest::writeFile(good, krvtest::craftFileV2({CraftRec{"Kept"}}, 0));

    auto badSignature = krvtest::craftFileV2({CraftRec{"X"}}, 0);
    badSignature[0] = 0x44;
    // Each case gives the bytes on disk, whether to create the file, and the expected message and
    // errno. The short header has 47 bytes, one under the 48-byte header, and fails with ENODATA
    // just as an empty file does.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;  // empty + !create: missing
        bool create;
        const char* message;
        int code;
    } cases[] = {
        {"missing", {}, false, kTxtCannotOpen, ENOENT},
        {"empty", {}, true, kTxtCannotRead, ENODATA},
        {"short header", std::vector<uint8_t>(47, 0), true, kTxtCannotRead, ENODATA},
        {"foreign", badSignature, true, kTxtCannotRead, EBADMSG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file(std::string(c.what) + ".kvn");
        if (c.create) krvtest::writeFile(path, c.bytes);
        AircraftList list;
        // A good file is loaded first, so the checks below show that a failed load keeps the
        // previous list and does not clear it.
        ASSERT_FALSE(list.load(good));
        const auto error = list.load(path);
        ASSERT_TRUE(error);
        std::string expected = c.message;
        // The message template holds one %s, which is replaced by the path that failed.
        expected.replace(expected.find("%s"), 2, path);
        EXPECT_EQ(error->message, expected);
        EXPECT_EQ(error->code, c.code);
        EXPECT_EQ(namesOf(list), std::vector<std::string>{"Kept"});
        // A failed read never writes: created files keep their bytes and the missing file is not
        // created.
        if (c.create) EXPECT_EQ(krvtest::readFile(path), c.bytes);
        else EXPECT_FALSE(std::filesystem::exists(path));
    }
}

TEST(AircraftFile, UnwritableFileKeepsModifiedFlagAndDisk) {
    krvtest::TempDir dir;
    const std::string good = dir.file("good.kvn");
    krvtest::writeFile(good, krvtest::craftFileV2({CraftRec{"One"}, CraftRec{"Two"}}, 0));
    AircraftList list;
    ASSERT_FALSE(list.load(good));
    // Changing the active record marks the list modified, and the failed saves below must leave
    // that flag set.
    ASSERT_FALSE(list.setActive(1));

    // A folder where the file should be, and a folder that cannot exist.
    const std::string folder = dir.file("AIRCRAFT.KVN");
    std::filesystem::create_directory(folder);
    // This path's parent is a regular file, so opening it fails with ENOTDIR.
    const std::string underFile = good + "/AIRCRAFT.KVN";
    for (const auto& [path, code] : {std::pair{folder, EISDIR}, std::pair{underFile, ENOTDIR}}) {
        const auto error = list.save(path, nullptr);
        ASSERT_TRUE(error) << path;
        EXPECT_EQ(error->message, "Cannot write to aircraft file: " + path);
        EXPECT_EQ(error->code, code);
        EXPECT_TRUE(list.modified());
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // The good file still holds active index 0 on disk, not the 1 set in memory.
    EXPECT_EQ(krvtest::get32(krvtest::readFile(good), 32), 0);
    // The directory holds only good.kvn and the folder made above.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2)
        << "no temporary file is left behind";
}

TEST(AircraftFile, FailedVersion1RewriteKeepsConvertedList) {
    krvtest::TempDir dir;
    // A name of 254 characters can be read, but the replacement written
    // beside it needs a longer one: the rewrite fails for every user.
    const std::string v1 = dir.file(std::string(250, 'v') + ".kvn");
    krvtest::writeFile(v1, krvtest::craftFileV1({CraftRec{"Cub"}}));
    const auto before = krvtest::readFile(v1);
    ASSERT_EQ(before.size(), 48u + 25 + 4);
    AircraftList list;
    const auto error = list.load(v1);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "Cannot write to aircraft file: " + v1);
    // The load returns the write error, yet the converted records stay in the list.
    EXPECT_EQ(error->code, ENAMETOOLONG);
    EXPECT_EQ(namesOf(list), std::vector<std::string>{"Cub"});
    EXPECT_TRUE(list.modified()) << "the converted list is offered for saving";
    EXPECT_EQ(krvtest::readFile(v1), before);
}

TEST(AircraftFile, ImportsFltPlnAircraft) {
    krvtest::TempDir dir;
    // Spaces at the start and end of the name are trimmed on import.
    CraftRec r{"   Dash 8-100  "};
    r.cruiseSpeed = 270, r.cruiseFuel = 160, r.maxAltitude = 25000, r.climbSpeed = 160;
    r.climbRate = 1500, r.climbFuel = 220, r.descentSpeed = 240, r.descentRate = 1800, r.descentFuel = 90;
    const std::string path = dir.file("dash8.fpa");
    krvtest::writeFile(path, krvtest::fpaFile(r));

    AircraftSpec spec{};
    ASSERT_FALSE(ReadFpaFile(path, spec));
    EXPECT_EQ(CraftNameOf(spec), "Dash 8-100");
    const int type = spec.CraftType;
    EXPECT_EQ(type, CraftTypeTurboProp);
    const int32_t got[] = {spec.CruiseSpeed, spec.CruiseFuel, spec.MaxAltitude,
                           spec.ClimbSpeed,  spec.ClimbRate,  spec.ClimbFuel,
                           spec.DescentSpeed, spec.DescentRate, spec.DescentFuel, spec.Cost};
    // Cost is expected to be 0 after import.
    const int32_t want[] = {270, 160, 25000, 160, 1500, 220, 240, 1800, 90, 0};
    for (size_t i = 0; i < std::size(want); ++i) EXPECT_EQ(got[i], want[i]) << i;

    // The import opens a new entry; Update adds it.
    AircraftList list;
    // beginImport fills a form from the spec and puts the list into New mode. update then adds the
    // entry, and returns no error on success, like load and save.
    AircraftForm form = list.beginImport(spec);
    EXPECT_EQ(list.mode(), AircraftList::Mode::New);
    int selected = -1;
    ASSERT_FALSE(list.update(form, selected));
    EXPECT_EQ(list.count(), 1);
    const int32_t altitude = list.at(0).MaxAltitude;
    EXPECT_EQ(altitude, 25000);
}
