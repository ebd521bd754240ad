// SID and STAR procedures: procedure items in the plan, and procedure files
// in the cache file layout.
#include "navengine.h"

#include "bufferedfile.h"
#include "wholefile.h"
#include "cache/cachefile.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// InsertSidStar compares the first four bytes of a file with this value to decide whether
// convertOldFile must rewrite the file before it is read.
constexpr uint32_t kOldSignature = 0x0089831F;
// Old layout: a 104-byte header, with the kind byte at offset 64 and the record count at 68,
// followed by fixed 73-byte records.
constexpr size_t kOldHeaderSize = 104;
constexpr size_t kOldRecordSize = 73;

bool isSid(int type) { return type >= NAV_SID_VOR && type <= NAV_SID_FIX; }
bool isStar(int type) { return type >= NAV_STAR_VOR && type <= NAV_STAR_FIX; }

// Returns 1 at the first plan item whose type passes TEST. Returns 0 for an empty plan or when no
// item passes. Each item is read through PlanGetItem into a local copy.
int firstItemOf(bool (*test)(int)) {
    const int n = PlanGetCount();
    PlanItem p;
    for (int i = 0; i < n; ++i) {
        PlanGetItem(&p, i);
        if (test(p.Type)) return 1;
    }
    return 0;
}

// Walks down from the last index, so the shift that PlanDelItem makes of later items never skips
// an item still to be tested.
void clearItems(bool (*test)(int)) {
    PlanItem p;
    for (int i = PlanGetCount() - 1; i >= 0; --i) {
        PlanGetItem(&p, i);
        if (test(p.Type)) PlanDelItem(i);
    }
}

// Truncates toward zero and clamps to the int32 range: NaN gives 0, 3e9 gives INT32_MAX, -3e9
// gives INT32_MIN and -2.7 gives -2.
int32_t truncInt(double v) {
    const double t = std::trunc(v);
    if (!(t == t)) return 0;
    if (t >= 2147483647.0) return INT32_MAX;
    if (t <= -2147483648.0) return INT32_MIN;
    return int32_t(t);
}

// Copies four bytes in host byte order; memcpy allows the unaligned offsets used in the record
// buffers.
void putI32(uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); }
int32_t getI32(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Fills the common cache header, then writes MAJOR and MINOR at bytes 4 and 5, the kind at 6
// (InsertSidStar accepts 1 and 2) and the record count at 8.
void procedureHeader(uint8_t out[128], int kind, int32_t count, uint8_t major, uint8_t minor) {
    cache::makeHeader(out);
    out[4] = major;
    out[5] = minor;
    out[6] = uint8_t(kind);
    out[7] = 0;
    putI32(out + 8, count);
}

// The procedure type of a plan item, or 0 for items a procedure leaves out.
int procedureType(int type, int kind) {
    // Any kind other than 1 yields STAR types. A plain, SID or STAR navaid maps to the same family
    // in the requested kind, so NAV_SID_VOR with kind 2 gives NAV_STAR_VOR.
    const bool sid = kind == 1;
    switch (type) {
    case NAV_NDB: case NAV_SID_NDB: case NAV_STAR_NDB: return sid ? NAV_SID_NDB : NAV_STAR_NDB;
    case NAV_VOR: case NAV_SID_VOR: case NAV_STAR_VOR: return sid ? NAV_SID_VOR : NAV_STAR_VOR;
    case NAV_FIX: case NAV_SID_FIX: case NAV_STAR_FIX: return sid ? NAV_SID_FIX : NAV_STAR_FIX;
    default: return 0;
    }
}

// Copies at most WIDTH bytes and stops at a terminator found within CAP. Nothing is written after
// the text, so DEST must already be zeroed; a text of WIDTH bytes or more fills the field with no
// terminator.
void copyText(uint8_t* dest, size_t width, const char* src, size_t cap) {
    std::memcpy(dest, src, std::min(strnlen(src, cap), width));
}

// Rewrites an old-layout procedure file at PATH in the current layout. The
// new file replaces the old one only when it was written whole.
bool convertOldFile(const char* path) {
    std::vector<uint8_t> data;
    {
        krv::BufferedFile f;
        if (!f.open(path, krv::BufferedFile::Read, krv::BufferedFile::OpenExisting, 32768)) return false;
        const int64_t size = f.size();
        // A file shorter than the old header cannot be converted, and InsertSidStar then returns
        // 0.
        if (size < int64_t(kOldHeaderSize)) return false;
        data.resize(size_t(size));
        if (f.read(data.data(), data.size()) != data.size()) return false;
    }
    // The count is clamped to 0..records that fit in the data, so a bad header never reads past
    // DATA: 104 + 3*73 + 10 bytes allow 3 records.
    const uint8_t kind = data[64];
    int64_t count = getI32(&data[68]);
    const int64_t fits = int64_t((data.size() - kOldHeaderSize) / kOldRecordSize);
    if (count < 0) count = 0;
    if (count > fits) count = fits;

    std::vector<uint8_t> out(cache::kHeaderSize + size_t(count) * cache::kRecordSize, 0);
    cache::makeHeader(out.data());
    // Converted files get version bytes 2 and 6, while SaveAsSidStar writes 1 and 2.
    out[4] = 2;
    out[5] = 6;
    out[6] = kind;
    putI32(&out[8], int32_t(count));
    for (int64_t i = 0; i < count; ++i) {
        const uint8_t* o = &data[kOldHeaderSize + size_t(i) * kOldRecordSize];
        uint8_t* r = &out[cache::kHeaderSize + size_t(i) * cache::kRecordSize];
        std::memcpy(r, o, 4);                                   // type
        std::memcpy(r + 20, o + 4, 5);                          // identifier
        std::memcpy(r + 26, o + 10, 30);                        // name
        std::memcpy(r + 16, o + 41, 4);                         // packed frequency
        // Old coordinates use 40007000 units per 360 degrees, so 4445222 gives about 40.0 degrees.
        // The result is then rescaled into the raw units of the cache layout.
        const double lat = getI32(o + 45) * 360.0 / 40007000.0;
        const double lon = getI32(o + 49) * 360.0 / 40007000.0;
        putI32(r + 4, truncInt(lat * cache::kRawLatPerDegree));
        putI32(r + 8, truncInt(lon * cache::kRawLonPerDegree));
        std::memcpy(r + 12, o + 53, 4);                         // altitude
        std::memcpy(r + 56, o + 57, 2);                         // variation
        std::memcpy(r + 60, o + 61, 4);                         // range
        std::memcpy(r + 68, o + 65, 4);                         // speed
    }
    krv::WholeFile w(path);
    return w.write(out.data(), out.size()) && w.commit();
}

}  // namespace

extern "C" {

// Each returns 1 when any plan item has the tested procedure type. The lambda captures nothing, so
// it converts to the function pointer that firstItemOf takes.
KRV_API int KRV_STDCALL HasSidStar(void) { return firstItemOf([](int t) { return isSid(t) || isStar(t); }); }
KRV_API int KRV_STDCALL HasSid(void) { return firstItemOf(isSid); }
KRV_API int KRV_STDCALL HasStar(void) { return firstItemOf(isStar); }
// Removes every SID or STAR item; the other items keep their order.
KRV_API void KRV_STDCALL ClearSid(void) { clearItems(isSid); }
KRV_API void KRV_STDCALL ClearStar(void) { clearItems(isStar); }

KRV_API int KRV_STDCALL SaveAsSidStar(const char* path, int kind, const char* comment) {
    // Written whole: the records go through F into the temporary file of
    // WHOLE, which takes the place of PATH only when complete.
    if (!path) return 0;
    // When either open fails, the function returns before commit, so PATH is not replaced.
    krv::WholeFile whole(path);
    krv::BufferedFile f;
    if (!whole.isOpen() ||
        !f.open(whole.tempPath(), krv::BufferedFile::Write, krv::BufferedFile::OpenExisting, 4096))
        return 0;
    uint8_t header[cache::kHeaderSize];
    // A header with count 0 reserves the space. The real count is known only after the loop, and
    // the final header is written over this one.
    procedureHeader(header, kind, 0, 1, 2);
    bool ok = f.write(header, sizeof header);
    int32_t count = 0;
    const int n = PlanGetCount();
    PlanItem p;
    for (int i = 0; ok && i < n; ++i) {
        PlanGetItem(&p, i);
        const int type = procedureType(p.Type, kind);
        // Items of any type that procedureType does not map are left out and not counted.
        if (!type) continue;
        uint8_t r[cache::kRecordSize] = {};
        putI32(r, type);
        putI32(r + 4, truncInt(p.Lat * cache::kRawLatPerDegree));
        putI32(r + 8, truncInt(p.Lon * cache::kRawLonPerDegree));
        putI32(r + 12, truncInt(p.Alt));
        uint32_t freq = 0;
        // Frequencies are scaled to whole numbers before packing: a VOR at 114.3 gives 1143000 and
        // an NDB at 350.5 gives 3505. Negative values become 0.
        if (type == NAV_SID_VOR || type == NAV_STAR_VOR)
            freq = cache::packDigits(uint32_t(std::max(0.0, std::nearbyint(p.Freq * 10000.0))));
        else if (type == NAV_SID_NDB || type == NAV_STAR_NDB)
            freq = cache::packDigits(uint32_t(std::max(0.0, std::nearbyint(p.Freq * 10.0))));
        std::memcpy(r + 16, &freq, 4);
        copyText(r + 20, 6, p.Id, sizeof p.Id);
        copyText(r + 26, 30, p.Name, sizeof p.Name);
        // Only the low 16 bits of the raw angle are kept, so a negative variation is stored in
        // two's-complement form.
        const uint16_t var = uint16_t(int64_t(truncInt(p.MagDev * cache::kRawAnglePerDegree)) & 0xFFFF);
        std::memcpy(r + 56, &var, 2);
        // Fix records leave the range field zero.
        if (type != NAV_SID_FIX && type != NAV_STAR_FIX) putI32(r + 60, truncInt(p.Range));
        putI32(r + 68, truncInt(p.Speed));
        ok = f.write(r, sizeof r);
        ++count;
    }
    // The comment has no field of its own; it is kept in the free header bytes.
    procedureHeader(header, kind, count, 1, 2);
    // Writes at most 59 bytes from offset 24; a comment of 59 characters or more is left
    // unterminated in the header.
    if (comment) std::strncpy(reinterpret_cast<char*>(header + 24), comment, 59);
    // The final header is written only if every record was written. Close is tried either way, and
    // commit happens only when everything succeeded.
    ok = ok && f.seek(0) && f.write(header, sizeof header);
    ok = f.close() && ok;
    return ok && whole.commit() ? 1 : 0;
}

KRV_API int KRV_STDCALL InsertSidStar(const char* path) {
    // Returns 0 for a missing, unopenable or unconvertible file, 3 for a short header and 4 for a
    // wrong signature or kind. Otherwise it returns 1, even if no record was inserted.
    const int planCount = PlanGetCount();
    if (!path) return 0;
    {
        krv::BufferedFile probe;
        if (!probe.open(path, krv::BufferedFile::Read, krv::BufferedFile::OpenExisting, 4096)) return 0;
        uint32_t sig = 0;
        // The probe is closed before convertOldFile reopens and replaces PATH.
        if (probe.read(&sig, 4) == 4 && sig == kOldSignature) {
            probe.close();
            if (!convertOldFile(path)) return 0;
        }
    }
    krv::BufferedFile f;
    if (!f.open(path, krv::BufferedFile::Read, krv::BufferedFile::OpenExisting, 4096)) return 0;
    uint8_t header[cache::kHeaderSize];
    if (f.read(header, sizeof header) != sizeof header) return 3;
    const int kind = header[6];
    if (uint32_t(getI32(header)) != cache::kSignature || (kind != 1 && kind != 2)) return 4;
    // A SID goes in after item 0 and a STAR before the last item; an empty plan takes the records
    // from 0. With 5 items, a STAR starts at index 4.
    int position = planCount == 0 ? 0 : (kind == 1 ? 1 : planCount - 1);
    const int32_t count = getI32(header + 8);
    uint8_t r[cache::kRecordSize];
    for (int32_t i = 0; i < count; ++i) {
        // The records end with the file, whatever the header counts.
        if (f.read(r, sizeof r) != sizeof r) break;
        PlanItem p;
        std::memset(&p, 0, sizeof p);
        p.Type = getI32(r);
        // Only 5 identifier bytes and 30 name bytes are taken. The remaining bytes of P stay zero
        // from the memset.
        std::memcpy(p.Id, r + 20, 5);
        std::memcpy(p.Name, r + 26, 30);
        const int32_t packed = getI32(r + 16);
        if (p.Type == NAV_SID_VOR || p.Type == NAV_STAR_VOR) p.Freq = cache::decodeFrequency(NAV_VOR, packed);
        else if (p.Type == NAV_SID_NDB || p.Type == NAV_STAR_NDB) p.Freq = cache::decodeFrequency(NAV_NDB, packed);
        p.Lat = getI32(r + 4) * cache::kDegreesPerRawLat;
        p.Lon = getI32(r + 8) * cache::kDegreesPerRawLon;
        p.Alt = getI32(r + 12);
        uint16_t var;
        std::memcpy(&var, r + 56, 2);
        // Integer arithmetic on the unsigned value gives whole degrees from 0 to 360: raw 16384
        // gives 16384*360/65535 = 90.
        p.MagDev = double(int(var) * 360 / 65535);
        p.Range = getI32(r + 60);
        p.Speed = getI32(r + 68);
        // A refused insert does not advance POSITION, so the next record tries the same slot.
        if (PlanInsertItem(&p, position)) ++position;
    }
    return 1;
}

}  // extern "C"
