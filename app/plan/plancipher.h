// The plan file's cipher and checksum.
//
// Cipher: Blowfish (nettle) in 8-bit cipher feedback mode. The 8-byte shift
// register starts as the encryption of eight 0xFF bytes; for each byte the
// register is encrypted, the byte is XORed with the first byte of the
// result, and the register moves left by one byte taking in the cipher byte.
//
// Checksum: CRC-32 (reflected, polynomial 0xEDB88320) continued from a
// 32-bit starting value: the register starts as the complement of that
// value and the result is the complement of the register.
#pragma once
#include <nettle/blowfish.h>

#include <cstddef>
#include <cstdint>

namespace plancipher {

constexpr size_t kKeySize = 32;

class Cipher {
public:
    // Keys the cipher with KEY[0..kKeySize).
    explicit Cipher(const uint8_t* key);

    // Each call starts from the initial register, as a freshly keyed
    // cipher does, so every buffer is enciphered on its own.
    void encipher(uint8_t* data, size_t size) const;
    void decipher(uint8_t* data, size_t size) const;

private:
    blowfish_ctx ctx_;
    uint8_t start_[BLOWFISH_BLOCK_SIZE];
};

uint32_t Checksum(uint32_t start, const uint8_t* data, size_t size);

}  // namespace plancipher
