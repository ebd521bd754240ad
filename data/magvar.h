// The magnetic variation table of the default installation, computed from the
// World Magnetic Model: the coefficient file of the "magvar" data package is
// read as data (its four coefficient arrays and the model epoch) and the
// declination is evaluated here, by spherical-harmonic synthesis.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mkdata {

// The model: main-field coefficients g, h (nT) at the epoch and their yearly
// change gt, ht (nT/year), indexed [n][m] for degree n and order m, 0..maxDegree.
struct MagModel {
    int maxDegree = 0;
    double epoch = 0;
    std::vector<std::vector<double>> g, h, gt, ht;
};

// Reads the coefficient arrays out of the package's JavaScript source: the
// array literals named gnmWmm, hnmWmm, gtnmWmm and htnmWmm (square, one row per
// degree, one column per order) and the "MODEL_EPOCH:" number. Nothing of the
// source is run. False with ERROR on a missing array, a ragged or non-numeric
// table or a missing epoch.
bool parseMagModel(std::string_view source, MagModel& model, std::string* error);

// Declination in degrees (east positive) at geodetic LATITUDE, LONGITUDE
// (degrees), height 0 above the WGS84 ellipsoid, at decimal year YEAR. At the
// geographic poles the east component is taken as its limit along the given
// meridian, so the answer still depends on the longitude there.
double declination(const MagModel& model, double latitude, double longitude, double year);

// The variation file's words: 65160 signed 16-bit values, word index
// longitude * 181 + latitude + 90 (longitude 0..359, latitude -90..90), each
// the declination in 1/65536 of a full turn, rounded to nearest.
std::vector<int16_t> variationTable(const MagModel& model, double year);

// The same words as the file's bytes (little-endian).
std::vector<uint8_t> variationFileBytes(const std::vector<int16_t>& words);

// Decimal year of a moment given in seconds since 1970-01-01 UTC: the year plus
// the elapsed fraction of that year (its own length, 365 or 366 days).
double decimalYear(int64_t unixSeconds);

}  // namespace mkdata
