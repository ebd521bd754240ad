/*
 * Tests the navaid cache file. CacheReadFromFile loads 80-byte records that follow a 128-byte
 * header into the global item array, and CacheSaveToFile writes the array back in the same layout.
 * The fixture sizes the item array and sub arrays before each test and frees them afterwards.
 * writeCache builds a file from krvtest::cacheHeader and raw records. CacheReadFromFile is
 * expected to return 0 for a missing or short file, 2 for a foreign or other-version header, and 1
 * otherwise, skipping records it finds invalid.
 */
#include "navengine.h"
#include "cache/cachefile.h"
#include "cachegen.h"
#include "navitems.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sys/stat.h>
#include "packedcopy.h"

using krvtest::RawRecord;

namespace {

class Cache : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(InitBglArray(20000), 0);
        InitSubArray();
    }
    void TearDown() override {
        FreeSubArray();
        FreeBglArray();
    }
    krvtest::TempDir dir;

    // Always writes db.kvd in the test folder, so a second call overwrites the first file unless
    // it was renamed.
    std::string writeCache(const std::vector<RawRecord>& recs, std::vector<uint8_t> header = krvtest::cacheHeader()) {
        for (const auto& r : recs) krvtest::appendRecord(header, r);
        std::string path = dir.file("db.kvd");
        krvtest::writeFile(path, header);
        return path;
    }
};

// Reorders the arguments for krvtest::navaid, which takes the id before the position.
BglItem make(int type, double lat, double lon, const char* id, const char* name) {
    return krvtest::navaid(type, id, lat, lon, name);
}

TEST_F(Cache, HeaderOnlyLoadsNothingAndReturns1) {
    std::string path = writeCache({});
    // A header alone is 128 bytes; reading it succeeds with no items.
    EXPECT_EQ(krvtest::readFile(path).size(), 128u);
    EXPECT_EQ(CacheReadFromFile(path.c_str()), 1);
    EXPECT_EQ(GetBglItemsCount(), 0);
}

TEST_F(Cache, RejectsMissingShortAndForeignFiles) {
    EXPECT_EQ(CacheReadFromFile(dir.file("missing.kvd").c_str()), 0);
    std::vector<uint8_t> shortFile = krvtest::cacheHeader();
    shortFile.resize(127);
    krvtest::writeFile(dir.file("short.kvd"), shortFile);
    EXPECT_EQ(CacheReadFromFile(dir.file("short.kvd").c_str()), 0);

    RawRecord vor{3, krvtest::rawLat(47), krvtest::rawLon(-122)};
    // Each of these version pairs is rejected with 2, and so is a header whose first byte differs.
    for (auto version : {std::pair<int, int>{1, 1}, {2, 2}, {0, 0}, {1, 3}}) {
        std::string p = writeCache({vor}, krvtest::cacheHeader(uint8_t(version.first), uint8_t(version.second)));
        EXPECT_EQ(CacheReadFromFile(p.c_str()), 2) << version.first << "." << version.second;
    }
    std::vector<uint8_t> foreign = krvtest::cacheHeader();
    foreign[0] ^= 1;
    krvtest::appendRecord(foreign, vor);
    krvtest::writeFile(dir.file("foreign.kvd"), foreign);
    EXPECT_EQ(CacheReadFromFile(dir.file("foreign.kvd").c_str()), 2);
    // A rejected file loads none of its records.
    EXPECT_EQ(GetBglItemsCount(), 0);
}

TEST_F(Cache, ReadsRecordFieldsAndSkipsInvalidOnes) {
    // The 16-bit MagDev and Course fields hold a fraction of 360 degrees, and 0x01168000 reads
    // back below as frequency 116.80.
    RawRecord vor{3, krvtest::rawLat(47.435), krvtest::rawLon(-122.3097), 400, 0x01168000, "SEA", "SEATTLE",
                  uint16_t(19.0 * 65535 / 360), uint16_t(90.0 * 65535 / 360), 130, 0x55, 0x12345};
    RawRecord typeZero = vor;
    typeZero.type = 0;
    RawRecord negative = vor;
    negative.type = -1;
    RawRecord onEquator = vor;
    onEquator.lat = 0;
    RawRecord onMeridian = vor;
    onMeridian.lon = 0;
    RawRecord badLat = vor;
    badLat.lat = krvtest::rawLat(91);
    RawRecord ndb{1, krvtest::rawLat(10), krvtest::rawLon(10), 0, 0x00012345, "AB", "NDB"};
    // Only vor and ndb load. Records with type 0 or below, latitude or longitude exactly 0, or
    // latitude beyond 90 are skipped.
    std::string path = writeCache({vor, typeZero, negative, onEquator, onMeridian, badLat, ndb});
    ASSERT_EQ(CacheReadFromFile(path.c_str()), 1);
    ASSERT_EQ(GetBglItemsCount(), 2);

    BglItem r{};
    GetBglItem(&r, 0);
    EXPECT_EQ(copyOf(r.Type), 3);
    EXPECT_NEAR(r.Lat, 47.435, 2e-5);
    EXPECT_NEAR(r.Lon, -122.3097, 3e-5);
    EXPECT_EQ(copyOf(r.Alt), 400);
    EXPECT_NEAR(r.Freq, 116.80, 1e-9);
    EXPECT_STREQ(r.Id, "SEA");
    EXPECT_STREQ(r.Name, "SEATTLE");
    EXPECT_NEAR(r.MagDev, 19.0, 0.006);
    EXPECT_NEAR(r.Course, 90.0, 0.006);
    EXPECT_EQ(copyOf(r.Range), 130);
    // ScanTag reads back as -1, and Gs keeps only the low 16 bits of 0x12345.
    EXPECT_EQ(copyOf(r.ScanTag), -1);
    EXPECT_EQ(copyOf(r.Flags), 0x55);
    EXPECT_EQ(copyOf(r.Gs), 0x2345);
    GetBglItem(&r, 1);
    EXPECT_NEAR(r.Freq, 1234.5, 1e-9);
}

TEST_F(Cache, TruncatedLastRecordIsIgnored) {
    RawRecord a{9, krvtest::rawLat(1), krvtest::rawLon(1), 0, 0, "A"};
    RawRecord b{9, krvtest::rawLat(2), krvtest::rawLon(2), 0, 0, "B"};
    std::vector<uint8_t> file = krvtest::cacheHeader();
    krvtest::appendRecord(file, a);
    krvtest::appendRecord(file, b);
    // The file is one byte short, so the partial second record is dropped and the read still
    // succeeds.
    file.resize(file.size() - 1);
    krvtest::writeFile(dir.file("t.kvd"), file);
    EXPECT_EQ(CacheReadFromFile(dir.file("t.kvd").c_str()), 1);
    EXPECT_EQ(GetBglItemsCount(), 1);
}

TEST_F(Cache, PackedFrequencies) {
    // In these cases the frequency's decimal digits appear as the hex digits of the stored value.
    // Type 1 is scaled by 10, and types 2, 3 and 10 by 10000; the type 9 and 8 values are stored
    // unchanged.
    struct Case { int type; double freq; uint32_t packed; } cases[] = {
        {1, 1234.5, 0x00012345}, {1, 344.5, 0x00003445}, {3, 117.95, 0x01179500},
        {3, 113.90, 0x01139000}, {2, 108.10, 0x01081000}, {10, 127.85, 0x01278500},
        {9, 0, 0}, {8, 4, 4},
    };
    for (const auto& c : cases) {
        BglItem b = make(c.type, 10, 10, "X", "X");
        b.Freq = c.freq;
        uint8_t rec[80];
        cache::itemToRecord(b, rec, cache::Rounding::Truncate);
        uint32_t stored;
        // The frequency occupies bytes 16..19 of the record.
        std::memcpy(&stored, rec + 16, 4);
        EXPECT_EQ(stored, c.packed) << c.freq;
        EXPECT_NEAR(cache::decodeFrequency(c.type, int32_t(stored)), c.freq, 1e-9) << c.freq;
    }
}

TEST_F(Cache, SaveAndReadBackRoundTrip) {
    BglItem vor = make(3, 47.435, -122.3097, "SEA", "SEATTLE  ");
    vor.Alt = 400;
    vor.Freq = 116.8;
    vor.MagDev = 19;
    vor.Range = 130;
    vor.Flags = 7;
    vor.Gs = 3;
    BglItem jrt = make(13, 40, 170, "J1", "J1");
    jrt.Course = -33.5;  // segment end latitude
    jrt.Range = -150.25;  // segment end longitude
    BglItem full = make(4, -33.9, 151.2, "YSSY", "");
    std::memcpy(full.Name, "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234", 30);
    BglItem highBytes = make(4, 12, 12, "X\xE9", "CAF\xC9 \xE9");
    for (BglItem* b : {&vor, &jrt, &full, &highBytes}) AddBglItem(b);

    std::string path = dir.file("out.kvd");
    ASSERT_EQ(CacheSaveToFile(path.c_str()), 1);
    auto bytes = krvtest::readFile(path);
    // The file holds the header plus four 80-byte records, in the order the items were added.
    ASSERT_EQ(bytes.size(), 128u + 4 * 80u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 128), krvtest::cacheHeader());
    int32_t minusOne;
    // Bytes 64..67 of the first record hold -1.
    std::memcpy(&minusOne, &bytes[128 + 64], 4);
    EXPECT_EQ(minusOne, -1);
    // The 30-character name fills its field with no NUL.
    EXPECT_EQ(std::memcmp(&bytes[128 + 2 * 80 + 26], "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234", 30), 0);
    // Trailing blanks and bytes 128..255 are stripped.
    EXPECT_EQ(std::memcmp(&bytes[128 + 26], "SEATTLE\0", 8), 0);
    // Once the high bytes are removed, the trailing blank goes too, leaving CAF; the id X\xE9
    // becomes X.
    EXPECT_EQ(std::memcmp(&bytes[128 + 3 * 80 + 26], "CAF\0", 4), 0);
    EXPECT_EQ(std::memcmp(&bytes[128 + 3 * 80 + 20], "X\0", 2), 0);

    // Clears the array so the read-back items start at index 0.
    ClearBglArray();
    ASSERT_EQ(CacheReadFromFile(path.c_str()), 1);
    ASSERT_EQ(GetBglItemsCount(), 4);
    BglItem r{};
    GetBglItem(&r, 0);
    EXPECT_STREQ(r.Name, "SEATTLE");
    EXPECT_NEAR(r.Freq, 116.8, 1e-9);
    EXPECT_NEAR(r.Lat, 47.435, 2e-5);
    EXPECT_EQ(copyOf(r.Flags), 7);
    EXPECT_EQ(copyOf(r.Gs), 3);
    GetBglItem(&r, 1);
    // A course of -33.5 comes back as 326.5, while the negative Range is kept.
    EXPECT_NEAR(r.Course, 326.5, 2e-5);
    EXPECT_NEAR(r.Range, -150.25, 3e-5);
    GetBglItem(&r, 2);
    EXPECT_STREQ(r.Name, "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234");
}

TEST_F(Cache, RoundingWritesNearestTruncationTowardZero) {
    BglItem b = make(3, -10.0, 0, "X", "X");
    // Raw latitude -100.7 is written as -100 when truncating toward zero and as -101 when rounding
    // to nearest. The longitude lies about half a unit off, so either neighbour is accepted.
    b.Lat = -(100.7 / 55565.27777777778);  // raw -100.7
    b.Lon = 100.5 / 46603.37777777778;      // raw ~100.5: halves go to even
    uint8_t rec[80];
    int32_t lat, lon;
    cache::itemToRecord(b, rec, cache::Rounding::Truncate);
    std::memcpy(&lat, rec + 4, 4);
    EXPECT_EQ(lat, -100);
    cache::itemToRecord(b, rec, cache::Rounding::Nearest);
    std::memcpy(&lat, rec + 4, 4);
    std::memcpy(&lon, rec + 8, 4);
    EXPECT_EQ(lat, -101);
    EXPECT_TRUE(lon == 100 || lon == 101);
}

TEST_F(Cache, FailedWriteIsReported) {
    BglItem b = make(3, 10, 10, "X", "X");
    AddBglItem(&b);
    // A folder that cannot hold the file: create fails.
    EXPECT_EQ(CacheSaveToFile((dir.file("nofolder") + "/x.kvd").c_str()), 0);
    // A device that is always full: creating works, writing fails.
    struct stat st;
    // This check runs only where /dev/full exists.
    if (::stat("/dev/full", &st) == 0) {
        EXPECT_EQ(CacheSaveToFile("/dev/full"), 0);
    }
}

TEST_F(Cache, SeveralFilesAppendInOrder) {
    std::string a = writeCache({RawRecord{9, krvtest::rawLat(1), krvtest::rawLon(1), 0, 0, "A"}});
    std::string pa = dir.file("a.kvd");
    // Renamed so the next writeCache does not overwrite it.
    std::rename(a.c_str(), pa.c_str());
    std::string b = writeCache({RawRecord{9, krvtest::rawLat(2), krvtest::rawLon(2), 0, 0, "B"},
                                RawRecord{9, krvtest::rawLat(3), krvtest::rawLon(3), 0, 0, "C"}});
    EXPECT_EQ(CacheReadFromFile(pa.c_str()), 1);
    EXPECT_EQ(CacheReadFromFile(b.c_str()), 1);
    // Items from both files stay in read order, A then B then C, and all three land in the type 9
    // sub array.
    EXPECT_EQ(MainArrayToSubArrays(), 3);
    BglItem r{};
    const char* ids[] = {"A", "B", "C"};
    for (int i = 0; i < 3; ++i) {
        GetBglItem(&r, i);
        EXPECT_STREQ(r.Id, ids[i]);
    }
    EXPECT_EQ(GetSubArrayCount(9), 3);
}

}  // namespace
