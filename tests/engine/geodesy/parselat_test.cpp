/*
 * Table-driven checks of ParseLat, which turns latitude or longitude text into decimal degrees and
 * returns 0 or an error code. Each case gives the text, the axis, the expected code and the
 * expected value; every rejected case expects the output to be set to 0. The inputs cover
 * hemisphere letters, signs, the d/m, colon and symbol separators, decimal commas, blanks and the
 * range limits.
 */
#include "navengine.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
    const char* text;
    int isLongitude;
    int code;
    double value;
};

// The axis flag sets the limit: 90 for latitude, 180 for longitude. So "91:00" passes as a
// longitude and fails with code 9 as a latitude.
constexpr int kLat = 0, kLon = 1;

// Rejections by code, as the cases show: 1 empty, 12 blank only, 2 stray character, 5 decimal out
// of range, 6 bad degrees part, 9 degrees out of range, 7 bad minutes, 10 minutes of 60 or more, 8
// bad seconds, 11 seconds over 60, 13 too many parts.
const Case kCases[] = {
    // accepted
    {"N45:30", kLat, 0, 45.5},
    {"45d30m", kLat, 0, 45.5},
    {"45D30M", kLat, 0, 45.5},
    {"-12.5", kLat, 0, -12.5},
    {"W 122:15:30", kLon, 0, -(122 + 15 / 60.0 + 30 / 3600.0)},
    {"S33:52:10", kLat, 0, -(33 + 52 / 60.0 + 10 / 3600.0)},
    {"s33:52:10s", kLat, 0, -(33 + 52 / 60.0 + 10 / 3600.0)},
    {"91:00", kLon, 0, 91},
    {"E12,5", kLon, 0, 12.5},
    {"S12.5", kLat, 0, -12.5},
    {"+7", kLat, 0, 7},
    {"45:30,5", kLat, 0, 45 + 30.5 / 60},
    {"45*30'15\"", kLat, 0, 45 + 30 / 60.0 + 15 / 3600.0},
    {"45\xb0" "30'", kLat, 0, 45.5},         // single-byte degree sign
    {"45\xc2\xb0" "30'", kLat, 0, 45.5},     // the same sign in UTF-8
    {"45:30:15.5", kLat, 0, 45 + 30 / 60.0 + 15.5 / 3600.0},
    {"45:", kLat, 0, 45},
    {"  N 45 : 30  \r\n", kLat, 0, 45.5},
    {"12.25\xa0", kLat, 0, 12.25},            // trailing high byte dropped
    {"90", kLat, 0, 90},
    {"-180:00", kLon, 0, -180},
    // rejected
    {"", kLat, 1, 0},
    {"   ", kLat, 12, 0},
    {"ss", kLat, 2, 0},                      // a hemisphere letter alone
    {"12x", kLat, 2, 0},
    {"1.2.3", kLat, 2, 0},
    {"+-5", kLat, 2, 0},
    {"95.5", kLat, 5, 0},
    {"180.01", kLon, 5, 0},
    {"N:30", kLat, 6, 0},
    {"4a:30", kLat, 6, 0},
    {"4.5:30", kLat, 6, 0},
    {"91:00", kLat, 9, 0},
    {"181:00:00", kLon, 9, 0},
    {"90:30", kLat, 9, 0},                   // minutes past the pole
    {"45:3a", kLat, 7, 0},
    {"45:30.5:10", kLat, 7, 0},              // decimal minutes need the short form
    {"45:75", kLat, 10, 0},
    {"45:60", kLat, 10, 0},
    {"45:30:x", kLat, 8, 0},
    {"45:30:61", kLat, 11, 0},
    {"1:2:3:4", kLat, 13, 0},
};

TEST(ParseLat, AcceptsAndRejects) {
    for (const auto& c : kCases) {
        // ParseLat takes a non-const char pointer, so each case passes a writable copy rather than
        // the literal.
        std::string buffer = c.text;
        // Presetting the output to 1234.5 shows that rejection writes 0 rather than leaving it
        // untouched.
        double out = 1234.5;
        EXPECT_EQ(ParseLat(buffer.data(), &out, c.isLongitude), c.code)
            << '"' << c.text << "\" longitude=" << c.isLongitude;
        EXPECT_NEAR(out, c.value, 1e-12) << '"' << c.text << '"';
    }
}

TEST(ParseLat, NullTextIsEmpty) {
    double out = 3;
    // A null pointer is reported like an empty string, with code 1 and output 0.
    EXPECT_EQ(ParseLat(nullptr, &out, 0), 1);
    EXPECT_EQ(out, 0.0);
}

}  // namespace
