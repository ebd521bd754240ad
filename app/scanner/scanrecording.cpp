/*
 * Records what a scan of one file produced as a flat byte string, to be played back later. Each
 * add method appends one item: a one-byte tag, the fields the duplicate tests need, then the
 * finished record. IsValidRecording and PlayRecording both walk the items with itemLength, so a
 * tag, its fields and its length rule must change together. Playing feeds keys to the scanner's
 * duplicate lists, writes the records that pass, raises the reports again and applies variation
 * tables, all in recorded order.
 */
#include "scanrecording.h"

#include "bglscan.h"
#include "magvardb.h"
#include "numtext.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

// Values are stored in host byte order. take copies through memcpy because items sit at any byte
// offset.
template <class T> void put(std::string& out, const T& value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <class T> T take(const char* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// A navaid key is an int32 latitude, an int32 longitude and a double frequency. A runway key is an
// int32 heading, latitude and longitude, and it counts the ident as 8 bytes, matching what
// addRunway appends as sizeof Ident.
constexpr size_t kNavaidKeySize = 4 + 4 + 8;
constexpr size_t kRunwayKeySize = 4 + 4 + 4 + 8;

// The length of the item at AT (its tag included), or 0 when it is not whole
// within END or its tag is unknown.
size_t itemLength(const char* at, const char* end) {
    const size_t left = size_t(end - at);
    size_t need = 0;
    // AT must lie before END, because the tag is read before any length test.
    switch (*at) {
    case scanrec::kRecord: need = 1 + scanrec::kRecordSize; break;
    case scanrec::kVor:
    case scanrec::kNdb: need = 1 + kNavaidKeySize + scanrec::kRecordSize; break;
    case scanrec::kRunway: need = 1 + kRunwayKeySize + scanrec::kRecordSize; break;
    case scanrec::kAirport:
        // The name length byte sits at offset 17, after the tag and two doubles. For example, a
        // 4-character name makes the item 1 + 16 + 1 + 4 bytes plus the record.
        if (left < 1 + 16 + 1) return 0;
        need = 1 + 16 + 1 + uint8_t(at[17]) + scanrec::kRecordSize;
        break;
    case scanrec::kReport:
        // The text length is the second uint32, at offset 5, after the code.
        if (left < 1 + 8) return 0;
        need = 1 + 8 + size_t(take<uint32_t>(at + 5));
        break;
    case scanrec::kMagVar: need = 1 + scanrec::kMagVarSize; break;
    default: return 0;
    }
    return need <= left ? need : 0;
}

}  // namespace

void ScanRecording::addRecord(const uint8_t* record) {
    bytes += scanrec::kRecord;
    bytes.append(reinterpret_cast<const char*>(record), scanrec::kRecordSize);
}

void ScanRecording::addNavaid(char tag, const NavaidKey& key, const uint8_t* record) {
    bytes += tag;
    put(bytes, key.Lat);
    put(bytes, key.Lon);
    put(bytes, key.Freq);
    bytes.append(reinterpret_cast<const char*>(record), scanrec::kRecordSize);
}

void ScanRecording::addRunway(const RunwayKey& key, const uint8_t* record) {
    bytes += scanrec::kRunway;
    put(bytes, key.Heading);
    put(bytes, key.Lat);
    put(bytes, key.Lon);
    bytes.append(key.Ident, sizeof key.Ident);
    bytes.append(reinterpret_cast<const char*>(record), scanrec::kRecordSize);
}

void ScanRecording::addAirport(double lat, double lon, const std::string& name, const uint8_t* record) {
    bytes += scanrec::kAirport;
    put(bytes, lat);
    put(bytes, lon);
    // Names longer than 255 bytes are cut to fit the length byte.
    const size_t n = name.size() < 255 ? name.size() : 255;
    bytes += char(uint8_t(n));
    bytes.append(name.data(), n);
    bytes.append(reinterpret_cast<const char*>(record), scanrec::kRecordSize);
}

void ScanRecording::addReport(uint32_t code, const std::string& text) {
    bytes += scanrec::kReport;
    put(bytes, code);
    put(bytes, uint32_t(text.size()));
    bytes += text;
}

void ScanRecording::addMagVar(const uint8_t* table) {
    bytes += scanrec::kMagVar;
    bytes.append(reinterpret_cast<const char*>(table), scanrec::kMagVarSize);
}

// True only when the items cover the bytes exactly; an empty string is valid.
bool IsValidRecording(std::string_view bytes) {
    const char* at = bytes.data();
    const char* end = at + bytes.size();
    while (at < end) {
        const size_t n = itemLength(at, end);
        if (n == 0) return false;
        at += n;
    }
    return true;
}

// ---- the play --------------------------------------------------------------------

bool TBglScanObject::passesVor(const NavaidKey& key) {
    // Below mode 1 no duplicate test is made and every VOR passes. Otherwise the VOR passes when
    // AddIfNotDuplicate returns false.
    return duplicateMode_ < 1 || !AddIfNotDuplicate(vorList_, NAV_VOR, key);
}

bool TBglScanObject::passesNdb(const NavaidKey& key) {
    return duplicateMode_ < 1 || !AddIfNotDuplicate(ndbList_, NAV_NDB, key);
}

bool TBglScanObject::passesRunway(const RunwayKey& key) {
    return duplicateMode_ < 1 || !AddRunwayIfNotDuplicate(key);
}

// Airports are tested whatever the duplicate mode.
bool TBglScanObject::passesAirport(const std::string& name, double lat, double lon) {
    return !DuplicateAirport(name.c_str(), lat, lon);
}

void TBglScanObject::PlayRecording(std::string_view bytes) {
    // The mode is read once per play, so a change takes effect with the next recording.
    duplicateMode_ = GetDuplicateMode();
    const char* at = bytes.data();
    const char* end = at + bytes.size();
    const auto record = [](const char* p) { return reinterpret_cast<const uint8_t*>(p); };
    while (at < end) {
        const size_t n = itemLength(at, end);
        // Records before the damaged item have already been written.
        if (n == 0) throw EBglScanError("Damaged scenery index item");
        const char* f = at + 1;
        switch (*at) {
        case scanrec::kRecord: WriteRecord(record(f)); break;
        case scanrec::kVor:
        case scanrec::kNdb: {
            NavaidKey key;
            key.Lat = take<int32_t>(f);
            key.Lon = take<int32_t>(f + 4);
            key.Freq = take<double>(f + 8);
            if (*at == scanrec::kVor ? passesVor(key) : passesNdb(key)) WriteRecord(record(f + kNavaidKeySize));
            break;
        }
        case scanrec::kRunway: {
            RunwayKey key;
            key.Heading = take<int32_t>(f);
            key.Lat = take<int32_t>(f + 4);
            key.Lon = take<int32_t>(f + 8);
            std::memcpy(key.Ident, f + 12, sizeof key.Ident);
            // The last byte is forced to NUL, so the ident is terminated whatever bytes were
            // stored.
            key.Ident[sizeof key.Ident - 1] = '\0';
            if (passesRunway(key)) WriteRecord(record(f + kRunwayKeySize));
            break;
        }
        case scanrec::kAirport: {
            const double lat = take<double>(f), lon = take<double>(f + 8);
            const size_t len = uint8_t(f[16]);
            const std::string name(f + 17, len);
            if (passesAirport(name, lat, lon)) WriteRecord(record(f + 17 + len));
            break;
        }
        case scanrec::kReport: {
            const uint32_t code = take<uint32_t>(f);
            // The text length is N less the tag and the eight bytes of code and length.
            ReportError(code, std::string(f + 8, n - 9));
            break;
        }
        case scanrec::kMagVar: applyMagVarTable(record(f)); break;
        }
        at += n;
    }
}

void TBglScanObject::applyMagVarTable(const uint8_t* table) {
    // The recorded table replaces the engine's table and is then saved as MAGVAR.DB in the system
    // folder. A failed save is only reported, and the play goes on.
    ClearMvItems();
    constexpr int kRow = 181;
    for (int lat = -90; lat <= 90; ++lat) {
        for (int lon = 0; lon < 360; ++lon) {
            uint16_t value;
            // Same longitude-major layout as MAGVAR.DB: word lon * 181 + lat + 90.
            std::memcpy(&value, table + size_t(lon * kRow + lat + 90) * 2, sizeof value);
            AddMvItem(&value, lat, lon);
        }
    }
    MagVarFileError error;
    const std::string path = (std::filesystem::path(systemFolder()) / "MAGVAR.DB").string();
    if (SaveMagVarFile(path, &error)) return;
    const char* text = error.stage == MagVarFileError::Create  ? "Can't generate magvar data file (MAGVAR.DB)"
                       : error.stage == MagVarFileError::Write ? "Can't write to magvar data file (MAGVAR.DB)"
                                                               : "Can't close magvar data file (MAGVAR.DB)";
    const std::string message = std::string(text) + "\rError code: " + krv::integer(error.code);
    // Without an OnShowError handler the message goes to stderr.
    if (OnShowError)
        OnShowError(message);
    else
        std::fprintf(stderr, "%s\n", message.c_str());
}
