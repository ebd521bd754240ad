// The enroute network of the scenery: named waypoints (fixes), jet routes and
// victor airways, as the fix and route import reads and writes them
// (TBglScanObject::BuildAirwayNetwork).
//
// Waypoints and airways sit in a chain of sections of files with the extended
// header: the int32 at 0xA4 is the file offset of the first section. A
// section is int32 id 1, int32 size (the next section follows at 8 + size),
// int32 kind (6 waypoints, 7 victor airway, 8 jet route), records from +16.
// A waypoint key is the two-character region followed by the ident.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace airwayfmt {
constexpr int64_t ChainOffset = 0xA4;  // file offset of the first section
constexpr int32_t SectionId = 1;
constexpr int32_t KindWaypoints = 6, KindVictorAirway = 7, KindJetRoute = 8;
constexpr int64_t SectionRecords = 16;  // first record of a section
constexpr int32_t WaypointRecordId = 0x10008;
constexpr int32_t AirwayNameRecordId = 0x10006;
constexpr int32_t AirwayPointRecordId = 0x11002;
constexpr size_t KeyLength = 7;
// Waypoint units: latitude in metres, longitude in 2^31 parts of 180 degrees.
constexpr double MetresPerDegree = 111130.5555555556;
inline double WaypointLatitude(int32_t metres) { return metres / MetresPerDegree; }
inline double WaypointLongitude(int32_t units) { return units * 180.0 / 2147483647.0; }
}  // namespace airwayfmt

#pragma pack(push, 1)
// One waypoint of the table: 28 bytes.
struct WaypointRecord {
    double Lat;
    double Lon;
    char Key[12];  // region and ident, NUL-terminated
};
#pragma pack(pop)
static_assert(sizeof(WaypointRecord) == 28, "WaypointRecord must be 28 bytes");

// TEXT with every blank replaced by "_" (keys and airway names).
std::string BlanksToUnderscores(std::string text);

// The waypoint table: every waypoint of the scenery under its upper-cased key
// (at most 11 characters). It is walked in the order the keys were first
// stored; a key stored again takes the later record and keeps its place.
// Looking a key up costs the same however many waypoints the table holds.
class TWaypointTable {
public:
    static constexpr size_t kMaxKey = sizeof(WaypointRecord::Key) - 1;

    // Stores a record of LAT, LON and KEY (cut to kMaxKey characters) under
    // the upper-cased key.
    void Add(std::string_view key, double lat, double lon);
    // The record stored under the upper-cased KEY, copied to OUT.
    bool Find(std::string_view key, WaypointRecord& out) const;
    size_t Count() const { return records_.size(); }
    // The record at POSITION of the table's order.
    WaypointRecord At(size_t position) const { return records_[position]; }
    void Clear();

    // Look-ups in bulk. Each look-up waits for memory (the table is far
    // larger than the caches); asking for the memory of many keys first lets
    // those waits overlap. A Probe is a key made ready once: upper-cased,
    // hashed, and its slot's memory asked for.
    struct Probe {
        uint64_t lo = 0, hash = 0;
        uint32_t hi = 0;
        bool valid = false;  // false for a key longer than kMaxKey
    };
    // KEY made ready; for a key longer than kMaxKey the probe of its first
    // kMaxKey characters is asked for, and it finds nothing.
    Probe Prepare(std::string_view key) const;
    // The position of the record stored under the probe's key, -1 when there is none.
    int64_t Position(const Probe& probe) const;
    // Add() of a prepared KEY (at most kMaxKey characters).
    void Add(const Probe& probe, std::string_view key, double lat, double lon);
    void PrefetchRecord(size_t position) const { __builtin_prefetch(&records_[position]); }
    // Makes room for COUNT more keys without growing on the way.
    void Reserve(size_t count);

private:
    // A slot holds its key beside the record's index, so that a look-up
    // touches one slot per probe and nothing else until it has found.
    struct Slot {
        uint64_t lo = 0;
        uint32_t hi = 0;
        uint32_t index = 0;  // record index + 1; 0 is empty
    };
    static uint64_t hashOf(uint64_t lo, uint32_t hi);
    // The slot of the upper-cased key LO, HI (NUL-padded to 12 bytes) of
    // HASH: where it is, or the empty slot where it would go.
    size_t slotOf(uint64_t hash, uint64_t lo, uint32_t hi) const;
    void grow();
    void rehash(size_t size);

    std::vector<WaypointRecord> records_;
    std::vector<Slot> slots_;
};

// The great-circle distance in metres (haversine, sphere of radius
// 6367311.808277459 m) from (LAT1, LON1) to (LAT2, LON2), degrees, and the
// initial true course there in degrees 0..360.
struct DistanceCourse {
    double Distance = 0;
    double Course = 0;
};
struct GeoPoint {
    double Lat = 0;
    double Lon = 0;
};
DistanceCourse DistanceAndCourse(const GeoPoint& from, const GeoPoint& to);
// The distance of DistanceAndCourse alone.
double GreatCircleDistance(const GeoPoint& from, const GeoPoint& to);
// A leg of a jet route goes to the database when the distance of its ends
// is greater than 0 and less than 3,000,000 m: the answer of that test on
// GreatCircleDistance, for every pair of points, without the trigonometry
// for ends that lie near each other.
constexpr double kLongestJetLeg = 3000000.0;
bool IsJetLeg(const GeoPoint& from, const GeoPoint& to);

// The route lines of the import's jet list and victor list: the airway name,
// then for each of its waypoints a blank and the waypoint key.
using RouteList = std::vector<std::string>;

// "%.4f" of VALUE (as printf writes it in the C locale) appended to OUT.
void AppendFixed4(std::string& out, double value);
// The same text written at OUT, which has room for kFixed4Max characters;
// returns the end of the text.
constexpr size_t kFixed4Max = 320;  // "-1.8e308" in full and four decimals
char* WriteFixed4(char* out, double value);
