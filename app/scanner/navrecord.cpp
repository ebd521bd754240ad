/*
 * Encodes one navaid as the scanner's 80-byte record and builds the file header. Multi-byte fields
 * are copied in host byte order with memcpy, and every real goes through RoundToInt.
 */
#include "navrecord.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char kTag[] = "KRV!DB!CORE";

void putI32(uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); }

bool isSegment(int type) { return type == NAV_JRT || type == NAV_VAWY; }

// The eight lowest decimal digits of N, one per 4-bit group, units lowest.
// A negative N gives the digits of its magnitude.
uint32_t packDigits(int32_t n) {
    // Eight nibbles hold eight digits, so higher digits are dropped. For example, 1139000 packs as
    // 0x01139000, and -123 packs as 0x123.
    uint64_t v = uint64_t(std::llabs(int64_t(n)));
    uint32_t packed = 0;
    for (int shift = 0; shift < 32; shift += 4) {
        packed |= uint32_t(v % 10) << shift;
        v /= 10;
    }
    return packed;
}

// A full circle maps to 65535. Negative angles wrap: -10 gives -1820, which is stored as 63716.
uint16_t angleWord(double degrees) { return uint16_t(uint32_t(RoundToInt(degrees / 360.0 * 65535.0))); }

// Copies at most WIDTH characters of TEXT (CAPACITY bytes) and removes
// trailing characters 0..32 (unsigned), keeping the first character.
void putText(uint8_t* dest, size_t width, const char* text, size_t capacity) {
    std::memset(dest, 0, width);
    size_t n = strnlen(text, capacity);
    if (n > width) n = width;
    while (n > 1 && static_cast<unsigned char>(text[n - 1]) <= 32) --n;
    std::memcpy(dest, text, n);
}

}  // namespace

int32_t RoundToInt(double value) {
    // In the default rounding mode nearbyint takes halves to even, so 2.5 gives 2.
    const double r = std::nearbyint(value);
    if (std::isnan(r)) return 0;
    if (r >= 2147483647.0) return INT32_MAX;
    if (r <= -2147483648.0) return INT32_MIN;
    return int32_t(r);
}

void MakeCacheHeader(uint8_t out[kCacheHeaderSize]) {
    std::memset(out, 0, kCacheHeaderSize);
    putI32(out, 2098224);  // 0x00200430
    out[4] = 1;
    out[5] = 2;
    putI32(out + 8, int32_t(kNavRecordSize));
    out[12] = uint8_t(sizeof(kTag) - 1);
    std::memcpy(out + 13, kTag, sizeof(kTag) - 1);
}

void NavaidToRecord(const BglItem& item, uint8_t out[kNavRecordSize]) {
    std::memset(out, 0, kNavRecordSize);
    const int type = item.Type;
    putI32(out, type);
    // Latitude is scaled so that 90 degrees is 5000875, and longitude so that 360 is 16777216; 180
    // then gives 8388608.
    putI32(out + 4, RoundToInt(item.Lat / 90.0 * 5000875.0));
    putI32(out + 8, RoundToInt(item.Lon * 16777216.0 / 360.0));
    putI32(out + 12, item.Alt);
    uint32_t freq;
    // VOR, ILS and ATIS store the digits of Freq * 10000; NDB stores the digits of Freq * 10, so
    // 350000 gives 0x03500000. Other types store the rounded value.
    if (type == NAV_ATIS || type == NAV_ILS || type == NAV_VOR)
        freq = packDigits(RoundToInt(item.Freq * 10000.0));
    else if (type == NAV_NDB)
        freq = packDigits(RoundToInt(item.Freq / 1000.0 * 10000.0));
    else
        freq = uint32_t(RoundToInt(item.Freq));
    std::memcpy(out + 16, &freq, 4);
    putText(out + 20, 5, item.Id, sizeof(item.Id));
    putText(out + 26, 30, item.Name, sizeof(item.Name));
    const uint16_t magdev = angleWord(item.MagDev), course = angleWord(item.Course);
    std::memcpy(out + 56, &magdev, 2);
    std::memcpy(out + 58, &course, 2);
    putI32(out + 60, RoundToInt(item.Range));
    putI32(out + 64, -1);
    // Segments store Course and Range scaled as a latitude and a longitude. The other types store
    // Flags and Gs, zero-extended from 16 bits.
    if (isSegment(type)) {
        putI32(out + 68, RoundToInt(item.Course / 90.0 * 5000875.0));
        putI32(out + 72, RoundToInt(item.Range * 16777216.0 / 360.0));
    } else {
        putI32(out + 68, item.Flags);
        putI32(out + 72, int32_t(uint16_t(item.Gs)));
    }
}
