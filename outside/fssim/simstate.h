// The simulated aircraft of fssim and the request blocks it answers.
//
// The aircraft lives in the simulator's offset memory (0x10000 bytes), on
// the offsets of its window class's row: position (latitude, longitude,
// altitude as 64-bit position values) at slot 1, heading at slot 7, true
// airspeed at slot 8, magnetic variation at slot 9. Requests read and write
// that memory directly, so a written position is where the aircraft flies
// on from. A write that touches the autopilot heading (slot 13) sets the
// autopilot heading and engages heading hold: from then on each step turns
// the aircraft toward it at the turn rate.
#pragma once
#include "fsipc.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fssim {

inline constexpr size_t kMemorySize = 0x10000;
inline constexpr size_t kTrackRecordSize = 80;

struct StartState {
    double lat = 47.4647, lon = 8.5492;  // degrees
    double altitudeFt = 5000;
    double heading = 0;                  // degrees true
    double speedKt = 120;                // true airspeed
    double variation = 0;                // degrees, east positive
};

class SimAircraft {
public:
    SimAircraft(const TFSInfo& row, const StartState& start, double turnRate);

    // Answers the request blocks in BLOCK (SIZE bytes) against the offset
    // memory: reads are filled in place, writes applied. Returns 1 when every
    // block up to the end marker was valid, else 0 (the blocks before the
    // faulty one have been answered or applied). Never reads or writes
    // outside BLOCK or the memory.
    int Answer(unsigned char* block, size_t size);

    // Flies SECONDS: turns toward the autopilot heading under heading hold,
    // then moves along the heading at the true airspeed.
    void Step(double seconds);

    // The aircraft as the memory holds it.
    double Lat() const;
    double Lon() const;
    double AltitudeFt() const;
    double Heading() const;
    double SpeedKt() const;
    double Variation() const;
    bool HeadingHold() const { return headingHold_; }
    double AutopilotHeading() const;  // magnetic degrees

    // One 80-byte track record of the current position: record number at 0,
    // latitude units at 14 (low dword) / 18 (high dword), longitude units at
    // 22 / 26, altitude (metres) at 30 / 34, heading value at 38.
    std::array<unsigned char, kTrackRecordSize> TrackRecord(uint32_t number) const;

    const std::vector<unsigned char>& Memory() const { return memory_; }

private:
    int32_t slot(int n) const { return row_.Slot(n); }
    void setPosition(double lat, double lon);
    void setHeading(double degrees);

    const TFSInfo& row_;
    double turnRate_;
    bool headingHold_ = false;
    std::vector<unsigned char> memory_;
};

}  // namespace fssim
