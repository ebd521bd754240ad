/*
 * Tests loading and saving the global magnetic-variation table from a MAGVAR.DB image. A load
 * fills the table with the file's 16-bit words in file order, and fails on a short or missing file
 * or on a table that already holds items. A save writes the table back and records the stage that
 * failed. SetUp initialises the table and TearDown frees it, because the table is global state
 * shared by every test.
 */
#include "magvardb.h"
#include "navengine.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using krvtest::TempDir;

// 360 longitudes times 181 latitudes (-90 to 90) gives 65160 words.
constexpr int kEntries = 65160;

// A MAGVAR.DB image: every word differs from its neighbours, some are
// negative as signed words, and (lat 10, lon 20) holds 1000.
std::vector<uint8_t> magvarImage() {
    std::vector<uint8_t> bytes(kMagVarFileSize);
    for (int lon = 0; lon < 360; ++lon) {
        for (int lat = -90; lat <= 90; ++lat) {
            // Neighbours differ by 7 along latitude and by 131 along longitude. For example lat
            // -90, lon 1 gives -131, a negative word.
            int16_t word = int16_t((lat + 90) * 7 - lon * 131);
            if (lat == 10 && lon == 20) word = 1000;
            // Lat 10, lon 20 lands at index 20 × 181 + 100 = 3720, which is byte 7440.
            std::memcpy(bytes.data() + 2 * (lon * 181 + lat + 90), &word, 2);
        }
    }
    return bytes;
}

class MagVarFile : public ::testing::Test {
protected:
    void SetUp() override { InitMvTable(kEntries); }
    void TearDown() override { FreeMvTable(); }
    TempDir dir;
};

TEST_F(MagVarFile, LoadsAGoodFileLongitudeMajor) {
    const auto image = magvarImage();
    krvtest::writeFile(dir.file("MAGVAR.DB"), image);
    ASSERT_TRUE(LoadMagVarFile(dir.file("MAGVAR.DB")));
    EXPECT_EQ(GetMvCount(), kEntries);
    for (int i = 0; i < kEntries; ++i) {
        uint16_t word;
        std::memcpy(&word, image.data() + 2 * i, 2);
        ASSERT_EQ(GetMvItem(i), word) << i;
    }
    // -5.4932 equals -(1000 × 360 / 65536), rounded to four places.
    EXPECT_NEAR(GetMagVar(10, 20), -5.4932, 1e-4);
}

TEST_F(MagVarFile, MissingOrShortFilesLeaveTheTableEmpty) {
    auto image = magvarImage();
    // One byte short is enough for the load to fail.
    image.pop_back();
    krvtest::writeFile(dir.file("short.db"), image);
    EXPECT_FALSE(LoadMagVarFile(dir.file("short.db")));
    EXPECT_FALSE(LoadMagVarFile(dir.file("missing.db")));
    EXPECT_EQ(MagTableExists(), 0);
    EXPECT_EQ(GetMvItem(1), 0);
}

TEST_F(MagVarFile, AnExistingTableIsKept) {
    krvtest::writeFile(dir.file("MAGVAR.DB"), magvarImage());
    const uint16_t v = 5;
    // A single added item makes the table exist, so the load refuses to overwrite it and the count
    // stays 1.
    AddMvItem(&v, 0, 0);
    EXPECT_FALSE(LoadMagVarFile(dir.file("MAGVAR.DB")));
    EXPECT_EQ(GetMvCount(), 1);
    EXPECT_EQ(GetMvItem(1), 0);
}

TEST_F(MagVarFile, SaveWritesTheTableInFileOrder) {
    const auto image = magvarImage();
    krvtest::writeFile(dir.file("in.db"), image);
    ASSERT_TRUE(LoadMagVarFile(dir.file("in.db")));
    MagVarFileError error;
    ASSERT_TRUE(SaveMagVarFile(dir.file("out.db"), &error));
    EXPECT_EQ(error.stage, MagVarFileError::None);
    EXPECT_EQ(krvtest::readFile(dir.file("out.db")), image);
}

TEST_F(MagVarFile, SaveFailuresNameTheirStage) {
    MagVarFileError error;
    EXPECT_FALSE(SaveMagVarFile(dir.file("no/folder/MAGVAR.DB"), &error));
    // A missing folder fails at the Create stage with a nonzero code. /dev/full opens but fails at
    // Write.
    EXPECT_EQ(error.stage, MagVarFileError::Create);
    EXPECT_NE(error.code, 0);
    if (krvtest::fs::exists("/dev/full")) {
        EXPECT_FALSE(SaveMagVarFile("/dev/full", &error));
        EXPECT_EQ(error.stage, MagVarFileError::Write);
        EXPECT_NE(error.code, 0);
    }
}

}  // namespace
