// Facility data of the extended header: airports with their ICAO idents,
// runways, helipads and ATIS frequencies of FS2000/FS2002 style scenery.
//
// Layout (little-endian; file offsets unless said otherwise):
//   header 0x90  int32 1 when facility data is present
//   header 0x9C  int32 offset of the first facility section
//   section      id 0x30001, size after 8 bytes, language id at +8, blocks at +24
//   block        id 0x30002, size after 8 bytes, kind at +8, data offset at +12,
//                facility name at +16 (24 characters)
//   data         int32 1, int32 size, then records: id, length after 8 bytes
// Every structure is followed by its stored size and bounded by the readable
// contents; one that leads past the end stops the facility data there.
#include "bglitem.h"
#include "bglscan.h"
#include "navrecord.h"
#include "numtext.h"

namespace {

using bglitem::Blank;
using bglitem::kFeetPerMetre;
using bglitem::SetText;

constexpr int64_t kFacilityFlag = 0x90, kFirstSection = 0x9C;
constexpr int32_t kSectionId = 0x30001, kBlockId = 0x30002;
constexpr int32_t kEnglish = 0x409;
constexpr int32_t kFacilityRecords = 0x50001;
constexpr int32_t kAirport = 0x10001, kRunway = 0x10002, kComm = 0x20001;
constexpr int32_t kAtisKind = 1;
constexpr int kMaxSections = 4;
constexpr int64_t kSectionHeader = 24, kBlockHeader = 16, kNameLength = 24;
constexpr int64_t kAirportFields = 48, kRunwayFields = 57, kCommFields = 16;

// Facility coordinates: latitude in metres north, longitude in 2^31 parts of
// a half turn.
double facilityLatitude(int32_t metres) { return metres * 90.0 / 10001750.0; }
double facilityLongitude(int32_t value) { return value * 180.0 / 2147483647.0; }

// TEXT without trailing characters of codes up to 32; the first stays.
std::string trimTrailing(std::string text) {
    while (text.size() > 1 && static_cast<unsigned char>(text.back()) <= 32) text.pop_back();
    return text;
}

int runwayNumber(uint8_t stored) {
    switch (stored) {
    case 37: return 36;
    case 38: return 9;
    case 39: return 13;
    case 40: return 4;
    default: return stored;
    }
}

const char* sideLetter(int32_t side) {
    switch (side) {
    case 1: return "L";
    case 2: return "R";
    case 3: return "C";
    default: return " ";
    }
}

int hi(uint8_t b) { return b >> 4; }
int lo(uint8_t b) { return b & 0xF; }

// The position that an ATIS record takes over from the record before it.
struct LastPosition {
    bool known = false;
    double lat = 0, lon = 0;
};

}  // namespace

int32_t TBglScanObject::ReadExtendedSections() {
    lastError_ = 0;
    const ByteView v = Contents();
    if (v.i32(kFacilityFlag) == 1 && v.i32(v.i32(kFirstSection)) == kSectionId) return ReadFacilityData();
    return 0;
}

int32_t TBglScanObject::ReadFacilityData() {
    const ByteView v = Contents();
    std::string airportName;  // for the ATIS records that follow
    const auto damaged = [this] {
        ReportDamage("facility data");
        return 0;
    };

    int64_t section = v.i32(kFirstSection);
    for (int n = 0; n < kMaxSections; ++n) {
        if (!v.has(section, 4) || v.i32(section) != kSectionId) break;
        if (!v.has(section, kSectionHeader)) return damaged();
        // A section in another language ends the walk.
        if (v.i32(section + 8) != kEnglish) break;

        for (int64_t block = section + kSectionHeader;;) {
            if (!v.has(block, 4)) return damaged();
            if (v.i32(block) != kBlockId) break;
            if (!v.has(block, kBlockHeader)) return damaged();
            const int64_t data = v.i32(block + 12);
            if (v.i32(block + 8) == kFacilityRecords) {
                if (!v.has(data, 8)) return damaged();
                if (v.i32(data) == 1) {
                    const std::string name = trimTrailing(v.text(block + 16, kNameLength));
                    LastPosition last;
                    for (int64_t rec = data + 8;;) {
                        if (!v.has(rec, 8)) return damaged();
                        const int32_t id = v.i32(rec);
                        const int64_t length = v.i32(rec + 4);
                        if (id == 0) break;
                        if (length < 0) return damaged();
                        if (id == kAirport) {
                            if (!v.has(rec, kAirportFields)) return damaged();
                            BglItem item = Blank(NAV_APT);
                            item.Lat = facilityLatitude(v.i32(rec + 12));
                            item.Lon = facilityLongitude(v.i32(rec + 20));
                            item.Alt = RoundToInt(v.i32(rec + 28) * kFeetPerMetre);
                            SetText(item.Id, trimTrailing(v.text(rec + 44, 4)));
                            SetText(item.Name, name);
                            item.Range = 40;
                            item.ScanTag = -1;
                            emitRecord(item);
                            airportName = name;
                            last = {true, item.Lat, item.Lon};
                        } else if (id == kRunway) {
                            if (!v.has(rec, kRunwayFields)) return damaged();
                            const double lat = facilityLatitude(v.i32(rec + 12));
                            const double lon = facilityLongitude(v.i32(rec + 20));
                            last = {true, lat, lon};
                            if (SimType == stFs2000) {
                                const int32_t side = v.i32(rec + 48);
                                const bool helipad = side == 4;
                                const std::string ident = trimTrailing(
                                    helipad ? std::string("H0")
                                            : krv::integer(runwayNumber(v.u8(rec + 52))) + sideLetter(side));
                                BglItem item = Blank(NAV_RWY);
                                item.Lat = lat;
                                item.Lon = lon;
                                item.Alt = RoundToInt(v.i32(rec + 28) * kFeetPerMetre);
                                item.Freq = v.u8(rec + 56) - 1;
                                SetText(item.Id, ident);
                                SetText(item.Name, trimTrailing((helipad ? "Helipad " : "Runway ") + ident));
                                item.MagDev = v.i16(rec + 44);
                                // A full turn is 2^32: read unsigned, so that
                                // headings from 180 degrees on do not turn negative.
                                item.Course = v.u32(rec + 32) / 65536.0 / 182.04;
                                item.Range = v.i16(rec + 40);
                                item.ScanTag = -1;
                                emitRecord(item);
                            }
                        } else if (id == kComm) {
                            if (!v.has(rec, kCommFields)) return damaged();
                            // An ATIS needs the position of a record before it.
                            if (SimType == stFs2000 && v.i32(rec + 12) == kAtisKind && last.known) {
                                const uint8_t a = v.u8(rec + 9), b = v.u8(rec + 10), c = v.u8(rec + 11);
                                BglItem item = Blank(NAV_ATIS);
                                item.Lat = last.lat;
                                item.Lon = last.lon;
                                item.Freq = 100.0 * c + 10.0 * hi(b) + lo(b) + hi(a) / 10.0 + lo(a) / 100.0;
                                SetText(item.Id, "ATIS ");
                                SetText(item.Name, airportName);
                                item.ScanTag = -1;
                                emitRecord(item);
                            }
                        }
                        rec += 8 + length;
                    }
                }
            }
            const int64_t size = v.i32(block + 4);
            if (size < 0) return damaged();
            block += 8 + size;
        }
        const int64_t size = v.i32(section + 4);
        if (size < 0) return damaged();
        section += 8 + size;
    }
    return 0;
}
