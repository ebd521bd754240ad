// The database file as the scanner writes it: the 128-byte header and one
// 80-byte record per navaid. The scanner rounds every real to the nearest
// integer (halves to even); the engine's own save truncates, so the two
// writers are kept apart on purpose.
#pragma once
#include "navengine.h"

#include <cstddef>
#include <cstdint>

constexpr size_t kCacheHeaderSize = 128;
constexpr size_t kNavRecordSize = 80;

// The header: signature 0x00200430, version 1.2, record size 80 and the tag
// "KRV!DB!CORE", zeros up to byte 128.
void MakeCacheHeader(uint8_t out[kCacheHeaderSize]);

// ITEM as an 80-byte record.
void NavaidToRecord(const BglItem& item, uint8_t out[kNavRecordSize]);

// Nearest integer, halves to even; NaN gives 0 and values beyond the int32
// range saturate.
int32_t RoundToInt(double value);
