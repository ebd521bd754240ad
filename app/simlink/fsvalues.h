// The simulator's values as the link reads and writes them: 64-bit position
// values, latitude and longitude units, altitude, heading, true airspeed,
// magnetic variation and the autopilot heading.
//
// A 64-bit position value is a signed fixed-point number with 32 bits of
// fraction, kept as a low dword L (the fraction) and a high dword H (the
// signed integer part below it): value = H + L / 2^32, that is the 64-bit
// two's complement number H:L divided by 2^32. Written as H = the value
// rounded down to a whole number and L = the rest times 2^32, rounded. So
// -0.25 is H = -1, L = 0xC0000000, and every value between -2^31 and 2^31
// keeps its sign, those between -1 and 0 included.
#pragma once
#include <cstdint>

namespace fsvalue {

// ---- 64-bit position values ----
double DecodePosition64(uint32_t low, int32_t high);
// False (LOW and HIGH unchanged) when VALUE is not finite or its rounded
// fixed-point form is outside -2^31 .. 2^31 - 2^-32.
bool EncodePosition64(double value, uint32_t& low, int32_t& high);

// ---- position units ----
// Latitude unit: 90 / 10001750 degree; longitude unit: 360 / 2^32 degree.
inline constexpr double LatitudeUnitsPer90 = 10001750.0;
inline constexpr double LongitudeUnitsPerTurn = 4294967296.0;

double LatitudeFromUnits(double units);
double LatitudeToUnits(double degrees);
// Degrees from units, minus 360 when above 180.
double LongitudeFromUnits(double units);
// Units of LONGITUDE taken into -180 .. below 180 first (180 is -180), so
// that every longitude has a value a signed integer part can hold.
double LongitudeToUnits(double degrees);
// Longitude brought into -180 .. below 180 (NaN and infinities as they are).
double NormalizeLongitude(double degrees);

// ---- the other values ----
inline constexpr double FeetPerMetre = 3.28084;
double AltitudeFeet(double metres);
// Degrees of a 32-bit heading value (value * 360 / 2^32), in 0 .. below 360.
double HeadingFromValue(uint32_t value);
uint32_t HeadingToValue(double degrees);
// Knots of a true airspeed value (metres per second * 256).
inline constexpr double MetresPerNmOfTheLink = 1852.1759;  // 111130.5556 / 60
double TasKnots(int32_t value);
int32_t TasFromKnots(double knots);
// Degrees of a 16-bit magnetic variation value: value * 360 / 65536, minus
// 360 above 180 (east positive: magnetic = true - variation).
double MagVarFromValue(uint16_t value);
uint16_t MagVarToValue(double degrees);
// The autopilot heading value of a magnetic course: round(course * 65536 / 360).
int32_t AutopilotHeadingValue(double magneticCourse);
double AutopilotHeadingDegrees(int32_t value);

}  // namespace fsvalue
