// The fix and route import: waypoints, jet routes and victor airways read
// from the simulator's scenery and written as database files and text lists.
#include "bglscan.h"
#include "bglzip32.h"
#include "navrecord.h"
#include "numtext.h"
#include "scenerylib.h"
#include "scenerypath.h"
#include "shell/programpaths.h"
#include "wholefile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <map>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kNeedSimulator[] = "You need FS2000 or FS2002 to use waypoint/routes import feature";
const char kComputingJetRoutes[] = "Computing J-Routes";
const char kComputingVictorAirways[] = "Computing Victor Airways";
const char kSavingWaypoints[] = "Saving waypoints to ";

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// A file of the import, written whole (WholeFile): a failure never leaves
// half a file and an earlier file of that name stays as it was until the new
// one is complete. The bytes are put straight into a buffer (room(), then
// advance()) that goes to the file whenever it is full.
class ImportFile {
public:
    explicit ImportFile(const std::string& path) : path_(path), file_(path) {
        if (!file_.isOpen())
            throw EBglScanError("Error. Can't create " + path_ + "\r\rWin32 Error Code " +
                                krv::integer(file_.error()));
        buf_.reset(new char[capacity_]);
    }
    ImportFile(const ImportFile&) = delete;
    ImportFile& operator=(const ImportFile&) = delete;

    // Room for SIZE bytes at the end of what was written; advance() with
    // the end of what was put there.
    char* room(size_t size) {
        if (used_ + size > capacity_) {
            flush();
            if (size > capacity_) {
                capacity_ = size;
                buf_.reset(new char[capacity_]);
            }
        }
        return buf_.get() + used_;
    }
    void advance(const char* end) { used_ = size_t(end - buf_.get()); }
    void append(const void* data, size_t size) {
        char* p = room(size);
        std::memcpy(p, data, size);
        advance(p + size);
    }
    void commit() {
        flush();
        if (!file_.commit()) fail();
    }
    const std::string& path() const { return path_; }

private:
    void flush() {
        if (!file_.write(buf_.get(), used_)) fail();
        used_ = 0;
    }
    [[noreturn]] void fail() {
        file_.discard();
        throw EBglScanError("Error: can't write to " + path_ + "\r\rWin32 Error Code " +
                            krv::integer(file_.error()));
    }

    std::string path_;
    krv::WholeFile file_;
    size_t capacity_ = 1024 * 1024, used_ = 0;
    std::unique_ptr<char[]> buf_;
};

// A database file of the import: the 128-byte header, then 80-byte records.
class ImportDatabase : public ImportFile {
public:
    explicit ImportDatabase(const std::string& path) : ImportFile(path) {
        uint8_t header[kCacheHeaderSize];
        MakeCacheHeader(header);
        append(header, sizeof header);
    }
    // Room for one record, zero-filled.
    uint8_t* record() {
        char* p = room(kNavRecordSize);
        std::memset(p, 0, kNavRecordSize);
        advance(p + kNavRecordSize);
        return reinterpret_cast<uint8_t*>(p);
    }
};

// A text file of lines, each ended by CR LF.
void writeLines(const std::string& path, const std::vector<std::string>& lines) {
    ImportFile f(path);
    for (const std::string& line : lines) {
        char* p = f.room(line.size() + 2);
        std::memcpy(p, line.data(), line.size());
        p[line.size()] = '\r';
        p[line.size() + 1] = '\n';
        f.advance(p + line.size() + 2);
    }
    f.commit();
}

// ---- records as NavaidToRecord writes them ----------------------------------------------
// The legs and fixes are written field by field: for these types and their
// zero fields the bytes are those of the BglItem written by NavaidToRecord.

void putI32(uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); }
void putU16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
// RoundToInt without its library call: below 2^31 in magnitude, adding and
// taking away 1.5 * 2^52 rounds to the nearest integer, halves to even, as
// nearbyint does in the default rounding mode (which nothing here changes).
int32_t roundToInt(double value) {
    if (!(std::fabs(value) < 2147483647.0)) return RoundToInt(value);  // NaN, the limits
    constexpr double kShift = 6755399441055744.0;
    return int32_t((value + kShift) - kShift);
}
int32_t recordLatitude(double lat) { return roundToInt(lat / 90.0 * 5000875.0); }
int32_t recordLongitude(double lon) { return roundToInt(lon * 16777216.0 / 360.0); }
uint16_t angleWord(double degrees) { return uint16_t(uint32_t(roundToInt(degrees / 360.0 * 65535.0))); }
// The length of a text field of WIDTH taken from the LENGTH characters of
// TEXT: without trailing characters 0..32, the first kept.
size_t fieldLength(const char* text, size_t length, size_t width) {
    size_t n = std::min(length, width);
    while (n > 1 && static_cast<unsigned char>(text[n - 1]) <= 32) --n;
    return n;
}

// ---- short texts a word at a time ---------------------------------------------------------

constexpr uint64_t kLowBits = 0x7F7F7F7F7F7F7F7Full;
// The high bit of every byte of W that is 0, and of no other.
uint64_t zeroBytes(uint64_t w) { return ~(((w & kLowBits) + kLowBits) | w) & ~kLowBits; }
uint64_t bytesOf(uint8_t c) { return 0x0101010101010101ull * c; }
// The place of the first byte marked by MASK (not 0).
size_t firstMarked(uint64_t mask) { return size_t(__builtin_ctzll(mask)) / 8; }
// W with its blanks replaced by "_".
uint64_t underscored(uint64_t w) { return w ^ ((zeroBytes(w ^ bytesOf(' ')) >> 7) * uint8_t(' ' ^ '_')); }
// The 7-byte key field at TEXT as a word whose last byte is 0.
uint64_t keyField(const char* text) {
    uint32_t first, last;
    std::memcpy(&first, text, 4);
    std::memcpy(&last, text + 3, 4);
    return first | uint64_t(last) << 24;
}
// The length of the text in W (up to its first NUL; W holds one).
size_t textLength(uint64_t w) { return firstMarked(zeroBytes(w)); }
// strnlen of a waypoint record's key (NUL-terminated within its 12 bytes).
size_t keyLength(const char (&key)[sizeof(WaypointRecord::Key)]) {
    uint64_t lo;
    uint32_t hi;
    std::memcpy(&lo, key, 8);
    std::memcpy(&hi, key + 8, 4);
    if (const uint64_t zeros = zeroBytes(lo)) return firstMarked(zeros);
    // Bytes 8 to 11; a key without its NUL fills all twelve.
    const uint64_t zeros = zeroBytes(uint64_t(hi) | 0xFFFFFFFF00000000ull);
    return 8 + (zeros ? firstMarked(zeros) : 4);
}
constexpr size_t kIdWidth = 5, kNameWidth = 30;
constexpr int kIdAt = 20, kNameAt = 26, kMagDevAt = 56, kCourseAt = 58, kRangeAt = 60, kTagAt = 64, kEndLatAt = 68,
              kEndLonAt = 72;

// Blanks and tabs separate the tokens of a route line.
bool isSeparator(char c) { return c == ' ' || c == '\t'; }
// The first separator from P on, or END.
const char* nextSeparator(const char* p, const char* end) {
    for (; end - p >= 8; p += 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        const uint64_t marked = zeroBytes(w ^ bytesOf(' ')) | zeroBytes(w ^ bytesOf('\t'));
        if (marked) return p + firstMarked(marked);
    }
    while (p < end && !isSeparator(*p)) ++p;
    return p;
}

// A waypoint as the legs write it: its text and record fields worked out
// once, whether it starts or ends legs.
struct LegPoint {
    double lat = 0, lon = 0;
    int32_t rawLat = 0, rawLon = 0;  // record units
    int32_t lonWhole = 0;            // an end's longitude in the Range field
    uint16_t latWord = 0;            // an end's latitude in the Course field
    size_t keyLength = 0, textLength = 0;
    char key[sizeof(WaypointRecord::Key)];
    char text[2 * kFixed4Max + 1];  // "lat lon"

    void set(const WaypointRecord& w) {
        lat = w.Lat;
        lon = w.Lon;
        rawLat = recordLatitude(lat);
        rawLon = recordLongitude(lon);
        lonWhole = roundToInt(lon);
        latWord = angleWord(lat);
        std::memcpy(key, w.Key, sizeof key);
        keyLength = fieldLength(key, ::keyLength(w.Key), kNameWidth);
        char* p = WriteFixed4(text, lat);
        *p++ = ' ';
        textLength = size_t(WriteFixed4(p, lon) - text);
    }
};

// The legs of the route lines of LIST: a leg from the start point to every
// further waypoint found in TABLE. The first waypoint found starts the route
// (it is normally the first after the name). With LONGLEGTEST a leg of 0 m
// or of kLongestJetLeg and more goes to the leg text only, and the start
// point stays; otherwise every leg is written and its end starts the next.
struct LegCount {
    size_t routes = 0, legs = 0;
};
LegCount writeLegs(const RouteList& list, const TWaypointTable& table, int type, bool longLegTest,
                   ImportDatabase& cache, ImportFile& legs) {
    // The lines are taken a batch at a time: their tokens split off, then
    // looked up one after the other with the slots of the token kSlotsAhead
    // further on asked for, then their legs written with the record of the
    // token kRecordsAhead further on asked for. The look-ups wait for memory
    // (the table is far larger than the caches); so the waits overlap at a
    // steady depth, across the ends of the lines.
    constexpr size_t kBatch = 4096, kSlotsAhead = 16, kRecordsAhead = 8;
    LegCount count;
    std::vector<std::string_view> tokens;
    std::vector<size_t> lineEnds;  // past the last token of each line
    std::vector<int64_t> positions;
    std::vector<TWaypointTable::Probe> probes;
    LegPoint points[2];
    for (size_t next = 0; next < list.size();) {
        tokens.clear();
        lineEnds.clear();
        for (; next < list.size() && tokens.size() < kBatch; ++next) {
            const std::string& line = list[next];
            for (const char *p = line.data(), *end = p + line.size(); p < end;) {
                while (p < end && isSeparator(*p)) ++p;
                const char* start = p;
                p = nextSeparator(p, end);
                if (p > start) tokens.emplace_back(start, size_t(p - start));
            }
            lineEnds.push_back(tokens.size());
        }
        // Every token is looked up, the routes' names too (their answers
        // are not used).
        const size_t n = tokens.size();
        probes.resize(n);
        positions.resize(n);
        for (size_t i = 0; i < std::min(n, kSlotsAhead); ++i) probes[i] = table.Prepare(tokens[i]);
        for (size_t i = 0; i < n; ++i) {
            if (i + kSlotsAhead < n) probes[i + kSlotsAhead] = table.Prepare(tokens[i + kSlotsAhead]);
            positions[i] = table.Position(probes[i]);
        }
        size_t asked = 0;  // the records of the tokens before this one are asked for
        const auto askAhead = [&](size_t i) {
            for (const size_t until = std::min(n, i + kRecordsAhead); asked < until; ++asked)
                if (positions[asked] >= 0) table.PrefetchRecord(size_t(positions[asked]));
        };

        for (size_t line = 0, first = 0; line < lineEnds.size(); first = lineEnds[line++]) {
            const size_t last = lineEnds[line];
            if (first == last) continue;
            ++count.routes;
            const std::string_view name = tokens[first];
            const size_t idLength = fieldLength(name.data(), strnlen(name.data(), name.size()), kIdWidth);
            // The start and the end point take turns in POINTS.
            int start = -1;
            for (size_t i = first + 1; i < last; ++i) {
                askAhead(i);
                if (positions[i] < 0) continue;
                const int stop = start < 0 ? 0 : 1 - start;
                const LegPoint& s = points[start < 0 ? 0 : start];
                LegPoint& e = points[stop];
                e.set(table.At(size_t(positions[i])));
                if (start < 0) {
                    start = stop;
                    continue;
                }
                char* t = legs.room(name.size() + s.textLength + e.textLength + 4);
                t = std::copy_n(name.data(), name.size(), t);
                *t++ = ' ';
                t = std::copy_n(s.text, s.textLength, t);
                *t++ = ' ';
                t = std::copy_n(e.text, e.textLength, t);
                *t++ = '\r';
                *t++ = '\n';
                legs.advance(t);
                if (longLegTest && !IsJetLeg({s.lat, s.lon}, {e.lat, e.lon})) continue;
                uint8_t* r = cache.record();
                putI32(r, type);
                putI32(r + 4, s.rawLat);
                putI32(r + 8, s.rawLon);
                std::memcpy(r + kIdAt, name.data(), idLength);
                std::memcpy(r + kNameAt, e.key, e.keyLength);
                putU16(r + kCourseAt, e.latWord);
                putI32(r + kRangeAt, e.lonWhole);
                putI32(r + kTagAt, -1);
                putI32(r + kEndLatAt, e.rawLat);
                putI32(r + kEndLonAt, e.rawLon);
                ++count.legs;
                start = stop;
            }
        }
    }
    return count;
}

// A waypoint record read, before it goes into the table.
struct PendingWaypoint {
    char key[airwayfmt::KeyLength];  // blanks replaced, NUL-padded
    uint8_t length;
    int32_t lat, lon;  // waypoint units
    std::string_view keyText() const { return {key, length}; }
};

// Stores waypoint I (of N) of AT in TABLE, in order, the table's slots of
// the waypoint 16 further on asked for, so that the waits for memory overlap.
template <class At> void storeWaypoints(TWaypointTable& table, size_t n, const At& at) {
    table.Reserve(n);
    constexpr size_t kAhead = 16;
    TWaypointTable::Probe probes[kAhead];
    const auto prepare = [&](size_t i) { probes[i % kAhead] = table.Prepare(at(i).keyText()); };
    for (size_t i = 0; i < std::min(kAhead, n); ++i) prepare(i);
    for (size_t i = 0; i < n; ++i) {
        const TWaypointTable::Probe probe = probes[i % kAhead];
        if (i + kAhead < n) prepare(i + kAhead);
        const PendingWaypoint& w = at(i);
        table.Add(probe, w.keyText(), airwayfmt::WaypointLatitude(w.lat), airwayfmt::WaypointLongitude(w.lon));
    }
}

}  // namespace

// What the import has read, and what it holds back for the files' turns.
struct AirwayReading {
    std::deque<PendingWaypoint> waypoints;  // of all files, in order; then stored in TABLE
    TWaypointTable table;
    RouteList jetList, victorList;
    std::vector<uint8_t> buffer;  // a file's first bytes, then its bytes from the section chain on
    size_t listed = 0;            // files listed so far
    // The reports of the files that had any, by the file's place in the list.
    std::map<size_t, std::vector<std::pair<uint32_t, std::string>>> reports;
    // The failure that stops the import at the file STOPAT.
    size_t stopAt = SIZE_MAX;
    std::string stopMessage;
    bool outOfMemory = false;
};

namespace {

// Closes the scenery file however the reading ends.
struct FileCloser {
    TBglScanObject& scanner;
    ~FileCloser() { scanner.ResetScanState(); }
};

// The bytes of a file of SIZE bytes from BASE on, DATA pointing at BASE:
// for every offset from BASE on it answers as a ByteView of the whole file.
class ChainBytes {
public:
    ChainBytes(const uint8_t* data, int64_t base, int64_t size) : data_(data), base_(base), size_(size) {}
    bool has(int64_t offset, int64_t n) const {
        return offset >= base_ && n >= 0 && offset <= size_ && n <= size_ - offset;
    }
    __attribute__((always_inline)) int32_t i32(int64_t offset) const {
        int32_t v = 0;
        if (has(offset, 4)) std::memcpy(&v, data_ + (offset - base_), 4);
        return v;
    }
    // The bytes at OFFSET; has() answered for them before.
    const char* at(int64_t offset) const { return reinterpret_cast<const char*>(data_ + (offset - base_)); }

private:
    const uint8_t* data_;
    int64_t base_, size_;
};

// Reads up to SIZE bytes at OFFSET of FD into OUT; the count read (less at
// the end of the file), -1 on a failure.
int64_t readAt(int fd, uint8_t* out, size_t size, int64_t offset) {
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, out + got, size - got, off_t(offset + int64_t(got)));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        got += size_t(n);
    }
    return int64_t(got);
}

}  // namespace

// ---- reading the sections ------------------------------------------------------------

int32_t TBglScanObject::ReadWaypointsAndRoutes(TWaypointTable& table, RouteList& jetList, RouteList& victorList) {
    const ByteView v = Contents();
    if (!v.has(airwayfmt::ChainOffset, 4)) return 0;
    const int64_t at = v.i32(airwayfmt::ChainOffset);
    if (at != 0) readAirwayChain(v.data(), 0, v.size(), at, &table, nullptr, jetList, victorList);
    return 0;
}

void TBglScanObject::readAirwayChain(const uint8_t* data, int64_t base, int64_t fileSize, int64_t at,
                                     TWaypointTable* table, AirwayReading* reading, RouteList& jetList,
                                     RouteList& victorList) {
    using namespace airwayfmt;
    const ChainBytes v(data, base, fileSize);
    std::vector<PendingWaypoint> pending;
    std::string line;  // a route line is built here, then copied at its size
    const auto damaged = [this](const char* what) { ReportDamage(what); };
    if (!v.has(at, 4)) return damaged("waypoint and airway section");

    // Each step moves forward by at least 8 bytes, so every walk ends (and
    // never goes below the first section).
    while (v.has(at, 4) && v.i32(at) == SectionId) {
        if (!v.has(at, 12)) return damaged("waypoint and airway section");
        const int64_t size = v.i32(at + 4);
        if (size < 0 || !v.has(at, 8 + size)) return damaged("waypoint and airway section");
        const int32_t kind = v.i32(at + 8);
        if (kind == KindWaypoints) {
            // The section's waypoints are collected first and then stored,
            // their table slots asked for a few waypoints ahead.
            pending.clear();
            bool broken = false;
            for (int64_t r = at + SectionRecords; v.has(r, 4) && v.i32(r) == WaypointRecordId;) {
                const int64_t recordSize = v.i32(r + 4);
                if (!v.has(r, 28 + int64_t(KeyLength)) || recordSize < 0 || !v.has(r, 8 + recordSize)) {
                    broken = true;
                    break;
                }
                PendingWaypoint w;
                const uint64_t field = keyField(v.at(r + 28));
                w.length = uint8_t(textLength(field));
                // Only the key's own bytes, the rest NUL.
                const uint64_t key = underscored(field) & ((uint64_t(1) << (8 * w.length)) - 1);
                std::memcpy(w.key, &key, sizeof w.key);
                w.lat = v.i32(r + 12);
                w.lon = v.i32(r + 20);
                if (w.length <= 2)
                    throw EBglScanError("Import stopped: the waypoint key " + quoted(std::string(w.keyText())) +
                                        " is too short, file: " + FileToRead);
                if (w.lat == 0 && w.lon == 0)
                    throw EBglScanError("Import stopped: the waypoint " + quoted(std::string(w.keyText())) +
                                        " lies at 0N 0E, file: " + FileToRead);
                pending.push_back(w);
                r += 8 + recordSize;
            }
            // The import stores the waypoints of all files at once, after
            // the last (the table's order and contents are the same).
            if (reading)
                reading->waypoints.insert(reading->waypoints.end(), pending.begin(), pending.end());
            else
                storeWaypoints(*table, pending.size(), [&](size_t i) -> const PendingWaypoint& { return pending[i]; });
            if (broken) return damaged("waypoint record");
        } else if (kind == KindVictorAirway || kind == KindJetRoute) {
            const int64_t r = at + SectionRecords;
            if (v.has(r, 4) && v.i32(r) == AirwayNameRecordId) {
                const int64_t nameLength = v.i32(r + 4);
                if (!v.has(r, 8) || nameLength < 0 || !v.has(r + 8, nameLength)) return damaged("airway record");
                // An airway without a name would take its first waypoint's key
                // as its name.
                const char* name = v.at(r + 8);
                line.assign(name, strnlen(name, size_t(nameLength)));
                std::replace(line.begin(), line.end(), ' ', '_');
                if (line.empty()) line = "_";
                const size_t nameEnd = line.size();
                RouteList& list = kind == KindVictorAirway ? victorList : jetList;
                bool broken = false;
                for (int64_t p = r + 8 + nameLength; v.has(p, 4) && v.i32(p) == AirwayPointRecordId;) {
                    const int64_t recordSize = v.i32(p + 4);
                    if (!v.has(p, 8 + int64_t(KeyLength)) || recordSize < 0 || !v.has(p, 8 + recordSize)) {
                        broken = true;
                        break;
                    }
                    const uint64_t field = keyField(v.at(p + 8));
                    const size_t keyLength = textLength(field);
                    const uint64_t key = underscored(field);
                    if (kind == KindVictorAirway && keyLength <= 2)
                        throw EBglScanError("Import stopped: the waypoint key " +
                                            quoted(std::string(reinterpret_cast<const char*>(&key), keyLength)) +
                                            " of victor airway " + quoted(line.substr(0, nameEnd)) +
                                            " is too short, file: " + FileToRead);
                    const size_t keyAt = line.size() + 1;
                    line.append(1 + keyLength, ' ');
                    std::memcpy(&line[keyAt], &key, keyLength);
                    p += 8 + recordSize;
                }
                // The waypoints read before a damaged record make the route.
                list.push_back(line);
                if (broken) return damaged("airway record");
            }
        }
        at += 8 + size;
    }
}


namespace {

// The first bytes of a file read with its header test; a file no longer
// than this is read whole with them.
constexpr int64_t kHead = 512;

}  // namespace

bool TBglScanObject::listAirwayFile(const std::string& path, const std::string& hostPath, int folder,
                                   const std::string& name, AirwayReading& reading) {
    std::vector<uint8_t>& buffer = reading.buffer;
    if (buffer.size() < size_t(kHead)) buffer.resize(size_t(kHead));
    // The header test as HasExtendedHeaderAt makes it (128 bytes and the
    // marker), on the descriptor the file is read from. A file that is not
    // a regular one, or whose first bytes cannot be read, is tested and
    // read the usual way.
    const int fd = folder >= 0 ? ::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC)
                               : ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    const int64_t headSize = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)
                                 ? readAt(fd, buffer.data(), size_t(std::min<int64_t>(st.st_size, kHead)), 0)
                                 : -1;
    const bool plain = headSize >= 0;
    if (!plain) {
        ::close(fd);
        if (!HasExtendedHeaderAt(hostPath)) return false;
    } else if (headSize < 128 ||
               ByteView(buffer.data(), size_t(headSize)).u32(bglhdr::ExtendedMarker) != bglhdr::kExtendedMarker) {
        ::close(fd);
        return false;
    }
    const size_t index = reading.listed++;
    if (reading.stopAt != SIZE_MAX) {
        // The import stops before this file's turn comes.
        if (plain) ::close(fd);
        return true;
    }

    // Read now; what it reports waits for its turn, as does a failure.
    std::vector<std::pair<uint32_t, std::string>> held;
    struct Holding {
        TBglScanObject& scanner;
        const std::string fileToRead;
        ~Holding() {
            scanner.heldReports_ = nullptr;
            scanner.FileToRead = fileToRead;
        }
    } holding{*this, FileToRead};
    heldReports_ = &held;
    SetFileToRead(path, hostPath);
    try {
        if (plain)
            readPlainAirwayFile(fd, int64_t(st.st_size), headSize, reading);
        else
            readOpenedAirwayFile(reading);
    } catch (const EBglScanError& e) {
        reading.stopAt = index;
        reading.stopMessage = e.what();
    } catch (const std::bad_alloc&) {
        reading.stopAt = index;
        reading.outOfMemory = true;
    }
    ResetScanState();  // the file closed, its mapping name given back
    if (!held.empty()) reading.reports[index] = std::move(held);
    return true;
}

void TBglScanObject::readOpenedAirwayFile(AirwayReading& reading) {
    if (OpenSceneryFile() != 0) return;
    // As ReadWaypointsAndRoutes, the waypoints kept with those of the other files.
    const ByteView v = Contents();
    if (v.u32(bglhdr::ExtendedMarker) != bglhdr::kExtendedMarker || SimType != stFs2000) return;
    if (!v.has(airwayfmt::ChainOffset, 4)) return;
    const int64_t at = v.i32(airwayfmt::ChainOffset);
    if (at != 0) readAirwayChain(v.data(), 0, v.size(), at, nullptr, &reading, reading.jetList, reading.victorList);
}

void TBglScanObject::readPlainAirwayFile(int fd, int64_t fileSize, int64_t headSize, AirwayReading& reading) {
    std::vector<uint8_t>& buffer = reading.buffer;
    // A file in the compressed form goes to the decompression library.
    if (headSize >= 4 && std::memcmp(buffer.data(), BGLZIP_MAGIC, 4) == 0) {
        ::close(fd);
        return readOpenedAirwayFile(reading);
    }
    fd_ = fd;  // closed, and the name given back, by CloseSceneryFile
    if (!claimMappingName()) return;

    const int64_t size = headSize < kHead ? headSize : fileSize;
    const ByteView head(buffer.data(), size_t(headSize));
    if (head.u32(bglhdr::ExtendedMarker) != bglhdr::kExtendedMarker || SimType != stFs2000) return;
    if (!head.has(airwayfmt::ChainOffset, 4)) return;
    const int64_t at = head.i32(airwayfmt::ChainOffset);
    if (at == 0) return;
    if (size <= kHead || at < 0 || at > size)
        return readAirwayChain(buffer.data(), 0, headSize, at, nullptr, &reading, reading.jetList, reading.victorList);
    if (buffer.size() < size_t(size - at)) buffer.resize(size_t(size - at));
    const int64_t got = readAt(fd, buffer.data(), size_t(size - at), at);
    if (got < 0) {
        CloseSceneryFile();
        return readOpenedAirwayFile(reading);
    }
    readAirwayChain(buffer.data(), at, at + got, at, nullptr, &reading, reading.jetList, reading.victorList);
}

// ---- the import ------------------------------------------------------------------------

std::string TBglScanObject::AirwayFilePath(const std::string& relative) const {
    std::string path = WithSlash(ImportFolder.empty() ? ProgramFolder() : ImportFolder);
    size_t start = 0;
    while (start < relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        path = ProgramEntry(path, relative.substr(start, end - start));
        if (end < relative.size()) path = WithSlash(path);
        start = end + 1;
    }
    return path;
}

namespace {

// The host path of RELATIVE with its folders made.
std::string outputFile(const TBglScanObject& scanner, const std::string& relative) {
    const std::string path = scanner.AirwayFilePath(relative);
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !ForceFolders(path.substr(0, slash)))
        throw EBglScanError("Error. Can't create " + path.substr(0, slash) + "\r\rWin32 Error Code " +
                            krv::integer(errno ? errno : EACCES));
    return path;
}

}  // namespace

void TBglScanObject::SaveWaypointTable(const TWaypointTable& table) {
    const std::string path = outputFile(*this, airwayfiles::Waypoints);
    if (OnWayPointSaveEvent) OnWayPointSaveEvent(this, kSavingWaypoints + path);
    ImportDatabase file(path);
    for (size_t i = 0; i < table.Count(); ++i) {
        const WaypointRecord w = table.At(i);
        const double lat = w.Lat, lon = w.Lon;
        const size_t keyLength = ::keyLength(w.Key);
        // Id: the ident after the region; Name: the key with "." after the
        // region, at most 12 characters.
        char name[16];
        size_t nameLength = keyLength;
        std::memcpy(name, w.Key, keyLength);
        if (keyLength > 2) {
            name[2] = '.';
            std::memcpy(name + 3, w.Key + 2, keyLength - 2);
            nameLength = std::min<size_t>(keyLength + 1, 12);
        }
        uint8_t* r = file.record();
        putI32(r, NAV_FIX);
        putI32(r + 4, recordLatitude(lat));
        putI32(r + 8, recordLongitude(lon));
        if (keyLength > 2) std::memcpy(r + kIdAt, w.Key + 2, fieldLength(w.Key + 2, keyLength - 2, kIdWidth));
        std::memcpy(r + kNameAt, name, fieldLength(name, nameLength, kNameWidth));
        putU16(r + kMagDevAt, angleWord(GetMagVar(lat, lon)));
        putI32(r + kTagAt, -1);
    }
    file.commit();
}

AirwayImportResult TBglScanObject::BuildAirwayNetwork() {
    using Outcome = AirwayImportResult::Outcome;
    AirwayImportResult result;
    std::string folder = ImportSimFolder;
    if (folder.empty()) {
        const std::string fs2002 = Fs2002Folder(), fs2000 = Fs2000Folder();
        if (!fs2002.empty() && !fs2000.empty()) {
            const int choice = OnChooseSimulator ? OnChooseSimulator() : 1;
            if (choice < 0) {
                result.outcome = Outcome::Cancelled;
                return result;
            }
            folder = choice == 0 ? fs2000 : fs2002;
        } else {
            folder = fs2002.empty() ? fs2000 : fs2002;
        }
        if (folder.empty()) {
            result.outcome = Outcome::NoSimulator;
            result.message = kNeedSimulator;
            if (OnShowError)
                OnShowError(kNeedSimulator);
            else
                std::fprintf(stderr, "%s\n", kNeedSimulator);
            return result;
        }
    }
    while (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();

    ResetScanState();
    try {
        // A simulator folder that is not there would make empty files of
        // every list and database.
        struct stat st;
        const std::string host = HostPath(folder);
        if (::stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            throw EBglScanError("The simulator folder " + folder + " cannot be found");

        // Each file is read where the walk finds it, right after its header
        // test; its reports, and a failure that stops the import, come at
        // its turn below, after the file list is written.
        AirwayReading reading;
        std::vector<std::string> files, hostPaths;
        const auto test = [&](const std::string& path, const std::string& host, int in, const std::string& name) {
            return listAirwayFile(path, host, in, name, reading);
        };
        FindBglFilesWithHostPaths(folder, files, hostPaths, test);
        result.files = files.size();
        writeLines(outputFile(*this, airwayfiles::FileList), files);

        const TWaypointTable& table = reading.table;
        const RouteList &jetList = reading.jetList, &victorList = reading.victorList;
        for (size_t i = 0; i < files.size(); ++i) {
            const std::string& file = files[i];
            SetFileToRead(file, hostPaths[i]);
            if (OnWayPointScanEvent) OnWayPointScanEvent(this, file);
            FileCloser closer{*this};
            const auto held = reading.reports.find(i);
            if (held != reading.reports.end())
                for (const auto& [code, text] : held->second) ReportError(code, text);
            if (reading.stopAt == i) {
                if (reading.outOfMemory) throw std::bad_alloc();
                throw EBglScanError(reading.stopMessage);
            }
        }
        FileToRead.clear();
        storeWaypoints(reading.table, reading.waypoints.size(),
                       [&](size_t i) -> const PendingWaypoint& { return reading.waypoints[i]; });
        reading.waypoints = {};
        result.waypoints = table.Count();
        result.jetRoutes = jetList.size();
        result.victorAirways = victorList.size();

        const auto legs = [&](const char* event, const RouteList& list, int type, bool longLegTest,
                              const char* cachePath, const char* legsPath) {
            if (OnWayPointSaveEvent) OnWayPointSaveEvent(this, event);
            ImportDatabase cache(outputFile(*this, cachePath));
            ImportFile text(outputFile(*this, legsPath));
            const LegCount n = writeLegs(list, table, type, longLegTest, cache, text);
            cache.commit();
            text.commit();
            return n.legs;
        };
        result.jetLegs = legs(kComputingJetRoutes, jetList, NAV_JRT, true, airwayfiles::JetCache,
                              airwayfiles::JetLegs);
        result.victorLegs = legs(kComputingVictorAirways, victorList, NAV_VAWY, false, airwayfiles::VictorCache,
                                 airwayfiles::VictorLegs);
        SaveWaypointTable(table);
        writeLines(outputFile(*this, airwayfiles::JetList), jetList);
        writeLines(outputFile(*this, airwayfiles::VictorList), victorList);
    } catch (const EBglScanError& e) {
        result.outcome = Outcome::Failed;
        result.message = e.what();
    } catch (const std::bad_alloc&) {
        result.outcome = Outcome::Failed;
        result.message = "Import stopped: out of memory";
    }
    ResetScanState();
    return result;
}
