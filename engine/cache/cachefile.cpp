/*
 * Converts navaids between the in-memory BglItem form and fixed 80-byte cache records, and reads
 * or writes whole cache files. Numbers are copied with memcpy in host byte order. Positions become
 * scaled int32 units, angles 16-bit units, and radio frequencies packed decimal digits.
 * CacheReadFromFile checks the 128-byte header, then passes each record with a positive type
 * through recordToItem to AddBglItem. CacheSaveToFile writes the header and every positive-type
 * navaid through itemToRecord into the temporary file of a WholeFile, which is committed only if
 * every write and the close succeed.
 */
#include "cache/cachefile.h"

#include "bufferedfile.h"
#include "wholefile.h"
#include "navdb/navdb_internal.h"

#include <algorithm>

#include <cmath>
#include <cstring>

namespace cache {

namespace {

constexpr char kTag[] = "KRV!DB!CORE";

int32_t getI32(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
uint16_t getU16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
void putI32(uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); }
void putU16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

bool isFrequencyType(int type) { return type == NAV_ILS || type == NAV_VOR || type == NAV_ATIS; }
bool isSegment(int type) { return type == NAV_JRT || type == NAV_VAWY; }

// Double to int32 as the chosen conversion says; out-of-range values saturate
// instead of being undefined.
int32_t toInt(double v, Rounding r) {
    double x = r == Rounding::Nearest ? std::nearbyint(v) : std::trunc(v);
    // NaN is the only value unequal to itself, and it maps to 0.
    if (!(x == x)) return 0;
    // Bounds are compared as doubles before the cast, because casting an out-of-range double to
    // int32 is undefined.
    if (x >= 2147483647.0) return INT32_MAX;
    if (x <= -2147483648.0) return INT32_MIN;
    return int32_t(x);
}

// Raw angles are 16-bit: the integer is taken modulo 2^16.
uint16_t toAngle(double degrees, Rounding r) {
    double x = degrees * kRawAnglePerDegree;
    x = r == Rounding::Nearest ? std::nearbyint(x) : std::trunc(x);
    if (!(x == x) || std::fabs(x) > 2147483647.0) return 0;
    // Going through int64 makes the narrowing wrap. Example: -1 degree gives -182.04, truncated to
    // -182, stored as 65354.
    return uint16_t(int64_t(x));
}

// Copies TEXT (at most WIDTH bytes) and strips trailing bytes whose value, read
// as a signed 8-bit number, is 32 or less.
void putText(uint8_t* dest, size_t width, const char* text, size_t textCapacity) {
    std::memset(dest, 0, width);
    size_t n = strnlen(text, textCapacity);
    if (n > width) n = width;
    while (n > 0 && static_cast<signed char>(text[n - 1]) <= 32) --n;
    std::memcpy(dest, text, n);
}

}  // namespace

void makeHeader(uint8_t out[kHeaderSize]) {
    std::memset(out, 0, kHeaderSize);
    putI32(out, int32_t(kSignature));
    // Bytes 4 and 5 are the version 1.2 that headerValid checks; bytes 8-11 hold the record size,
    // byte 12 the tag length, and the tag follows from byte 13.
    out[4] = 1;
    out[5] = 2;
    putI32(out + 8, int32_t(kRecordSize));
    out[12] = uint8_t(sizeof(kTag) - 1);
    std::memcpy(out + 13, kTag, sizeof(kTag) - 1);
}

bool headerValid(const uint8_t* header, size_t size) {
    // Only the signature and version are checked; the record size and tag are not.
    return size >= kHeaderSize && uint32_t(getI32(header)) == kSignature && header[4] == 1 &&
           header[5] == 2;
}

uint32_t packDigits(uint32_t value) {
    uint32_t packed = 0;
    // Stops as soon as no digits remain, with at most eight 4-bit groups. Example: 1234 becomes
    // 0x1234.
    for (int shift = 0; shift < 32 && value; shift += 4) {
        packed |= (value % 10) << shift;
        value /= 10;
    }
    return packed;
}

double decodeFrequency(int type, int32_t stored) {
    const uint32_t u = uint32_t(stored);
    auto g = [u](int i) { return double((u >> (4 * i)) & 0xF); };
    const double b2 = double(int8_t(uint8_t(u >> 16)));
    const double b3 = double(int8_t(uint8_t(u >> 24)));
    // Example: NDB 350 is stored as 3500, packed 0x3500; the groups 3, 5, 0, 0 give 300 + 50 + 0 +
    // 0.0 = 350. Thousands come from byte 2, as in 0x10000, which gives 1000.
    if (type == NAV_NDB) return 1000.0 * b2 + 100.0 * g(3) + 10.0 * g(2) + g(1) + g(0) / 10.0;
    // Example: 117.30 MHz is stored as 1173000, packed 0x01173000. Byte 3 gives 100, then 10*1 + 7
    // + 3/10 + 0/100, for 117.3.
    if (isFrequencyType(type)) return 100.0 * b3 + 10.0 * g(5) + g(4) + g(3) / 10.0 + g(2) / 100.0;
    return double(stored);
}

int32_t frequencyUnits(int type, double freq) {
    if (type == NAV_NDB) return toInt(freq * 0.001 * 10000.0, Rounding::Truncate);
    if (isFrequencyType(type)) return toInt(freq * 10000.0, Rounding::Truncate);
    return toInt(freq, Rounding::Truncate);
}

void recordToItem(const uint8_t rec[kRecordSize], BglItem* out) {
    std::memset(out, 0, sizeof(BglItem));
    const int type = getI32(rec);
    out->Type = int16_t(type);
    out->Lat = getI32(rec + 4) * kDegreesPerRawLat;
    out->Lon = getI32(rec + 8) * kDegreesPerRawLon;
    out->Alt = getI32(rec + 12);
    out->Freq = decodeFrequency(type, getI32(rec + 16));
    std::memcpy(out->Id, rec + 20, 5);
    std::memcpy(out->Name, rec + 26, 30);
    out->MagDev = getU16(rec + 56) * kDegreesPerRawAngle;
    // For NAV_JRT and NAV_VAWY, bytes 68 and 72 hold Course and Range in the same units as
    // latitude and longitude. Other types use bytes 58 and 60.
    if (isSegment(type)) {
        out->Course = getI32(rec + 68) * kDegreesPerRawLat;
        out->Range = getI32(rec + 72) * kDegreesPerRawLon;
    } else {
        out->Course = getU16(rec + 58) * kDegreesPerRawAngle;
        out->Range = getI32(rec + 60);
    }
    // Only the segment values, which come from signed int32, can be negative here; the 16-bit
    // angle is never negative.
    if (out->Course < 0) out->Course += 360.0;
    out->ScanTag = -1;
    out->Flags = getI32(rec + 68);
    out->Gs = int16_t(getI32(rec + 72) & 0xFFFF);
}

void itemToRecord(const BglItem& item, uint8_t rec[kRecordSize], Rounding r) {
    std::memset(rec, 0, kRecordSize);
    const int type = item.Type;
    putI32(rec, type);
    putI32(rec + 4, toInt(item.Lat * kRawLatPerDegree, r));
    putI32(rec + 8, toInt(item.Lon * kRawLonPerDegree, r));
    putI32(rec + 12, item.Alt);
    int32_t units;
    if (type == NAV_NDB) units = toInt(item.Freq * 0.001 * 10000.0, r);
    else if (isFrequencyType(type)) units = toInt(item.Freq * 10000.0, r);
    else units = toInt(item.Freq, r);
    const bool packed = type == NAV_NDB || isFrequencyType(type);
    // Only NDB and the frequency types store packed digits; other types store the plain integer.
    putI32(rec + 16, packed ? int32_t(packDigits(uint32_t(units))) : units);
    putText(rec + 20, 6, item.Id, sizeof(item.Id));
    putText(rec + 26, 30, item.Name, sizeof(item.Name));
    putU16(rec + 56, toAngle(item.MagDev, r));
    // Bytes 64-67 are always -1 in a written record, and the reader does not use them.
    putI32(rec + 64, -1);
    if (isSegment(type)) {
        putI32(rec + 68, toInt(item.Course * kRawLatPerDegree, r));
        putI32(rec + 72, toInt(item.Range * kRawLonPerDegree, r));
    } else {
        putU16(rec + 58, toAngle(item.Course, r));
        putI32(rec + 60, toInt(item.Range, r));
        putI32(rec + 68, item.Flags);
        putI32(rec + 72, item.Gs);
    }
}

}  // namespace cache

extern "C" {

KRV_API int KRV_STDCALL CacheReadFromFile(const char* path) {
    krv::BufferedFile f;
    if (!path || !f.open(path, krv::BufferedFile::Read, krv::BufferedFile::OpenExisting, 32768, true))
        return 0;
    const int64_t size = f.size();
    if (size < int64_t(cache::kHeaderSize)) return 0;
    uint8_t header[cache::kHeaderSize];
    if (f.read(header, sizeof header) != sizeof header) return 0;
    if (!cache::headerValid(header, sizeof header)) return 2;
    const int64_t records = (size - int64_t(cache::kHeaderSize)) / int64_t(cache::kRecordSize);
    // Reserves room for the existing items plus every record in the file, capped at INT32_MAX.
    navdb::reserve(int(std::min<int64_t>(records + GetBglItemsCount(), INT32_MAX)));
    // Whole records a buffer-load at a time; a truncated last record is left.
    constexpr size_t kBatch = 32768 / cache::kRecordSize;
    // 409 records, or 32720 bytes. Static storage keeps the buffer off the stack, and thread_local
    // gives each thread its own.
    static thread_local uint8_t batch[kBatch * cache::kRecordSize];
    BglItem item;
    for (;;) {
        const size_t got = f.read(batch, sizeof batch) / cache::kRecordSize;
        for (size_t i = 0; i < got; ++i) {
            const uint8_t* rec = batch + i * cache::kRecordSize;
            int32_t type;
            std::memcpy(&type, rec, 4);
            // A record with zero or negative type is skipped.
            if (type <= 0) continue;
            cache::recordToItem(rec, &item);
            // A navaid is skipped if either its latitude or its longitude is exactly zero.
            if (item.Lat != 0.0 && item.Lon != 0.0) AddBglItem(&item);
        }
        // A short read marks the end of the file; a read that stops exactly at a batch boundary
        // takes one more pass, which returns nothing.
        if (got < kBatch) break;
    }
    return 1;
}

KRV_API int KRV_STDCALL CacheSaveToFile(const char* path) {
    // Written whole: through F into the temporary file of WHOLE, which takes
    // the place of PATH only when complete.
    if (!path) return 0;
    krv::WholeFile whole(path);
    krv::BufferedFile f;
    if (!whole.isOpen() ||
        !f.open(whole.tempPath(), krv::BufferedFile::Write, krv::BufferedFile::OpenExisting, 5120))
        return 0;
    uint8_t header[cache::kHeaderSize];
    cache::makeHeader(header);
    bool ok = f.write(header, sizeof header);
    const BglItem* items = GetNavDatabasePtr();
    const int n = GetBglItemsCount();
    uint8_t rec[cache::kRecordSize];
    for (int i = 0; ok && i < n; ++i) {
        // Items with zero or negative type are left out, matching what the reader skips.
        if (items[i].Type <= 0) continue;
        cache::itemToRecord(items[i], rec, cache::Rounding::Truncate);
        ok = f.write(rec, sizeof rec);
    }
    // A write that fails after the file was created is a failure too.
    ok = f.close() && ok;
    // commit runs only when ok holds, so a failed save leaves PATH as it was.
    return ok && whole.commit() ? 1 : 0;
}

}  // extern "C"
