/*
 * Reads, decodes, encodes and writes the aircraft file, a fixed header followed by fixed-size
 * records, and converts first-version files whose records have variable length. It also reads
 * single-aircraft files marked by kFpaMark and stores the active aircraft in the settings.
 * ReadAircraftFile runs ReadFileBytes then DecodeAircraftFile, which sets the version-2 signature,
 * sorts records with CraftNameLess and moves the active index along. WriteAircraftFile checks
 * permissions, then runs EncodeAircraftFile and WriteFileAtomically. InsertSorted and the indexes
 * callers hand out rely on records staying in CraftNameLess order.
 */
#include "aircraftfile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "settings.h"
#include "settingskey.h"
#include "winpath.h"

namespace krv::aircraft {

namespace {

// memcpy avoids an unaligned access. Values are read in host byte order.
int32_t i32At(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The first-version record stores its 16-bit values without sign: maximum
// altitudes up to 65000 feet do not fit a signed field.
int32_t u16At(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// Only the first "%s" is replaced. A pattern without one comes back unchanged.
std::string withPath(const char* pattern, const std::string& path) {
    std::string text = pattern;
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, path);
    return text;
}

FileError errorOf(const char* pattern, const std::string& path, int code) {
    return FileError{withPath(pattern, path), code};
}

// The text of a fixed-width field up to its NUL.
std::string fieldText(const char* field, size_t width) {
    // A full-width field with no NUL gives all WIDTH bytes.
    return std::string(field, strnlen(field, width));
}

}  // namespace

// openFailed separates open errors from later ones so the caller can pick its message. The size
// limit is checked against st_size before allocating (EFBIG).
bool ReadFileBytes(const std::string& path, size_t maxSize, std::vector<uint8_t>& out, int& err,
                   bool& openFailed) {
    openFailed = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        err = errno;
        openFailed = true;
        return false;
    }
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok) err = errno;
    else if (S_ISDIR(st.st_mode)) ok = false, err = EISDIR;
    else if (uint64_t(st.st_size) > maxSize) ok = false, err = EFBIG;
    std::vector<uint8_t> data;
    if (ok) {
        data.resize(size_t(st.st_size));
        size_t done = 0;
        while (done < data.size()) {
            const ssize_t n = ::read(fd, data.data() + done, data.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                ok = false;
                err = errno;
                break;
            }
            if (n == 0) break;
            done += size_t(n);
        }
        // Stopping at end of file shrinks the buffer, so a file that shrank during reading yields
        // only the bytes read.
        data.resize(done);
    }
    ::close(fd);
    if (ok) out = std::move(data);
    return ok;
}

namespace {

// Decodes first-version records from DATA[pos..size).
std::vector<AircraftSpec> decodeVersion1Records(const uint8_t* data, size_t size) {
    // marker, climb rate, climb fuel, climb speed, maximum altitude, cruise
    // fuel, cruise speed, descent speed, descent fuel, descent rate
    constexpr size_t kFixed = 1 + 2 + 4 + 2 + 2 + 4 + 2 + 2 + 4 + 2;
    std::vector<AircraftSpec> records;
    // Decoding starts after the header. Each record starts with a marker byte of 1, and any other
    // byte is skipped alone, so junk between records is passed over.
    size_t pos = kHeaderSize;
    while (pos < size) {
        if (data[pos] != 1) {
            ++pos;  // not a record start: skip the byte
            continue;
        }
        // kFixed is 25 bytes, and a shorter remainder ends decoding. Field offsets follow the
        // comment above: 1, 3, 7, 9, 11, 15, 17, 19 and 23.
        if (size - pos < kFixed) break;
        const uint8_t* p = data + pos;
        AircraftSpec s{};
        s.InUse = 1;
        s.ClimbRate = u16At(p + 1);
        s.ClimbFuel = i32At(p + 3);
        s.ClimbSpeed = u16At(p + 7);
        s.MaxAltitude = u16At(p + 9);
        s.CruiseFuel = i32At(p + 11);
        s.CruiseSpeed = u16At(p + 15);
        s.DescentSpeed = u16At(p + 17);
        s.DescentFuel = i32At(p + 19);
        s.DescentRate = u16At(p + 23);
        s.Reliability = kConvertedReliability;
        pos += kFixed;
        const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(data + pos, 0, size - pos));
        const size_t len = nul ? size_t(nul - (data + pos)) : size - pos;
        // The name follows the fixed part up to a NUL. For example, a marker at 100 puts the name
        // at 125, and "ABC" with its NUL moves pos to 129. A last name without a NUL runs to the
        // end of the data.
        SetCraftName(s, std::string_view(reinterpret_cast<const char*>(data + pos), len));
        pos += len + (nul ? 1 : 0);
        records.push_back(s);
    }
    return records;
}

}  // namespace

// ---- records ---------------------------------------------------------------

std::string CraftNameOf(const AircraftSpec& spec) {
    return fieldText(spec.CraftName, kMaxNameLength);
}

void SetCraftName(AircraftSpec& spec, std::string_view name) {
    // Clearing the whole field keeps the bytes after the name zero, so SameRecord's byte compare
    // treats equal names alike. At most kMaxNameLength bytes are copied, and copying stops at an
    // embedded NUL.
    std::memset(spec.CraftName, 0, sizeof spec.CraftName);
    const size_t n = std::min(name.find('\0'), std::min(name.size(), kMaxNameLength));
    std::memcpy(spec.CraftName, name.data(), n);
}

bool CraftNameLess(const AircraftSpec& a, const AircraftSpec& b) {
    const std::string x = CraftNameOf(a), y = CraftNameOf(b);
    const std::string fx = FoldCase(x), fy = FoldCase(y);
    // Folded names decide first, and exact bytes break ties. So "ABC" sorts before "abc" and never
    // ties with it.
    return fx != fy ? fx < fy : x < y;
}

std::string TrimRight(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
    return std::string(text);
}

bool SameRecord(const AircraftSpec& a, const AircraftSpec& b) {
    // Compares every byte of the record, padding and the name tail included.
    return std::memcmp(&a, &b, sizeof(AircraftSpec)) == 0;
}

// Forces a NUL into the last name byte so that name reads stop inside the field.
void TerminateName(AircraftSpec& spec) { spec.CraftName[kMaxNameLength] = '\0'; }

// ---- file contents ---------------------------------------------------------

AircraftFileData NewAircraftFile() {
    AircraftFileData d;
    std::memcpy(d.header.data(), &kSignatureV2, 4);
    return d;
}

int ValidActive(int active, size_t count) {
    // An out-of-range index becomes 0, even when COUNT is 0. For example, 5 with 3 records gives
    // 0.
    return (active >= 0 && size_t(active) < count) ? active : 0;
}

void SortByName(std::vector<AircraftSpec>& records, int& active) {
    std::vector<size_t> order(records.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // stable_sort on an index permutation keeps equal names in file order and shows where the
    // active record moved. For example, B, A, C with active 0 becomes A, B, C with active 1.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return CraftNameLess(records[a], records[b]); });
    std::vector<AircraftSpec> sorted;
    sorted.reserve(records.size());
    int newActive = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        if (int(order[i]) == active) newActive = int(i);
        sorted.push_back(records[order[i]]);
    }
    records = std::move(sorted);
    active = newActive;
}

int InsertSorted(std::vector<AircraftSpec>& records, const AircraftSpec& spec, int& active) {
    // upper_bound puts SPEC after existing equal names. For example, A, C with active 1 gains B at
    // index 1, and active becomes 2.
    const auto at = std::upper_bound(records.begin(), records.end(), spec, CraftNameLess);
    const int index = int(at - records.begin());
    records.insert(at, spec);
    if (records.size() > 1 && index <= active) ++active;
    return index;
}

DecodeStatus DecodeAircraftFile(const uint8_t* data, size_t size, AircraftFileData& out) {
    if (!data || size < kHeaderSize) return DecodeStatus::TooShort;
    const int32_t signature = i32At(data);
    if (signature != kSignatureV2 && signature != kSignatureV1) return DecodeStatus::BadSignature;

    AircraftFileData d;
    std::memcpy(d.header.data(), data, kHeaderSize);
    // The stored header always carries the version-2 signature, and its active slot is zeroed at
    // 787. The active index lives in d.active and is written back by EncodeAircraftFile.
    std::memcpy(d.header.data(), &kSignatureV2, 4);
    if (signature == kSignatureV1) {
        d.records = decodeVersion1Records(data, size);
    } else {
        // A trailing partial record is dropped: the bytes of two and a half records after the
        // header give two.
        const size_t count = (size - kHeaderSize) / kRecordSize;
        d.records.resize(count);
        for (size_t i = 0; i < count; ++i) {
            std::memcpy(&d.records[i], data + kHeaderSize + i * kRecordSize, kRecordSize);
            TerminateName(d.records[i]);
        }
        d.active = ValidActive(i32At(data + kActiveOffset), count);
    }
    const int32_t zero = 0;
    std::memcpy(d.header.data() + kActiveOffset, &zero, 4);
    SortByName(d.records, d.active);
    // A converted file starts with its first aircraft (in name order) active.
    if (signature == kSignatureV1) d.active = 0;
    out = std::move(d);
    return signature == kSignatureV1 ? DecodeStatus::Version1 : DecodeStatus::Version2;
}

std::vector<uint8_t> EncodeAircraftFile(const AircraftFileData& data) {
    // Records are copied as raw bytes, so the file layout is the in-memory struct in host byte
    // order. The stored active index is always made valid.
    std::vector<uint8_t> bytes(kHeaderSize + data.records.size() * kRecordSize);
    std::memcpy(bytes.data(), data.header.data(), kHeaderSize);
    std::memcpy(bytes.data(), &kSignatureV2, 4);
    const int32_t active = ValidActive(data.active, data.records.size());
    std::memcpy(bytes.data() + kActiveOffset, &active, 4);
    if (!data.records.empty())
        std::memcpy(bytes.data() + kHeaderSize, data.records.data(), data.records.size() * kRecordSize);
    return bytes;
}

// Nine 32-bit values are read at fixed offsets 52 to 84, and the name field is stripped of blanks.
// Cost and type get fixed values.
bool DecodeFpa(const uint8_t* data, size_t size, AircraftSpec& out) {
    if (!data || size < kFpaSize) return false;
    int16_t mark;
    std::memcpy(&mark, data, 2);
    if (mark != kFpaMark) return false;

    AircraftSpec s{};
    s.InUse = 1;
    SetCraftName(s, TrimBlanks(fieldText(reinterpret_cast<const char*>(data + 2), kFpaNameSize)));
    s.CruiseSpeed = i32At(data + 52);
    s.CruiseFuel = i32At(data + 56);
    s.MaxAltitude = i32At(data + 60);
    s.ClimbSpeed = i32At(data + 64);
    s.ClimbRate = i32At(data + 68);
    s.ClimbFuel = i32At(data + 72);
    s.DescentSpeed = i32At(data + 76);
    s.DescentRate = i32At(data + 80);
    s.DescentFuel = i32At(data + 84);
    s.Cost = 0;
    s.CraftType = CraftTypeTurboProp;
    out = s;
    return true;
}

// ---- files on disk ---------------------------------------------------------

std::optional<FileError> ReadAircraftFile(const std::string& path, AircraftFileData& out,
                                          bool* wasVersion1) {
    std::vector<uint8_t> bytes;
    int err = 0;
    bool openFailed = false;
    if (!ReadFileBytes(path, kMaxFileSize, bytes, err, openFailed))
        return errorOf(openFailed ? kTxtCannotOpen : kTxtCannotRead, path, err);
    AircraftFileData d;
    switch (DecodeAircraftFile(bytes.data(), bytes.size(), d)) {
    case DecodeStatus::TooShort: return errorOf(kTxtCannotRead, path, ENODATA);
    case DecodeStatus::BadSignature: return errorOf(kTxtCannotRead, path, EBADMSG);
    case DecodeStatus::Version1:
        if (wasVersion1) *wasVersion1 = true;
        break;
    case DecodeStatus::Version2:
        if (wasVersion1) *wasVersion1 = false;
        break;
    }
    out = std::move(d);
    return std::nullopt;
}

std::optional<FileError> WriteAircraftFile(const std::string& path, const AircraftFileData& data) {
    struct stat st;
    // A missing file skips these checks and is created.
    if (::stat(path.c_str(), &st) == 0) {
        // Replacing would get round a file the user made read-only.
        if (S_ISDIR(st.st_mode)) return errorOf(kTxtCannotWrite, path, EISDIR);
        if (::access(path.c_str(), W_OK) != 0) return errorOf(kTxtCannotWrite, path, errno);
    }
    const std::vector<uint8_t> bytes = EncodeAircraftFile(data);
    int err = 0;
    if (!WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                             err))
        return errorOf(kTxtCannotWrite, path, err);
    return std::nullopt;
}

std::optional<FileError> ReadFpaFile(const std::string& path, AircraftSpec& out) {
    std::vector<uint8_t> bytes;
    int err = 0;
    bool openFailed = false;
    if (!ReadFileBytes(path, kMaxFileSize, bytes, err, openFailed))
        return errorOf(openFailed ? kTxtCannotOpen : kTxtCannotRead, path, err);
    if (bytes.size() < 2) return errorOf(kTxtCannotRead, path, ENODATA);
    int16_t mark;
    std::memcpy(&mark, bytes.data(), 2);
    // A wrong mark is reported apart from a short file, with kTxtNotFpa and code 0.
    if (mark != kFpaMark) return FileError{kTxtNotFpa, 0};
    if (!DecodeFpa(bytes.data(), bytes.size(), out)) return errorOf(kTxtCannotRead, path, ENODATA);
    return std::nullopt;
}

std::string AircraftFilePath(const std::string& systemFolder) {
    // A file name cased differently on disk is still found. If nothing matches, the built path
    // comes back.
    return ResolveCaseInsensitive((std::filesystem::path(systemFolder) / kAircraftFileName).string());
}

// ---- settings --------------------------------------------------------------

bool WriteActiveAircraftSettings(Settings& settings, const AircraftSpec& spec, int activeIndex,
                                 int* err) {
    // The record's fields are packed: they are copied (int32_t(...)), never
    // bound to the pair's reference parameters, which would be misaligned.
    const std::pair<const char*, int32_t> numbers[] = {
        {"CruiseAlt", int32_t(spec.MaxAltitude)},     {"CruiseFuel", int32_t(spec.CruiseFuel)},
        {"CruiseSpeed", int32_t(spec.CruiseSpeed)},   {"ActiveCraft", activeIndex},
        {"DescentFuel", int32_t(spec.DescentFuel)},   {"DescentRate", int32_t(spec.DescentRate)},
        {"DescentSpeed", int32_t(spec.DescentSpeed)}, {"ClimbRate", int32_t(spec.ClimbRate)},
        {"ClimbSpeed", int32_t(spec.ClimbSpeed)},     {"ClimbFuel", int32_t(spec.ClimbFuel)},
    };
    // The name is written first, then the numbers in array order, with MaxAltitude stored as
    // CruiseAlt. The first failure stops the loop, so values written before it remain.
    bool ok = settings.writeString(SettingsKey, "CraftName", CraftNameOf(spec));
    for (const auto& [name, value] : numbers) {
        if (!ok) break;
        ok = settings.writeString(SettingsKey, name, std::to_string(value));
    }
    if (!ok && err) *err = settings.lastError();
    return ok;
}

}  // namespace krv::aircraft
