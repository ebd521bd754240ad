/*
 * Checks the coordinate text routines: ParseCoordinate reads decimal degrees and
 * degree:minute:second forms into degrees, returning a code and zeroing the value on any error.
 * FormatLatLon writes hemisphere-lettered degrees, minutes and seconds, and FormatCoordinate
 * writes signed colon forms selected by a mode number. Parameter tables hold the parse and format
 * cases; further tests read formatted text back, run under a decimal-comma locale, and check the
 * error texts.
 */
#include "shell/coordtext.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <locale>
#include <string>

namespace {

// One parse case; the longitude flag picks the range checks and allows E and W.
struct ParseCase {
    const char* text;
    bool longitude;
    int code;
    double value;  // expected on success
};

class ParseTable : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseTable, CodeAndValue) {
    const ParseCase& c = GetParam();
    // Starts away from 0, so an error that leaves the value untouched fails the check.
    double v = 123.0;  // any error must reset it
    int code = ParseCoordinate(c.text, v, c.longitude);
    // On failure, shows the text of the code actually returned.
    EXPECT_EQ(code, c.code) << CoordinateErrorText[size_t(code)];
    if (c.code == CoordOk)
        EXPECT_NEAR(v, c.value, 1e-9);
    else
        EXPECT_EQ(v, 0.0);
}

// Names for the longitude flag, so the tables read as latitude or longitude.
constexpr bool LAT = false, LON = true;

// Commas serve as decimal points, hemisphere letters work in either case, S and W negate, and
// blanks inside a field close up, so "45:3 0" reads as 45:30.
INSTANTIATE_TEST_SUITE_P(Forms, ParseTable, testing::Values(
    // decimal degrees
    ParseCase{"12,5", LAT, CoordOk, 12.5},
    ParseCase{"-12.5", LAT, CoordOk, -12.5},
    ParseCase{"  N47.5\t", LAT, CoordOk, 47.5},
    ParseCase{"s12.5", LAT, CoordOk, -12.5},
    ParseCase{"w12.5", LON, CoordOk, -12.5},
    ParseCase{"e12.5", LON, CoordOk, 12.5},
    ParseCase{".5", LAT, CoordOk, 0.5},
    ParseCase{"-.5", LAT, CoordOk, -0.5},
    ParseCase{"5.", LAT, CoordOk, 5},
    ParseCase{"90", LAT, CoordOk, 90},
    ParseCase{"91", LON, CoordOk, 91},
    ParseCase{"47d", LAT, CoordOk, 47},
    // degrees:minutes and degrees:minutes:seconds
    ParseCase{"N47:30", LAT, CoordOk, 47.5},
    ParseCase{"n47:30", LAT, CoordOk, 47.5},
    ParseCase{"W122:15", LON, CoordOk, -122.25},
    ParseCase{"E10:30", LON, CoordOk, 10.5},
    ParseCase{"47d30m15s", LAT, CoordOk, 47 + 30 / 60.0 + 15 / 3600.0},
    ParseCase{"47:30*", LAT, CoordOk, 47.5},
    ParseCase{"45:3 0", LAT, CoordOk, 45.5},
    ParseCase{"45:30,5", LAT, CoordOk, 45 + 30.5 / 60},
    ParseCase{"45:30::", LAT, CoordOk, 45.5},
    ParseCase{"N45\u00B030'15\"", LAT, CoordOk, 45 + 30 / 60.0 + 15 / 3600.0},  // UTF-8 degree sign
    ParseCase{"S33\xB0 52' 10\"", LAT, CoordOk, -(33 + 52 / 60.0 + 10 / 3600.0)},  // single-byte 0xB0
    ParseCase{"12\xF8 30", LAT, CoordOk, 12.5},                                  // single-byte 0xF8
    ParseCase{"10:60.2", LAT, CoordOk, 10 + 59.9999 / 60},
    ParseCase{"10:60.4999", LAT, CoordOk, 10 + 59.9999 / 60},
    ParseCase{"45:30:59.99", LAT, CoordOk, 45.5 + 59.99 / 3600},
    ParseCase{"90:00", LAT, CoordOk, 90},
    ParseCase{"-0:30", LAT, CoordOk, -0.5}));

// Empty text and text of blanks only get different codes; a hemisphere letter that does not fit
// the flag, as W on a latitude, is a degrees range error.
INSTANTIATE_TEST_SUITE_P(Errors, ParseTable, testing::Values(
    ParseCase{"", LAT, CoordEmpty, 0},
    ParseCase{"   ", LAT, CoordInternal, 0},
    ParseCase{"\t\r\n", LAT, CoordInternal, 0},
    ParseCase{":", LAT, CoordInternal, 0},
    ParseCase{"S 33 30 0", LAT, CoordDecimalRange, 0},  // blanks close up: -33300
    ParseCase{"47 30", LAT, CoordDecimalRange, 0},
    ParseCase{"91", LAT, CoordDecimalRange, 0},
    ParseCase{"-90.0001", LAT, CoordDecimalRange, 0},
    ParseCase{"180.5", LON, CoordDecimalRange, 0},
    ParseCase{"12a", LAT, CoordBadDecimal, 0},
    ParseCase{"1e5", LAT, CoordBadDecimal, 0},
    ParseCase{"+", LAT, CoordBadDecimal, 0},      // nothing to read is no number
    ParseCase{"1.2.3", LAT, CoordBadDecimal, 0},  // nor is a second point
    ParseCase{"12-5", LAT, CoordBadDecimal, 0},
    ParseCase{":30", LAT, CoordBadDegrees, 0},
    ParseCase{"N:30", LAT, CoordBadDegrees, 0},
    ParseCase{"4x:30", LAT, CoordBadDegrees, 0},
    ParseCase{"4.5:30", LAT, CoordBadDegrees, 0},
    ParseCase{"45::30", LAT, CoordBadMinutes, 0},
    ParseCase{"45:-30", LAT, CoordBadMinutes, 0},
    ParseCase{"45:3.0.1", LAT, CoordBadMinutes, 0},
    ParseCase{"45:30:x", LAT, CoordBadSeconds, 0},
    ParseCase{"45:30:-1", LAT, CoordBadSeconds, 0},
    ParseCase{"W122:15", LAT, CoordDegreesRange, 0},
    ParseCase{"181:00", LON, CoordDegreesRange, 0},
    ParseCase{"90:30", LAT, CoordDegreesRange, 0},      // whole degrees fit, the point does not
    ParseCase{"180:00:01", LON, CoordDegreesRange, 0},
    ParseCase{"10:61", LAT, CoordMinutesRange, 0},
    ParseCase{"10:60.5", LAT, CoordMinutesRange, 0},
    ParseCase{"45:30:60", LAT, CoordSecondsRange, 0},
    ParseCase{"45:30:61", LAT, CoordSecondsRange, 0},
    ParseCase{"1:2:3:4", LAT, CoordFieldCount, 0}));

// kindOrMode is CoordLatitude or CoordLongitude for FormatLatLon, and a mode number for
// FormatCoordinate.
struct FormatCase {
    int kindOrMode;
    double value;
    const char* text;
};

class LatLonTable : public testing::TestWithParam<FormatCase> {};
TEST_P(LatLonTable, Text) { EXPECT_EQ(FormatLatLon(GetParam().kindOrMode, GetParam().value), GetParam().text); }

// Latitude degrees get two digits and longitude three, seconds two decimals; a NaN gives an empty
// text.
INSTANTIATE_TEST_SUITE_P(Cases, LatLonTable, testing::Values(
    FormatCase{CoordLatitude, -33.5, "S33\u00B0 30' 0.00\""},
    FormatCase{CoordLatitude, 47 + 30 / 60.0 + 15 / 3600.0, "N47\u00B0 30' 15.00\""},
    FormatCase{CoordLatitude, 0, "N00\u00B0 00' 0.00\""},
    FormatCase{CoordLongitude, -122.25, "W122\u00B0 15' 0.00\""},
    FormatCase{CoordLongitude, 8.5, "E008\u00B0 30' 0.00\""},
    FormatCase{CoordLatitude, 10.1, "N10\u00B0 06' 0.00\""},  // 10.1 is 10.0999... in binary
    // seconds that round to 60.00 carry into the minutes, 60 minutes into the degrees
    FormatCase{CoordLatitude, 10 + 30 / 60.0 + 59.996 / 3600, "N10\u00B0 31' 0.00\""},
    FormatCase{CoordLatitude, -(10 + 59 / 60.0 + 59.996 / 3600), "S11\u00B0 00' 0.00\""},
    FormatCase{CoordLongitude, 179.9999999, "E180\u00B0 00' 0.00\""},
    // ... and seconds that stay below 60.00 do not
    FormatCase{CoordLatitude, 10 + 30 / 60.0 + 59.994 / 3600, "N10\u00B0 30' 59.99\""},
    FormatCase{CoordLatitude, NAN, ""}));

class CoordinateTable : public testing::TestWithParam<FormatCase> {};
TEST_P(CoordinateTable, Text) {
    EXPECT_EQ(FormatCoordinate(GetParam().kindOrMode, GetParam().value), GetParam().text);
}

// Mode 1 writes signed degrees, minutes and seconds to two decimals; modes 2 and 0 write degrees
// and minutes to three decimals. Minutes past the colon are not padded ("5.500"), and infinity
// gives an empty text.
INSTANTIATE_TEST_SUITE_P(Cases, CoordinateTable, testing::Values(
    FormatCase{1, -0.5, "-00:30:0.00"},
    FormatCase{1, 0, "+00:00:0.00"},
    FormatCase{1, 47 + 30 / 60.0 + 15 / 3600.0, "+47:30:15.00"},
    FormatCase{1, 100.5, "+100:30:0.00"},
    FormatCase{1, 10 + 59 / 60.0 + 59.999 / 3600, "+11:00:0.00"},
    FormatCase{2, 12.25, "+12:15.000"},
    FormatCase{0, 12.25, "+12:15.000"},
    FormatCase{2, -(12 + 15.0459 / 60), "-12:15.045"},  // truncated, not rounded
    FormatCase{2, 5 + 5.5 / 60, "+05:5.500"},
    FormatCase{2, 12.99999999999, "+13:0.000"},
    FormatCase{2, INFINITY, ""}));

// What the formatters write, the parser reads back (the calculator and the
// entry dialogs rely on it), within the precision of the text.
TEST(CoordinateText, RoundTrips) {
    // About 26,000 longitudes across the whole range; the tolerances allow half of each format's
    // last digit plus a small margin.
    for (double v = -180; v <= 180; v += 0.01371) {
        double back = 0;
        ASSERT_EQ(ParseCoordinate(FormatCoordinate(1, v), back, true), CoordOk) << FormatCoordinate(1, v);
        EXPECT_NEAR(back, v, 0.0051 / 3600) << FormatCoordinate(1, v);
        ASSERT_EQ(ParseCoordinate(FormatCoordinate(2, v), back, true), CoordOk) << FormatCoordinate(2, v);
        EXPECT_NEAR(back, v, 0.0011 / 60) << FormatCoordinate(2, v);
        ASSERT_EQ(ParseCoordinate(FormatLatLon(CoordLongitude, v), back, true), CoordOk);
        EXPECT_NEAR(back, v, 0.0051 / 3600) << FormatLatLon(CoordLongitude, v);
    }
    // S33° 52' 30" reads back as exactly -33.875.
    double back = 0;
    ASSERT_EQ(ParseCoordinate(FormatLatLon(CoordLatitude, -33.875), back, false), CoordOk);
    EXPECT_NEAR(back, -33.875, 1e-9);
}

// A user locale that writes decimal commas changes nothing.
TEST(CoordinateText, IgnoresTheLocale) {
    // The current C locale is saved first so it can be restored at the end; the test is skipped
    // where de_DE.UTF-8 is not installed.
    std::string saved = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE.UTF-8 locale on this machine";
    std::locale savedGlobal = std::locale::global(std::locale("de_DE.UTF-8"));
    char probe[16];
    // Proves the switch took effect before the routines are checked against it.
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5") << "the locale should write decimal commas";

    EXPECT_EQ(FormatLatLon(CoordLatitude, 47 + 30 / 60.0 + 15.25 / 3600), "N47\u00B0 30' 15.25\"");
    EXPECT_EQ(FormatCoordinate(1, -0.5), "-00:30:0.00");
    EXPECT_EQ(FormatCoordinate(2, 12.25), "+12:15.000");
    double v = 0;
    EXPECT_EQ(ParseCoordinate("47.25", v, false), CoordOk);
    EXPECT_DOUBLE_EQ(v, 47.25);
    EXPECT_EQ(ParseCoordinate("10:30.5", v, false), CoordOk);
    EXPECT_DOUBLE_EQ(v, 10 + 30.5 / 60);

    // Restores the C++ global locale and then the C locale saved above.
    std::locale::global(savedGlobal);
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(CoordinateText, EveryCodeHasItsText) {
    EXPECT_STREQ(CoordinateErrorText[CoordOk], "Success");
    EXPECT_STREQ(CoordinateErrorText[CoordDecimalRange], "Decimal value out of range");
    // Each "Unused" code shares its text with the code it mirrors.
    EXPECT_STREQ(CoordinateErrorText[CoordBadDegrees], CoordinateErrorText[CoordBadDegreesUnused]);
    EXPECT_STREQ(CoordinateErrorText[CoordBadMinutes], CoordinateErrorText[CoordBadMinutesUnused]);
    EXPECT_STREQ(CoordinateErrorText[CoordFieldCount], "Invalid number of fields");
}

}  // namespace
