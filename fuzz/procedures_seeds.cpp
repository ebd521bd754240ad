// Writes the seed corpus of fuzz_procedures: a SID and a STAR in the current
// layout (records by the tests' generator, tests/support/cachegen.h) and a
// SID in the old layout.
#include "binary_seeds.h"
#include "cachegen.h"
#include "navengine.h"

#include <cstring>

using namespace krvtest;

namespace {

// The kind byte at offset 6 is 1 for the SID and 2 for the STAR below. The record count at offset
// 8 must equal the number of records appended after it. The 14 text bytes at offset 24 are copied
// without a terminator.
std::vector<uint8_t> procedureFile(int kind, int32_t count) {
    std::vector<uint8_t> file = cacheHeader();
    file[6] = uint8_t(kind);
    std::memcpy(&file[8], &count, 4);
    std::memcpy(&file[24], "RNAV departure", 14);
    return file;
}

// The old layout: a 104-byte header (signature 0x0089831F, kind at 64, count
// at 68) and 73-byte records; positions in units of 360 / 40007000 degree.
void appendOldRecord(std::vector<uint8_t>& file, int32_t type, const char* id, double lat, double lon,
                     uint32_t freq, int32_t speed) {
    // The record starts all zero, so both copies of the id, at offsets 4 and 10, end at zero
    // bytes; the four-letter ids used here end before offset 10.
    std::vector<uint8_t> r(73, 0);
    std::memcpy(&r[0], &type, 4);
    std::memcpy(&r[4], id, std::strlen(id));
    std::memcpy(&r[10], id, std::strlen(id));
    std::memcpy(&r[41], &freq, 4);
    // Each position is truncated toward zero; for example, 47.25 * 40007000 / 360 = 5250918.75 is
    // stored as 5250918.
    const int32_t la = int32_t(lat * 40007000.0 / 360.0), lo = int32_t(lon * 40007000.0 / 360.0);
    std::memcpy(&r[45], &la, 4);
    std::memcpy(&r[49], &lo, 4);
    // Every old record gets the same altitude, range and variation values; the variation is the
    // same value that the current-layout records above use.
    const int32_t alt = 3000, range = 40;
    std::memcpy(&r[53], &alt, 4);
    const uint16_t variation = 0x0E00;
    std::memcpy(&r[57], &variation, 2);
    std::memcpy(&r[61], &range, 4);
    std::memcpy(&r[65], &speed, 4);
    file.insert(file.end(), r.begin(), r.end());
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder;
    if (!seedFolderArgument(argc, argv, folder)) return 2;

    std::vector<uint8_t> sid = procedureFile(1, 3);
    appendRecord(sid, {NAV_SID_VOR, rawLat(47.43), rawLon(-122.3), 5000, 0x01163000, "SEA", "SEATTLE", 0x0E00, 0, 130, 210});
    appendRecord(sid, {NAV_SID_NDB, rawLat(47.5), rawLon(-122.6), 3000, 0x00003445, "AB", "ABBEY", 0x0E00, 0, 50, 180});
    appendRecord(sid, {NAV_SID_FIX, rawLat(47.7), rawLon(-122.9), 7000, 0, "ALPSE", "ALPSE", 0, 0, 0, 250});
    writeSeed(folder, "departure.SID", sid);

    std::vector<uint8_t> star = procedureFile(2, 2);
    appendRecord(star, {NAV_STAR_FIX, rawLat(48.1), rawLon(-123.2), 9000, 0, "OLMPC", "OLMPC", 0, 0, 0, 250});
    appendRecord(star, {NAV_STAR_VOR, rawLat(48.2), rawLon(-123.1), 4000, 0x01170000, "OLM", "OLYMPIA", 0x0E00, 0, 100, 220});
    writeSeed(folder, "arrival.STA", star);

    // The header is 104 zero bytes holding the signature at 0, the kind 1 (the same kind the SID
    // above uses) at 64, and the count at 68, which matches the two records appended below.
    std::vector<uint8_t> old(104, 0);
    const uint32_t signature = 0x0089831F;
    std::memcpy(old.data(), &signature, 4);
    old[64] = 1;
    const int32_t count = 2;
    std::memcpy(&old[68], &count, 4);
    appendOldRecord(old, NAV_SID_VOR, "OLDV", 47.25, -122.5, 0x01139000, 200);
    appendOldRecord(old, NAV_SID_NDB, "OLDN", 47.5, -122.75, 0x00003445, 0);
    writeSeed(folder, "old.SID", old);
    return 0;
}
