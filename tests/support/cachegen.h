// Writes database files byte by byte, independently of the engine's writer,
// so tests can hand the reader exactly the bytes they want.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace krvtest {

struct RawRecord {
    int32_t type = 0;
    int32_t lat = 0;   // raw units
    int32_t lon = 0;   // raw units
    int32_t alt = 0;
    uint32_t freq = 0; // as stored
    std::string id;    // up to 6 bytes
    std::string name;  // up to 30 bytes
    uint16_t magdev = 0;
    uint16_t course = 0;
    int32_t range = 0;
    int32_t at68 = 0;
    int32_t at72 = 0;
};

inline std::vector<uint8_t> cacheHeader(uint8_t major = 1, uint8_t minor = 2) {
    std::vector<uint8_t> h(128, 0);
    const uint32_t sig = 0x00200430;
    std::memcpy(h.data(), &sig, 4);
    h[4] = major;
    h[5] = minor;
    const int32_t size = 80;
    std::memcpy(&h[8], &size, 4);
    h[12] = 11;
    std::memcpy(&h[13], "KRV!DB!CORE", 11);
    return h;
}

inline void appendRecord(std::vector<uint8_t>& file, const RawRecord& r) {
    uint8_t b[80] = {};
    auto i32 = [&](int off, int32_t v) { std::memcpy(b + off, &v, 4); };
    i32(0, r.type);
    i32(4, r.lat);
    i32(8, r.lon);
    i32(12, r.alt);
    i32(16, int32_t(r.freq));
    std::memcpy(b + 20, r.id.data(), r.id.size() < 6 ? r.id.size() : 6);
    std::memcpy(b + 26, r.name.data(), r.name.size() < 30 ? r.name.size() : 30);
    std::memcpy(b + 56, &r.magdev, 2);
    std::memcpy(b + 58, &r.course, 2);
    i32(60, r.range);
    i32(64, -1);
    i32(68, r.at68);
    i32(72, r.at72);
    const size_t at = file.size();
    file.resize(at + 80);
    std::memcpy(&file[at], b, 80);
}

// Raw units of a position, as the file stores them (nearest).
inline int32_t rawLat(double deg) { return int32_t(deg * 5000875.0 / 90.0 + (deg < 0 ? -0.5 : 0.5)); }
inline int32_t rawLon(double deg) { return int32_t(deg * 16777216.0 / 360.0 + (deg < 0 ? -0.5 : 0.5)); }

}  // namespace krvtest
