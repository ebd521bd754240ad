// bglzip32 and the bglzip tool: the compressed form and the results the
// scanner relies on.
#include "bglzip32.h"

#include "scenerygen.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace krvtest;

namespace {

// Keeps the return code, whether a buffer was handed back and a copy of its bytes apart, so each
// test can check them separately: damaged files return a buffer, while plain or missing ones do
// not.
struct Result {
    int32_t code;
    bool buffer;
    Bytes data;
};

// Size starts at -1 and the pointer at null, so a call that fills in neither leaves buffer false
// and data empty. When a buffer comes back, its bytes are copied before the same size and pointer
// go to FSCompleteBGLOperation. That happens for damaged results too.
Result decompress(const std::string& path) {
    int32_t size = -1;
    void* buffer = nullptr;
    Result r;
    r.code = FSGetUncompressedBGLData(path.c_str(), &size, &buffer);
    r.buffer = buffer != nullptr;
    if (buffer) {
        const auto* p = static_cast<const uint8_t*>(buffer);
        r.data.assign(p, p + size);
        FSCompleteBGLOperation(size, buffer);
    }
    return r;
}

// The bglzip executable built into the distribution directory is the same tool writeCompressed
// runs.
std::string tool() { return (distDir() / "bglzip").string(); }

}  // namespace

// The packed file starts with the four-byte tag, then the plain length (70000) at offset 4.
TEST(Bglzip, RoundTripThroughTheTool) {
    TempDir dir;
    Bytes plain(70000);
    // The pattern i*7%251 varies, e.g. i=36 gives 252%251 = 1, so the round trip checks real
    // content rather than one repeated byte.
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = uint8_t(i * 7 % 251);
    ASSERT_TRUE(writeCompressed(tool(), dir.file("p.bgl"), plain));
    const Bytes packed = readFile(dir.file("p.bgl"));
    ASSERT_GE(packed.size(), 8u);
    EXPECT_EQ(std::string(packed.begin(), packed.begin() + 4), "KBZ1");
    EXPECT_EQ(get32(packed, 4), plain.size());
    const Result r = decompress(dir.file("p.bgl"));
    EXPECT_EQ(r.code, BGLZIP_OK);
    EXPECT_EQ(r.data, plain);

    // Empty input still gives BGLZIP_OK and a buffer, with zero bytes, so callers must complete
    // the operation even at size 0.
    ASSERT_TRUE(writeCompressed(tool(), dir.file("empty.bgl"), {}));
    const Result e = decompress(dir.file("empty.bgl"));
    EXPECT_EQ(e.code, BGLZIP_OK);
    EXPECT_TRUE(e.buffer);
    EXPECT_TRUE(e.data.empty());
}

// Three cases give BGLZIP_NOT_COMPRESSED without a buffer: a file without the tag, a 3-byte file
// shorter than the tag, and a file that does not exist.
TEST(Bglzip, PlainAndUnreadableFilesComeBackWithoutBuffer) {
    TempDir dir;
    writeFile(dir.file("plain.bgl"), Bytes(300, 0x11));
    writeFile(dir.file("tiny.bgl"), {'K', 'B', 'Z'});
    for (const char* name : {"plain.bgl", "tiny.bgl", "missing.bgl"}) {
        const Result r = decompress(dir.file(name));
        EXPECT_EQ(r.code, BGLZIP_NOT_COMPRESSED) << name;
        EXPECT_FALSE(r.buffer) << name;
    }
}

// Every case keeps the tag and damages what follows.
TEST(Bglzip, DamagedStreamsComeBackWithABuffer) {
    TempDir dir;
    Bytes plain(5000, 0x42);
    ASSERT_TRUE(writeCompressed(tool(), dir.file("good.bgl"), plain));
    const Bytes good = readFile(dir.file("good.bgl"));

    struct Case {
        const char* what;
        Bytes bytes;
    };
    Bytes cut(good.begin(), good.end() - 6);
    Bytes longer = good;
    put32(longer, 4, 5001);  // declares more than the stream holds
    Bytes shorter = good;
    put32(shorter, 4, 4999);  // declares less
    Bytes garbage = {'K', 'B', 'Z', '1', 10, 0, 0, 0, 1, 2, 3, 4};
    Bytes huge = good;
    // A declared size near 4 GiB, far beyond the 5000 bytes the stream holds.
    put32(huge, 4, 0xFFFFFFF0u);
    const Case cases[] = {{"cut", cut}, {"longer", longer}, {"shorter", shorter}, {"garbage", garbage},
                          {"huge", huge}};
    for (const Case& c : cases) {
        writeFile(dir.file("bad.bgl"), c.bytes);
        const Result r = decompress(dir.file("bad.bgl"));
        EXPECT_EQ(r.code, BGLZIP_DAMAGED) << c.what;
        EXPECT_TRUE(r.buffer) << c.what;
    }
}

TEST(Bglzip, ToolRestoresAndRejects) {
    TempDir dir;
    const Bytes plain = {1, 2, 3, 4, 5};
    ASSERT_TRUE(writeCompressed(tool(), dir.file("p.bgl"), plain));
    // With -d the tool restores a compressed file to a second path. The paths are single-quoted
    // for the shell.
    const std::string cmd = "'" + tool() + "' -d '" + dir.file("p.bgl") + "' '" + dir.file("back.bgl") + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(readFile(dir.file("back.bgl")), plain);
    // Restoring a file that is not compressed, or running with no arguments, must give a nonzero
    // exit status; stderr is discarded.
    const std::string bad = "'" + tool() + "' -d '" + dir.file("back.bgl") + "' '" + dir.file("x") + "' 2>/dev/null";
    EXPECT_NE(std::system(bad.c_str()), 0);  // not a compressed file
    EXPECT_NE(std::system(("'" + tool() + "' 2>/dev/null").c_str()), 0);
}
