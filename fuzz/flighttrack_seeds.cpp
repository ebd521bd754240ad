// Writes the seed corpus of fuzz_flighttrack: small FLTREC files whose
// positions are written with the link's own encoder (fsvalue::EncodePosition64).
#include "binary_seeds.h"
#include "simlink/fsvalues.h"

#include <cstring>

namespace {

// Builds one 80-byte record in which every byte is FILL except the latitude at offsets 14 to 21
// and the longitude at 22 to 29, each stored as the encoder's unsigned low word followed by its
// signed high word.
void appendRecord(std::vector<uint8_t>& file, double lat, double lon, uint8_t fill) {
    std::vector<uint8_t> r(80, fill);
    uint32_t low = 0;
    int32_t high = 0;
    fsvalue::EncodePosition64(fsvalue::LatitudeToUnits(lat), low, high);
    std::memcpy(&r[14], &low, 4);
    std::memcpy(&r[18], &high, 4);
    fsvalue::EncodePosition64(fsvalue::LongitudeToUnits(lon), low, high);
    std::memcpy(&r[22], &low, 4);
    std::memcpy(&r[26], &high, 4);
    file.insert(file.end(), r.begin(), r.end());
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder;
    if (!seedFolderArgument(argc, argv, folder)) return 2;
    std::vector<uint8_t> track;
    appendRecord(track, 47.449, -122.309, 0);
    appendRecord(track, 47.6, -122.5, 0x20);
    appendRecord(track, -0.25, 179.999, 0xFF);
    writeSeed(folder, "track.dat", track);
    // The 33 extra bytes make 3 * 80 + 33 = 273 bytes, so the target must report three entries and
    // 33 bytes left over.
    track.resize(track.size() + 33, 0x41);
    writeSeed(folder, "leftover.dat", track);
    return 0;
}
