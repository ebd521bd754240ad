// Writes aircraft files byte by byte at the documented offsets, without the
// program's own record type, so tests hand the readers exactly the bytes
// they want.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace krvtest {

struct CraftRec {
    std::string name;
    int32_t flags = 0, cost = 0, climbRate = 0, climbFuel = 0, climbSpeed = 0, maxAltitude = 0;
    int32_t cruiseFuel = 0, cruiseSpeed = 0, descentSpeed = 0, descentFuel = 0, descentRate = 0;
    int32_t reliability = 0;
    uint8_t type = 0;
    int32_t v1 = 0, v2 = 0, vr = 0;
};

inline void put32(std::vector<uint8_t>& b, size_t off, int32_t v) { std::memcpy(&b[off], &v, 4); }
inline void put16(std::vector<uint8_t>& b, size_t off, uint16_t v) { std::memcpy(&b[off], &v, 2); }
inline int32_t get32(const std::vector<uint8_t>& b, size_t off) {
    int32_t v;
    std::memcpy(&v, &b[off], 4);
    return v;
}

// A 149-byte version-2 record.
inline std::vector<uint8_t> craftRecord(const CraftRec& r) {
    std::vector<uint8_t> b(149, 0);
    b[0] = 1;
    put32(b, 1, r.flags);
    put32(b, 9, r.cost);
    put32(b, 13, r.climbRate);
    put32(b, 17, r.climbFuel);
    put32(b, 21, r.climbSpeed);
    put32(b, 25, r.maxAltitude);
    put32(b, 29, r.cruiseFuel);
    put32(b, 33, r.cruiseSpeed);
    put32(b, 37, r.descentSpeed);
    put32(b, 41, r.descentFuel);
    put32(b, 45, r.descentRate);
    put32(b, 49, r.reliability);
    std::memcpy(&b[53], r.name.data(), r.name.size() < 79 ? r.name.size() : 79);
    b[133] = r.type;
    put32(b, 134, r.v1);
    put32(b, 138, r.v2);
    put32(b, 142, r.vr);
    return b;
}

// A version-2 file: header (signature 135046, ACTIVE at 32, the other header
// bytes set to FILL so a test sees whether they are kept), then the records
// in the given order.
inline std::vector<uint8_t> craftFileV2(const std::vector<CraftRec>& recs, int32_t active,
                                        uint8_t fill = 0) {
    std::vector<uint8_t> b(48, fill);
    put32(b, 0, 135046);
    put32(b, 32, active);
    for (const auto& r : recs) {
        const auto rec = craftRecord(r);
        b.insert(b.end(), rec.begin(), rec.end());
    }
    return b;
}

// A first-version file: 48-byte header with signature 135045, then per
// record: JUNK bytes (not 1), marker 1, u16 climb rate, i32 climb fuel, u16
// climb speed, u16 maximum altitude, i32 cruise fuel, u16 cruise speed, u16
// descent speed, i32 descent fuel, u16 descent rate, name and NUL.
inline std::vector<uint8_t> craftFileV1(const std::vector<CraftRec>& recs,
                                        const std::vector<uint8_t>& junk = {}) {
    std::vector<uint8_t> b(48, 0x5A);
    put32(b, 0, 135045);
    put32(b, 32, 7);
    for (const auto& r : recs) {
        b.insert(b.end(), junk.begin(), junk.end());
        const size_t at = b.size();
        b.resize(at + 25);
        b[at] = 1;
        put16(b, at + 1, uint16_t(r.climbRate));
        put32(b, at + 3, r.climbFuel);
        put16(b, at + 7, uint16_t(r.climbSpeed));
        put16(b, at + 9, uint16_t(r.maxAltitude));
        put32(b, at + 11, r.cruiseFuel);
        put16(b, at + 15, uint16_t(r.cruiseSpeed));
        put16(b, at + 17, uint16_t(r.descentSpeed));
        put32(b, at + 19, r.descentFuel);
        put16(b, at + 23, uint16_t(r.descentRate));
        b.insert(b.end(), r.name.begin(), r.name.end());
        b.push_back(0);
    }
    return b;
}

// A FltPln 4.0 aircraft file of SIZE bytes (96 normally).
inline std::vector<uint8_t> fpaFile(const CraftRec& r, int16_t mark = 4, size_t size = 96) {
    std::vector<uint8_t> b(size < 96 ? 96 : size, 0);
    std::memcpy(&b[0], &mark, 2);
    std::memcpy(&b[2], r.name.data(), r.name.size() < 49 ? r.name.size() : 49);
    put32(b, 52, r.cruiseSpeed);
    put32(b, 56, r.cruiseFuel);
    put32(b, 60, r.maxAltitude);
    put32(b, 64, r.climbSpeed);
    put32(b, 68, r.climbRate);
    put32(b, 72, r.climbFuel);
    put32(b, 76, r.descentSpeed);
    put32(b, 80, r.descentRate);
    put32(b, 84, r.descentFuel);
    b.resize(size);
    return b;
}

// The name stored in the record at INDEX of a version-2 file.
inline std::string craftNameAt(const std::vector<uint8_t>& file, size_t index) {
    const char* p = reinterpret_cast<const char*>(&file[48 + index * 149 + 53]);
    return std::string(p, strnlen(p, 80));
}

// The names of an aircraft list, in list order.
template <class List> std::vector<std::string> namesOf(const List& list) {
    std::vector<std::string> names;
    for (int i = 0; i < list.count(); ++i) names.push_back(list.nameAt(i));
    return names;
}

}  // namespace krvtest
