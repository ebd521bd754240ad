#include "plancipher.h"

#include <zlib.h>

#include <cstring>

namespace plancipher {

namespace {

enum class Direction { Encipher, Decipher };

void feedback(const blowfish_ctx& ctx, const uint8_t* start, uint8_t* data, size_t size,
              Direction direction) {
    uint8_t reg[BLOWFISH_BLOCK_SIZE];
    uint8_t pad[BLOWFISH_BLOCK_SIZE];
    std::memcpy(reg, start, sizeof reg);
    for (size_t i = 0; i < size; ++i) {
        blowfish_encrypt(&ctx, sizeof reg, pad, reg);
        const uint8_t in = data[i];
        const uint8_t out = uint8_t(in ^ pad[0]);
        data[i] = out;
        std::memmove(reg, reg + 1, sizeof reg - 1);
        reg[sizeof reg - 1] = direction == Direction::Encipher ? out : in;
    }
}

}  // namespace

Cipher::Cipher(const uint8_t* key) {
    // A key nettle calls weak still keys the cipher completely; it is used
    // as it is, so that every installation agrees on the cipher.
    blowfish_set_key(&ctx_, kKeySize, key);
    uint8_t ones[BLOWFISH_BLOCK_SIZE];
    std::memset(ones, 0xFF, sizeof ones);
    blowfish_encrypt(&ctx_, sizeof ones, start_, ones);
}

void Cipher::encipher(uint8_t* data, size_t size) const {
    feedback(ctx_, start_, data, size, Direction::Encipher);
}

void Cipher::decipher(uint8_t* data, size_t size) const {
    feedback(ctx_, start_, data, size, Direction::Decipher);
}

uint32_t Checksum(uint32_t start, const uint8_t* data, size_t size) {
    // zlib complements on entry and on exit, as the checksum needs.
    return uint32_t(crc32(uLong(start), data, uInt(size)));
}

}  // namespace plancipher
