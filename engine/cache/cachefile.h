// The stored form of a navigation database: a 128-byte header and one 80-byte
// record per navaid. Procedure files use the same header and records.
#pragma once
#include "navengine.h"

#include <cstddef>
#include <cstdint>

namespace cache {

constexpr uint32_t kSignature = 0x00200430;
constexpr size_t kHeaderSize = 128;
constexpr size_t kRecordSize = 80;

constexpr double kRawLatPerDegree = 55565.27777777778;
constexpr double kDegreesPerRawLat = 1.7996850551153548e-05;
constexpr double kRawLonPerDegree = 46603.37777777778;
constexpr double kDegreesPerRawLon = 2.1457672119140625e-05;
constexpr double kRawAnglePerDegree = 182.04166666666669;
constexpr double kDegreesPerRawAngle = 0.005493247882810711;

// The 128-byte header of a cache file.
void makeHeader(uint8_t out[kHeaderSize]);
// True when HEADER carries the signature and version 1.2.
bool headerValid(const uint8_t* header, size_t size);

// Packs/unpacks a frequency into eight decimal digits, one per 4-bit group.
uint32_t packDigits(uint32_t value);
double decodeFrequency(int type, int32_t stored);
// The value whose digits are stored: NDB kHz x 10; VOR, ILS, ATIS MHz x 10000;
// other types the frequency itself. Truncated toward zero.
int32_t frequencyUnits(int type, double freq);

// How the doubles become the record's integers.
enum class Rounding { Truncate, Nearest };

// Record -> navaid, as the reader converts it (ScanTag -1, Course of a
// negative value raised by 360).
void recordToItem(const uint8_t rec[kRecordSize], BglItem* out);
// Navaid -> record. The engine truncates; the database build rounds.
void itemToRecord(const BglItem& item, uint8_t rec[kRecordSize], Rounding rounding);

}  // namespace cache
