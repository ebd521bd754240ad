#include "dataexports.h"

#include "runways.h"
#include "shell/product.h"
#include "shell/sharedtexts.h"
#include "shell/textformat.h"
#include "wholefile.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr size_t kWriterBuffer = 16384;

// ---- the text file writer ----

// A text file with lines ending in CR LF, collected in a 16384-byte buffer
// and written whole (WholeFile): Commit puts it in place of the target; a
// file never committed is removed.
class TextExportFile {
public:
    explicit TextExportFile(std::string path) : path_(std::move(path)) {}
    TextExportFile(const TextExportFile&) = delete;
    TextExportFile& operator=(const TextExportFile&) = delete;

    bool Open() {
        if (!file_.open(path_)) return false;
        buffer_.reserve(kWriterBuffer + 512);
        return true;
    }

    void Line(std::string_view text) {
        buffer_.append(text);
        buffer_.append("\r\n");
        if (buffer_.size() >= kWriterBuffer) flush();
    }

    // Writes what is left and puts the file in place of the target.
    bool Commit() {
        flush();
        return file_.commit();
    }

    int Error() const { return file_.error() ? file_.error() : EIO; }
    const std::string& Path() const { return path_; }

private:
    void flush() {
        if (file_.isOpen()) file_.write(buffer_);
        buffer_.clear();
    }

    std::string path_;
    krv::WholeFile file_;
    std::string buffer_;
};

// ---- number and text pieces ----

// Nearest integer, halves to even; what is no number gives 0.
int64_t rounded(double v) {
    if (!std::isfinite(v)) return 0;
    v = std::clamp(v, -9.0e18, 9.0e18);
    return int64_t(std::nearbyint(v));
}

void appendInt(std::string& s, int64_t v) {
    char b[24];
    const auto r = std::to_chars(b, b + sizeof b, v);
    s.append(b, r.ptr);
}

std::string fixed(double v, int decimals) {
    char b[400];
    const auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, decimals);
    return r.ec == std::errc() ? std::string(b, r.ptr) : std::string("0");
}

// TEXT followed by blanks up to WIDTH characters (never cut).
void appendPadded(std::string& s, std::string_view text, size_t width) {
    s.append(text);
    if (text.size() < width) s.append(width - text.size(), ' ');
}

// A number text padded with "0" on the left to WIDTH, after its sign.
std::string zeroPadded(std::string text, size_t width) {
    if (text.size() >= width) return text;
    const size_t at = !text.empty() && text[0] == '-' ? 1 : 0;
    text.insert(at, width - text.size(), '0');
    return text;
}

std::string digits(int64_t v, size_t width) {
    std::string s;
    appendInt(s, v);
    return zeroPadded(std::move(s), width);
}

std::string navDashAngle(double v, size_t degreeDigits) {
    std::string s(v < 0 ? "-" : " ");
    double a = std::fabs(v);
    if (!std::isfinite(a)) a = 0;
    int64_t whole = int64_t(std::min(a, 1.0e15));
    int64_t millionths = rounded((a - double(whole)) * 1000000.0);
    // A fraction that rounds up to a whole degree carries into the degrees.
    if (millionths >= 1000000) {
        ++whole;
        millionths -= 1000000;
    }
    s += digits(whole, degreeDigits);
    s += '.';
    s += digits(millionths, 6);
    return s;
}

std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

std::string inFolder(const std::string& folder, const char* name) {
    return (std::filesystem::path(folder) / name).string();
}

// ---- progress ----

void caption(const ExportHooks& hooks, const std::string& text) {
    if (hooks.Caption) hooks.Caption(text);
}

bool pump(const ExportHooks& hooks) { return !hooks.Pump || hooks.Pump(); }

// A caption with a percentage ("Saving VOR data - %d%%"), shown again when
// the percentage changes, and pending work let run now and then.
class Progress {
public:
    Progress(const ExportHooks& hooks, const char* pattern, int count)
        : hooks_(hooks), pattern_(pattern), count_(count) {}
    // At position P of the loop; false when the export is to stop.
    bool At(int p) {
        const int percent = count_ > 0 ? int(int64_t(p) * 100 / count_) : 0;
        if (percent != shown_) {
            shown_ = percent;
            caption(hooks_, FormatText(pattern_, percent));
            return pump(hooks_);
        }
        return (p & 1023) != 1023 || pump(hooks_);
    }

private:
    const ExportHooks& hooks_;
    const char* pattern_;
    int count_;
    int shown_ = -1;
};

// ---- the database ----

struct TypeList {
    const BglItem* items = nullptr;
    int itemCount = 0;
    const int32_t* list = nullptr;
    int count = 0;

    explicit TypeList(int type) {
        items = GetNavDatabasePtr();
        itemCount = items ? GetBglItemsCount() : 0;
        list = GetSubDatabasePtr(type);
        count = list ? GetSubArrayCount(type) : 0;
    }
    // The record at position P, null when the list names no record.
    const BglItem* at(int p) const {
        const int32_t i = list[p];
        return i >= 0 && i < itemCount ? items + i : nullptr;
    }
};

const BglItem* recordAt(int32_t i) {
    const BglItem* items = GetNavDatabasePtr();
    return items && i >= 0 && i < GetBglItemsCount() ? items + i : nullptr;
}

std::string idOf(const BglItem& r) { return ExportFieldText(r.Id, sizeof r.Id); }
std::string nameOf(const BglItem& r) { return ExportFieldText(r.Name, sizeof r.Name); }

ExportOutcome cantCreate(const ExportHooks& hooks, const TextExportFile& file) {
    if (hooks.Error) hooks.Error(CantCreateText(file.Path(), file.Error()));
    return ExportOutcome::Failed;
}

ExportOutcome noMemory(const ExportHooks& hooks, const std::string& path) {
    if (hooks.Error) hooks.Error(FormatText(Txt(SharedText::CantCreateNoMemory), path));
    return ExportOutcome::Failed;
}

// The ident of the other end of a runway ends entry, empty for a runway with
// a single end (a helipad, an ident without a runway number).
std::string reciprocalOf(const RunwayEndsEntry& e) { return ReciprocalRunwayIdent(e.Ident); }

int32_t reciprocalHeading(int32_t heading) { return heading >= 180 ? heading - 180 : heading + 180; }

// Records requested from memory ahead of their use, where they are read in
// an order of their own: the runways cell by cell, and the records the lines
// of a runway ends entry read (its airport and the ILS of its ends), which in
// a list sorted by airport name lie anywhere in the array. Each would
// otherwise be a wait for memory.
class RecordPrefetch {
public:
    static constexpr size_t kAhead = 8;  // entries

    RecordPrefetch() {
        if (const BglItem* items = GetNavDatabasePtr()) {
            items_ = items;
            count_ = GetBglItemsCount();
        }
    }
    // Inlined: a function whose only work is prefetching counts for GCC
    // as one without effects, and the calls of such a function are dropped.
    [[gnu::always_inline]] void Entry(const RunwayEndsEntry& e) const {
        Record(e.Airport);
        Record(e.IlsStored);
        Record(e.IlsReciprocal);
    }
    // The record at main-array index I; an index naming no record asks for
    // the first record.
    [[gnu::always_inline]] void Record(int32_t i) const {
        const BglItem* r = uint32_t(i) < uint32_t(count_) ? items_ + i : items_;
        __builtin_prefetch(r);
        __builtin_prefetch(reinterpret_cast<const char*>(r) + sizeof(BglItem) - 1);
    }

private:
    static inline const BglItem kNone{};
    const BglItem* items_ = &kNone;
    int count_ = 0;
};

// ---- FltPln ----

void fltPlnNavaid(TextExportFile& f, std::string& line, const BglItem& r) {
    std::string id = idOf(r), name = nameOf(r);
    if (id.empty()) id = "UNK";
    if (name.empty()) name = "Un-Named";
    line.clear();
    appendPadded(line, id, 5);
    appendPadded(line, name, 25);
    appendInt(line, RadioCode(r.Type, r.Freq));
    f.Line(line);
    for (const int64_t n : {RawLatitude(r.Lat), RawLongitude(r.Lon), int64_t(r.Alt)}) {
        line = SignedNumber(n);
        line += ' ';
        f.Line(line);
    }
}

// One record of a runway end: IDENT, its ILS (-1 none), its heading text.
void fltPlnRunwayEnd(TextExportFile& f, std::string& line, const RunwayEndsEntry& e, const BglItem& airport,
                     const std::string& ident, int32_t ils, const std::string& heading) {
    std::string name = nameOf(airport), id = idOf(airport);
    if (name.empty()) name = "nil";
    if (id.empty()) id = "nil";
    std::string text = name + " (" + id + ") " + ident;
    if (text.size() > 34) text.resize(34);
    line.clear();
    appendPadded(line, text, 35);
    line += " -1 ";
    f.Line(line);
    const BglItem* localizer = recordAt(ils);
    if (localizer) {
        line = " ";
        appendInt(line, RadioCode(NAV_ILS, localizer->Freq));
        line += ' ';
        f.Line(line);
    } else {
        f.Line("-1");
    }
    f.Line(heading);
    for (const int64_t n : {e.RawLat, e.RawLon, int64_t(airport.Alt)}) {
        line = SignedNumber(n);
        line += ' ';
        f.Line(line);
    }
}

// ---- EFIS 98 and SquawkBox ----

using LineOf = void (*)(std::string& line, const BglItem& r);

// One sorted file: the lines of every navaid of TYPE, sorted, after the two
// header lines. False when the export is to stop.
bool writeSortedFile(const std::string& path, int type, const char* collecting, LineOf lineOf,
                     const ExportHooks& hooks, ExportOutcome& outcome) {
    try {
        caption(hooks, collecting);
        const TypeList records(type);
        std::vector<std::string> lines;
        lines.reserve(size_t(records.count));
        for (int p = 0; p < records.count; ++p) {
            if ((p & 1023) == 1023 && !pump(hooks)) return false;
            const BglItem* r = records.at(p);
            if (!r) continue;
            std::string line;
            lineOf(line, *r);
            lines.push_back(std::move(line));
        }
        caption(hooks, "Sorting");
        // Byte order of the whole line (std::string compares its characters
        // as unsigned bytes), the same on every machine and locale.
        std::sort(lines.begin(), lines.end());
        caption(hooks, Txt(SharedText::SavingTo) + path);
        TextExportFile f(path);
        if (!f.Open()) {
            outcome = cantCreate(hooks, f);
            return true;
        }
        const std::tm& t = hooks.When;
        const std::string stamp = FormatText(Txt(SharedText::GeneratedStamp), t.tm_year + 1900, t.tm_mon + 1,
                                             t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
        f.Line(FormatText(Txt(SharedText::GeneratedBy), ApplicationTitle(), stamp));
        f.Line(FormatText("; Entries: %d", int64_t(lines.size())));
        for (const std::string& line : lines) f.Line(line);
        if (!f.Commit()) outcome = cantCreate(hooks, f);
    } catch (const std::bad_alloc&) {
        outcome = noMemory(hooks, path);
    }
    return true;
}

struct SortedFile {
    const char* name;
    int type;
    const char* collecting;
    LineOf line;
};

ExportOutcome writeSortedFiles(const std::string& folder, const SortedFile (&files)[4], const ExportHooks& hooks) {
    ExportOutcome outcome = ExportOutcome::Written;
    for (const SortedFile& file : files)
        if (!writeSortedFile(inFolder(folder, file.name), file.type, file.collecting, file.line, hooks, outcome))
            return ExportOutcome::Stopped;
    return outcome;
}

void efisNamed(std::string& line, const char* prefix, const BglItem& r) {
    line = prefix;
    appendPadded(line, idOf(r), 3);
    line += "   ";
    appendPadded(line, nameOf(r), 23);
    line += ' ';
    line += EfisLatitude(r.Lat);
    line += EfisLongitude(r.Lon);
}

const SortedFile kEfisFiles[4] = {
    {"Krv_Airports.txt", NAV_APT, "Collecting airports...",
     [](std::string& line, const BglItem& r) {
         line.clear();
         appendPadded(line, idOf(r), 4);
         appendPadded(line, nameOf(r), 23);
         line += ' ';
         line += EfisLatitude(r.Lat);
         line += EfisLongitude(r.Lon);
     }},
    {"KRV_Ndb.txt", NAV_NDB, "Collecting NDB...",
     [](std::string& line, const BglItem& r) {
         efisNamed(line, "N  ", r);
         line += zeroPadded(fixed(r.Freq, 1), 6);
     }},
    {"Krv_Fixes.txt", NAV_FIX, "Collecting Fixes...",
     [](std::string& line, const BglItem& r) {
         line = "F  ";
         appendPadded(line, idOf(r), 5);
         line += ' ';
         line += EfisLatitude(r.Lat);
         line += EfisLongitude(r.Lon);
     }},
    {"Krv_Vor.txt", NAV_VOR, "Collecting VOR...",
     [](std::string& line, const BglItem& r) {
         efisNamed(line, "VA ", r);
         line += zeroPadded(fixed(r.Freq, 2), 6);
     }},
};

void squawkBoxPlace(std::string& line, const BglItem& r) {
    line.clear();
    appendPadded(line, idOf(r), 5);
    line += SquawkBoxLatitude(r.Lat);
    line += SquawkBoxLongitude(r.Lon);
}

const SortedFile kSquawkBoxFiles[4] = {
    {"Airports.dat", NAV_APT, "Collecting airports...",
     [](std::string& line, const BglItem& r) {
         squawkBoxPlace(line, r);
         line += ' ';
         appendInt(line, r.Alt);
     }},
    {"Ndb.dat", NAV_NDB, "Collecting NDB...",
     [](std::string& line, const BglItem& r) {
         squawkBoxPlace(line, r);
         line += ' ';
         line += zeroPadded(fixed(r.Freq, 1), 6);
     }},
    {"Fixes.dat", NAV_FIX, "Collecting Fixes...",
     [](std::string& line, const BglItem& r) {
         squawkBoxPlace(line, r);
         line += ' ';
     }},
    {"Vor.dat", NAV_VOR, "Collecting VOR...",
     [](std::string& line, const BglItem& r) {
         squawkBoxPlace(line, r);
         line += ' ';
         line += zeroPadded(fixed(r.Freq, 2), 6);
     }},
};

// The positions of the runway list grouped by one-degree cell of latitude
// and longitude, in list order inside each cell, and the cell of each
// (kUnplaced for runways without a finite position, which come last).
constexpr int32_t kUnplaced = 180 * 360;

struct RunwaysByCell {
    std::vector<int32_t> visit, cell;
};

RunwaysByCell runwaysByCell(const TypeList& runways) {
    std::vector<int32_t> cellOf(size_t(runways.count), kUnplaced);
    std::vector<int32_t> start(size_t(kUnplaced) + 2, 0);
    for (int p = 0; p < runways.count; ++p) {
        if (const BglItem* r = runways.at(p)) {
            const double lat = r->Lat, lon = r->Lon;
            if (std::isfinite(lat) && std::isfinite(lon)) {
                const int row = int(std::clamp(std::floor(lat + 90.0), 0.0, 179.0));
                const int col = int(std::clamp(std::floor(lon + 180.0), 0.0, 359.0));
                cellOf[size_t(p)] = row * 360 + col;
            }
        }
        ++start[size_t(cellOf[size_t(p)]) + 1];
    }
    for (int c = 0; c <= kUnplaced; ++c) start[size_t(c) + 1] += start[size_t(c)];
    RunwaysByCell out;
    out.visit.resize(size_t(runways.count));
    out.cell.resize(size_t(runways.count));
    for (int p = 0; p < runways.count; ++p) {
        const int32_t c = cellOf[size_t(p)];
        const int32_t k = start[size_t(c)]++;
        out.visit[size_t(k)] = p;
        out.cell[size_t(k)] = c;
    }
    return out;
}

// The text of a record field as ExportFieldText gives it, written at OUT
// (room for WIDTH characters); returns its length.
size_t fieldTextInto(const char* field, size_t width, char* out) {
    size_t n = strnlen(field, width);
    for (size_t k = 0; k < n; ++k) {
        const char c = field[k];
        out[k] = static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? ' ' : c;
    }
    while (n > 0 && out[n - 1] == ' ') --n;
    return n;
}

// Bytes FROM..FROM+7 of KEY as a number whose order is their byte order.
uint64_t keyWord(const RunwayEndsKey& key, size_t from) {
    uint64_t v;
    std::memcpy(&v, key.Text + from, sizeof v);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    return v;
}

}  // namespace

// ---- texts ----

std::string CantCreateText(const std::string& path, int code) {
    return FormatText("Can't create %s\rWin32 Error code %d\r(%s)", path, code, SysErrorMessage(code));
}

int64_t RawLatitude(double lat) { return rounded(lat * 5000875.0 / 90.0); }
int64_t RawLongitude(double lon) { return rounded(lon * 16777216.0 / 360.0); }

std::string SignedNumber(int64_t n) {
    std::string s(n >= 0 ? " " : "");
    appendInt(s, n);
    return s;
}

int64_t RadioCode(int type, double freq) {
    if (type == NAV_NDB) return rounded(freq * 10.0);
    return rounded(freq * 100.0) - 10000;
}

std::string NavDashLatitude(double lat) { return navDashAngle(lat, 2); }
std::string NavDashLongitude(double lon) { return navDashAngle(lon, 3); }

std::string EfisLatitude(double lat) { return (lat < 0 ? "-" : " ") + zeroPadded(fixed(std::fabs(lat), 6), 9); }
std::string EfisLongitude(double lon) { return (lon < 0 ? "-" : " ") + zeroPadded(fixed(std::fabs(lon), 6), 10); }

static std::string blankPadded(std::string text, size_t width) {
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
}
std::string SquawkBoxLatitude(double lat) { return blankPadded(fixed(lat, 6), 10); }
std::string SquawkBoxLongitude(double lon) { return blankPadded(fixed(lon, 6), 11); }

std::string NavDashRunwayIdent(std::string_view ident) {
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    auto side = [](char c) { return std::strchr("LRClrc", c) != nullptr && c != '\0'; };
    if (ident.size() == 1) return "0" + std::string(ident) + " ";
    if (ident.size() == 2 && digit(ident[0]) && digit(ident[1])) return std::string(ident) + " ";
    if (ident.size() == 2 && digit(ident[0]) && side(ident[1])) return "0" + std::string(ident);
    return std::string(ident);
}

std::string ExportFieldText(const char* field, size_t width) {
    std::string s(strnlen(field, width), '\0');
    s.resize(fieldTextInto(field, s.size(), s.data()));
    return s;
}

// ---- runway ends ----

bool CollectRunwayEnds(std::vector<RunwayEndsEntry>& out, const ExportHooks& hooks) {
    out.clear();
    const TypeList runways(NAV_RWY);
    // Each runway's answer depends on it alone, so the runways are visited
    // one one-degree cell of their position after the other (list order
    // inside a cell): the airports and ILS that may serve a cell's runways
    // are taken from the position index once for the whole cell, and the
    // same few records serve each of its runways. What is found goes into
    // compact records, the sort key beside the runway list position; the
    // entries are made once, in key order.
    struct Found {
        int32_t airport;
        RunwayEndIls ils;
    };
    struct Order {
        uint64_t key[5];   // the key's bytes as five big-endian numbers
        int32_t position;  // in the runway list
        int32_t found;     // in FOUND
    };
    static_assert(RunwayEndsKey::kCapacity == 5 * sizeof(uint64_t));
    std::vector<Found> found;
    std::vector<Order> order;
    found.reserve(size_t(runways.count));
    order.reserve(size_t(runways.count));
    const RunwaysByCell byCell = runwaysByCell(runways);
    const std::vector<int32_t>& visit = byCell.visit;
    RunwayNeighbourhood around;
    // The percentage shown as the runways go by; pending work runs after
    // every runway.
    int shown = -1;
    const RecordPrefetch prefetch;
    constexpr size_t kAhead = 16;  // runways
    for (int k = 0; k < int(visit.size()); ++k) {
        prefetch.Record(runways.list[visit[std::min(size_t(k) + kAhead, visit.size() - 1)]]);
        const int32_t cell = byCell.cell[size_t(k)];
        if (k == 0 || cell != byCell.cell[size_t(k) - 1]) {
            if (cell == kUnplaced) {
                around.Clear();  // no airport or ILS for a runway without a position
            } else {
                // The box of the cell's runway positions.
                double lat0 = HUGE_VAL, lat1 = -HUGE_VAL, lon0 = HUGE_VAL, lon1 = -HUGE_VAL;
                for (int j = k; j < int(visit.size()) && byCell.cell[size_t(j)] == cell; ++j) {
                    const BglItem* r = runways.at(visit[size_t(j)]);
                    const double lat = r->Lat, lon = r->Lon;
                    lat0 = std::min(lat0, lat);
                    lat1 = std::max(lat1, lat);
                    lon0 = std::min(lon0, lon);
                    lon1 = std::max(lon1, lon);
                }
                around.Gather(lat0, lat1, lon0, lon1);
            }
        }
        const int percent = int(int64_t(k) * 100 / runways.count);
        if (percent != shown) {
            shown = percent;
            caption(hooks, FormatText("Collecting runways - %d%%", percent));
        }
        const int32_t p = visit[size_t(k)];
        if (const BglItem* r = runways.at(p)) {
            const int32_t airport = around.AirportOf(*r);
            if (airport >= 0) {
                // "Name ident": at most 31 + 1 + 6 characters.
                RunwayEndsKey key;
                size_t n = fieldTextInto(runways.items[airport].Name, sizeof r->Name, key.Text);
                key.Text[n++] = ' ';
                fieldTextInto(r->Id, sizeof r->Id, key.Text + n);
                Order& o = order.emplace_back();
                for (size_t w = 0; w < 5; ++w) o.key[w] = keyWord(key, 8 * w);
                o.position = p;
                o.found = int32_t(found.size());
                found.push_back({airport, around.IlsOf(*r)});
            }
        }
        if (!pump(hooks)) return false;
    }
    if (order.empty()) return true;
    caption(hooks, "Sorting runways ...");
    // Equal keys keep the runway list's order.
    std::sort(order.begin(), order.end(), [](const Order& a, const Order& b) {
        for (size_t w = 0; w < 5; ++w)
            if (a.key[w] != b.key[w]) return a.key[w] < b.key[w];
        return a.position < b.position;
    });
    // The runway records are read again in key order: asked for ahead.
    out.reserve(order.size());
    for (size_t k = 0; k < order.size(); ++k) {
        prefetch.Record(runways.list[order[std::min(k + kAhead, order.size() - 1)].position]);
        const Order& o = order[k];
        const Found& f = found[size_t(o.found)];
        const BglItem& r = *runways.at(o.position);
        RunwayEndsEntry& e = out.emplace_back();
        e.Lat = r.Lat;
        e.Lon = r.Lon;
        e.RawLat = RawLatitude(r.Lat);
        e.RawLon = RawLongitude(r.Lon);
        e.Airport = f.airport;
        e.Ident = ExportFieldText(r.Id, sizeof r.Id);
        e.Heading = int32_t(std::clamp<int64_t>(rounded(r.Course), INT32_MIN, INT32_MAX));
        e.Length = int32_t(std::clamp<int64_t>(rounded(r.Range), INT32_MIN, INT32_MAX));
        e.IlsStored = f.ils.Stored;
        e.IlsReciprocal = f.ils.Reciprocal;
        for (size_t w = 0; w < 5; ++w) {
            uint64_t v = o.key[w];
            if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
            std::memcpy(e.SortKey.Text + 8 * w, &v, sizeof v);
        }
        e.SortKey.Size = uint8_t(strnlen(e.SortKey.Text, RunwayEndsKey::kCapacity));
    }
    return true;
}

// ---- FltPln ----

ExportOutcome WriteFltPln(const std::string& path, const std::vector<RunwayEndsEntry>& ends,
                          const ExportHooks& hooks) {
    try {
        TextExportFile f(path);
        if (!f.Open()) return cantCreate(hooks, f);
        const TypeList vors(NAV_VOR), ndbs(NAV_NDB), atis(NAV_ATIS);
        int64_t endCount = 0;
        for (const RunwayEndsEntry& e : ends) endCount += reciprocalOf(e).empty() ? 1 : 2;
        f.Line(" 4 ");
        f.Line(lowerAscii(std::filesystem::path(path).stem().string()));
        f.Line(" 1 ");
        f.Line("dummy.bgl");
        for (const int64_t n : {int64_t(vors.count), int64_t(ndbs.count), endCount, int64_t(atis.count)})
            f.Line(" " + std::to_string(n) + " ");

        std::string line;
        const std::pair<const TypeList*, const char*> navaids[] = {{&vors, "Saving VOR data - %d%%"},
                                                                   {&ndbs, "Saving NDB data - %d%%"}};
        for (const auto& [records, pattern] : navaids) {
            Progress progress(hooks, pattern, records->count);
            for (int p = 0; p < records->count; ++p) {
                if (!progress.At(p)) return ExportOutcome::Stopped;
                if (const BglItem* r = records->at(p)) fltPlnNavaid(f, line, *r);
            }
        }

        caption(hooks, "Saving Runway Data...");
        const RecordPrefetch prefetch;
        for (size_t k = 0; k < ends.size(); ++k) {
            if ((k & 1023) == 1023 && !pump(hooks)) return ExportOutcome::Stopped;
            prefetch.Entry(ends[std::min(k + RecordPrefetch::kAhead, ends.size() - 1)]);
            const RunwayEndsEntry& e = ends[k];
            const BglItem* airport = recordAt(e.Airport);
            if (!airport) continue;
            fltPlnRunwayEnd(f, line, e, *airport, e.Ident, e.IlsStored, " " + std::to_string(e.Heading) + " ");
            const std::string other = reciprocalOf(e);
            if (!other.empty())
                fltPlnRunwayEnd(f, line, e, *airport, other, e.IlsReciprocal,
                                " " + std::to_string(reciprocalHeading(e.Heading)) + " ");
        }

        Progress progress(hooks, "Saving ATIS data - %d%%", atis.count);
        for (int p = 0; p < atis.count; ++p) {
            if (!progress.At(p)) return ExportOutcome::Stopped;
            const BglItem* r = atis.at(p);
            if (!r) continue;
            line.clear();
            appendPadded(line, idOf(*r) + " - " + nameOf(*r), 52);
            appendInt(line, RadioCode(NAV_ATIS, r->Freq));
            f.Line(line);
            for (const int64_t n : {RawLatitude(r->Lat), RawLongitude(r->Lon)}) {
                line = SignedNumber(n);
                line += ' ';
                f.Line(line);
            }
        }
        if (!f.Commit()) return cantCreate(hooks, f);
        return ExportOutcome::Written;
    } catch (const std::bad_alloc&) {
        return noMemory(hooks, path);
    }
}

ExportOutcome ExportFltPln(const std::string& path, const ExportHooks& hooks) {
    std::vector<RunwayEndsEntry> ends;
    try {
        if (!CollectRunwayEnds(ends, hooks)) return ExportOutcome::Stopped;
    } catch (const std::bad_alloc&) {
        return noMemory(hooks, path);
    }
    return WriteFltPln(path, ends, hooks);
}

// ---- NavDash ----

namespace {

void navDashRunwayEnd(TextExportFile& f, std::string& line, const BglItem& airport, const RunwayEndsEntry& e,
                      const std::string& ident, int32_t heading, int32_t ils) {
    std::string id = idOf(airport);
    if (id.empty()) id = "nil";
    line.clear();
    appendPadded(line, id, 4);
    appendPadded(line, nameOf(airport), 24);
    line += NavDashRunwayIdent(ident);
    line += NavDashLatitude(e.Lat);
    line += NavDashLongitude(e.Lon);
    line += digits(heading, 3);
    line += digits(e.Length, 5);
    if (const BglItem* localizer = recordAt(ils)) {
        line += fixed(localizer->Freq, 2);
        // The heading after the frequency is the stored end's on both lines.
        line += digits(e.Heading, 3);
    }
    f.Line(line);
}

}  // namespace

ExportOutcome ExportNavDash(const std::string& folder, const ExportHooks& hooks) {
    std::string path = inFolder(folder, "apt.txt");
    try {
        caption(hooks, "Exporting Airports data...");
        std::vector<RunwayEndsEntry> ends;
        if (!CollectRunwayEnds(ends, hooks)) return ExportOutcome::Stopped;

        std::string line;
        {
            caption(hooks, "Saving Runway Data...");
            TextExportFile f(path);
            if (!f.Open()) return cantCreate(hooks, f);
            for (size_t k = 0; k < ends.size(); ++k) {
                if ((k & 1023) == 1023 && !pump(hooks)) return ExportOutcome::Stopped;
                const RunwayEndsEntry& e = ends[k];
                const BglItem* airport = recordAt(e.Airport);
                if (!airport) continue;
                navDashRunwayEnd(f, line, *airport, e, e.Ident, e.Heading, e.IlsStored);
                const std::string other = reciprocalOf(e);
                if (!other.empty())
                    navDashRunwayEnd(f, line, *airport, e, other, reciprocalHeading(e.Heading), e.IlsReciprocal);
            }
            if (!f.Commit()) return cantCreate(hooks, f);
        }
        {
            caption(hooks, "Saving Navaid Data...");
            path = inFolder(folder, "nav.txt");
            TextExportFile f(path);
            if (!f.Open()) return cantCreate(hooks, f);
            const std::pair<int, const char*> kinds[] = {{NAV_VOR, "VOR"}, {NAV_NDB, " NDB"}};
            for (const auto& [type, word] : kinds) {
                const TypeList records(type);
                for (int p = 0; p < records.count; ++p) {
                    if ((p & 1023) == 1023 && !pump(hooks)) return ExportOutcome::Stopped;
                    const BglItem* r = records.at(p);
                    if (!r) continue;
                    line.clear();
                    appendPadded(line, idOf(*r), 5);
                    appendPadded(line, nameOf(*r), 24);
                    line += NavDashLatitude(r->Lat);
                    line += NavDashLongitude(r->Lon);
                    line += fixed(r->Freq, type == NAV_VOR ? 2 : 1);
                    line += word;
                    f.Line(line);
                }
            }
            if (!f.Commit()) return cantCreate(hooks, f);
        }
        {
            caption(hooks, "Saving Fix Data...");
            path = inFolder(folder, "fix.txt");
            TextExportFile f(path);
            if (!f.Open()) return cantCreate(hooks, f);
            const TypeList fixes(NAV_FIX);
            for (int p = 0; p < fixes.count; ++p) {
                if ((p & 1023) == 1023 && !pump(hooks)) return ExportOutcome::Stopped;
                const BglItem* r = fixes.at(p);
                if (!r) continue;
                line.clear();
                appendPadded(line, idOf(*r), 29);
                line += NavDashLatitude(r->Lat);
                line += NavDashLongitude(r->Lon);
                f.Line(line);
            }
            if (!f.Commit()) return cantCreate(hooks, f);
        }
        return ExportOutcome::Written;
    } catch (const std::bad_alloc&) {
        return noMemory(hooks, path);
    }
}

// ---- EFIS 98 and SquawkBox ----

ExportOutcome ExportEfis98(const std::string& folder, const ExportHooks& hooks) {
    return writeSortedFiles(folder, kEfisFiles, hooks);
}

ExportOutcome ExportSquawkBox(const std::string& folder, const ExportHooks& hooks) {
    return writeSortedFiles(folder, kSquawkBoxFiles, hooks);
}
