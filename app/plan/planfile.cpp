/*
 * Reads and writes plan files. A file is a header (signature, version, DOS date and time, item
 * count, and where the aircraft blob and the index lie), the compressed aircraft record, one blob
 * per item, and an index of 12-byte entries giving each item blob's checksum, length and offset.
 * Each item is packed into fixed-point little-endian fields, enciphered, then compressed and
 * checksummed; reading reverses this and skips any item whose entry doesn't check out. The key and
 * the checksum start come from the settings, falling back to fixed defaults. A file in one of the
 * two plain layouts is read by the engine, rewritten in this format and read again.
 */
#include "planfile.h"

#include "plancipher.h"
#include "planlz.h"
#include "settings.h"
#include "settingskey.h"
#include "wholefile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kAircraftSize = sizeof(AircraftSpec);
// Three int32 per index entry: checksum, blob length and blob offset, in that order.
constexpr size_t kIndexEntrySize = 12;
// The first int32 of a plain-layout file; the first value means an 8-byte header, the second a
// 28-byte one.
constexpr int32_t kFirstPlainLayout = 135040;
constexpr int32_t kSecondPlainLayout = 135041;
constexpr size_t kFirstPlainHeader = 8, kSecondPlainHeader = 28;

// Header fields.
constexpr size_t kDateAt = 32, kVersionAt = 36, kIndexAt = 40, kCountAt = 44;
// Offset, length and checksum of the aircraft blob.
constexpr size_t kAircraftAt = 48, kAircraftLengthAt = 52, kAircraftChecksumAt = 56;
// The length byte at 0 plus at most 31 signature characters end exactly at kDateAt.
constexpr size_t kSignatureRoom = 31;

// Scales of the packed item.
constexpr double kRawLatPerDegree = 5000875.0 / 90.0;
// Longitude 180 becomes 8388608 (2^23); latitude 45 gives 2500437.5, rounded to 2500438.
constexpr double kRawLonPerDegree = 16777216.0 / 360.0;
// 360 degrees maps to 65535, not 65536, so a full circle doesn't wrap to 0; 90 gives 16383.75,
// stored as 16384.
constexpr double kRawAnglePerDegree = 65535.0 / 360.0;
// An altitude of 1000 is stored as 2048000; values up to about 1048575 fit an int32.
constexpr double kFineScale = 2048.0;   // altitudes, ranges, wind speed, distances
// A speed of 250 is stored as 256000.
constexpr double kSpeedScale = 1024.0;  // ground speed and speed

// Defaults of the settings: the same on every installation, so that plan
// files can be exchanged.
constexpr std::array<uint8_t, 32> kDefaultKey = {
    0x04, 0x25, 0x81, 0xAA, 0x86, 0x65, 0x63, 0x0B, 0x62, 0xFF, 0x47,
    0x2F, 0x9E, 0xA6, 0x5B, 0x79, 0x1F, 0x90, 0xBC, 0x79, 0xE7, 0x86,
    0x74, 0x49, 0x5E, 0xD7, 0xFF, 0x81, 0x5B, 0x97, 0x55, 0x51};
constexpr uint32_t kDefaultChecksumStart = 0x88F047AC;

// Little-endian fields (the host is little-endian).
template <class T> T load(const uint8_t* p) {
    T v;
    // memcpy works at any offset, such as the uint16 at 62, without needing alignment.
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class T> void store(uint8_t* p, T v) { std::memcpy(p, &v, sizeof v); }
int32_t getI32(const uint8_t* p) { return load<int32_t>(p); }
void putI32(uint8_t* p, int32_t v) { store(p, v); }
void appendI32(std::vector<uint8_t>& out, int32_t v) {
    uint8_t b[4];
    putI32(b, v);
    out.insert(out.end(), b, b + 4);
}

// Nearest integer, halves to even; out-of-range values saturate.
int32_t rounded(double v) {
    // nearbyint follows the current rounding mode, which is to nearest, halves to even, unless
    // changed.
    const double x = std::nearbyint(v);
    // x == x is false only for NaN, which is stored as 0.
    if (!(x == x)) return 0;
    // e.g. 3e9 saturates to INT32_MAX.
    if (x >= 2147483647.0) return INT32_MAX;
    if (x <= -2147483648.0) return INT32_MIN;
    return int32_t(x);
}

// Raw angles are 16-bit: the rounded value is taken modulo 2^16.
uint16_t rawAngle(double degrees) {
    // Negative angles wrap: -90 gives -16384, stored as 49152, which reads back as about 270.
    const double x = std::nearbyint(degrees * kRawAnglePerDegree);
    // NaN and magnitudes beyond the int32 range are stored as 0.
    if (!(x == x) || std::fabs(x) > 2147483647.0) return 0;
    return uint16_t(int64_t(x));
}

// How an item type stores its frequency. The procedure types carry the
// frequencies of the VORs and NDBs they were made from.
enum class FreqKind { Ndb, Vhf, Plain };

FreqKind freqKind(int32_t type) {
    switch (type) {
    case 1: case 16: case 21: return FreqKind::Ndb;
    case 2: case 3: case 10: case 15: case 20: return FreqKind::Vhf;
    default: return FreqKind::Plain;
    }
}

// Eight decimal digits, one per 4-bit group, the least significant first.
int32_t digitGroups(int32_t value) {
    // Packed decimal: 1234 gives 0x1234. Negative values clamp to 0 and anything above eight
    // digits to 99999999; 0 skips the loop and packs as 0.
    uint32_t v = uint32_t(std::clamp(value, 0, 99999999));
    uint32_t packed = 0;
    for (int shift = 0; v; shift += 4, v /= 10) packed |= (v % 10) << shift;
    return int32_t(packed);
}

int32_t packFrequency(int32_t type, double freq) {
    switch (freqKind(type)) {
    // An NDB frequency keeps one decimal: 352.5 becomes 3525, packed as 0x3525.
    case FreqKind::Ndb: return digitGroups(rounded(freq * 10.0));
    // A VHF frequency keeps four decimals: 113.45 becomes 1134500, packed as 0x01134500.
    case FreqKind::Vhf: return digitGroups(rounded(freq * 10000.0));
    case FreqKind::Plain: break;
    }
    return rounded(freq);
}

double unpackFrequency(int32_t type, int32_t stored) {
    const uint32_t u = uint32_t(stored);
    auto g = [u](int i) { return double((u >> (4 * i)) & 0xF); };
    switch (freqKind(type)) {
    case FreqKind::Ndb:
        // The byte holding the fifth and sixth groups is read as a binary number times 1000, and
        // g(0) gives tenths: 0x3525 gives 0 + 300 + 50 + 2 + 0.5 = 352.5.
        return 1000.0 * double(uint8_t(u >> 16)) + 100.0 * g(3) + 10.0 * g(2) + g(1) + g(0) / 10.0;
    case FreqKind::Vhf:
        // The top byte is read as a signed binary number times 100 and the two lowest groups are
        // dropped: 0x01134500 gives 100 + 10 + 3 + 0.4 + 0.05 = 113.45.
        return 100.0 * double(int8_t(uint8_t(u >> 24))) + 10.0 * g(5) + g(4) + g(3) / 10.0 +
               g(2) / 100.0;
    case FreqKind::Plain: break;
    }
    return double(stored);
}

// Copies a text field of SOURCE_WIDTH bytes into one of DEST_WIDTH bytes,
// keeping at most KEEP characters and a terminating NUL where room is left.
void copyText(char* dest, size_t destWidth, const char* source, size_t sourceWidth, size_t keep) {
    // Zero-filled first, so every byte after the copied text is NUL.
    std::memset(dest, 0, destWidth);
    std::memcpy(dest, source, std::min({strnlen(source, sourceWidth), keep, destWidth}));
}

// A blob at OFFSET, LENGTH bytes long, when it lies wholly inside the data
// and is not longer than the format allows.
const uint8_t* blobAt(const uint8_t* data, size_t size, int32_t offset, int32_t length) {
    // A zero or negative length, a negative offset, or a blob longer than kPlanFileMaxBlob is
    // refused.
    if (offset < 0 || length <= 0 || size_t(length) > kPlanFileMaxBlob) return nullptr;
    // Written as length > size - offset so that offset + length can't overflow; offset equal to
    // size passes the first test and fails here for any positive length.
    if (size_t(offset) > size || size_t(length) > size - size_t(offset)) return nullptr;
    return data + offset;
}

// Expands a blob that must yield exactly WANT bytes and carry CHECKSUM.
bool openBlob(const uint8_t* blob, int32_t length, uint32_t checksum, const PlanFileKeys& keys,
              size_t want, std::vector<uint8_t>& out) {
    // The checksum covers the stored compressed bytes, so a damaged blob is refused before
    // decompression.
    if (!blob || plancipher::Checksum(keys.checksumStart, blob, size_t(length)) != checksum)
        return false;
    // A result shorter than WANT fails too.
    return planlz::Decompress(blob, size_t(length), out, want) && out.size() == want;
}

// Reads from FD until OUT holds LIMIT bytes or the file ends. False on a read
// error.
bool readUpTo(int fd, std::vector<uint8_t>& out, size_t limit) {
    uint8_t buffer[16384];
    while (out.size() < limit) {
        // Each read asks for at most LIMIT minus what is held, so a header read stops at the
        // header even in a longer file.
        const ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, limit - out.size()));
        // A read interrupted by a signal is retried.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;
        out.insert(out.end(), buffer, buffer + got);
    }
    return true;
}

// An open file, closed when it goes.
struct OpenFile {
    int fd;
    explicit OpenFile(const char* path) : fd(::open(path, O_RDONLY | O_CLOEXEC)) {}
    ~OpenFile() { close(); }
    // Setting fd to -1 lets close run early and again from the destructor without closing the
    // descriptor twice.
    void close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
};

// Replaces PATH by BYTES: they are written to a file beside it, which takes
// its place (with its permissions) only when complete. 0, or the error code.
int replaceFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    int error = 0;
    if (krv::WriteWholeFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error))
        return 0;
    // A failure without an error code becomes -1, so 0 is returned only on success.
    return error ? error : -1;
}

std::vector<PlanItem> currentPlan(PlanItemSource source) {
    // A negative count yields an empty plan; SOURCE fills each item by index.
    std::vector<PlanItem> items(size_t(std::max(PlanGetCount(), 0)));
    for (size_t i = 0; i < items.size(); ++i) source(&items[i], int(i));
    return items;
}

int writePlan(const char* path, const std::vector<PlanItem>& items, AircraftExchange& aircraft) {
    // A null or empty path fails as ENOENT before anything is read or written.
    if (!path || !*path) return ENOENT;
    AircraftSpec spec;
    std::memset(&spec, 0, sizeof spec);
    // Whatever activeAircraft left in SPEC when it returns false, the file gets an all-zero
    // record.
    if (!aircraft.activeAircraft(spec)) std::memset(&spec, 0, sizeof spec);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // The local time becomes the header's DOS date and time.
    localtime_r(&now, &local);
    // A link is followed, so that the file it names is the one replaced.
    std::string target = path;
    std::error_code ec;
    // A link is resolved to its canonical target; if that fails, the link path itself is replaced.
    if (std::filesystem::is_symlink(target, ec)) {
        const auto real = std::filesystem::canonical(target, ec);
        if (!ec) target = real.string();
    }
    return replaceFile(target, EncodePlanFile(spec, items.data(), items.size(),
                                              PackDosDateTime(local), PlanFileKeysFromSettings()));
}

// The header of this format: signature and version.
bool isPlanFileHeader(const std::vector<uint8_t>& head) {
    const size_t signatureLength = std::strlen(kPlanFileSignature);
    // Byte 0 must equal the signature's length; data shorter than the header never matches.
    return head.size() >= kPlanFileHeaderSize && head[0] == signatureLength &&
           std::memcmp(head.data() + 1, kPlanFileSignature, signatureLength) == 0 &&
           getI32(head.data() + kVersionAt) == kPlanFileVersion;
}

// The items of a plain plan file, read by the engine into the plan (which is
// left empty). A file that ends inside its header holds no items.
bool readPlainItems(const char* path, const std::vector<uint8_t>& head, std::vector<PlanItem>& items) {
    // Called only for the two plain layouts: the first selects the 8-byte header, the second the
    // 28-byte one.
    const size_t header = getI32(head.data()) == kFirstPlainLayout ? kFirstPlainHeader : kSecondPlainHeader;
    items.clear();
    if (head.size() < header) {
        PlanClear();
        return true;
    }
    // PlanRead loads the engine's plan; the items are copied out and the plan emptied, so only the
    // caller passes them on.
    const bool read = PlanRead(path, nullptr) == 1;
    if (read) items = currentPlan(PlanGetItem);
    PlanClear();
    return read;
}

int readPlan(const char* path, PlanItemSink sink, AircraftExchange& aircraft, bool convert) {
    if (!path || !*path) return kPlanFileUnreadable;
    // The header decides before anything else is read.
    OpenFile file(path);
    std::vector<uint8_t> data;
    // Only the header's worth is read first; a short file reaches the tests below with what it
    // has.
    if (file.fd < 0 || !readUpTo(file.fd, data, kPlanFileHeaderSize)) return kPlanFileUnreadable;
    // Fewer than four bytes gives 0, which is neither plain layout.
    const int32_t first = data.size() >= 4 ? getI32(data.data()) : 0;
    // Only the outer call converts; the re-read below passes false, so it can't convert or recurse
    // again.
    if (convert && (first == kFirstPlainLayout || first == kSecondPlainLayout)) {
        // Closed before PlanRead opens the path and before the file is replaced.
        file.close();
        std::vector<PlanItem> items;
        if (!readPlainItems(path, data, items)) return kPlanFileUnreadable;
        const int written = writePlan(path, items, aircraft);
        // After a successful rewrite the file is read again in the new format, so its aircraft
        // record is applied like any other plan's.
        if (written == 0) return readPlan(path, sink, aircraft, false);
        // When the rewrite fails, the file keeps its old layout and the items read from it still
        // go to the sink.
        for (const PlanItem& item : items) sink(&item);
        return kPlanFileRead;
    }
    // The plan is emptied before the header test, so a file that isn't a plan also leaves it
    // empty.
    PlanClear();
    if (!isPlanFileHeader(data)) return kNotAPlanFile;
    // Appends the rest of the file after the header bytes already held.
    if (!readUpTo(file.fd, data, SIZE_MAX)) return kPlanFileUnreadable;
    file.close();
    PlanFileContents contents;
    // Only a bad signature or version fails here; a damaged aircraft record or item is skipped
    // inside DecodePlanFile.
    if (!DecodePlanFile(data.data(), data.size(), PlanFileKeysFromSettings(), contents))
        return kNotAPlanFile;
    // A plan written without an aircraft holds a zero record: the active
    // aircraft stays as it is.
    if (contents.hasAircraft && contents.aircraft.InUse == 1)
        aircraft.setActiveAircraft(contents.aircraft);
    for (const PlanItem& item : contents.items) sink(&item);
    return kPlanFileRead;
}

}  // namespace

PlanFileKeys DefaultPlanFileKeys() { return {kDefaultKey, kDefaultChecksumStart}; }

PlanFileKeys PlanFileKeysFromSettings() {
    PlanFileKeys keys = DefaultPlanFileKeys();
    krv::Settings& settings = krv::Settings::Instance();
    const auto key = settings.readBinary(krv::SettingsKey, kPlanFileKeyValue);
    // A stored key is used only when it has exactly 32 bytes; anything else keeps the default key.
    if (key && key->size() == keys.key.size()) std::copy(key->begin(), key->end(), keys.key.begin());
    // The setting is read as an int32 and cast back to the unsigned start.
    keys.checksumStart = uint32_t(
        settings.readInt(krv::SettingsKey, kPlanFileChecksumValue, int32_t(kDefaultChecksumStart)));
    return keys;
}

uint32_t PackDosDateTime(const std::tm& t) {
    // Years are counted from 1980 in seven bits, clamped to 0..127.
    const uint32_t year = uint32_t(std::clamp(t.tm_year + 1900 - 1980, 0, 127));
    // Two-second resolution: 14:30:17 packs as 8 | 30 << 5 | 14 << 11 = 29640 in the low 16 bits,
    // with day, month and year in the high 16.
    return uint32_t(std::clamp(t.tm_sec, 0, 59) / 2) | uint32_t(std::clamp(t.tm_min, 0, 59)) << 5 |
           uint32_t(std::clamp(t.tm_hour, 0, 23)) << 11 | uint32_t(std::clamp(t.tm_mday, 1, 31)) << 16 |
           uint32_t(std::clamp(t.tm_mon + 1, 1, 12)) << 21 | year << 25;
}

void PackPlanItem(const PlanItem& item, uint8_t* out) {
    // Bytes not written below, such as 102 and 103, stay zero.
    std::memset(out, 0, kPackedPlanItemSize);
    putI32(out + 0, item.Type);
    putI32(out + 4, packFrequency(item.Type, item.Freq));
    putI32(out + 8, rounded(item.Lat * kRawLatPerDegree));
    putI32(out + 12, rounded(item.Lon * kRawLonPerDegree));
    putI32(out + 16, rounded(item.Alt * kFineScale));
    // The Id gets eight bytes and the Name 32; longer texts are cut, and a text that fills its
    // field has no NUL.
    copyText(reinterpret_cast<char*>(out + 20), 8, item.Id, sizeof item.Id, sizeof item.Id);
    copyText(reinterpret_cast<char*>(out + 28), 32, item.Name, sizeof item.Name, sizeof item.Name);
    store<uint16_t>(out + 60, rawAngle(item.MagDev));
    store<uint16_t>(out + 62, rawAngle(item.Course));
    putI32(out + 64, rounded(item.Range * kFineScale));
    putI32(out + 68, rounded(item.WindSpeed * kFineScale));
    store<uint16_t>(out + 72, rawAngle(item.WindDir));
    store<uint16_t>(out + 74, rawAngle(item.MagCourse));
    putI32(out + 76, rounded(item.LegDist * kFineScale));
    putI32(out + 80, rounded(item.TotalDist * kFineScale));
    putI32(out + 84, rounded(item.LegTime));
    putI32(out + 88, rounded(item.TotalTime));
    putI32(out + 92, rounded(item.LegFuel));
    putI32(out + 96, rounded(item.TotalFuel));
    store<uint16_t>(out + 100, rawAngle(item.Heading));
    putI32(out + 104, rounded(item.GroundSpeed * kSpeedScale));
    putI32(out + 108, rounded(item.Speed * kSpeedScale));
}

PlanItem UnpackPlanItem(const uint8_t* p) {
    PlanItem item;
    std::memset(&item, 0, sizeof item);
    auto angle = [p](size_t at) { return load<uint16_t>(p + at) / kRawAnglePerDegree; };
    auto fine = [p](size_t at) { return getI32(p + at) / kFineScale; };
    item.Type = getI32(p);
    item.Freq = unpackFrequency(item.Type, getI32(p + 4));
    item.Lat = getI32(p + 8) / kRawLatPerDegree;
    item.Lon = getI32(p + 12) / kRawLonPerDegree;
    item.Alt = fine(16);
    // Keep room for the terminating NUL of the shorter in-memory fields.
    copyText(item.Id, sizeof item.Id, reinterpret_cast<const char*>(p + 20), 8, sizeof item.Id - 1);
    copyText(item.Name, sizeof item.Name, reinterpret_cast<const char*>(p + 28), 32,
             sizeof item.Name - 1);
    item.MagDev = angle(60);
    item.Course = angle(62);
    item.Range = fine(64);
    item.WindSpeed = fine(68);
    item.WindDir = angle(72);
    item.MagCourse = angle(74);
    item.LegDist = fine(76);
    item.TotalDist = fine(80);
    // Times and fuel are whole numbers in the file, as PackPlanItem rounded them.
    item.LegTime = getI32(p + 84);
    item.TotalTime = 0;  // left to the plan computation
    item.LegFuel = getI32(p + 92);
    item.TotalFuel = getI32(p + 96);
    // Angles read back in 0..360: 65535 gives 360.
    item.Heading = angle(100);
    item.GroundSpeed = getI32(p + 104) / kSpeedScale;
    item.Speed = getI32(p + 108) / kSpeedScale;
    return item;
}

std::vector<uint8_t> EncodePlanFile(const AircraftSpec& aircraft, const PlanItem* items,
                                    size_t count, uint32_t dosDateTime, const PlanFileKeys& keys) {
    // Zeroed first, so header fields not set below read as 0.
    std::vector<uint8_t> out(kPlanFileHeaderSize, 0);
    // Cut to 31 characters so that the text never runs into the date at kDateAt.
    const size_t signatureLength = std::min(std::strlen(kPlanFileSignature), kSignatureRoom);
    out[0] = uint8_t(signatureLength);
    std::memcpy(out.data() + 1, kPlanFileSignature, signatureLength);

    // The aircraft record is compressed but not enciphered, and its blob sits right after the
    // header.
    const auto craftBlob =
        planlz::Compress(reinterpret_cast<const uint8_t*>(&aircraft), kAircraftSize);
    out.insert(out.end(), craftBlob.begin(), craftBlob.end());
    putI32(out.data() + kDateAt, int32_t(dosDateTime));
    putI32(out.data() + kVersionAt, kPlanFileVersion);
    putI32(out.data() + kCountAt, int32_t(count));
    putI32(out.data() + kAircraftAt, int32_t(kPlanFileHeaderSize));
    putI32(out.data() + kAircraftLengthAt, int32_t(craftBlob.size()));
    putI32(out.data() + kAircraftChecksumAt,
           int32_t(plancipher::Checksum(keys.checksumStart, craftBlob.data(), craftBlob.size())));

    // One cipher serves all items; each encipher call starts from the same register, so any item
    // can be deciphered without the ones before it.
    const plancipher::Cipher cipher(keys.key.data());
    std::vector<uint8_t> index;
    index.reserve(count * kIndexEntrySize);
    for (size_t i = 0; i < count; ++i) {
        uint8_t packed[kPackedPlanItemSize];
        PackPlanItem(items[i], packed);
        // Enciphered before compression; DecodePlanFile undoes the steps in the reverse order.
        cipher.encipher(packed, sizeof packed);
        const auto blob = planlz::Compress(packed, sizeof packed);
        // Checksum, length, offset: the offset is the file size before this blob is appended.
        appendI32(index, int32_t(plancipher::Checksum(keys.checksumStart, blob.data(), blob.size())));
        appendI32(index, int32_t(blob.size()));
        appendI32(index, int32_t(out.size()));
        out.insert(out.end(), blob.begin(), blob.end());
    }
    // The index follows the last item blob; with no items it is empty and kIndexAt holds the file
    // size.
    putI32(out.data() + kIndexAt, int32_t(out.size()));
    out.insert(out.end(), index.begin(), index.end());
    return out;
}

bool DecodePlanFile(const uint8_t* data, size_t size, const PlanFileKeys& keys,
                    PlanFileContents& out) {
    out = PlanFileContents{};
    const size_t signatureLength = std::strlen(kPlanFileSignature);
    // The same tests as isPlanFileHeader; this is the only case that returns false.
    if (!data || size < kPlanFileHeaderSize || data[0] != signatureLength ||
        std::memcmp(data + 1, kPlanFileSignature, signatureLength) != 0 ||
        getI32(data + kVersionAt) != kPlanFileVersion)
        return false;

    std::vector<uint8_t> plain;
    const int32_t craftLength = getI32(data + kAircraftLengthAt);
    // A missing or damaged aircraft blob leaves hasAircraft false, and the items are still read.
    if (openBlob(blobAt(data, size, getI32(data + kAircraftAt), craftLength), craftLength,
                 uint32_t(getI32(data + kAircraftChecksumAt)), keys, kAircraftSize, plain)) {
        std::memcpy(&out.aircraft, plain.data(), kAircraftSize);
        out.hasAircraft = true;
    }

    // Only the index entries that lie inside the file are looked at.
    const int32_t indexAt = getI32(data + kIndexAt);
    const int32_t count = getI32(data + kCountAt);
    // An index offset outside the file, or a count of zero or less, gives a result without items
    // that is still true.
    if (indexAt < 0 || size_t(indexAt) > size || count <= 0) return true;
    // Entries are capped by what fits: a count of 10 with room for 3 entries reads 3.
    const size_t entries = std::min(size_t(count), (size - size_t(indexAt)) / kIndexEntrySize);
    const plancipher::Cipher cipher(keys.key.data());
    for (size_t i = 0; i < entries; ++i) {
        const uint8_t* entry = data + indexAt + i * kIndexEntrySize;
        const int32_t length = getI32(entry + 4);
        // A failing entry is skipped, so the items come out in index order with the gaps closed
        // and can number fewer than count.
        if (!openBlob(blobAt(data, size, getI32(entry + 8), length), length,
                      uint32_t(getI32(entry)), keys, kPackedPlanItemSize, plain))
            continue;
        // Deciphered only after the checksum and decompression have passed.
        cipher.decipher(plain.data(), plain.size());
        out.items.push_back(UnpackPlanItem(plain.data()));
    }
    return true;
}

int ReadPlanFile(const char* path, PlanItemSink sink, AircraftExchange* aircraft) {
    // Without a sink the items go to PlanAddItem, and without an exchange the default one is used;
    // true lets a plain layout be rewritten.
    return readPlan(path, sink ? sink : PlanAddItem,
                    aircraft ? *aircraft : DefaultAircraftExchange(), true);
}

int WritePlanFile(const char* path, PlanItemSource source, AircraftExchange* aircraft) {
    // Without a source the engine's current plan is read through PlanGetItem.
    return writePlan(path, currentPlan(source ? source : PlanGetItem),
                     aircraft ? *aircraft : DefaultAircraftExchange());
}
