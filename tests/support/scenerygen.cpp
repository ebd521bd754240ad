/*
 * Builds scenery files byte by byte for tests. SceneryBuilder::build starts from a zeroed
 * 0x100-byte header, appends each requested section, and stores each section's file offset in a
 * header slot; it reports the offsets through SceneryLayout. Inside a section, records sit in
 * block lists, channel tables or chains whose offsets and sizes are written as zeros and patched
 * once the data's position is known. Separate helpers make facility and airway records, packed
 * frequencies and coordinates, scenery.cfg text, vis and bstinfo files, and a compressed copy made
 * by an external tool.
 */
#include "scenerygen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>

// posix_spawn is given the test's own environment through this.
extern char** environ;

namespace krvtest {

namespace {

void putBytes(Bytes& b, const void* p, size_t n) {
    const auto* c = static_cast<const uint8_t*>(p);
    b.insert(b.end(), c, c + n);
}
void add8(Bytes& b, uint8_t v) { b.push_back(v); }
// Keeps only the low 16 bits, so -1 and 65535 store the same bytes.
void add16(Bytes& b, int32_t v) {
    const uint16_t u = uint16_t(v);
    putBytes(b, &u, 2);
}
// Stores the low three bytes, least significant first; for example -1 becomes FF FF FF.
void add24(Bytes& b, int32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v >> 16));
}
void add32(Bytes& b, uint32_t v) { putBytes(b, &v, 4); }
// TEXT in a field of WIDTH bytes, NUL-padded (no NUL when it fills the field).
void addField(Bytes& b, const std::string& text, size_t width) {
    // Text longer than WIDTH is cut to fit.
    for (size_t i = 0; i < width; ++i) b.push_back(i < text.size() ? uint8_t(text[i]) : 0);
}
void addText(Bytes& b, const std::string& text) {
    putBytes(b, text.data(), text.size());
    b.push_back(0);
}

// fix24.8: n + f/256 for n > 0, n - f/256 for n <= 0.
void addFix24_8(Bytes& b, double x) {
    const double n = std::trunc(x);
    // For example -2.5 gives n = -2 and a fraction byte of round(0.5 * 256) = 128.
    add8(b, uint8_t(std::lround(std::fabs(x - n) * 256) & 0xFF));
    add24(b, int32_t(n));
}
// The integer part toward zero and the unsigned 16-bit fraction of X.
void split16(double x, int64_t& n, uint16_t& f) {
    const double whole = std::trunc(x);
    n = int64_t(whole);
    // Clamped at 65535 rather than wrapping: a fraction of 0.99999 rounds to 65536 and is stored
    // as 65535. For example -1.25 gives n = -1 and f = 16384.
    f = uint16_t(std::min<long>(65535, std::lround(std::fabs(x - whole) * 65536)));
}

// A block list at the end of S: block entries (9 bytes each, then a 0), then
// each block's records followed by a 0. Record offsets count from SECTION
// (an offset into S). Returns the offset of the list.
size_t addBlockList(Bytes& s, size_t section, const std::vector<Bytes>& records, size_t perBlock) {
    // A PERBLOCK of 0 puts every record in one block; the max with 1 keeps the division below away
    // from zero when there are no records.
    const size_t per = perBlock ? perBlock : std::max<size_t>(records.size(), 1);
    // Rounds up; for example 5 records at 2 per block make 3 blocks holding 2, 2 and 1.
    const size_t blocks = records.empty() ? 0 : (records.size() + per - 1) / per;
    const size_t list = s.size();
    for (size_t i = 0; i < blocks; ++i) {
        add8(s, 21);
        add16(s, 0);
        add16(s, 0);
        add32(s, 0);  // patched below
    }
    add8(s, 0);
    for (size_t i = 0; i < blocks; ++i) {
        // The entry's 32-bit offset sits after its 1+2+2 leading bytes, which is why the patch
        // goes at 9*i + 5.
        put32(s, list + i * 9 + 5, uint32_t(s.size() - section));
        for (size_t r = i * per; r < std::min(records.size(), (i + 1) * per); ++r)
            putBytes(s, records[r].data(), records[r].size());
        add8(s, 0);
    }
    return list;
}

Bytes vorBytes(const VorRecord& v) {
    Bytes r;
    add8(r, v.type);
    add8(r, v.rangeCode);
    add16(r, v.magVarWord);
    add8(r, v.flags);
    add24(r, v.lat);
    add24(r, v.lon);
    add16(r, v.alt);
    add16(r, v.courseWord);
    addField(r, v.ident, 5);
    addField(r, v.name, 24);
    // A type-4 record stops after the name at 44 bytes; other types add 8 bytes of ILS position
    // and height and are padded to 54 bytes (type 5) or 56.
    if (v.type != 4) {
        add24(r, v.ilsLat);
        add24(r, v.ilsLon);
        add16(r, v.ilsAlt);
        r.resize(v.type == 5 ? 54 : 56, 0);
    }
    return r;
}

Bytes ndbBytes(const NdbRecord& n) {
    // 42 bytes in all.
    Bytes r;
    add8(r, 4);
    add8(r, n.a);
    add8(r, n.b);
    add8(r, n.c);
    add24(r, n.lat);
    add24(r, n.lon);
    add16(r, n.alt);
    add8(r, n.rangeCode);
    addField(r, n.ident, 5);
    addField(r, n.name, 24);
    return r;
}

Bytes atisBytes(const AtisRecord& a) {
    Bytes r;
    add8(r, 4);
    add8(r, a.a);
    add8(r, a.b);
    add24(r, a.lat);
    add24(r, a.lon);
    add8(r, a.range);
    add16(r, a.length);
    add32(r, 0);
    // The record is 16 bytes; a larger LENGTH pads it with zeros, while a smaller one leaves the
    // record at 16 bytes with LENGTH stored as given.
    if (a.length > 16) r.resize(size_t(a.length), 0);
    return r;
}

Bytes markerBytes(const MarkerRecord& m) {
    Bytes r;
    add8(r, m.type);
    add8(r, m.length);
    add24(r, m.lat);
    add24(r, m.lon);
    add16(r, m.alt);
    // Ten bytes unless LENGTH asks for more.
    if (m.length > 10) r.resize(m.length, 0);
    return r;
}

Bytes runwayBytes(const Fs98Runway& w) {
    Bytes r;
    // Builds a fixed 36-byte record; the +N comments give the byte offsets the fields land at.
    add8(r, 0x44);
    add8(r, 0);
    int64_t n;
    uint16_t f;
    split16(w.latMetres, n, f);  // +2 fix32.16
    add16(r, f);
    add32(r, uint32_t(int32_t(n)));
    split16(w.rawLon, n, f);  // +8 fix24.16
    add16(r, f);
    add8(r, 0);
    add24(r, int32_t(n));
    split16(w.altMetres, n, f);  // +14 ufix16.16
    add16(r, f);
    add16(r, int32_t(n));
    add16(r, 0);  // +18, +19
    add16(r, w.headingWord);
    add16(r, w.length);
    add16(r, w.width);
    add8(r, 0);  // +26
    add8(r, w.number);
    add8(r, 0);  // +28
    add8(r, 0);  // +29
    add8(r, w.surface);
    add8(r, 0);
    add32(r, 0);  // +32
    return r;
}

// Appends section S to F and stores its file offset at header offset AT.
uint32_t appendSection(Bytes& f, size_t at, const Bytes& s) {
    const uint32_t off = uint32_t(f.size());
    // AT must lie inside the header already in F, because put32 overwrites bytes and does not grow
    // the buffer.
    put32(f, at, off);
    f.insert(f.end(), s.begin(), s.end());
    return off;
}

// A facility record: id, length of the body, body.
Bytes facilityBytes(const FacilityRecord& r) {
    Bytes b;
    add32(b, r.id);
    // The length counts only the body, not the 8 bytes of id and length.
    add32(b, uint32_t(r.body.size()));
    b.insert(b.end(), r.body.begin(), r.body.end());
    return b;
}

// The zero body of a facility record of SIZE bytes in all; fields are put at
// their offsets from the record start.
Bytes facilityBody(size_t size) { return Bytes(size - 8, 0); }
// Converts a record offset to a body offset by taking off the 8-byte id and length.
void putBody32(Bytes& body, size_t recordOffset, uint32_t v) { put32(body, recordOffset - 8, v); }

// Appends the facility sections of SECTIONS to F; returns the offset of the first.
uint32_t appendFacilities(Bytes& f, const std::vector<FacilitySection>& sections) {
    // All section headers with their block directories come first, and every block's data follows
    // after the last section, so data offsets are known only in the second pass.
    const uint32_t first = uint32_t(f.size());
    struct Pending {
        size_t at;  // where the block's data offset goes
        const FacilityBlock* block;
    };
    std::vector<Pending> pending;
    for (const FacilitySection& sec : sections) {
        const size_t start = f.size();
        add32(f, sec.id);
        add32(f, 0);  // size, patched below
        add32(f, sec.language);
        f.resize(f.size() + 12, 0);  // up to the first block at +24
        for (const FacilityBlock& blk : sec.blocks) {
            add32(f, blk.id);
            add32(f, 32);
            add32(f, blk.kind);
            // The entry's data-offset slot is remembered here; the pointer stays valid because
            // SECTIONS outlives this call.
            pending.push_back({f.size(), &blk});
            add32(f, 0);
            addField(f, blk.name, 24);
        }
        add32(f, 0);  // ends the block list
        // The section size counts from just after its id and size words.
        put32(f, start + 4, uint32_t(f.size() - start - 8));
    }
    for (const Pending& p : pending) {
        put32(f, p.at, uint32_t(f.size()));
        const size_t data = f.size();
        add32(f, p.block->dataMagic);
        add32(f, 0);
        for (const FacilityRecord& r : p.block->records) {
            const Bytes b = facilityBytes(r);
            f.insert(f.end(), b.begin(), b.end());
        }
        add32(f, 0);  // record id 0 ends the list
        add32(f, 0);
        // The data size, like the section size, leaves out the block's first two words.
        put32(f, data + 4, uint32_t(f.size() - data - 8));
    }
    return first;
}

}  // namespace

// 90 degrees maps to 10001750 and 180 degrees of longitude to INT32_MAX; for example 45 degrees
// gives 5000875.
int32_t facilityLatitude(double degrees) { return int32_t(std::lround(degrees * 10001750.0 / 90.0)); }
int32_t facilityLongitude(double degrees) { return int32_t(std::llround(degrees * 2147483647.0 / 180.0)); }

FacilityRecord facilityAirport(double lat, double lon, int32_t altMetres, const std::string& icao) {
    FacilityRecord r{0x10001, facilityBody(48)};
    putBody32(r.body, 12, uint32_t(facilityLatitude(lat)));
    putBody32(r.body, 20, uint32_t(facilityLongitude(lon)));
    putBody32(r.body, 28, uint32_t(altMetres));
    // The ICAO code fills four bytes at record offset 44; shorter codes are zero-filled and longer
    // ones are cut.
    for (size_t i = 0; i < 4; ++i) r.body[44 - 8 + i] = i < icao.size() ? uint8_t(icao[i]) : 0;
    return r;
}

FacilityRecord facilityRunway(const FacilityRunway& w) {
    FacilityRecord r{0x10002, facilityBody(60)};
    putBody32(r.body, 12, uint32_t(facilityLatitude(w.lat)));
    putBody32(r.body, 20, uint32_t(facilityLongitude(w.lon)));
    putBody32(r.body, 28, uint32_t(w.altMetres));
    // 182.04 is close to 65536/360, so the heading is stored as a 16.16 value of 65536ths of a
    // circle.
    putBody32(r.body, 32, uint32_t(std::llround(w.heading * 65536.0 * 182.04)));
    put16(r.body, 40 - 8, uint16_t(w.length));
    put16(r.body, 44 - 8, uint16_t(w.width));
    putBody32(r.body, 48, uint32_t(w.side));
    r.body[52 - 8] = w.number;
    r.body[56 - 8] = w.surface;
    return r;
}

FacilityRecord facilityComm(double mhz, int32_t kind) {
    FacilityRecord r{0x20001, facilityBody(16)};
    const long hundredths = std::lround(mhz * 100);
    const long whole = hundredths / 100, frac = hundredths % 100;
    // Packed decimal: 118.30 MHz gives 11830 hundredths, whole 118 and fraction 30, so the body
    // bytes become 0x30, 0x18 and 0x01.
    r.body[9 - 8] = uint8_t((frac / 10) << 4 | (frac % 10));
    r.body[10 - 8] = uint8_t(((whole / 10) % 10) << 4 | (whole % 10));
    r.body[11 - 8] = uint8_t(whole / 100);
    putBody32(r.body, 12, uint32_t(kind));
    return r;
}

int32_t rawLatitude(double degrees) { return int32_t(std::lround(degrees * 5000875.0 / 90.0)); }
int32_t rawLongitude(double degrees) { return int32_t(std::lround(degrees * 16777216.0 / 360.0)); }
// Wraps into 16 bits: 90 gives 16384, and 270 gives 49152, stored as -16384.
int16_t angleWord(double degrees) { return int16_t(int32_t(std::lround(degrees * 65536.0 / 360.0))); }

void ndbFrequency(double kHz, NdbRecord& r) {
    const long tenths = std::lround(kHz * 10);
    const long whole = tenths / 10;
    r.b = uint8_t(whole / 100);
    // For example 382.5 kHz gives 3825 tenths, so b = 3, a = 0x82 and c = 5.
    r.a = uint8_t(((whole / 10) % 10) << 4 | (whole % 10));
    r.c = uint8_t(tenths % 10);
}

void atisFrequency(double mhz, AtisRecord& r) {
    // Only the part above 100 MHz is kept; for example 121.75 gives 2175 hundredths, so b = 0x21
    // and a = 0x75.
    const long hundredths = std::lround((mhz - 100) * 100);
    const long whole = hundredths / 100, frac = hundredths % 100;
    r.b = uint8_t((whole / 10) << 4 | (whole % 10));
    r.a = uint8_t((frac / 10) << 4 | (frac % 10));
}

// The caller must have made room already: AT plus the width must not pass the end of B.
void put16(Bytes& b, size_t at, uint16_t v) { std::memcpy(b.data() + at, &v, 2); }
void put32(Bytes& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
uint32_t get32(const Bytes& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

Bytes SceneryBuilder::build(SceneryLayout* layout) const {
    SceneryLayout l;
    Bytes f(0x100, 0);
    // The marker word is set whenever an extended section will follow, and EXTENDEDMARKER can
    // force it on its own.
    if (extendedMarker || !facilities.empty() || !airways.empty()) put32(f, 0x76, 0x87654321);
    // The padding moves every section that follows further from the header.
    f.resize(f.size() + padding, 0);

    if (!fs98Runways.empty()) {
        // The section starts with 4 zero bytes, and each 36-byte runway is followed by 4 more.
        Bytes s(4, 0);
        for (const Fs98Runway& w : fs98Runways) {
            const Bytes r = runwayBytes(w);
            s.insert(s.end(), r.begin(), r.end());
            s.insert(s.end(), 4, 0);
        }
        l.fs98Runways = appendSection(f, 0x3A, s);
    }

    if (!airportGroups.empty()) {
        Bytes s;
        std::vector<size_t> groups;
        for (size_t g = 0; g < airportGroups.size(); ++g) {
            groups.push_back(s.size());
            add8(s, 1);
            add16(s, 0);
            add32(s, 0);
            addText(s, "GROUP" + std::to_string(g));
        }
        add8(s, 0);
        // Each group header is followed by the next header, or by this zero byte for the last one.
        const size_t terminator = s.size() - 1;
        for (size_t g = 0; g < groups.size(); ++g) {
            const size_t next = g + 1 < groups.size() ? groups[g + 1] : terminator;
            // At +1 a group stores the distance to the next header, and at +3 the section offset
            // where its records begin.
            put16(s, groups[g] + 1, uint16_t(next - groups[g]));
            put32(s, groups[g] + 3, uint32_t(s.size()));
            for (const AirportRecord& a : airportGroups[g]) {
                Bytes r;
                add8(r, 3);
                add16(r, 0);
                addFix24_8(r, a.lat);
                addFix24_8(r, a.lon);
                add32(r, uint32_t(a.alt256));
                r.insert(r.end(), 12, 0);
                addText(r, a.name);
                // The record's own total length goes at +1, after the name is added; for example a
                // name of 4 characters gives 3 + 8 + 4 + 12 + 5 = 32.
                put16(r, 1, uint16_t(r.size()));
                s.insert(s.end(), r.begin(), r.end());
            }
            add8(s, 0);
        }
        l.airports = appendSection(f, 0x42, s);
    }

    if (!vors.empty()) {
        int low = vors[0].channel, high = vors[0].channel;
        for (const VorRecord& v : vors) {
            low = std::min(low, v.channel);
            high = std::max(high, v.channel);
        }
        // The channel table has a 5-byte entry for every channel from low to high; channels with
        // no VOR keep all five bytes at zero.
        Bytes s(size_t(high - low + 1) * 5, 0);
        for (int ch = low; ch <= high; ++ch) {
            std::vector<Bytes> records;
            for (const VorRecord& v : vors)
                if (v.channel == ch) records.push_back(vorBytes(v));
            if (records.empty()) continue;
            const size_t entry = size_t(ch - low) * 5;
            s[entry] = 1;
            // Block-list offsets count from the start of this section, because SECTION is 0.
            put32(s, entry + 1, uint32_t(addBlockList(s, 0, records, recordsPerBlock)));
        }
        put16(f, 0x16, uint16_t(low));
        put16(f, 0x18, uint16_t(high));
        l.vorIls = appendSection(f, 0x12, s);
    }

    // The records form a single block list at the start of their own section.
    auto listSection = [&](size_t at, const std::vector<Bytes>& records) {
        Bytes s;
        addBlockList(s, 0, records, recordsPerBlock);
        return appendSection(f, at, s);
    };
    if (!atis.empty()) {
        std::vector<Bytes> r;
        for (const AtisRecord& a : atis) r.push_back(atisBytes(a));
        l.atis = listSection(0x4A, r);
    }
    if (!ndbs.empty()) {
        std::vector<Bytes> r;
        for (const NdbRecord& n : ndbs) r.push_back(ndbBytes(n));
        l.ndb = listSection(0x4E, r);
    }
    if (!markers.empty()) {
        std::vector<Bytes> r;
        for (const MarkerRecord& m : markers) r.push_back(markerBytes(m));
        l.markers = listSection(0x66, r);
    }
    if (magVar) {
        Bytes s(8, 0);
        for (int lon = 0; lon < 360; ++lon)
            for (int lat = -90; lat <= 90; ++lat) add16(s, magVar(lat, lon));
        l.magVar = appendSection(f, 0x6E, s);
    }
    if (!facilities.empty()) {
        put32(f, 0x90, uint32_t(facilityFlag));
        l.facilities = appendFacilities(f, facilities);
        // The facilities' file offset is stored at 0x9C once they are appended.
        put32(f, 0x9C, l.facilities);
    }
    if (!airways.empty()) {
        // 0xA4 points at the first airway section; each section is 16 header bytes and its
        // records, and a final zero word ends the chain.
        put32(f, 0xA4, uint32_t(f.size()));
        for (const AirwaySection& sec : airways) {
            const size_t start = f.size();
            l.airwaySections.push_back(uint32_t(start));
            add32(f, 1);
            add32(f, 0);  // size, patched below
            add32(f, sec.kind);
            add32(f, 0);
            if (sec.kind == 6) {
                // Kind 6 sections hold 36-byte waypoint entries; other kinds hold one name record
                // followed by one 16-byte entry per key.
                for (const WaypointEntry& w : sec.waypoints) {
                    add32(f, 0x10008);
                    add32(f, 28);
                    add32(f, 0);
                    add32(f, uint32_t(w.lat));
                    add32(f, 0);
                    add32(f, uint32_t(w.lon));
                    add32(f, 0);
                    addField(f, w.key, 7);
                    add8(f, 0);
                }
            } else {
                add32(f, 0x10006);
                add32(f, uint32_t(sec.name.size()));
                putBytes(f, sec.name.data(), sec.name.size());
                for (const std::string& key : sec.keys) {
                    add32(f, 0x11002);
                    add32(f, 8);
                    addField(f, key, 7);
                    add8(f, 0);
                }
            }
            put32(f, start + 4, uint32_t(f.size() - start - 8));
        }
        add32(f, 0);  // ends the chain
    }
    // The end of the file, which tests can use to cut or extend it.
    l.end = uint32_t(f.size());
    if (layout) *layout = l;
    return f;
}

// 111130.5555... times 90 is 10001750, the same latitude scale as facilityLatitude; for example 1
// degree gives 111131.
int32_t waypointLatitude(double degrees) { return int32_t(std::lround(degrees * 111130.5555555556)); }
int32_t waypointLongitude(double degrees) { return int32_t(std::llround(degrees * 2147483647.0 / 180.0)); }

AirwaySection waypointSection(const std::vector<WaypointEntry>& waypoints) {
    AirwaySection s;
    s.kind = 6;
    s.waypoints = waypoints;
    return s;
}

AirwaySection jetRoute(const std::string& name, const std::vector<std::string>& keys) {
    AirwaySection s;
    s.kind = 8;
    s.name = name;
    s.keys = keys;
    return s;
}

AirwaySection victorAirway(const std::string& name, const std::vector<std::string>& keys) {
    // Built as a jet route and then given kind 7.
    AirwaySection s = jetRoute(name, keys);
    s.kind = 7;
    return s;
}

bool writeCompressed(const std::string& tool, const std::string& path, const Bytes& bytes) {
    const std::string plain = path + ".plain";
    {
        std::ofstream out(plain, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // A failed write returns false before the tool is run.
        if (!out) return false;
    }
    const char* argv[] = {tool.c_str(), plain.c_str(), path.c_str(), nullptr};
    pid_t pid;
    int status = -1;
    // posix_spawn does not search PATH, so TOOL must be a path; the tool gets the plain copy and
    // the target path as its two arguments.
    const bool ran = posix_spawn(&pid, tool.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ) == 0 &&
                     waitpid(pid, &status, 0) == pid;
    // The plain copy is removed whether or not the tool succeeded; success also needs the tool to
    // exit normally with status 0.
    std::remove(plain.c_str());
    return ran && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string sceneryCfg(const std::vector<CfgArea>& areas) {
    std::string text = "[General]\r\nTitle=Test scenery\r\n\r\n";
    for (const CfgArea& a : areas) {
        text += "[" + a.section + "]\r\nTitle=" + a.title + "\r\n";
        // Local is written whenever hasLocal is set, even when it is empty, while Remote is left
        // out when it is empty.
        if (a.hasLocal) text += "Local=" + a.local + "\r\n";
        if (!a.remote.empty()) text += "Remote=" + a.remote + "\r\n";
        text += "Layer=1\r\nActive=TRUE\r\n\r\n";
    }
    return text;
}

Bytes visFile(const std::vector<VisEntryA>& listA, const std::vector<VisEntryB>& listB, size_t junk,
              bool noNulAtEnd) {
    Bytes f(36, 0);
    f[2] = 'M';
    f[3] = 'R';
    // List A starts right after the 36-byte header, so the word at 10 is always 36; JUNK spaces
    // then come before the first entry.
    put16(f, 10, uint16_t(f.size()));
    f.insert(f.end(), junk, 0x20);
    for (const VisEntryA& a : listA) {
        add8(f, 1);
        add8(f, a.byte1);
        add8(f, a.byte2);
        addText(f, a.path);
        addText(f, a.title);
    }
    if (!listB.empty()) {
        // The word at 12 is set only when there is a list B; otherwise it stays 0.
        put16(f, 12, uint16_t(f.size()));
        f.insert(f.end(), junk, 0x20);
        for (const VisEntryB& b : listB) {
            add8(f, 1);
            add8(f, b.byte2);
            add32(f, 0);
            addText(f, b.path);
            addText(f, b.bstInfoDir);
        }
    }
    // Dropping the last NUL happens before the total size is written, so the size at offset 0
    // counts the shorter file.
    if (noNulAtEnd && f.back() == 0) f.pop_back();
    put16(f, 0, uint16_t(f.size()));
    return f;
}

Bytes bstInfo(const std::string& title, bool nul) {
    Bytes f(24, 0);
    // The title follows 24 zero bytes, with a closing NUL only when NUL is set.
    putBytes(f, title.data(), title.size());
    if (nul) f.push_back(0);
    return f;
}

}  // namespace krvtest
