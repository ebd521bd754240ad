// The plan file's compressor, cipher and checksum.
#include "plancipher.h"
#include "planlz.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }
Bytes repeated(size_t n, uint8_t v) { return Bytes(n, v); }
Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Compress prefixes a flag byte: 0x80 for a stored copy of the input, planlz::kPacked for a stream
// of items. Items come in groups led by a big-endian 16-bit control word whose bits, high first,
// mark each item as a literal byte (0) or a copy or run (1).
Bytes compress(const Bytes& in) { return planlz::Compress(in.data(), in.size()); }

// ---- compressor --------------------------------------------------------

TEST(PlanLz, RunsBecomeOneRunItem) {
    struct Case {
        size_t length;
        Bytes expected;  // everything after the flag byte
    };
    // A run item is a zero word, the run length minus 16 as a big-endian word, then the byte: 300
    // gives 284 = 0x011C, so 0x01 and 28. The shortest run shown is 16 and the longest 4095,
    // stored as 4079 = 0x0FEF.
    const Case cases[] = {
        {16, {0x80, 0x00, 0, 0, 0, 'v'}},
        {20, {0x80, 0x00, 0, 0, 4, 'v'}},
        {300, {0x80, 0x00, 0, 1, 28, 'v'}},
        {4095, {0x80, 0x00, 0, 0x0F, 0xEF, 'v'}},
        // The longest run is 4095; the next byte starts a literal.
        {4096, {0x80, 0x00, 0, 0x0F, 0xEF, 'v', 'v'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const Bytes out = compress(repeated(c.length, 'v'));
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out[0], planlz::kPacked);
        EXPECT_EQ(Bytes(out.begin() + 1, out.end()), c.expected);
    }
}

TEST(PlanLz, RepeatedTextBecomesCopies) {
    // A copy word holds the distance back in its high 12 bits and the length minus 3 in its low 4,
    // so a copy reaches at most 4095 back and is at most 18 long; control word 0x0800 marks the
    // fifth item as the copy.
    const Bytes out = compress(bytesOf("abcdabcdabcdabcd"));
    // Literals a b c d, then one copy of 12 bytes from offset 4.
    EXPECT_EQ(out, (Bytes{0x40, 0x08, 0x00, 'a', 'b', 'c', 'd', 0x00, 0x40 | (12 - 3)}));
}

TEST(PlanLz, IncompressibleDataIsStored) {
    const Bytes in = bytesOf("short");
    // Five bytes gain nothing from items, so the output is 0x80 and the bytes as they are; empty
    // input gives only the flag.
    EXPECT_EQ(compress(in), concat({{0x80}, in}));
    EXPECT_EQ(compress({}), (Bytes{0x80}));
}

TEST(PlanLz, HandBuiltStreamsExpand) {
    struct Case {
        const char* what;
        Bytes stream;
        Bytes expected;
    };
    // Copies may overlap their own output: two bytes back for 7 bytes repeats "ab". In the
    // 4095-back case, 0xFFF0 reaches the leading 'b'. Ends falling inside an item or a control
    // word stop the expansion without failing.
    const Case cases[] = {
        {"stored", {0x80, 'a', 'b'}, bytesOf("ab")},
        {"literals", {0x40, 0x00, 0x00, 'a', 'b', 'c'}, bytesOf("abc")},
        {"copy", {0x40, 0x08, 0x00, 'a', 'b', 'c', 'd', 0x00, 0x40}, bytesOf("abcdabc")},
        {"overlapping copy", {0x40, 0x20, 0x00, 'a', 'b', 0x00, 0x24}, bytesOf("ababababa")},
        {"copy of the byte before", {0x40, 0x40, 0x00, 'x', 0x00, 0x1F}, repeated(19, 'x')},
        {"run", {0x40, 0x80, 0x00, 0, 0, 4, 'z'}, repeated(20, 'z')},
        {"long run", {0x40, 0x80, 0x00, 0, 1, 2, 'q'}, repeated(274, 'q')},
        {"second group",
         concat({{0x40, 0x00, 0x00}, bytesOf("0123456789abcdef"), {0x80, 0x00, 0x00, 0x00, 0x00, 'r'}}),
         concat({bytesOf("0123456789abcdef"), repeated(16, 'r')})},
        {"copy from 4095 back",
         {0x40, 0x60, 0x00, 'b', 0x00, 0x0F, 0xEE, 'a', 0xFF, 0xF0},
         concat({{'b'}, repeated(4094, 'a'), bytesOf("baa")})},
        {"item cut short by the end", {0x40, 0x40, 0x00, 'a', 0x00}, bytesOf("a")},
        {"control word cut short", concat({{0x40, 0x00, 0x00}, bytesOf("0123456789abcdef"), {0x80}}),
         bytesOf("0123456789abcdef")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes out;
        // The limit 1 << 16 is far above every expected size, so only the stream decides the
        // result.
        EXPECT_TRUE(planlz::Decompress(c.stream.data(), c.stream.size(), out, 1 << 16));
        EXPECT_EQ(out, c.expected);
    }
}

TEST(PlanLz, BadStreamsAreRefused) {
    struct Case {
        const char* what;
        Bytes stream;
        size_t limit;
    };
    // A copy reaching further back than the output written so far is refused, and an item that
    // would grow the output beyond the limit fails without writing past it, which EXPECT_LE
    // checks.
    const Case cases[] = {
        {"empty", {}, 100},
        {"copy before the start", {0x40, 0x80, 0x00, 0x00, 0x10}, 100},
        {"copy reaching past the output", {0x40, 0x40, 0x00, 'a', 0x00, 0x20}, 100},
        {"run past the limit", {0x40, 0x80, 0x00, 0, 0, 4, 'z'}, 19},
        {"copy past the limit", {0x40, 0x40, 0x00, 'x', 0x00, 0x1F}, 18},
        {"literal past the limit", {0x40, 0x00, 0x00, 'a', 'b', 'c'}, 2},
        {"stored past the limit", {0x80, 'a', 'b', 'c'}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes out;
        EXPECT_FALSE(planlz::Decompress(c.stream.data(), c.stream.size(), out, c.limit));
        EXPECT_LE(out.size(), c.limit);
    }
}

// Random, repetitive and mixed buffers all come back as they were, never
// larger than the stored form.
TEST(PlanLz, AnyBufferRoundTrips) {
    // A fixed seed makes every run test the same inputs.
    std::mt19937 rng(20010315);
    auto randomBytes = [&](size_t n, int alphabet) {
        Bytes b(n);
        for (auto& x : b) x = uint8_t(rng() % unsigned(alphabet));
        return b;
    };
    std::vector<Bytes> inputs;
    // Sizes around 16, 18 and 4095 sit at the edges of a run, a copy and the copy distance.
    for (size_t n : {0, 1, 2, 3, 15, 16, 17, 18, 19, 128, 149, 4095, 4096, 4097, 9000})
        inputs.push_back(randomBytes(n, 256));
    for (int i = 0; i < 300; ++i) {
        const size_t n = rng() % 6000;
        switch (i % 4) {
        case 0: inputs.push_back(randomBytes(n, 256)); break;
        case 1: inputs.push_back(randomBytes(n, 3)); break;  // short matches everywhere
        case 2: {  // runs of random lengths
            Bytes b;
            while (b.size() < n) {
                const Bytes r = repeated(1 + rng() % 5000, uint8_t(rng()));
                b.insert(b.end(), r.begin(), r.end());
            }
            inputs.push_back(b);
            break;
        }
        default: {  // phrases copied from far and near, with noise
            Bytes b = randomBytes(64, 256);
            while (b.size() < n) {
                const size_t from = rng() % b.size();
                const size_t len = 1 + rng() % 40;
                // Each copy reads from an earlier position of the buffer it extends, so the phrase
                // may overlap its own new bytes.
                for (size_t k = 0; k < len; ++k) b.push_back(b[from + k]);
                if (rng() % 3 == 0) b.push_back(uint8_t(rng()));
            }
            inputs.push_back(b);
        }
        }
    }
    for (const Bytes& in : inputs) {
        SCOPED_TRACE(in.size());
        const Bytes packed = compress(in);
        // The stored fallback costs only the flag byte, so no input grows by more than one.
        ASSERT_LE(packed.size(), in.size() + 1);
        Bytes out;
        // The limit is exactly the original size, so an expansion that overshoots by one byte
        // fails.
        ASSERT_TRUE(planlz::Decompress(packed.data(), packed.size(), out, in.size()));
        ASSERT_EQ(out, in);
    }
}

// ---- cipher and checksum -----------------------------------------------

// The 16-byte key 00..0F written twice: Blowfish takes the key cyclically, so
// this is the cipher of the 16-byte key.
Bytes doubledKey() {
    Bytes key(32);
    for (size_t i = 0; i < key.size(); ++i) key[i] = uint8_t(i % 16);
    return key;
}

// Seventeen input bytes give seventeen output bytes: the byte-wise feedback needs no padding.
TEST(PlanCipher, MatchesAnIndependentBlowfishInEightBitFeedback) {
    // Worked out with OpenSSL's Blowfish (ECB, key 000102...0F) and the
    // feedback loop done by hand: register = E(FF x 8), then per byte.
    const Bytes expected = {0x17, 0xB3, 0x1F, 0xD8, 0xAE, 0xF7, 0x21, 0x0F, 0xEA,
                            0x27, 0x1F, 0x27, 0xE8, 0xEF, 0x35, 0xD0, 0xA0};
    const plancipher::Cipher cipher(doubledKey().data());
    Bytes data = bytesOf("Korvane plan file");
    cipher.encipher(data.data(), data.size());
    EXPECT_EQ(data, expected);
    // Every call starts afresh from the same register.
    Bytes again = bytesOf("Korvane plan file");
    cipher.encipher(again.data(), again.size());
    EXPECT_EQ(again, expected);
    cipher.decipher(data.data(), data.size());
    EXPECT_EQ(data, bytesOf("Korvane plan file"));
}

TEST(PlanCipher, ADamagedCipherByteSpoilsOnlyTheNextNine) {
    const plancipher::Cipher cipher(doubledKey().data());
    Bytes plain(64);
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = uint8_t(i * 7);
    Bytes data = plain;
    cipher.encipher(data.data(), data.size());
    // In eight-bit feedback each cipher byte enters an 8-byte register: the flipped bit of byte 20
    // flips the same bit of plain byte 20 and then garbles bytes 21 to 28 while it passes through
    // the register; from byte 29 on the register holds only sound bytes again.
    data[20] ^= 0x01;
    cipher.decipher(data.data(), data.size());
    for (size_t i = 0; i < plain.size(); ++i) {
        SCOPED_TRACE(i);
        if (i < 20 || i > 28) {
            EXPECT_EQ(data[i], plain[i]);
        }
    }
    EXPECT_EQ(data[20], plain[20] ^ 0x01);
    EXPECT_NE(Bytes(data.begin() + 21, data.begin() + 29), Bytes(plain.begin() + 21, plain.begin() + 29));
}

TEST(PlanChecksum, ContinuesFromTheStartingValue) {
    const Bytes all = bytesOf("123456789");
    // 0xCBF43926 is the standard CRC-32 check value of "123456789"; feeding the first four bytes'
    // result back as the starting value gives the same total.
    EXPECT_EQ(plancipher::Checksum(0, all.data(), all.size()), 0xCBF43926u);
    const uint32_t head = plancipher::Checksum(0, all.data(), 4);
    EXPECT_EQ(plancipher::Checksum(head, all.data() + 4, 5), 0xCBF43926u);
}

}  // namespace
