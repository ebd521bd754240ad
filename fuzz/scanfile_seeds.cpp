// Writes the seed corpus of fuzz_scanfile into the folder given: small
// scenery files with every kind of section, made by the tests' generator.
#include "scenerygen.h"

#include <cstdio>
#include <fstream>
#include <string>

using namespace krvtest;

namespace {

// Opens in truncate mode, so running again replaces an earlier seed of the same name instead of
// appending to it.
void write(const std::string& folder, const std::string& name, const Bytes& bytes) {
    std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Every VOR made here shares one position, name and ident, and its ILS position equals the station
// position; only the channel and type differ between calls.
VorRecord vor(int channel, uint8_t type) {
    VorRecord v;
    v.channel = channel;
    v.type = type;
    v.rangeCode = 36;
    v.flags = 230;
    v.lat = rawLatitude(47.5);
    v.lon = rawLongitude(-122.3);
    v.ident = "SEA";
    v.name = "SEATTLE";
    v.ilsLat = v.lat;
    v.ilsLon = v.lon;
    return v;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];

    SceneryBuilder navaids;
    // The fourth VOR repeats the first exactly, and the NDBs and ATIS records below are each
    // listed twice, so duplicate removal has repeats to find.
    navaids.vors = {vor(116, 4), vor(38, 5), vor(40, 6), vor(116, 4)};
    NdbRecord n;
    ndbFrequency(344.5, n);
    n.lat = rawLatitude(47);
    n.lon = rawLongitude(8);
    n.rangeCode = 2;
    n.ident = "AB";
    navaids.ndbs = {n, n};
    AtisRecord a;
    atisFrequency(127.85, a);
    a.lat = rawLatitude(-33.9);
    a.lon = rawLongitude(151.2);
    navaids.atis = {a, a};
    navaids.markers = {MarkerRecord{4, 1000, 1000, 10, 12}, MarkerRecord{7, 1, 1, 1, 20},
                       MarkerRecord{6, 2000, 2000, 20, 10}};
    // With one record per block, even these few records span several blocks.
    navaids.recordsPerBlock = 1;
    write(folder, "navaids.bgl", navaids.build());

    SceneryBuilder airports;
    // There are two airport groups. The second entry of the first group has fractional raw
    // coordinates, zero altitude and a name starting with a hyphen.
    airports.airportGroups = {{AirportRecord{2636000, -5699000, 130 * 256, "KSEA - RUNWAY 16L"},
                               AirportRecord{1000.5, -1000.25, 0, "-Hyphen"}},
                              {AirportRecord{-1886441, 7046431, 5 * 256, "Sydney (created by x)"}}};
    airports.extendedMarker = true;
    write(folder, "airports.bgl", airports.build());

    SceneryBuilder runways;
    Fs98Runway w;
    w.latMetres = 5271000.25;
    w.rawLon = -5699000.5;
    w.altMetres = 130.5;
    w.headingWord = -16384;
    w.length = 8000;
    w.width = 150;
    w.number = 0xC9;
    w.surface = 2;
    Fs98Runway w2 = w;
    w2.number = 0x09;
    // The first runway is listed twice; w2 differs from it only in number.
    runways.fs98Runways = {w, w2, w};
    runways.ndbs = {n};
    write(folder, "fs98runways.bgl", runways.build());

    // A builder with nothing set gives a file with no records.
    write(folder, "header.bgl", SceneryBuilder{}.build());
    return 0;
}
