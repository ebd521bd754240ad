// The simulator's flight track files (FLTREC data files): 80-byte records,
// one per recorded position. No widgets, so the reader can be driven on its
// own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One point of an imported flight track: its number in the track and its
// position in degrees (20 bytes, as the main window keeps them).
#pragma pack(push, 1)
struct FlightTrackEntry {
    int32_t Number;
    double Lat;
    double Lon;
};
#pragma pack(pop)
static_assert(sizeof(FlightTrackEntry) == 20, "a track entry is 20 bytes");

inline constexpr size_t kTrackRecordSize = 80;

struct FlightTrackFile {
    enum Status { Read, CantOpen, CantRead, CantClose };
    Status status = Read;
    int error = 0;                         // the system's code of the failure
    std::vector<FlightTrackEntry> entries; // the whole records, numbered from 0
    size_t leftover = 0;                   // bytes after the last whole record
};
// Reads the 80-byte records of PATH: latitude units at 14 (low dword) / 18
// (high dword), longitude units at 22 / 26, both 64-bit position values.
FlightTrackFile ReadFlightTrack(const std::string& path);
