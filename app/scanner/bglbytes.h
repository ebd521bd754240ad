// Bounded little-endian reading of scenery file contents.
//
// Every decoder of the scanner reads through a ByteView: it knows how many
// bytes are readable and answers whether a structure of N bytes at an offset
// lies inside them. Offsets are 64-bit and may be negative or huge (they come
// from the file), so no sum of file values can wrap around. The accessors
// themselves return 0 for anything outside the readable bytes; decoders still
// ask has() first so that they can tell a damaged file from a short list.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

class ByteView {
public:
    ByteView() = default;
    ByteView(const uint8_t* data, size_t size) : data_(data), size_(data ? int64_t(size) : 0) {}

    int64_t size() const { return size_; }
    const uint8_t* data() const { return data_; }

    // True when the N bytes from OFFSET are all readable.
    bool has(int64_t offset, int64_t n) const {
        return offset >= 0 && n >= 0 && offset <= size_ && n <= size_ - offset;
    }

    uint8_t u8(int64_t offset) const { return has(offset, 1) ? data_[offset] : 0; }
    uint16_t u16(int64_t offset) const { return get<uint16_t>(offset); }
    int16_t i16(int64_t offset) const { return get<int16_t>(offset); }
    uint32_t u32(int64_t offset) const { return get<uint32_t>(offset); }
    int32_t i32(int64_t offset) const { return get<int32_t>(offset); }

    // Signed 24-bit integer, sign-extended.
    int32_t i24(int64_t offset) const {
        if (!has(offset, 3)) return 0;
        const uint32_t v = uint32_t(data_[offset]) | uint32_t(data_[offset + 1]) << 8 |
                           uint32_t(data_[offset + 2]) << 16;
        return int32_t(v << 8) >> 8;
    }

    // Fixed-point forms of the classic sections.
    // fix24.8: fraction byte, then int24 n: n + f/256 for n > 0, else n - f/256.
    double fix24_8(int64_t offset) const {
        const double f = u8(offset) / 256.0;
        const int32_t n = i24(offset + 1);
        return n > 0 ? n + f : n - f;
    }
    // fix32.16: uint16 fraction, then int32 n: n + f/65536 for n >= 0, else n - f/65536.
    double fix32_16(int64_t offset) const {
        const double f = u16(offset) / 65536.0;
        const int32_t n = i32(offset + 2);
        return n >= 0 ? n + f : n - f;
    }
    // fix24.16: uint16 fraction, one ignored byte, then int24 n (signs as fix32.16).
    double fix24_16(int64_t offset) const {
        const double f = u16(offset) / 65536.0;
        const int32_t n = i24(offset + 3);
        return n >= 0 ? n + f : n - f;
    }
    // ufix16.16: uint16 fraction, then uint16 n: n + f/65536 for n > 0, else -f/65536.
    double ufix16_16(int64_t offset) const {
        const double f = u16(offset) / 65536.0;
        const uint16_t n = u16(offset + 2);
        return n > 0 ? n + f : n - f;
    }

    // Text from OFFSET up to its NUL, at most MAXLEN characters, and never
    // beyond the readable bytes (a text that reaches the end ends there).
    std::string text(int64_t offset, size_t maxLen = SIZE_MAX) const {
        if (!has(offset, 0)) return {};
        const size_t avail = size_t(size_ - offset);
        const size_t limit = maxLen < avail ? maxLen : avail;
        const auto* p = reinterpret_cast<const char*>(data_ + offset);
        return std::string(p, strnlen(p, limit));
    }

private:
    template <class T> T get(int64_t offset) const {
        T v{};
        if (has(offset, int64_t(sizeof(T)))) std::memcpy(&v, data_ + offset, sizeof(T));
        return v;
    }

    const uint8_t* data_ = nullptr;
    int64_t size_ = 0;
};
