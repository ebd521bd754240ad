/*
 * Converts the centre file between raw bytes and BglItem entries, reads and writes it on disk, and
 * holds the editing rules the dialog uses. ReadCenterFile reads the bytes through the aircraft
 * code's ReadFileBytes and checks them with DecodeCenters. WriteCenterFile encodes them with
 * EncodeCenters and replaces the file through krv::WriteFileAtomically. On the dialog side,
 * ValidateCenter and EntryOf turn edit fields into entries, and FieldsOf turns entries back into
 * fields. CenterList applies add, update and remove to its vector and sets modified_ on each real
 * change, so the caller knows whether a write is needed.
 */
#include "centerfile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

#include "aircraftfile.h"
#include "winpath.h"

namespace craftdlg {

namespace {

// Reads the four bytes through memcpy, so P need not be aligned for uint32_t.
uint32_t u32At(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

std::string trimmed(const std::string& text) { return std::string(krv::TrimBlanks(text)); }

// Zeroes all WIDTH bytes and then copies at most WIDTH - 1 of them, so the last byte is always
// NUL. With WIDTH 6 the id "ABCDEFG" keeps "ABCDE". WIDTH must be at least 1.
void copyText(char* field, size_t width, const std::string& text) {
    std::memset(field, 0, width);
    std::memcpy(field, text.data(), std::min(text.size(), width - 1));
}

}  // namespace

bool DecodeCenters(const uint8_t* data, size_t size, std::vector<BglItem>& out) {
    if (!data || size < kCenterHeaderSize) return false;
    // The stored entry size must equal sizeof(BglItem), so a file written with another entry
    // layout is refused rather than misread.
    if (std::memcmp(data, kCenterMagic, 4) != 0 || u32At(data + 4) != kCenterVersion ||
        u32At(data + 12) != sizeof(BglItem))
        return false;
    const uint64_t count = u32At(data + 8);
    // The count is checked against kMaxCenters first, so the product after it stays small. The
    // size must then match exactly: with 2 entries only 16 + 2 * sizeof(BglItem) bytes pass, and
    // one byte more or less fails.
    if (count > kMaxCenters || size != kCenterHeaderSize + count * sizeof(BglItem)) return false;
    // Entries are built in a local vector and moved into OUT only at the end, so a failing call
    // leaves OUT untouched.
    std::vector<BglItem> entries(count);
    for (size_t i = 0; i < count; ++i) {
        std::memcpy(&entries[i], data + kCenterHeaderSize + i * sizeof(BglItem), sizeof(BglItem));
        // Forces a NUL into the last byte of each text field, because the bytes from the file may
        // lack one.
        entries[i].Id[kCenterIdLength] = '\0';
        entries[i].Name[kCenterNameLength] = '\0';
    }
    out = std::move(entries);
    return true;
}

std::vector<uint8_t> EncodeCenters(const std::vector<BglItem>& entries) {
    std::vector<uint8_t> bytes(kCenterHeaderSize + entries.size() * sizeof(BglItem));
    // After the magic, the version, count and entry size land at offsets 4, 8 and 12.
    const uint32_t head[3] = {kCenterVersion, uint32_t(entries.size()), uint32_t(sizeof(BglItem))};
    std::memcpy(bytes.data(), kCenterMagic, 4);
    std::memcpy(bytes.data() + 4, head, sizeof head);
    // An empty list gives a 16-byte file with count 0, which DecodeCenters accepts.
    if (!entries.empty())
        std::memcpy(bytes.data() + kCenterHeaderSize, entries.data(), entries.size() * sizeof(BglItem));
    return bytes;
}

std::string CenterFilePath(const std::string& systemFolder) {
    return krv::ResolveCaseInsensitive((std::filesystem::path(systemFolder) / kCenterFileName).string());
}

CenterRead ReadCenterFile(const std::string& path, std::vector<BglItem>& out, int* err) {
    // OUT is cleared first, because DecodeCenters assigns it only on success; this way OUT stays
    // empty on every failure.
    out.clear();
    std::vector<uint8_t> bytes;
    int code = 0;
    bool openFailed = false;
    // The limit is the size of the largest valid file, with kMaxCenters entries. Anything bigger
    // fails inside ReadFileBytes and is reported as Damaged.
    if (!krv::aircraft::ReadFileBytes(path, kCenterHeaderSize + kMaxCenters * sizeof(BglItem), bytes,
                                      code, openFailed)) {
        if (err) *err = code;
        // Only a missing file (ENOENT) counts as Missing. Any other read error, such as a denied
        // permission or a file that is too large, counts as Damaged.
        return code == ENOENT ? CenterRead::Missing : CenterRead::Damaged;
    }
    if (!DecodeCenters(bytes.data(), bytes.size(), out)) {
        // Bytes that were read but do not form a centre file are reported as EBADMSG.
        if (err) *err = EBADMSG;
        return CenterRead::Damaged;
    }
    return CenterRead::Ok;
}

bool WriteCenterFile(const std::string& path, const std::vector<BglItem>& entries, bool damaged,
                     int* err) {
    int code = 0;
    struct stat st;
    // A damaged path that is a regular file is renamed aside first. If the rename fails, nothing
    // is written, so the unreadable file stays as it was. A missing or non-regular path skips the
    // rename.
    if (damaged && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        std::error_code ec;
        std::filesystem::rename(path, path + ".bad", ec);
        if (ec) {
            if (err) *err = ec.value();
            return false;
        }
    }
    const std::vector<uint8_t> bytes = EncodeCenters(entries);
    if (!krv::WriteFileAtomically(
            path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), code)) {
        if (err) *err = code;
        return false;
    }
    return true;
}

// ---- the dialog's data ----------------------------------------------------

CenterFields NewCenterFields(double lat, double lon) {
    CenterFields f;
    // A NaN or infinite latitude becomes 0; any other value is clamped, so 95 gives 90.
    f.lat = std::isfinite(lat) ? std::clamp(lat, -90.0, 90.0) : 0.0;
    if (!std::isfinite(lon)) lon = 0;
    // fmod keeps the sign of its input, so one correction step is enough: 370 gives 10, 200 gives
    // -160, -190 gives 170 and 540 gives 180.
    lon = std::fmod(lon, 360.0);
    if (lon > 180) lon -= 360;
    if (lon < -180) lon += 360;
    f.lon = lon;
    f.active = true;
    return f;
}

CenterFields FieldsOf(const BglItem& e) {
    CenterFields f;
    // strnlen caps each text at its field length, so an entry without a NUL still yields at most
    // kCenterIdLength or kCenterNameLength characters.
    f.id = std::string(e.Id, strnlen(e.Id, kCenterIdLength));
    f.name = std::string(e.Name, strnlen(e.Name, kCenterNameLength));
    f.freq = e.Freq;
    f.range = e.Range;
    f.lat = e.Lat;
    f.lon = e.Lon;
    // Only Flags exactly equal to kCenterActive counts as active; any other value reads as
    // inactive. EntryOf writes back only 1 or 0.
    f.active = e.Flags == kCenterActive;
    return f;
}

std::optional<std::string> ValidateCenter(const CenterFields& f) {
    // The id is checked after trimming, so the check applies to the same text that EntryOf stores.
    const std::string id = trimmed(f.id);
    if (id.empty()) return std::string(kTxtCenterNoId);
    if (id.size() > kCenterIdLength) return std::string(kTxtCenterIdTooLong);
    // Each range check is written as !(inside), so NaN fails it too. The bounds are inclusive, and
    // only the first failing check is reported. The name is not checked, because EntryOf cuts it
    // to length.
    if (!(f.lat >= -90 && f.lat <= 90)) return std::string(kTxtCenterBadLat);
    if (!(f.lon >= -180 && f.lon <= 180)) return std::string(kTxtCenterBadLon);
    if (!(f.freq >= 0 && f.freq <= 1000)) return std::string(kTxtCenterBadFreq);
    if (!(f.range >= 0 && f.range <= 10000)) return std::string(kTxtCenterBadRange);
    return std::nullopt;
}

BglItem EntryOf(const CenterFields& f) {
    // The entry is value-initialised, so every field the dialog does not edit starts at 0; only
    // ScanTag is then set to -1.
    BglItem e{};
    copyText(e.Id, sizeof e.Id, trimmed(f.id));
    copyText(e.Name, sizeof e.Name, trimmed(f.name));
    e.Lat = f.lat;
    e.Lon = f.lon;
    e.Freq = f.freq;
    e.Range = f.range;
    e.ScanTag = -1;
    e.Flags = f.active ? kCenterActive : 0;
    return e;
}

std::optional<std::string> CenterList::add(const CenterFields& fields, int* index) {
    if (auto error = ValidateCenter(fields)) return error;
    // Validation comes before the capacity check, so an invalid field is reported even when the
    // list is full.
    if (entries_.size() >= kMaxCenters) return std::string(kTxtCenterTooMany);
    entries_.push_back(EntryOf(fields));
    modified_ = true;
    // New entries are appended, so their index is always the last one.
    if (index) *index = count() - 1;
    return std::nullopt;
}

std::optional<std::string> CenterList::update(int index, const CenterFields& fields) {
    // The index is checked first, so when no row is selected (-1) the user is asked to select one.
    if (index < 0 || index >= count()) return std::string(kTxtCenterSelect);
    if (auto error = ValidateCenter(fields)) return error;
    const BglItem entry = EntryOf(fields);
    // The list is marked modified only when the entry's bytes really change, so saving unchanged
    // fields leaves nothing to write on OK.
    if (std::memcmp(&entry, &entries_[size_t(index)], sizeof entry) != 0) {
        entries_[size_t(index)] = entry;
        modified_ = true;
    }
    return std::nullopt;
}

std::optional<std::string> CenterList::remove(int index) {
    if (index < 0 || index >= count()) return std::string(kTxtCenterSelect);
    // Later entries move down by one, so every index after INDEX shifts.
    entries_.erase(entries_.begin() + index);
    modified_ = true;
    return std::nullopt;
}

}  // namespace craftdlg
