// Writes the seed corpus of fuzz_cachefile: small cache files made with the
// tests' generator (tests/support/cachegen.h).
#include "binary_seeds.h"
#include "cachegen.h"
#include "navengine.h"

using namespace krvtest;

int main(int argc, char** argv) {
    std::string folder;
    if (!seedFolderArgument(argc, argv, folder)) return 2;

    std::vector<uint8_t> navaids = cacheHeader();
    appendRecord(navaids, {NAV_VOR, rawLat(47.43), rawLon(-122.3), 430, 0x01163000, "SEA", "SEATTLE", 0x0E00, 0, 130});
    appendRecord(navaids, {NAV_NDB, rawLat(-33.9), rawLon(151.2), 21, 0x00003445, "SY", "SYDNEY", 0x2100, 0, 75});
    appendRecord(navaids, {NAV_ILS, rawLat(51.47), rawLon(-0.45), 83, 0x01109000, "ILL", "HEATHROW 27L", 0xFF80, 0x4A00, 25, 1, 3});
    appendRecord(navaids, {NAV_APT, rawLat(40.64), rawLon(-73.78), 13, 0, "KJFK", "JOHN F KENNEDY INTL"});
    appendRecord(navaids, {NAV_FIX, rawLat(10), rawLon(10), 0, 0, "ABCDE", "ABCDE"});
    appendRecord(navaids, {NAV_ATIS, rawLat(35.5), rawLon(139.8), 0, 0x01281000, "", "HANEDA ATIS"});
    appendRecord(navaids, {0, rawLat(1), rawLon(1), 0, 0, "GONE", "DELETED"});
    writeSeed(folder, "navaids.dat", navaids);

    // Airway segments keep their far end where other records keep course and
    // range.
    std::vector<uint8_t> airways = cacheHeader();
    RawRecord jet{NAV_JRT, rawLat(47), rawLon(8), 0, 0, "J1", "UN871"};
    jet.at68 = rawLat(48);
    jet.at72 = rawLon(9);
    appendRecord(airways, jet);
    RawRecord victor = jet;
    victor.type = NAV_VAWY;
    victor.name = "V23";
    appendRecord(airways, victor);
    airways.resize(airways.size() + 40, 0x11);  // a truncated record at the end
    writeSeed(folder, "airways.dat", airways);

    writeSeed(folder, "empty.dat", cacheHeader());
    writeSeed(folder, "oldversion.dat", cacheHeader(1, 1));
    return 0;
}
