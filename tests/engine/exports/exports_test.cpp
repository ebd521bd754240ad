/*
 * Checks the engine's exports against exact expected output. ExportFile writes the whole navaid
 * array as quoted comma-separated lines, ExportToCommaFile writes the items an index list names,
 * and SaveToDbfFile writes a dBASE file. Each test adds BglItems with AddBglItem, exports into the
 * fixture's temporary directory, then reads the file back as text or bytes. Failure is forced by
 * writing into a directory that does not exist, or to /dev/full, where writes fail with ENOSPC.
 */
#include "navengine.h"
#include "dbftable.h"
#include "navitems.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

namespace {

class Exports : public ::testing::Test {
protected:
    void SetUp() override {
        // A zero return means the array could not be set up, and ASSERT in SetUp stops the test
        // before it touches the array.
        ASSERT_NE(InitBglArray(100), 0);
        InitSubArray();
    }
    void TearDown() override {
        // Teardown runs in the reverse order of setup, so each test starts with an empty array and
        // empty sub-arrays.
        FreeSubArray();
        FreeBglArray();
    }
    krvtest::TempDir dir;
};

// The helper takes the id after the position, while krvtest::navaid takes it before, so the cases
// below read as type, latitude, longitude, id, name.
BglItem make(int type, double lat, double lon, const char* id, const char* name) {
    return krvtest::navaid(type, id, lat, lon, name);
}

// Ten quoted column names ending in CRLF. ExportFile writes this line first, and ExportToCommaFile
// writes it only when its header flag is set.
const std::string kHeader =
    "\"Type\",\"Lat\",\"Lon\",\"Alt\",\"Freq\",\"Id\",\"Name\",\"Mag. Dev.\",\"Course\",\"Range\"\r\n";

TEST_F(Exports, CommaLinesWhateverTheLocale) {
    // Numbers keep "." even when the process runs under a locale that writes ",".
    const char* old = std::setlocale(LC_ALL, nullptr);
    // The string setlocale returns may be overwritten by the next setlocale call, so the name is
    // copied before the locale is switched.
    std::string saved = old ? old : "C";
    const bool commaLocale = std::setlocale(LC_ALL, "de_DE.UTF-8") || std::setlocale(LC_ALL, "fr_FR.UTF-8");

    BglItem vor = make(3, 47.435, -122.3097, "SEA", "SEATTLE");
    vor.Alt = 400;
    vor.Freq = 116.8;
    vor.MagDev = 19;
    vor.Range = 130;
    // The expected lines show several rules. A blank id becomes the first four letters of the
    // trimmed name in upper case ("SEAT"), and the name is trimmed. An NDB frequency gets one
    // decimal and a VOR frequency two. A FIX or APT frequency is written as "0". An empty id takes
    // a short name whole ("AB").
    BglItem noId = make(1, 10, 10, "  ", "seattle \t");
    noId.Freq = 344.5;
    BglItem fix = make(9, -1.5, 2.25, "ABCDE", "FIX NAME");
    fix.Freq = 12;
    BglItem shortName = make(4, 1, 1, "", "AB");
    for (BglItem* b : {&vor, &noId, &fix, &shortName}) AddBglItem(b);

    ASSERT_EQ(ExportFile(dir.file("all.txt").c_str()), 1);
    // The locale is restored before the comparison, so later tests run under the locale they
    // started with.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(krvtest::readText(dir.file("all.txt")),
              kHeader +
              "\"VOR\",\"47.4350\",\"-122.3097\",\"400\",\"116.80\",\"SEA\",\"SEATTLE\",\"19.00\",\"0.00\",\"130.00\"\r\n"
              "\"NDB\",\"10.0000\",\"10.0000\",\"0\",\"344.5\",\"SEAT\",\"seattle\",\"0.00\",\"0.00\",\"0.00\"\r\n"
              "\"FIX\",\"-1.5000\",\"2.2500\",\"0\",\"0\",\"ABCDE\",\"FIX NAME\",\"0.00\",\"0.00\",\"0.00\"\r\n"
              "\"APT\",\"1.0000\",\"1.0000\",\"0\",\"0\",\"AB\",\"AB\",\"0.00\",\"0.00\",\"0.00\"\r\n");
    // The skip comes after the checks, so they have already run; it only records that no
    // decimal-comma locale was available.
    if (!commaLocale) GTEST_SKIP() << "no locale with a decimal comma installed; checked in the C locale only";
}

TEST_F(Exports, IndexListOrderHeaderFlagAndFailure) {
    BglItem a = make(9, 1, 1, "A", "A");
    BglItem b = make(9, 2, 2, "B", "B");
    AddBglItem(&a);
    AddBglItem(&b);
    // Indexes may repeat and come in any order, so {1, 0, 1} yields three lines, and the first is
    // item 1 at latitude 2.
    const int32_t order[] = {1, 0, 1};
    ASSERT_EQ(ExportToCommaFile(dir.file("l.txt").c_str(), order, 0, 3), 1);
    std::string text = krvtest::readText(dir.file("l.txt"));
    EXPECT_EQ(text.find("\"Type\""), std::string::npos);
    EXPECT_EQ(text.substr(0, 12), "\"FIX\",\"2.000");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);

    // With the header flag set and a count of 0, the file holds the header line and nothing else.
    ASSERT_EQ(ExportToCommaFile(dir.file("h.txt").c_str(), order, 1, 0), 1);
    EXPECT_EQ(krvtest::readText(dir.file("h.txt")), kHeader);

    // Both export functions return 1 on success and 0 when the file cannot be opened or written.
    EXPECT_EQ(ExportToCommaFile((dir.file("none") + "/x.txt").c_str(), order, 1, 3), 0);
    EXPECT_EQ(ExportFile("/dev/full"), 0);
}

TEST_F(Exports, EmptyDbfIs450BytesWithTodaysDate) {
    const krv::dbf::Date before = krv::dbf::today();
    ASSERT_EQ(SaveToDbfFile(dir.file("e.dbf").c_str()), 0);
    const krv::dbf::Date after = krv::dbf::today();
    auto bytes = krvtest::readFile(dir.file("e.dbf"));
    ASSERT_EQ(bytes.size(), 450u);
    EXPECT_EQ(bytes[0], 3);
    // The date is read before and after the save, so a save that crosses midnight still matches
    // one of the two.
    EXPECT_TRUE((bytes[1] == before.year - 1900 && bytes[2] == before.month && bytes[3] == before.day) ||
                (bytes[1] == after.year - 1900 && bytes[2] == after.month && bytes[3] == after.day));
    uint32_t records;
    uint16_t hl, rl;
    // memcpy reads the multi-byte header fields without any alignment demand on the byte vector.
    std::memcpy(&records, &bytes[4], 4);
    std::memcpy(&hl, &bytes[8], 2);
    std::memcpy(&rl, &bytes[10], 2);
    EXPECT_EQ(records, 0u);
    // The header is 32 bytes plus 13 field descriptors of 32 bytes each, plus a 0x0D terminator:
    // 32 + 416 + 1 = 449. The trailing 0x1A end-of-file byte brings an empty file to 450 bytes.
    EXPECT_EQ(hl, 449);
    EXPECT_EQ(rl, 158);
    EXPECT_EQ(bytes[448], 0x0D);
    EXPECT_EQ(bytes[449], 0x1A);
    // First and last descriptors.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&bytes[32])), "ACTIVE");
    // In each descriptor, byte 11 is the field type, byte 16 the width and byte 17 the decimal
    // count.
    EXPECT_EQ(bytes[32 + 11], 'L');
    EXPECT_EQ(bytes[32 + 16], 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&bytes[32 + 12 * 32])), "GS");
    EXPECT_EQ(bytes[32 + 12 * 32 + 11], 'N');
    EXPECT_EQ(bytes[32 + 12 * 32 + 16], 10);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&bytes[32 + 2 * 32])), "LAT");
    EXPECT_EQ(bytes[32 + 2 * 32 + 17], 6);
}

TEST_F(Exports, DbfDateBytesOf15March2001) {
    auto h = krv::dbf::headerBytes({{"A", 'C', 4, 0}}, 7, krv::dbf::Date{2001, 3, 15});
    // The year byte counts from 1900, so 2001 becomes 101. Byte 4 is the low byte of the record
    // count, 7.
    EXPECT_EQ(h[1], 101);
    EXPECT_EQ(h[2], 3);
    EXPECT_EQ(h[3], 15);
    EXPECT_EQ(h[4], 7);
}

TEST_F(Exports, DbfRecordFieldsAlignedInPlace) {
    BglItem vor = make(3, 47.435, -122.3097, "SEA", "SEATTLE");
    vor.Alt = -12;
    vor.Freq = 116.8;
    vor.MagDev = 19;
    vor.Course = 1.5;
    vor.Range = 1e12;  // too long for its field
    vor.Flags = 230;
    vor.Gs = 3;
    AddBglItem(&vor);
    ASSERT_EQ(SaveToDbfFile(dir.file("v.dbf").c_str()), 0);
    auto bytes = krvtest::readFile(dir.file("v.dbf"));
    // The file is the 449-byte header, one 158-byte record and the closing 0x1A.
    ASSERT_EQ(bytes.size(), 449u + 158u + 1u);
    std::string rec(bytes.begin() + 449, bytes.begin() + 449 + 158);
    // The record starts with the blank deletion flag and 'T' for ACTIVE. Numbers are right-aligned
    // in their widths: type 8, positions 14 with six decimals, altitude 10, frequency 10 with four
    // decimals. Id (6) and name (32, so 7 letters plus 25 spaces) are left-aligned. A value too
    // long for its field, here the range 1e12, fills all 14 bytes with '*'. The widths sum to 158.
    std::string expected = std::string(" T") + "       3" + "     47.435000" + "   -122.309700" +
                           "       -12" + "  116.8000" + "SEA   " + "SEATTLE" + std::string(25, ' ') +
                           "     19.000000" + "      1.500000" + std::string(14, '*') + "       230" +
                           "         3";
    EXPECT_EQ(rec, expected);
    EXPECT_EQ(bytes.back(), 0x1A);
    EXPECT_NE(SaveToDbfFile((dir.file("none") + "/x.dbf").c_str()), 0);
    // Unlike the text exports, SaveToDbfFile returns 0 on success and an errno value on failure,
    // here ENOSPC.
    EXPECT_EQ(SaveToDbfFile("/dev/full"), ENOSPC);
}

}  // namespace
