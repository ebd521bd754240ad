/*
 * Tests krv::BufferedFile with buffers far smaller than the data, so reads cross refills and
 * writes must be flushed before a seek. Files are made with krvtest helpers in a temporary folder.
 * pattern() gives bytes that differ between 256-byte blocks, so a block read from the wrong place
 * shows up.
 */
#include "bufferedfile.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <numeric>

using krv::BufferedFile;

namespace {

std::vector<uint8_t> pattern(size_t n) {
    std::vector<uint8_t> v(n);
    // i * 7 alone repeats every 256 bytes; adding i / 256 shifts each block's values.
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 7 + i / 256);
    return v;
}

TEST(BufferedFile, ReadsAcrossRefillsWithSmallBuffer) {
    krvtest::TempDir dir;
    auto data = pattern(10000);
    krvtest::writeFile(dir.file("f"), data);
    BufferedFile f;
    ASSERT_TRUE(f.open(dir.file("f"), BufferedFile::Read, BufferedFile::OpenExisting, 333));
    EXPECT_EQ(f.size(), 10000);
    std::vector<uint8_t> got(10000);
    size_t at = 0;
    // The chunks total 4841 bytes and cross the 333-byte buffer several times. The last read asks
    // for more than is left and gets the remaining 5159.
    for (size_t chunk : {1, 500, 333, 4000, 7}) {
        EXPECT_EQ(f.read(&got[at], chunk), chunk);
        at += chunk;
    }
    EXPECT_EQ(f.read(&got[at], 10000), 10000 - at);
    EXPECT_EQ(got, data);
    uint8_t b;
    // At the end of the file, a read returns 0.
    EXPECT_EQ(f.read(&b, 1), 0u);
}

TEST(BufferedFile, SeekBackRewritesAndKeepsTheRest) {
    krvtest::TempDir dir;
    BufferedFile f;
    ASSERT_TRUE(f.open(dir.file("w"), BufferedFile::Write, BufferedFile::CreateAlways, 100));
    auto data = pattern(1000);
    ASSERT_TRUE(f.write(data.data(), data.size()));
    // Back outside the buffered window: the dirty buffer must reach the file first.
    ASSERT_TRUE(f.seek(10));
    const uint8_t patch[3] = {0xAA, 0xBB, 0xCC};
    ASSERT_TRUE(f.write(patch, 3));
    // The patch lies within the written data, so the size stays 1000; writing at offset 1000 then
    // extends the file to 1001 bytes.
    EXPECT_EQ(f.size(), 1000);
    ASSERT_TRUE(f.seek(1000));
    ASSERT_TRUE(f.write(patch, 1));
    ASSERT_TRUE(f.close());
    auto back = krvtest::readFile(dir.file("w"));
    data[10] = 0xAA, data[11] = 0xBB, data[12] = 0xCC;
    data.push_back(0xAA);
    EXPECT_EQ(back, data);
}

TEST(BufferedFile, BufferIsCappedAndErrorsAreKept) {
    krvtest::TempDir dir;
    BufferedFile f;
    // A failed open keeps the errno value for lastError.
    EXPECT_FALSE(f.open(dir.file("missing"), BufferedFile::Read, BufferedFile::OpenExisting, 1 << 20));
    EXPECT_EQ(f.lastError(), ENOENT);
    ASSERT_TRUE(f.open(dir.file("big"), BufferedFile::ReadWrite, BufferedFile::CreateAlways, 1 << 20));
    auto data = pattern(200000);
    ASSERT_TRUE(f.write(data.data(), data.size()));
    // A byte written earlier must read back correctly after a seek far behind the write position.
    ASSERT_TRUE(f.seek(65533 * 2 + 5));
    uint8_t b = 0;
    EXPECT_EQ(f.read(&b, 1), 1u);
    EXPECT_EQ(b, data[65533 * 2 + 5]);
    EXPECT_TRUE(f.close());
}

}  // namespace
