/*
 * Parses coordinates and fix and airway table lines into BglItems, and writes loaded fixes and
 * airway segments back as quoted comma-separated lines. It also imports a table file into a file
 * of navaid records. ReadCoordinateValue takes decimal degrees or degrees:minutes[:seconds] with a
 * sign or hemisphere letter in front, and ItemFromTableLine picks the comma or SquawkBox layout.
 * Input is streamed in chunks by forEachLine. Output goes through OutputFile, which buffers and
 * only commits at the end. Each file operation reports a TableResult that TableMessage turns into
 * text.
 */
#include "fixtables.h"

#include "scanner/airwaynet.h"
#include "scanner/navrecord.h"
#include "shell/sharedtexts.h"
#include "shell/textformat.h"
#include "wholefile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

const char kNoFixLoaded[] = "No FIX is actually loaded. Nothing to save";
const char kCantSave[] = "Can't save ";
const char kContainsNoItems[] = " contains no items";
const char kCantCreate[] = "Can't create %s\rError Code: %d";

bool isDigit(char c) { return c >= '0' && c <= '9'; }
// Every byte up to the space counts, including tabs, CR and NUL; the unsigned cast keeps bytes
// from 0x80 up, which are negative as plain char, out of it.
bool isBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isBlankOrControl(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlankOrControl(s.back())) s.remove_suffix(1);
    return s;
}

// A quote anywhere goes, not only at the ends, so 4"7 becomes 47.
std::string withoutQuotes(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (c != '"') out += c;
    return out;
}

bool onlyOf(std::string_view s, std::string_view allowed) {
    // Digits are always allowed, so an empty ALLOWED means digits only; an empty S passes.
    return std::all_of(s.begin(), s.end(), [&](char c) { return isDigit(c) || allowed.find(c) != allowed.npos; });
}

// A plain decimal number: an optional "-", digits with at most one point,
// at least one digit, nothing else; a finite result.
bool readDecimal(std::string_view s, double& out) {
    if (s.empty()) return false;
    const char* first = s.data();
    const char* last = first + s.size();
    bool digit = false;
    int points = 0;
    // Only a first "-" is skipped, and any other sign fails, so "--5" and "5-" are refused before
    // from_chars sees them.
    for (const char* p = first + (*first == '-' ? 1 : 0); p < last; ++p) {
        if (isDigit(*p)) digit = true;
        else if (*p == '.') ++points;
        else return false;
    }
    // A bare "." or "-" has no digit, and "1.2.3" has two points.
    if (!digit || points > 1) return false;
    double v = 0;
    const auto r = std::from_chars(first, last, v, std::chars_format::fixed);
    if (r.ec != std::errc() || r.ptr != last || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// A field of the degrees:minutes forms read as a number: one leading "+"
// allowed, commas already points.
bool readUnsigned(std::string_view s, double& out) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    // Only one "+" goes, so "++5" and "+-5" are refused.
    if (!s.empty() && s.front() == '-') return false;
    return readDecimal(s, out);
}

int readDecimalDegrees(std::string s, double& value) {
    // The first character is the sign (or whatever it is); the rest may
    // hold signs, digits, points and commas only.
    if (!onlyOf(std::string_view(s).substr(1), "+,-.")) return CoordBadDecimal;
    std::replace(s.begin(), s.end(), ',', '.');
    if (s.front() == '+') s.erase(0, 1);
    // What a reader of numbers takes as a whole: leading blanks, "0" before
    // a bare point, no point at the end.
    size_t start = 0;
    while (start < s.size() && isBlankOrControl(s[start])) ++start;
    // Only the first character can be a blank here, since the rest was checked above.
    s.erase(0, start);
    if (!s.empty() && s.front() == '.') s.insert(0, 1, '0');
    else if (s.size() > 1 && s[0] == '-' && s[1] == '.') s.insert(1, 1, '0');
    // "12." becomes "12"; ".5" and "-.5" became "0.5" and "-0.5" above.
    if (!s.empty() && s.back() == '.') s.pop_back();
    double v;
    if (!readDecimal(s, v)) return CoordBadDecimal;
    value = v;
    return CoordAccepted;
}

}  // namespace

// Runs of separators count as one and leading or trailing ones are dropped, so no field is ever
// empty: "a,,b," gives a and b. The views point into LINE, which must outlive them.
std::vector<std::string_view> SplitFields(std::string_view line, char separator) {
    std::vector<std::string_view> fields;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == separator) ++i;
        if (i == line.size()) break;
        const size_t end = std::min(line.find(separator, i), line.size());
        fields.push_back(line.substr(i, end - i));
        i = end;
    }
    return fields;
}

int ReadCoordinateValue(std::string_view text, double& value) {
    // Any failure leaves VALUE at 0.
    value = 0;
    std::string s = withoutQuotes(text);
    if (s.empty()) return CoordEmpty;
    bool negative = false;
    // Only the first character is read as a hemisphere. In the decimal form the sign stays in the
    // text; in the colon form it becomes NEGATIVE.
    switch (s.front()) {
    case '+': case 'E': case 'e': case 'N': case 'n': s.front() = '+'; break;
    case '-': case 'S': case 's': case 'W': case 'w': s.front() = '-'; negative = true; break;
    default: break;
    }
    const size_t colons = size_t(std::count(s.begin(), s.end(), ':'));
    if (colons == 0) return readDecimalDegrees(std::move(s), value);
    if (colons > 2) return CoordTooManyFields;

    std::vector<std::string_view> fields = SplitFields(s, ':');
    // Since SplitFields drops empty fields, "12::30" gives minutes 30 and empty seconds, so
    // CoordEmptySeconds; ":30" makes 30 the degrees and fails on the minutes.
    fields.resize(3);  // missing fields are empty
    std::string_view deg = fields[0];
    std::string minutes(fields[1]), seconds(fields[2]);
    if (deg.empty()) return CoordBadDegrees;
    if (minutes.empty()) return CoordBadMinutes;
    if (colons == 2 && seconds.empty()) return CoordEmptySeconds;

    // With colons the degrees must be whole: "12.5:30" fails here.
    if (!onlyOf(deg, "+-")) return CoordBadDegrees;
    if (deg.front() == '+' || deg.front() == '-') deg.remove_prefix(1);
    double d, m, sec = 0;
    // "+-12" still has a sign after the first is removed and fails here.
    if (deg.empty() || !onlyOf(deg, "") || !readDecimal(deg, d)) return CoordBadDegrees;

    // With one colon the minutes may hold a fraction; with two they are whole and the fraction
    // goes in the seconds.
    if (!onlyOf(minutes, colons == 1 ? "+,." : "+")) return CoordBadMinutes;
    std::replace(minutes.begin(), minutes.end(), ',', '.');
    if (!readUnsigned(minutes, m)) return CoordBadMinutes;
    if (colons == 2) {
        // A bad seconds field reports CoordBadMinutes.
        if (!onlyOf(seconds, "+,.")) return CoordBadMinutes;
        std::replace(seconds.begin(), seconds.end(), ',', '.');
        if (!readUnsigned(seconds, sec)) return CoordBadMinutes;
    }
    // Minutes and seconds are not bounded: "S47:30:36" gives -(47 + 0.5 + 0.01) = -47.51, and
    // "12:75" gives 13.25.
    const double v = d + m / 60.0 + sec / 3600.0;
    if (!std::isfinite(v)) return CoordBadDegrees;
    value = negative ? -v : v;
    return CoordAccepted;
}

// ---- table lines -------------------------------------------------------------

namespace {

// DEST must hold WIDTH + 1 bytes, since the NUL goes after up to WIDTH copied characters.
void putText(char* dest, size_t width, std::string_view text) {
    const size_t n = std::min(text.size(), width);
    std::memcpy(dest, text.data(), n);
    dest[n] = '\0';
}

BglItem emptyItem(int type) {
    BglItem b;
    // Zeroing the whole item leaves every text empty and every number 0 beyond what the caller
    // sets.
    std::memset(&b, 0, sizeof b);
    b.Type = int16_t(type);
    return b;
}

// Blanks around the field are trimmed here, since ReadCoordinateValue refuses blanks in the colon
// form.
bool coordinate(std::string_view field, double& out) { return ReadCoordinateValue(trimmed(field), out) == CoordAccepted; }

std::string_view fieldAt(const std::vector<std::string_view>& fields, size_t i) {
    // A missing field reads as empty, which coordinate refuses as CoordEmpty.
    return i < fields.size() ? fields[i] : std::string_view();
}

// Fields are id, name, latitude, longitude and, for a segment, the end latitude and longitude,
// kept in Course and Range; for a fix those stay 0. The split comes before quotes are removed, so
// a comma inside quotes still splits, and an empty field shifts the rest left.
bool commaItem(std::string_view line, int type, BglItem& out) {
    const std::vector<std::string_view> f = SplitFields(line, ',');
    const bool segment = type != NAV_FIX;
    double lat, lon, endLat = 0, endLon = 0;
    if (!coordinate(fieldAt(f, 2), lat) || !coordinate(fieldAt(f, 3), lon)) return false;
    if (segment && (!coordinate(fieldAt(f, 4), endLat) || !coordinate(fieldAt(f, 5), endLon))) return false;
    BglItem b = emptyItem(type);
    putText(b.Id, 5, trimmed(withoutQuotes(fieldAt(f, 0))));
    putText(b.Name, 30, trimmed(withoutQuotes(fieldAt(f, 1))));
    b.Lat = lat;
    b.Lon = lon;
    b.Course = endLat;
    b.Range = endLon;
    out = b;
    return true;
}

bool squawkBoxItem(std::string_view raw, BglItem& out) {
    const std::string_view line = trimmed(raw);
    // Blank lines and lines starting with ";" give no item.
    if (line.empty() || line.front() == ';') return false;
    // A longitude's sign may follow the latitude directly ("47.45-122.3").
    std::string spaced;
    spaced.reserve(line.size() + 8);
    for (size_t i = 0; i < line.size(); ++i) {
        // "FIX 47.45-122.3" becomes "FIX 47.45 -122.3"; a "-" at the very start stays as it is.
        if (i > 0 && line[i] == '-' && line[i - 1] != ' ') spaced += ' ';
        spaced += line[i];
    }
    const std::vector<std::string_view> f = SplitFields(spaced, ' ');
    // The fields are the id, also used as the name, then latitude and longitude; any further
    // fields are ignored.
    if (f.size() < 3) return false;
    double lat, lon;
    if (ReadCoordinateValue(f[1], lat) != CoordAccepted || ReadCoordinateValue(f[2], lon) != CoordAccepted)
        return false;
    BglItem b = emptyItem(NAV_FIX);
    putText(b.Id, 5, f[0]);
    putText(b.Name, 30, f[0]);
    b.Lat = lat;
    b.Lon = lon;
    out = b;
    return true;
}

// The text field need not end in NUL; strnlen stops at its capacity.
std::string fieldText(const char* field, size_t capacity) { return std::string(field, strnlen(field, capacity)); }

std::string trimmedRight(std::string s) {
    while (!s.empty() && isBlankOrControl(s.back())) s.pop_back();
    return s;
}

void appendQuoted(std::string& out, std::string_view text) {
    // The separator goes before every value but the first, judged by whether OUT is still empty.
    if (!out.empty()) out += ", ";
    out += '"';
    out += text;
    out += '"';
}

void appendQuoted(std::string& out, double value) {
    if (!out.empty()) out += ", ";
    out += '"';
    AppendFixed4(out, value);
    out += '"';
}

}  // namespace

bool ItemFromTableLine(TableImport kind, std::string_view line, BglItem& out) {
    switch (kind) {
    case TableImport::Fixes: return commaItem(line, NAV_FIX, out);
    case TableImport::SquawkBox: return squawkBoxItem(line, out);
    case TableImport::JetRoutes: return commaItem(line, NAV_JRT, out);
    case TableImport::VictorAirways: return commaItem(line, NAV_VAWY, out);
    }
    return false;
}

std::string FixTableLine(const BglItem& fix) {
    std::string id = trimmedRight(fieldText(fix.Id, sizeof fix.Id));
    std::string name = trimmedRight(fieldText(fix.Name, sizeof fix.Name));
    // Id and name stand in for each other, so a fix with only one of them still writes both.
    if (id.empty()) id = name;
    if (name.empty()) name = id;
    std::string line;
    appendQuoted(line, id);
    appendQuoted(line, name);
    appendQuoted(line, double(fix.Lat));
    appendQuoted(line, double(fix.Lon));
    return line;
}

std::string SegmentTableLine(const BglItem& segment) {
    double endLat = segment.Course;
    // For example, 312.5 is written as -47.5.
    if (endLat > 180.0) endLat -= 360.0;  // the loaded form of a southern latitude
    std::string line;
    // Unlike FixTableLine, id and name are written untrimmed, and neither fills in for the other.
    appendQuoted(line, fieldText(segment.Id, sizeof segment.Id));
    appendQuoted(line, fieldText(segment.Name, sizeof segment.Name));
    appendQuoted(line, double(segment.Lat));
    appendQuoted(line, double(segment.Lon));
    appendQuoted(line, endLat);
    appendQuoted(line, double(segment.Range));
    return line;
}

// ---- files -------------------------------------------------------------------

namespace {

// An output file written whole (WholeFile) through a buffer of the given
// size: a failure leaves an earlier file of that name as it was and nothing
// half written.
class OutputFile {
public:
    // The buffer only grows past CAPACITY when a single write is larger on its own.
    OutputFile(const std::string& path, size_t bufferSize) : file_(path), capacity_(bufferSize) {
        buf_.reserve(capacity_);
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Stays true after a successful commit.
    bool created() const { return file_.isOpen() || committed_; }
    int error() const { return file_.error(); }

    void write(const void* data, size_t size) {
        // The buffer is flushed before a write that would overflow it, so the bytes keep their
        // order.
        if (buf_.size() + size > capacity_) flush();
        buf_.append(static_cast<const char*>(data), size);
    }
    void write(std::string_view text) { write(text.data(), text.size()); }
    bool commit() {
        // What is left in the buffer must reach the file before the commit.
        flush();
        committed_ = file_.commit();
        return committed_;
    }

private:
    void flush() {
        file_.write(buf_);
        buf_.clear();
    }

    krv::WholeFile file_;
    size_t capacity_;
    std::string buf_;
    bool committed_ = false;
};

// Calls EACH(line) for every line of the file at PATH: a line ends at CR LF,
// LF or CR; a last line without an end counts. A line longer than
// kMaxTableLine bytes is counted but not passed on (its bytes are not kept).
// Returns the number of lines; -1 with ERR set when the file cannot be read.
template <class F>
long long forEachLine(const std::string& path, int& err, F&& each) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        err = errno;
        return -1;
    }
    std::unique_ptr<char[]> chunk(new char[65536]);
    std::string line;
    bool overlong = false, afterCr = false, open = false;
    long long lines = 0;
    // Every ended line is counted, even an overlong one that is not passed on, and the line state
    // is reset for the next line.
    auto endLine = [&] {
        ++lines;
        if (!overlong) each(std::string_view(line));
        line.clear();
        overlong = false;
        open = false;
    };
    for (;;) {
        const ssize_t n = ::read(fd, chunk.get(), 65536);
        // A read cut short by a signal is retried.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            err = errno;
            ::close(fd);
            return -1;
        }
        if (n == 0) break;
        const char* p = chunk.get();
        const char* end = p + n;
        // A CR that ended the last chunk and an LF that starts this one make one line end, not
        // two: "A\r" then "\nB" give A and B.
        if (afterCr && *p == '\n') ++p;
        afterCr = false;
        while (p < end) {
            const char* stop = p;
            while (stop < end && *stop != '\r' && *stop != '\n') ++stop;
            if (stop > p) {
                open = true;
                // Once a line passes kMaxTableLine its bytes are dropped and the memory freed.
                // Reading still goes on to the line's end, so the next line starts in the right
                // place.
                if (!overlong && line.size() + size_t(stop - p) > kMaxTableLine) {
                    overlong = true;
                    line.clear();
                    line.shrink_to_fit();
                }
                if (!overlong) line.append(p, size_t(stop - p));
            }
            // With no line end in the rest of the chunk, the line goes on in the next read.
            if (stop == end) break;
            endLine();
            p = stop + 1;
            // CR LF is one end, and a lone CR or LF is one too; empty lines between ends are
            // counted and passed on as empty.
            if (*stop == '\r') {
                if (p < end && *p == '\n') ++p;
                else if (p == end) afterCr = true;
            }
        }
    }
    ::close(fd);
    // Only a last line with bytes and no end is added here: "A\n" counts 1 and an empty file 0.
    if (open) endLine();
    return lines;
}

}  // namespace

TableResult SaveFixTable(const std::string& path) {
    TableResult r;
    // With no fix loaded, no file is made at all.
    const int count = GetSubArrayCount(NAV_FIX);
    if (count <= 0) {
        r.status = TableResult::NothingLoaded;
        return r;
    }
    OutputFile out(path, 16384);
    if (!out.created()) {
        r.status = TableResult::CantSave;
        r.code = out.error();
        return r;
    }
    for (int i = 0; i < count; ++i) {
        BglItem fix;
        GetSubArray(NAV_FIX, i, &fix);
        out.write(FixTableLine(fix));
        // Every line ends in CR LF, the last one included.
        out.write("\r\n");
        ++r.items;
    }
    if (!out.commit()) {
        r.status = TableResult::CantSave;
        r.code = out.error();
    }
    return r;
}

TableResult SaveAirwayTable(const std::string& path, int type) {
    TableResult r;
    // Unlike SaveFixTable, the file is made and committed even when no item has TYPE; items is
    // then 0.
    OutputFile out(path, 16384);
    if (!out.created()) {
        r.status = TableResult::CantSave;
        r.code = out.error();
        return r;
    }
    const int count = GetBglItemsCount();
    for (int i = 0; i < count; ++i) {
        BglItem item;
        GetBglItem(&item, i);
        if (item.Type != type) continue;
        out.write(SegmentTableLine(item));
        out.write("\r\n");
        ++r.items;
    }
    if (!out.commit()) {
        r.status = TableResult::CantSave;
        r.code = out.error();
    }
    return r;
}

TableResult ImportTable(TableImport kind, const std::string& inPath, const std::string& outPath) {
    TableResult r;
    std::unique_ptr<OutputFile> out;
    bool createFailed = false;
    int readError = 0;
    // forEachLine counts each line whether or not it gives an item.
    const long long lines = forEachLine(inPath, readError, [&](std::string_view line) {
        // After a failed create the remaining lines are still read and counted, but nothing more
        // is done with them.
        if (createFailed) return;
        if (!out) {
            // Made once the file has a line, as an empty file writes nothing.
            out = std::make_unique<OutputFile>(outPath, kind == TableImport::SquawkBox ? 32768 : 16384);
            if (!out->created()) {
                createFailed = true;
                return;
            }
            // The cache header goes first; a file whose lines give no item holds only this header
            // and is never committed.
            uint8_t header[kCacheHeaderSize];
            MakeCacheHeader(header);
            out->write(header, sizeof header);
        }
        BglItem item;
        // A line that gives no item is skipped without a message.
        if (!ItemFromTableLine(kind, line, item)) return;
        uint8_t record[kNavRecordSize];
        NavaidToRecord(item, record);
        out->write(record, sizeof record);
        ++r.items;
    });
    // A read error comes before every other status; any file made so far is left uncommitted.
    if (lines < 0) {
        r.status = TableResult::CantRead;
        r.code = readError;
        return r;
    }
    r.lines = size_t(lines);
    if (createFailed) {
        r.status = TableResult::CantCreate;
        r.code = out->error();
        r.items = 0;
        return r;
    }
    // This covers an empty input file, where OUT was never made, as well as one whose lines all
    // failed to parse.
    if (r.items == 0) {
        r.status = TableResult::NoItems;
        return r;  // the temporary file goes with OUT
    }
    if (!out->commit()) {
        r.status = TableResult::CantCreate;
        r.code = out->error();
        // After a failed commit no item counts as written.
        r.items = 0;
    }
    return r;
}

std::string TableMessage(const TableResult& result, const std::string& path) {
    switch (result.status) {
    case TableResult::Written: return "";
    case TableResult::NothingLoaded: return kNoFixLoaded;
    case TableResult::CantSave: return kCantSave + path;
    case TableResult::CantRead: return Txt(SharedText::CantOpen) + path;
    case TableResult::NoItems: return path + kContainsNoItems;
    case TableResult::CantCreate: return FormatText(kCantCreate, path, result.code);
    }
    return "";
}

// Nothing to save and nothing imported are warnings; every other failure is an error, and Written
// is neither.
bool IsTableWarning(const TableResult& result) {
    return result.status == TableResult::NothingLoaded || result.status == TableResult::NoItems;
}
