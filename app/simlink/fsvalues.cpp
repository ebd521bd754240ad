/*
 * Converts each raw simulator value to degrees, feet or knots and back, one standalone function
 * per direction with no shared state. Decoders fold angles into a signed range or 0 .. below 360.
 * Encoders answer non-finite input with false or 0, and wrap or clamp the rest so that no double
 * is cast to an integer it cannot hold.
 */
#include "fsvalues.h"

#include <cmath>

namespace fsvalue {

namespace {
constexpr double kTwo32 = 4294967296.0;
constexpr double kTwo31 = 2147483648.0;
}  // namespace

double DecodePosition64(uint32_t low, int32_t high) { return double(high) + double(low) / kTwo32; }

bool EncodePosition64(double value, uint32_t& low, int32_t& high) {
    if (!std::isfinite(value)) return false;
    // The fixed-point number, rounded to the nearest 2^-32 (halves to even);
    // scaling by a power of two is exact.
    const double fixed = std::nearbyint(value * kTwo32);
    // FIXED must lie in -2^63 .. below 2^63 so that the whole part fits int32_t; for 1.5 FIXED is
    // 1.5 * 2^32, giving high 1 and low 0x80000000.
    if (fixed < -kTwo31 * kTwo32 || fixed >= kTwo31 * kTwo32) return false;
    const double whole = std::floor(fixed / kTwo32);
    high = int32_t(whole);
    low = uint32_t(fixed - whole * kTwo32);
    return true;
}

double LatitudeFromUnits(double units) { return units * 90.0 / LatitudeUnitsPer90; }

double LatitudeToUnits(double degrees) { return degrees * LatitudeUnitsPer90 / 90.0; }

double LongitudeFromUnits(double units) {
    double degrees = units * 360.0 / LongitudeUnitsPerTurn;
    // 3 * 2^30 units give 270 degrees, then -90.
    if (degrees > 180) degrees -= 360;
    return degrees;
}

double NormalizeLongitude(double degrees) {
    if (!std::isfinite(degrees)) return degrees;
    if (degrees >= -180 && degrees < 180) return degrees;
    double r = std::fmod(degrees + 180.0, 360.0);
    if (r < 0) r += 360.0;
    r -= 180.0;
    // Adding 360 to a tiny negative remainder can round to exactly 360, which gives 180 here; that
    // is returned as -180 to keep the range half-open.
    return r >= 180.0 ? -180.0 : r;
}

double LongitudeToUnits(double degrees) { return NormalizeLongitude(degrees) * LongitudeUnitsPerTurn / 360.0; }

double AltitudeFeet(double metres) { return metres * FeetPerMetre; }

double HeadingFromValue(uint32_t value) {
    double degrees = double(value) * 360.0 / kTwo32;
    if (degrees > 180) degrees -= 360;
    if (degrees < 0) degrees += 360;
    return degrees;
}

uint32_t HeadingToValue(double degrees) {
    if (!std::isfinite(degrees)) return 0;
    double d = std::fmod(degrees, 360.0);
    if (d < 0) d += 360.0;
    const double v = std::nearbyint(d * kTwo32 / 360.0);
    // A degree value just under 360 can round up to 2^32; it wraps to 0 instead of overflowing the
    // cast.
    return v >= kTwo32 ? 0u : uint32_t(v);
}

// A value of 12800 is 50 m/s, 180000 m an hour, about 97.18 knots.
double TasKnots(int32_t value) { return double(value) / 256.0 * 3600.0 / MetresPerNmOfTheLink; }

int32_t TasFromKnots(double knots) {
    if (!std::isfinite(knots)) return 0;
    const double v = std::nearbyint(knots * MetresPerNmOfTheLink / 3600.0 * 256.0);
    // Speeds out of range saturate, since casting them would be undefined.
    if (v >= kTwo31) return INT32_MAX;
    if (v < -kTwo31) return INT32_MIN;
    return int32_t(v);
}

double MagVarFromValue(uint16_t value) {
    double degrees = double(value) * 360.0 / 65536.0;
    if (degrees > 180) degrees -= 360;
    return degrees;
}

uint16_t MagVarToValue(double degrees) {
    if (!std::isfinite(degrees)) return 0;
    double d = std::fmod(degrees, 360.0);
    if (d < 0) d += 360.0;
    const double v = std::nearbyint(d * 65536.0 / 360.0);
    return v >= 65536.0 ? 0 : uint16_t(v);
}

int32_t AutopilotHeadingValue(double magneticCourse) {
    if (!std::isfinite(magneticCourse)) return 0;
    // fmod keeps the sign, so the result stays within about plus or minus 131072: 90 gives 16384
    // and -90 gives -16384.
    return int32_t(std::nearbyint(std::fmod(magneticCourse, 720.0) * 65536.0 / 360.0));
}

double AutopilotHeadingDegrees(int32_t value) {
    // -16384 becomes -90, then 270.
    double d = std::fmod(double(value) * 360.0 / 65536.0, 360.0);
    if (d < 0) d += 360.0;
    return d;
}

}  // namespace fsvalue
