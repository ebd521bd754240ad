// Test scenery, written byte by byte from the scenery formats: BGL files with
// chosen navaids, airports, a magnetic variation table, FS98 runway records,
// facility data and waypoint and airway sections; their compressed form (through the bglzip tool); scenery.cfg
// files; VIS files and BSTINFO files. Independent of the scanner's code, so
// tests hand the scanner exactly the bytes they mean.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace krvtest {

using Bytes = std::vector<uint8_t>;

// ---- units of the classic sections ----
int32_t rawLatitude(double degrees);   // degrees x 5000875 / 90, nearest
int32_t rawLongitude(double degrees);  // degrees x 2^24 / 360, nearest
int16_t angleWord(double degrees);     // degrees x 65536 / 360, nearest, as signed

// ---- records ----
struct VorRecord {           // type 4 VOR, 5 or 6 ILS
    int channel = 0;         // frequency 108 + channel x 0.05 MHz
    uint8_t type = 4;
    uint8_t rangeCode = 0;
    int16_t magVarWord = 0;
    uint8_t flags = 0;
    int32_t lat = 0, lon = 0;  // raw int24 (for an ILS: not used)
    int16_t alt = 0;
    int16_t courseWord = 0;    // ILS localizer heading
    std::string ident, name;   // 5 and 24 characters at most
    int32_t ilsLat = 0, ilsLon = 0;
    int16_t ilsAlt = 0;
};

struct NdbRecord {
    uint8_t a = 0, b = 0, c = 0;  // BCD tens/units, hundreds, tenths
    int32_t lat = 0, lon = 0;
    int16_t alt = 0;
    uint8_t rangeCode = 0;
    std::string ident, name;
};
// A, B, C of an NDB frequency in kHz (e.g. 344.5).
void ndbFrequency(double kHz, NdbRecord& r);

struct AtisRecord {
    uint8_t a = 0, b = 0;     // BCD tenths/hundredths, tens/units of MHz - 100
    int32_t lat = 0, lon = 0;
    uint8_t range = 0;
    int16_t length = 16;      // record length (steps to the next record)
};
// A and B of an ATIS frequency in MHz (e.g. 127.85).
void atisFrequency(double mhz, AtisRecord& r);

struct MarkerRecord {
    uint8_t type = 4;          // 4 inner, 5 middle, 6 outer, 7 stepped over
    int32_t lat = 0, lon = 0;
    int16_t alt = 0;
    uint8_t length = 12;
};

struct AirportRecord {
    double lat = 0, lon = 0;   // raw units, written as fix24.8
    int32_t alt256 = 0;        // metres x 256
    std::string name;
};

struct Fs98Runway {
    double latMetres = 0;      // fix32.16
    double rawLon = 0;         // fix24.16
    double altMetres = 0;      // ufix16.16
    int16_t headingWord = 0;
    int16_t length = 0, width = 0;
    uint8_t number = 0;        // with the side code (+64 L, +128 R, +192 C)
    uint8_t surface = 0;
};

// ---- facility data of the extended header ----
// Facility units: latitude in metres north (degrees x 10001750 / 90),
// longitude in 2^31 parts of 180 degrees; both nearest.
int32_t facilityLatitude(double degrees);
int32_t facilityLongitude(double degrees);

// One facility record: its id and the bytes after id and length.
struct FacilityRecord {
    uint32_t id = 0;
    Bytes body;
};
// Airport (0x10001): position, altitude in metres, ICAO ident (4 characters).
FacilityRecord facilityAirport(double lat, double lon, int32_t altMetres, const std::string& icao);
struct FacilityRunway {
    double lat = 0, lon = 0;
    int32_t altMetres = 0;
    double heading = 0;  // degrees, stored as degrees x 65536 x 182.04
    int16_t length = 0, width = 0;
    int32_t side = 0;    // 1 L, 2 R, 3 C, 4 helipad
    uint8_t number = 0;  // 37..40 stand for 36, 9, 13, 4
    uint8_t surface = 0;
};
FacilityRecord facilityRunway(const FacilityRunway& r);  // 0x10002
// Communication frequency (0x20001) of KIND (1 ATIS) in MHz.
FacilityRecord facilityComm(double mhz, int32_t kind);

struct FacilityBlock {
    uint32_t id = 0x30002;
    uint32_t kind = 0x50001;  // facility records; other kinds are stepped over
    std::string name;         // facility name, 24 characters at most
    uint32_t dataMagic = 1;   // the int32 that starts the records
    std::vector<FacilityRecord> records;
};
struct FacilitySection {
    uint32_t id = 0x30001;
    uint32_t language = 0x409;
    std::vector<FacilityBlock> blocks;
};

// ---- waypoint and airway sections of the extended header ----
// Waypoint units: latitude in metres north (degrees x 111130.5555555556),
// longitude in 2^31 parts of 180 degrees; both nearest.
int32_t waypointLatitude(double degrees);
int32_t waypointLongitude(double degrees);

struct WaypointEntry {
    int32_t lat = 0, lon = 0;  // waypoint units
    std::string key;           // region and ident, a 7-byte field (NUL-padded)
};
// One section of the chain whose file offset is at 0xA4: id 1, size, kind,
// then from +16 the kind's records.
struct AirwaySection {
    uint32_t kind = 6;                     // 6 waypoints, 7 victor airway, 8 jet route
    std::vector<WaypointEntry> waypoints;  // kind 6: records 0x10008 of 36 bytes
    std::string name;                      // kinds 7, 8: the 0x10006 record's name
    std::vector<std::string> keys;         // kinds 7, 8: records 0x11002 of 16 bytes
};
// A waypoint section / a jet route / a victor airway.
AirwaySection waypointSection(const std::vector<WaypointEntry>& waypoints);
AirwaySection jetRoute(const std::string& name, const std::vector<std::string>& keys);
AirwaySection victorAirway(const std::string& name, const std::vector<std::string>& keys);

// Where build() put each section (file offsets; 0 when absent).
struct SceneryLayout {
    uint32_t vorIls = 0, fs98Runways = 0, airports = 0, atis = 0, ndb = 0, markers = 0, magVar = 0;
    uint32_t facilities = 0;  // the first facility section
    std::vector<uint32_t> airwaySections;  // each section of the waypoint and airway chain
    uint32_t end = 0;
};

// A BGL file: the header (0x100 bytes), then the FS98 runway section, the
// airport, VOR/ILS, ATIS, NDB and marker sections, the variation table and
// the facility data.
struct SceneryBuilder {
    std::vector<VorRecord> vors;
    std::vector<NdbRecord> ndbs;
    std::vector<AtisRecord> atis;
    std::vector<MarkerRecord> markers;
    std::vector<std::vector<AirportRecord>> airportGroups;
    std::vector<Fs98Runway> fs98Runways;
    size_t recordsPerBlock = 0;  // 0: one block per list
    // When set, the variation table holds magVar(lat, lon) for every degree.
    std::function<int16_t(int lat, int lon)> magVar;
    bool extendedMarker = false;  // set by itself when there are facility sections
    // Facility sections after the classic ones; the block data follow the
    // sections. FACILITYFLAG goes to 0x90 (1: facility data present).
    std::vector<FacilitySection> facilities;
    int32_t facilityFlag = 1;
    // Waypoint and airway sections, chained in this order after everything
    // else and ended by an int32 0; the chain's offset goes to 0xA4 and the
    // extended marker is set.
    std::vector<AirwaySection> airways;
    size_t padding = 0;  // zero bytes between the header and the first section

    Bytes build(SceneryLayout* layout = nullptr) const;
};

// Little-endian patching of built files.
void put16(Bytes& b, size_t at, uint16_t v);
void put32(Bytes& b, size_t at, uint32_t v);
uint32_t get32(const Bytes& b, size_t at);

// Writes BYTES to PATH in bglzip32's compressed form by running the bglzip
// tool (TOOL is its path). False when the tool failed.
bool writeCompressed(const std::string& tool, const std::string& path, const Bytes& bytes);

// ---- scenery libraries ----
struct CfgArea {
    std::string section;  // "Area.001"
    std::string title, local, remote;
    bool hasLocal = true;  // false: no Local line at all
};
std::string sceneryCfg(const std::vector<CfgArea>& areas);

struct VisEntryA {
    uint8_t byte1 = 0, byte2 = 0;
    std::string path, title;
};
struct VisEntryB {
    uint8_t byte2 = 0;
    std::string path, bstInfoDir;
};
// A VIS file: 36-byte header, list A, list B. JUNK bytes (not 1) are put
// before the first entry of each list; NONULATEND leaves the last text of the
// file without its NUL.
Bytes visFile(const std::vector<VisEntryA>& listA, const std::vector<VisEntryB>& listB,
              size_t junk = 0, bool noNulAtEnd = false);

// A BSTINFO file whose title starts at byte 24.
Bytes bstInfo(const std::string& title, bool nul = true);

}  // namespace krvtest
