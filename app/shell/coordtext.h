// Latitudes and longitudes as text and back. Degrees, north and east
// positive. "." is the decimal separator whatever the locale. Texts are UTF-8
// (the degree sign is "°").
#pragma once
#include <array>
#include <string>
#include <string_view>

inline constexpr int CoordLatitude = 1;   // FormatLatLon kinds
inline constexpr int CoordLongitude = 2;

// "N47° 30' 15.00"" (latitude: N/S and two-digit degrees) or
// "W122° 15' 0.00"" (longitude: E/W and three-digit degrees). Any kind other
// than CoordLatitude is written as a longitude. An infinite or NaN value
// gives an empty text.
std::string FormatLatLon(int kind, double value);

// The signed colon form of entry fields: mode 1 "+47:30:15.00"
// (degrees:minutes:seconds), any other mode "+47:30.250" (degrees:minutes with
// three decimals, truncated). An infinite or NaN value gives an empty text.
std::string FormatCoordinate(int mode, double value);

// Codes of ParseCoordinate; CoordinateErrorText[code] is the message.
enum CoordError : int {
    CoordOk = 0,
    CoordEmpty = 1,
    CoordBadDecimal = 2,
    CoordBadDegreesUnused = 3,  // never produced by ParseCoordinate
    CoordBadMinutesUnused = 4,  // never produced by ParseCoordinate
    CoordDecimalRange = 5,
    CoordBadDegrees = 6,
    CoordBadMinutes = 7,
    CoordBadSeconds = 8,
    CoordDegreesRange = 9,
    CoordMinutesRange = 10,
    CoordSecondsRange = 11,
    CoordInternal = 12,
    CoordFieldCount = 13,
};

namespace coordtext_detail {
inline constexpr const char* kBadDegrees = "Invalid degrees value";
inline constexpr const char* kBadMinutes = "Invalid minutes value";
}  // namespace coordtext_detail

inline constexpr std::array<const char*, 14> CoordinateErrorText = {
    "Success",
    "String cannot be empty",
    "Invalid decimal value",
    coordtext_detail::kBadDegrees,
    coordtext_detail::kBadMinutes,
    "Decimal value out of range",
    coordtext_detail::kBadDegrees,
    coordtext_detail::kBadMinutes,
    "Invalid seconds value",
    "Degrees value out of range",
    "Minutes value out of range",
    "Seconds value out of range",
    "Internal error",
    "Invalid number of fields",
};

// Reads what a user typed into a coordinate field: decimal degrees ("47.5",
// "-12,5", "N47.5", "W122.25"), degrees:minutes ("N47:30", "47d30.5m") or
// degrees:minutes:seconds ("47d30m15s", "S33° 52' 10""). Returns a CoordError
// code; VALUE is set on success and is 0 after any error. ISLONGITUDE selects
// the limit (180 instead of 90).
int ParseCoordinate(std::string_view text, double& value, bool isLongitude);
