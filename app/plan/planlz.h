// The plan file's own compressor.
//
// A compressed buffer starts with a flag byte. 0x80: the rest is the data,
// stored as it is. Otherwise (the compressor writes 0x40) groups follow, each
// a 16-bit control word (high byte first) and up to 16 items; the control
// word's bits, from the most significant, give each item's kind:
//   0  a literal byte;
//   1  two bytes b0 b1 with offset = b0 * 16 + (b1 >> 4) not zero: copy
//      (b1 & 15) + 3 bytes from offset bytes back in the output (byte by
//      byte, so a copy may overlap itself);
//      or, with that offset zero, four bytes 0 h l v: byte v repeated
//      h * 256 + l + 16 times.
// Decoding ends where the input ends.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace planlz {

constexpr uint8_t kStored = 0x80;
constexpr uint8_t kPacked = 0x40;

// The compressed form of DATA[0..SIZE); the stored form whenever packing
// would not make it shorter than the input.
std::vector<uint8_t> Compress(const uint8_t* data, size_t size);

// Expands DATA[0..SIZE) into OUT. False for an empty input, a copy that
// reaches before the start of the output, or an output that would grow past
// LIMIT bytes; OUT then holds what was expanded so far. A group or item cut
// short by the end of the input ends the output there.
bool Decompress(const uint8_t* data, size_t size, std::vector<uint8_t>& out, size_t limit);

}  // namespace planlz
