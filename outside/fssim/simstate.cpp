/*
 * Implements the simulated aircraft as a 0x10000-byte block of offset memory. The constructor
 * encodes the start state into the slots its row names, the accessors decode those same bytes, and
 * Answer copies request data directly in and out of them. Step reads heading, variation and
 * autopilot heading back from memory, turns and moves, then writes heading and position back, so a
 * position written by a request is where the next step starts. A write overlapping the autopilot
 * heading turns heading hold on for good. TrackRecord copies the raw position and heading bytes
 * into a fixed record.
 */
#include "simstate.h"

#include "fsvalues.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace fssim {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRad = kPi / 180.0;

// Alignment-free reads and writes of T at byte AT; callers keep AT + sizeof(T) within the memory.
template <typename T>
T load(const std::vector<unsigned char>& m, size_t at) {
    T v;
    std::memcpy(&v, m.data() + at, sizeof v);
    return v;
}

template <typename T>
void store(std::vector<unsigned char>& m, size_t at, T v) {
    std::memcpy(m.data() + at, &v, sizeof v);
}

int32_t get32(const unsigned char* at) {
    int32_t v;
    std::memcpy(&v, at, 4);
    return v;
}

// A 64-bit position value is a low unsigned dword followed by a high signed dword.
double position64(const std::vector<unsigned char>& m, size_t at) {
    return fsvalue::DecodePosition64(load<uint32_t>(m, at), load<int32_t>(m, at + 4));
}

// When the value cannot be encoded, the old bytes are left unchanged.
void setPosition64(std::vector<unsigned char>& m, size_t at, double value) {
    uint32_t low = 0;
    int32_t high = 0;
    if (!fsvalue::EncodePosition64(value, low, high)) return;
    store(m, at, low);
    store(m, at + 4, high);
}

// Signed difference TO - FROM in -180 .. 180.
double turnBetween(double from, double to) {
    double d = std::fmod(to - from, 360.0);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return d;
}

}  // namespace

SimAircraft::SimAircraft(const TFSInfo& row, const StartState& start, double turnRate)
    : row_(row), turnRate_(turnRate), memory_(kMemorySize, 0) {
    setPosition(start.lat, start.lon);
    // Altitude is stored in metres as the third position value, 16 bytes after latitude.
    setPosition64(memory_, size_t(slot(SlotPosition)) + 16, start.altitudeFt / fsvalue::FeetPerMetre);
    setHeading(start.heading);
    store(memory_, size_t(slot(SlotTas)), fsvalue::TasFromKnots(start.speedKt));
    store(memory_, size_t(slot(SlotMagVar) & 0xFFFF), fsvalue::MagVarToValue(start.variation));
}

void SimAircraft::setPosition(double lat, double lon) {
    const size_t at = size_t(slot(SlotPosition));
    setPosition64(memory_, at, fsvalue::LatitudeToUnits(lat));
    setPosition64(memory_, at + 8, fsvalue::LongitudeToUnits(lon));
}

void SimAircraft::setHeading(double degrees) { store(memory_, size_t(slot(SlotHeading)), fsvalue::HeadingToValue(degrees)); }

double SimAircraft::Lat() const { return fsvalue::LatitudeFromUnits(position64(memory_, size_t(slot(SlotPosition)))); }

double SimAircraft::Lon() const {
    return fsvalue::LongitudeFromUnits(position64(memory_, size_t(slot(SlotPosition)) + 8));
}

double SimAircraft::AltitudeFt() const {
    return fsvalue::AltitudeFeet(position64(memory_, size_t(slot(SlotPosition)) + 16));
}

double SimAircraft::Heading() const { return fsvalue::HeadingFromValue(load<uint32_t>(memory_, size_t(slot(SlotHeading)))); }

double SimAircraft::SpeedKt() const { return fsvalue::TasKnots(load<int32_t>(memory_, size_t(slot(SlotTas)))); }

double SimAircraft::Variation() const {
    return fsvalue::MagVarFromValue(load<uint16_t>(memory_, size_t(slot(SlotMagVar) & 0xFFFF)));
}

double SimAircraft::AutopilotHeading() const {
    return fsvalue::AutopilotHeadingDegrees(load<int32_t>(memory_, size_t(slot(SlotAutopilotHeading))));
}

// Walks the blocks in turn: each has id, offset and count dwords at bytes 0, 4 and 8, then COUNT
// data bytes, and the next block starts right after. Bounds are checked by subtraction so no sum
// can overflow. For example, offset 0xFFF0 with count 0x20 fails because 0x20 exceeds 0x10000 -
// 0xFFF0 = 0x10.
int SimAircraft::Answer(unsigned char* block, size_t size) {
    const size_t apHeading = size_t(slot(SlotAutopilotHeading));
    size_t at = 0;
    for (;;) {
        // The end marker needs only its 4-byte id, so the id is read before the full header is
        // required.
        if (size < 4 || at > size - 4) return 0;
        const int32_t id = get32(block + at);
        if (id == kIpcEnd) return 1;
        if (at > size - size_t(kIpcHeader)) return 0;
        const int32_t offset = get32(block + at + 4);
        const int32_t count = get32(block + at + 8);
        if (count < 0 || size_t(count) > size - at - size_t(kIpcHeader)) return 0;
        if (offset < 0 || size_t(offset) > kMemorySize || size_t(count) > kMemorySize - size_t(offset)) return 0;
        unsigned char* data = block + at + kIpcHeader;
        if (id == kIpcRead) {
            std::memcpy(data, memory_.data() + offset, size_t(count));
        } else if (id == kIpcWrite) {
            std::memcpy(memory_.data() + offset, data, size_t(count));
            // Heading hold turns on when any written byte overlaps the 4-byte autopilot heading;
            // even a 1-byte write at apHeading + 3 qualifies. Nothing here turns it off.
            if (size_t(offset) < apHeading + 4 && size_t(offset) + size_t(count) > apHeading) headingHold_ = true;
        } else {
            return 0;
        }
        at += size_t(kIpcHeader) + size_t(count);
    }
}

void SimAircraft::Step(double seconds) {
    double heading = Heading();
    if (headingHold_) {
        // The autopilot heading is magnetic, so adding the variation gives the true heading that
        // the stored heading is compared with.
        const double target = AutopilotHeading() + Variation();
        const double turn = turnBetween(heading, target);
        // The turn per step is limited to rate times seconds, and a negative rate counts as 0.
        // With 3 deg/s and 1 s, turning from 350 toward 10 wants 20 degrees and reaches 353.
        const double most = std::max(turnRate_, 0.0) * seconds;
        heading += std::clamp(turn, -most, most);
        heading = std::fmod(heading, 360.0);
        if (heading < 0) heading += 360;
        setHeading(heading);
    }
    // Along a great circle from the position on the heading; one minute of
    // arc is one nautical mile of the link's sphere.
    const double distanceDeg = SpeedKt() * seconds / 3600.0 / 60.0;
    // With no distance the position is left untouched and is not re-encoded.
    if (distanceDeg == 0) return;
    const double lat1 = Lat() * kRad, lon1 = Lon() * kRad, d = distanceDeg * kRad, h = heading * kRad;
    // The clamp stops rounding from pushing asin outside its domain.
    const double lat2 = std::asin(std::clamp(std::sin(lat1) * std::cos(d) + std::cos(lat1) * std::sin(d) * std::cos(h), -1.0, 1.0));
    const double lon2 = lon1 + std::atan2(std::sin(h) * std::sin(d) * std::cos(lat1), std::cos(d) - std::sin(lat1) * std::sin(lat2));
    setPosition(lat2 / kRad, lon2 / kRad);
}

// Bytes not written here stay zero. Position and heading are copied as raw memory bytes, not
// re-encoded.
std::array<unsigned char, kTrackRecordSize> SimAircraft::TrackRecord(uint32_t number) const {
    std::array<unsigned char, kTrackRecordSize> r{};
    std::memcpy(r.data(), &number, 4);
    const size_t position = size_t(slot(SlotPosition));
    std::memcpy(r.data() + 14, memory_.data() + position, 8);
    std::memcpy(r.data() + 22, memory_.data() + position + 8, 8);
    std::memcpy(r.data() + 30, memory_.data() + position + 16, 8);
    std::memcpy(r.data() + 38, memory_.data() + size_t(slot(SlotHeading)), 4);
    return r;
}

}  // namespace fssim
