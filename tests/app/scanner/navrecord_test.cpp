// The record conversion of the database build: nearest integers, halves to
// even; the scanner's own trimming and packing.
#include "navrecord.h"

#include "cachegen.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// An 80-byte output record. The readers copy with memcpy, so a field is read at any offset without
// alignment concerns, in host byte order.
struct Rec {
    uint8_t b[80];
    int32_t i32(int off) const {
        int32_t v;
        std::memcpy(&v, b + off, 4);
        return v;
    }
    uint16_t u16(int off) const {
        uint16_t v;
        std::memcpy(&v, b + off, 2);
        return v;
    }
    // Text field of at most n bytes, ending at the first NUL inside it.
    std::string text(int off, size_t n) const {
        return std::string(reinterpret_cast<const char*>(b + off), strnlen(reinterpret_cast<const char*>(b + off), n));
    }
};

Rec convert(const BglItem& item) {
    Rec r;
    NavaidToRecord(item, r.b);
    return r;
}

BglItem item(int type) {
    // Zero-initialized, so every field a test leaves alone converts from 0.
    BglItem i{};
    i.Type = int16_t(type);
    return i;
}

}  // namespace

TEST(NavRecord, HeaderIsTheCacheFileHeader) {
    uint8_t h[kCacheHeaderSize];
    MakeCacheHeader(h);
    const auto expected = krvtest::cacheHeader();
    // The generated header must match the fixture's cache header byte for byte.
    EXPECT_TRUE(std::equal(h, h + kCacheHeaderSize, expected.begin()));
}

TEST(NavRecord, RoundsHalvesToEven) {
    struct Case {
        double range;
        int32_t stored;
    } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {0.49, 0}, {7.51, 8}, {-7.6, -8}, {1e12, INT32_MAX}};
    for (const Case& c : cases) {
        BglItem i = item(NAV_NDB);
        i.Range = c.range;
        EXPECT_EQ(convert(i).i32(60), c.stored) << c.range;
    }
    // Positions: nearest raw unit where truncation would lose one.
    BglItem i = item(NAV_VOR);
    i.Lat = -47.5;    // -2639350.69 raw
    i.Lon = 151.2;    // 7046430.72 raw
    const Rec r = convert(i);
    // Truncation would give -2639350 and 7046430; rounding to nearest gives one unit more in size.
    EXPECT_EQ(r.i32(4), -2639351);
    EXPECT_EQ(r.i32(8), 7046431);
}

TEST(NavRecord, Frequencies) {
    struct Case {
        int type;
        double freq;
        uint32_t stored;
    } cases[] = {
        {NAV_NDB, 1234.5, 0x00012345}, {NAV_NDB, 344.5, 0x00003445}, {NAV_VOR, 117.95, 0x01179500},
        {NAV_ILS, 109.9, 0x01099000},  {NAV_ATIS, 127.85, 0x01278500}, {NAV_RWY, 3, 3},
        {NAV_APT, 0, 0},               {NAV_RWY, 2.5, 2},
    };
    for (const Case& c : cases) {
        BglItem i = item(c.type);
        i.Freq = c.freq;
        // RWY and APT store the plain rounded number, so 2.5 becomes 2 by the half-to-even rule.
        EXPECT_EQ(uint32_t(convert(i).i32(16)), c.stored) << c.type << " " << c.freq;
    }
}

TEST(NavRecord, TextsTrimmedUnsignedAndFirstCharacterKept) {
    BglItem i = item(NAV_RWY);
    std::strcpy(i.Id, "9 ");
    std::memcpy(i.Name, "123456789012345678901234567890", 30);  // fills the field
    Rec r = convert(i);
    EXPECT_EQ(r.text(20, 6), "9");
    // Thirty bytes with no terminator inside the field all come out.
    EXPECT_EQ(r.text(26, 30), "123456789012345678901234567890");

    std::strcpy(i.Id, "  ");
    std::strcpy(i.Name, "Caf\xE9\x01\x1F ");  // a byte above 127 is no blank
    r = convert(i);
    // Trimming stops at the first character, so an all-blank id keeps one blank.
    EXPECT_EQ(r.text(20, 6), " ");
    // Trailing bytes up to 32 are dropped, including 0x01 and 0x1F along with the blank. 0xE9
    // stays because bytes compare unsigned.
    EXPECT_EQ(r.text(26, 30), "Caf\xE9");

    std::memcpy(i.Id, "ABCDEFG", 6);  // no NUL inside the field: five characters
    r = convert(i);
    EXPECT_EQ(r.text(20, 6), "ABCDE");
    // The sixth byte holds the terminator, so the id field keeps at most five characters.
    EXPECT_EQ(r.b[25], 0);
}

TEST(NavRecord, AnglesFlagsAndGlideSlope) {
    BglItem i = item(NAV_ILS);
    i.MagDev = -20;       // round(-3640.83) = -3641
    i.Course = 359.999;   // 65534.8 -> 65535
    i.Flags = 194;
    i.Gs = -1;
    const Rec r = convert(i);
    EXPECT_EQ(r.u16(56), uint16_t(-3641));
    EXPECT_EQ(r.u16(58), 65535);
    EXPECT_EQ(r.i32(64), -1);
    EXPECT_EQ(r.i32(68), 194);
    EXPECT_EQ(r.i32(72), 65535);  // unsigned 16-bit
    EXPECT_EQ(r.i32(76), 0);
}

TEST(NavRecord, SegmentsStoreTheirEndPoint) {
    BglItem i = item(NAV_JRT);
    i.Course = -33.5;   // end latitude
    i.Range = 151.25;   // end longitude
    i.Flags = 77;
    const Rec r = convert(i);
    EXPECT_EQ(r.i32(68), -1861437);  // -33.5 / 90 x 5000875 = -1861436.8
    EXPECT_EQ(r.i32(72), 7048761);   // 151.25 x 2^24 / 360 = 7048760.9
    // The range field gets the end longitude rounded: 151.25 becomes 151.
    EXPECT_EQ(r.i32(60), 151);
}
