// ScanFile: the classic sections of a scenery file decoded into navaids.
#include "bglscan.h"

#include "bglitem.h"
#include "magvardb.h"
#include "navrecord.h"
#include "numtext.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

namespace {

constexpr double kDegPerRawLat = 90.0 / 5000875.0;
constexpr double kDegPerRawLon = 360.0 / 16777216.0;
constexpr double kDegPerAngleWord = 360.0 / 65536.0;

constexpr uint8_t kBlockEntry = 21;
constexpr int64_t kBlockEntrySize = 9;
constexpr int64_t kChannelEntrySize = 5;
constexpr int64_t kVorRecord = 44, kIlsRecord = 54, kIls2Record = 56, kNdbRecord = 42;
constexpr int64_t kAtisFields = 12, kMarkerFields = 10, kAirportFields = 27;
constexpr int64_t kMagVarRow = 181 * 2;
constexpr int64_t kMagVarTable = 8 + 360 * kMagVarRow;
constexpr int64_t kRunwayFields = 31, kRunwayStep = 30;

// Other section offsets of the header: they bound the FS98 runway section.
constexpr int64_t kBoundingOffsets[] = {0x12, 0x3E, 0x42, 0x46, 0x4A, 0x4E,
                                        0x52, 0x66, 0x6A, 0x6E, 0x72, 0x7A};

using bglitem::Blank;
using bglitem::kFeetPerMetre;
using bglitem::SetText;

int hi(uint8_t b) { return b >> 4; }
int lo(uint8_t b) { return b & 0xF; }

// A section offset of the header: 0 (absent) when it lies outside the contents.
int64_t sectionOffset(const ByteView& v, int64_t at) {
    const int64_t off = v.i32(at);
    return off < 0 || off > v.size() ? 0 : off;
}

// Walks a block list at LIST whose record offsets count from SECTION. For
// each record whose type byte ACCEPT takes, DECODE returns the step to the
// next record, or 0 when the record cannot be followed. False when a block
// entry or record leads past the end of the contents.
template <class Accept, class Decode>
bool walkBlocks(const ByteView& v, int64_t section, int64_t list, Accept accept, Decode decode) {
    for (int64_t entry = list;; entry += kBlockEntrySize) {
        if (!v.has(entry, 1)) return false;
        if (v.u8(entry) != kBlockEntry) return true;
        if (!v.has(entry, kBlockEntrySize)) return false;
        for (int64_t rec = section + v.i32(entry + 5);;) {
            if (!v.has(rec, 1)) return false;
            const uint8_t type = v.u8(rec);
            if (!accept(type)) break;
            const int64_t step = decode(rec, type);
            if (step <= 0) return false;
            rec += step;
        }
    }
}

}  // namespace

int32_t TBglScanObject::ScanFile() {
    duplicateMode_ = GetDuplicateMode();
    lastError_ = 0;
    fileSize_ = 0;
    if (FileToRead.empty()) throw EBglScanError("FileRead property is not assigned");
    hostFor_.clear();  // the file is looked up afresh

    struct stat st;
    if (::stat(HostFileToRead().c_str(), &st) != 0) {
        lastError_ = errno ? uint32_t(errno) : uint32_t(ENOENT);
        ReportError(lastError_, "(FindFirstFile) - Could not open " + FileToRead);
        return 2;
    }
    // Only a regular file has a length worth reading.
    fileSize_ = S_ISREG(st.st_mode) ? int64_t(st.st_size) : 0;
    if (fileSize_ == 0) {
        ReportError(0, FileToRead + " seems to have a bogus length, skipping it");
        return 5;
    }
    const int32_t opened = OpenSceneryFile();
    if (opened != 0) {
        CloseSceneryFile();
        return opened;
    }
    try {
        decodeContents();
    } catch (...) {
        // A failed write ends the build; the file is given back all the same.
        CloseSceneryFile();
        throw;
    }
    const uint32_t left = lastError_;
    CloseSceneryFile();
    return int32_t(lastError_ ? lastError_ : left);
}

int32_t TBglScanObject::ScanBuffer(const uint8_t* data, size_t size) {
    duplicateMode_ = GetDuplicateMode();
    lastError_ = 0;
    data_ = data;
    fileSize_ = data ? int64_t(size) : 0;
    struct Detach {
        TBglScanObject* self;
        ~Detach() {
            self->data_ = nullptr;
            self->fileSize_ = 0;
        }
    } detach{this};
    decodeContents();
    return int32_t(lastError_);
}

void TBglScanObject::decodeContents() {
    const ByteView v = Contents();
    const int64_t vorIls = sectionOffset(v, bglhdr::VorIls);
    const int64_t runways = sectionOffset(v, bglhdr::Fs98Runways);
    const int64_t airports = sectionOffset(v, bglhdr::Airports);
    const int64_t atis = sectionOffset(v, bglhdr::Atis);
    const int64_t ndb = sectionOffset(v, bglhdr::Ndb);
    const int64_t markers = sectionOffset(v, bglhdr::Markers);
    const int64_t magvar = sectionOffset(v, bglhdr::MagVar);

    // The runway section ends where the next section starts, or at the end.
    int64_t bound = v.size();
    for (int64_t at : kBoundingOffsets) {
        const int64_t other = sectionOffset(v, at);
        if (other > runways && other < bound) bound = other;
    }

    if (v.u32(bglhdr::ExtendedMarker) == bglhdr::kExtendedMarker) ReadExtendedSections();
    if (airports) decodeAirports(v, airports);
    if (vorIls) decodeVorIls(v, vorIls);
    if (atis) decodeAtis(v, atis);
    if (ndb) decodeNdb(v, ndb);
    if (markers) decodeMarkers(v, markers);
    if (magvar) loadMagVarTable(v, magvar);
    if (runways && SimType == stFs98) searchFs98Runways(v, runways, bound);
}

// Airport section: groups starting with byte 1, each pointing to a list of
// airport records (type 3). Offsets count from the section start.
void TBglScanObject::decodeAirports(const ByteView& v, int64_t sec) {
    for (int64_t group = sec;;) {
        if (!v.has(group, 1)) return ReportDamage("airport section");
        if (v.u8(group) != 1) return;
        if (!v.has(group, 7)) return ReportDamage("airport section");
        for (int64_t rec = sec + v.i32(group + 3);;) {
            if (!v.has(rec, 1)) return ReportDamage("airport section");
            if (v.u8(rec) != 3) break;
            if (!v.has(rec, kAirportFields)) return ReportDamage("airport section");
            const double lat = v.fix24_8(rec + 3) * kDegPerRawLat;
            const double lon = v.fix24_8(rec + 7) * kDegPerRawLon;
            const double metres = v.i32(rec + 11) / 256.0;
            const std::string name = CleanAirportName(v.text(rec + 27));
            BglItem item = Blank(NAV_APT);
            item.Lat = lat;
            item.Lon = lon;
            item.Alt = RoundToInt(metres * kFeetPerMetre);
            SetText(item.Id, name.substr(0, 5));
            SetText(item.Name, name);
            emitAirport(item, name);
            const int64_t step = v.i16(rec + 1);
            if (step <= 0) return ReportDamage("airport section");
            rec += step;
        }
        const int64_t step = v.i16(group + 1);
        if (step <= 0) return ReportDamage("airport section");
        group += step;
    }
}

// VOR/ILS section: a channel index of 5-byte entries from the lowest to the
// highest channel, each used entry pointing to a block list of VOR (type 4)
// and ILS (types 5 and 6) records.
void TBglScanObject::decodeVorIls(const ByteView& v, int64_t sec) {
    const int low = v.i16(bglhdr::ChannelLow), high = v.i16(bglhdr::ChannelHigh);
    for (int channel = low; channel <= high; ++channel) {
        const int64_t entry = sec + int64_t(channel - low) * kChannelEntrySize;
        if (!v.has(entry, kChannelEntrySize)) return ReportDamage("VOR/ILS channel index");
        const int64_t list = v.i32(entry + 1);
        if (v.u8(entry) != 1 || list <= 0 || sec + list >= v.size()) continue;
        const double freq = 108.0 + channel * 0.05;
        auto decode = [&](int64_t rec, uint8_t type) -> int64_t {
            const int64_t length = type == 4 ? kVorRecord : type == 5 ? kIlsRecord : kIls2Record;
            if (!v.has(rec, length)) return 0;
            const bool ils = type != 4;
            BglItem item = Blank(ils ? NAV_ILS : NAV_VOR);
            const int32_t rawLat = v.i24(rec + (ils ? 44 : 5));
            const int32_t rawLon = v.i24(rec + (ils ? 47 : 8));
            item.Lat = rawLat * kDegPerRawLat;
            item.Lon = rawLon * kDegPerRawLon;
            item.Alt = v.i16(rec + (ils ? 50 : 11));
            item.Freq = freq;
            SetText(item.Id, v.text(rec + 15, 5));
            SetText(item.Name, v.text(rec + 20, 24));
            item.MagDev = v.i16(rec + 2) * kDegPerAngleWord;
            if (ils) item.Course = v.i16(rec + 13) * kDegPerAngleWord;
            item.Range = RangeFromCode(v.u8(rec + 1), item.Type);
            item.ScanTag = Name;
            const uint8_t flags = v.u8(rec + 4);
            item.Flags = SimType == stFs2000 && flags >= 224 ? 194 : flags;
            if (ils)
                emitRecord(item);
            else
                emitVor(item, {rawLat, rawLon, freq});
            return length;
        };
        auto accept = [](uint8_t type) { return type >= 4 && type <= 6; };
        if (!walkBlocks(v, sec, sec + list, accept, decode)) return ReportDamage("VOR/ILS section");
    }
}

// ATIS section: a block list of ATIS records (type 4) of their own length.
void TBglScanObject::decodeAtis(const ByteView& v, int64_t sec) {
    auto decode = [&](int64_t rec, uint8_t) -> int64_t {
        if (!v.has(rec, kAtisFields)) return 0;
        const uint8_t a = v.u8(rec + 1), b = v.u8(rec + 2);
        BglItem item = Blank(NAV_ATIS);
        item.Lat = v.i24(rec + 3) * kDegPerRawLat;
        item.Lon = v.i24(rec + 6) * kDegPerRawLon;
        item.Freq = 100.0 + 10.0 * hi(b) + lo(b) + 0.1 * hi(a) + 0.01 * lo(a);
        SetText(item.Id, "ATIS");
        SetText(item.Name, AtisName(item.Lat, item.Lon));
        item.Range = v.u8(rec + 9) * 2 / 1.8532;
        item.ScanTag = Name;
        emitRecord(item);
        return v.i16(rec + 10);
    };
    if (!walkBlocks(v, sec, sec, [](uint8_t type) { return type == 4; }, decode))
        ReportDamage("ATIS section");
}

// NDB section: a block list of 42-byte NDB records (type 4).
void TBglScanObject::decodeNdb(const ByteView& v, int64_t sec) {
    auto decode = [&](int64_t rec, uint8_t) -> int64_t {
        if (!v.has(rec, kNdbRecord)) return 0;
        const uint8_t a = v.u8(rec + 1), b = v.u8(rec + 2), c = v.u8(rec + 3);
        BglItem item = Blank(NAV_NDB);
        const int32_t rawLat = v.i24(rec + 4), rawLon = v.i24(rec + 7);
        item.Lat = rawLat * kDegPerRawLat;
        item.Lon = rawLon * kDegPerRawLon;
        item.Freq = 100.0 * b + 10.0 * hi(a) + lo(a) + 0.1 * c;
        SetText(item.Id, v.text(rec + 13, 5));
        SetText(item.Name, v.text(rec + 18, 24));
        item.Range = RangeFromCode(v.u8(rec + 12), NAV_NDB);
        item.ScanTag = Name;
        emitNdb(item, {rawLat, rawLon, item.Freq});
        return kNdbRecord;
    };
    if (!walkBlocks(v, sec, sec, [](uint8_t type) { return type == 4; }, decode))
        ReportDamage("NDB section");
}

// Marker section: a block list of marker records (types 4 inner, 5 middle,
// 6 outer; 7 is stepped over) of their own length.
void TBglScanObject::decodeMarkers(const ByteView& v, int64_t sec) {
    static const char* const kIds[] = {"IM", "MM", "OM"};
    static const char* const kNames[] = {"Inner Marker ", "Middle Marker ", "Outer Marker "};
    auto decode = [&](int64_t rec, uint8_t type) -> int64_t {
        if (!v.has(rec, type == 7 ? 2 : kMarkerFields)) return 0;
        if (type != 7) {
            const int kind = type - 4;
            BglItem item = Blank(NAV_IM + kind);
            item.Lat = v.i24(rec + 2) * kDegPerRawLat;
            item.Lon = v.i24(rec + 5) * kDegPerRawLon;
            item.Alt = v.i16(rec + 8);
            SetText(item.Id, kIds[kind]);
            SetText(item.Name, kNames[kind] + krv::fixed(item.Lat, 2) + ", " + krv::fixed(item.Lon, 2));
            item.ScanTag = Name;
            emitRecord(item);
        }
        return v.u8(rec + 1);
    };
    if (!walkBlocks(v, sec, sec, [](uint8_t type) { return type >= 4 && type <= 7; }, decode))
        ReportDamage("marker section");
}

// The magnetic variation table goes into the engine and into "MAGVAR.DB".
// A table cut short by the end of the file is left alone as a whole.
void TBglScanObject::loadMagVarTable(const ByteView& v, int64_t table) {
    if (!v.has(table, kMagVarTable)) return ReportDamage("magnetic variation table");
    // The rows follow the 8 leading bytes in the order "MAGVAR.DB" keeps.
    const uint8_t* values = data_ + table + 8;
    if (Recording)
        Recording->addMagVar(values);
    else
        applyMagVarTable(values);
}

void TBglScanObject::emitRecord(const BglItem& item) {
    uint8_t record[kNavRecordSize];
    NavaidToRecord(item, record);
    if (Recording)
        Recording->addRecord(record);
    else
        WriteRecord(record);
}

void TBglScanObject::emitVor(const BglItem& item, const NavaidKey& key) {
    uint8_t record[kNavRecordSize];
    NavaidToRecord(item, record);
    if (Recording)
        Recording->addNavaid(scanrec::kVor, key, record);
    else if (passesVor(key))
        WriteRecord(record);
}

void TBglScanObject::emitNdb(const BglItem& item, const NavaidKey& key) {
    uint8_t record[kNavRecordSize];
    NavaidToRecord(item, record);
    if (Recording)
        Recording->addNavaid(scanrec::kNdb, key, record);
    else if (passesNdb(key))
        WriteRecord(record);
}

void TBglScanObject::emitRunway(const BglItem& item, const RunwayKey& key) {
    uint8_t record[kNavRecordSize];
    NavaidToRecord(item, record);
    if (Recording)
        Recording->addRunway(key, record);
    else if (passesRunway(key))
        WriteRecord(record);
}

void TBglScanObject::emitAirport(const BglItem& item, const std::string& name) {
    uint8_t record[kNavRecordSize];
    NavaidToRecord(item, record);
    const double lat = item.Lat, lon = item.Lon;
    if (Recording)
        Recording->addAirport(lat, lon, name, record);
    else if (passesAirport(name, lat, lon))
        WriteRecord(record);
}

// FS98 runways have no index: the runway section is searched byte by byte
// for records that look like runways and pass the plausibility checks.
void TBglScanObject::searchFs98Runways(const ByteView& v, int64_t sec, int64_t bound) {
    for (int64_t pos = 0; pos < bound - sec;) {
        const int64_t p = sec + pos;
        if (!v.has(p, kRunwayFields)) return;  // no whole record fits any more
        if (v.u8(p) != 0x44 || v.u8(p + 1) || v.u8(p + 18) || v.u8(p + 19) || v.u8(p + 29)) {
            ++pos;
            continue;
        }
        const double latMetres = std::nearbyint(v.fix32_16(p + 2));
        const double rawLon = std::nearbyint(v.fix24_16(p + 8));
        const double lat = latMetres * 45.0 / 5000875.0;
        const double lon = rawLon * kDegPerRawLon;
        const double altMetres = v.ufix16_16(p + 14);
        double heading = v.i16(p + 20) * kDegPerAngleWord;
        if (heading < 0) heading += 360.0;
        const int length = v.i16(p + 22), width = v.i16(p + 24);
        int number = v.u8(p + 27);
        const char* side = " ";
        if (number > 192) {
            number -= 192;
            side = "C";
        } else if (number > 128) {
            number -= 128;
            side = "R";
        } else if (number > 64) {
            number -= 64;
            side = "L";
        }
        const int surface = v.u8(p + 30);
        if (std::fabs(lat) > 90 || number == 0 || std::fabs(lon) > 180 || altMetres > 10000 ||
            length <= 0 || length > 20000 || width <= 20 || surface > 5) {
            ++pos;
            continue;
        }
        const std::string id = krv::integer(number) + side;
        BglItem item = Blank(NAV_RWY);
        item.Lat = lat;
        item.Lon = lon;
        item.Alt = RoundToInt(altMetres * kFeetPerMetre);
        item.Freq = surface;
        SetText(item.Id, id);
        SetText(item.Name, "Runway " + id);
        item.MagDev = width;
        item.Course = heading;
        item.Range = length;
        item.ScanTag = -1;
        RunwayKey key;
        key.Heading = RoundToInt(heading);
        key.Lat = RoundToInt(latMetres);
        key.Lon = RoundToInt(rawLon);
        std::strncpy(key.Ident, id.c_str(), sizeof key.Ident - 1);
        emitRunway(item, key);
        pos += kRunwayStep;
    }
}
