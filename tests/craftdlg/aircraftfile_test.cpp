// The aircraft file code on its own: decoding version-2 files of odd sizes
// and refusing FltPln 4.0 files that are foreign or short.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "aircraftfile.h"
#include "aircraftgen.h"
#include "testsupport.h"

using namespace krv::aircraft;
using krvtest::CraftRec;

TEST(AircraftFile, DecodeCopesWithOddSizesAndIndexes) {
    CraftRec a{"A"}, b{"B"};
    auto bytes = krvtest::craftFileV2({a, b}, 9);  // active index beyond the list
    bytes.resize(bytes.size() + 100, 0x11);        // part of a third record
    AircraftFileData d;
    ASSERT_EQ(DecodeAircraftFile(bytes.data(), bytes.size(), d), DecodeStatus::Version2);
    EXPECT_EQ(d.records.size(), 2u);
    EXPECT_EQ(d.active, 0);

    // A name without its NUL never runs into the next field.
    auto unterminated = krvtest::craftFileV2({a}, 0);
    std::memset(&unterminated[48 + 53], 'x', 80);
    ASSERT_EQ(DecodeAircraftFile(unterminated.data(), unterminated.size(), d), DecodeStatus::Version2);
    EXPECT_EQ(CraftNameOf(d.records[0]).size(), 79u);

    EXPECT_EQ(DecodeAircraftFile(bytes.data(), 47, d), DecodeStatus::TooShort);
    bytes[0] = 9;
    EXPECT_EQ(DecodeAircraftFile(bytes.data(), bytes.size(), d), DecodeStatus::BadSignature);
}

TEST(AircraftFile, RejectsForeignAndShortFpaFiles) {
    krvtest::TempDir dir;
    const std::string wrongMark = dir.file("mark.fpa"), shortFile = dir.file("short.fpa");
    krvtest::writeFile(wrongMark, krvtest::fpaFile(CraftRec{"X"}, 3));
    krvtest::writeFile(shortFile, krvtest::fpaFile(CraftRec{"X"}, 4, 95));
    AircraftSpec spec{};
    spec.Cost = 77;

    auto error = ReadFpaFile(wrongMark, spec);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "Not a FltPln 4.0 aircraft file");
    error = ReadFpaFile(shortFile, spec);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "Cannot read from aircraft file: " + shortFile);
    EXPECT_EQ(error->code, ENODATA);
    const int32_t cost = spec.Cost;  // a copy: the packed field may be misaligned
    EXPECT_EQ(cost, 77) << "the record is untouched";
    EXPECT_EQ(krvtest::readFile(shortFile).size(), 95u);
}
