/*
 * Handles the SID and STAR procedures of the flight plan. It reads the kind from a binary
 * procedure file's header, saves and inserts procedures through the plan engine, and reads and
 * writes the fixed-column NavDash text format. Reading runs LineReader, then ParseNavDashLine,
 * then ReadNavDashFile, which keeps items up to MaxPlanItems and gives up at the first bad
 * coordinate. Writing builds one NavDashLine per matching plan item inside NavDashText, and the
 * finished text then replaces the target file in one step. The plan is shared engine state,
 * queried through PlanGetCount, PlanGetItem, HasSid and HasStar.
 */
#include "sidstar.h"

#include "numtext.h"
#include "shell/coordtext.h"
#include "shell/product.h"
#include "shell/programpaths.h"
#include "shell/sharedtexts.h"
#include "shell/textformat.h"
#include "winpath.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace sidstar {

namespace {

// ---- texts ----
const char* const kSidAlready = "This flight plan has a SID already. Please clear existing SID first";
const char* const kStarAlready = "This flight plan has a STAR already. Please clear existing STAR first";
const char* const kCouldNotOpen = "Could not open ";
const char* const kEmptyPlan = "Empty flight plan. Nothing to insert";
const char* const kReadError = "Read error on ";
const char* const kNotProcedure = "This is not a Sid/Star file: ";
const char* const kStarNotSid = "This file holds a STAR, not a SID: ";
const char* const kSidNotStar = "This file holds a SID, not a STAR: ";
const char* const kAtLine = " at line ";
// Filled by NavDashLeftOutText with the item limit first, then the number of items dropped.
const char* const kLeftOut = "The flight plan holds at most %d items: %d items of the file were left out";
const char* const kNoSidToExport = "This flight plan has no SID to export";
const char* const kNoStarToExport = "This flight plan has no STAR to export";
// Lines in this message are separated by carriage returns, like the other message texts here.
const char* const kExportAdvice =
    "\r\rIf you were filing a new Sid/Star do the following:\r1. Save the Sid / Star to File (use Sid/Star->Save "
    "as Sid Star)\r2. Clear Flight Plan\r3. Insert back the saved Sid/Star (Use Sid/Star->Insert Sid/Insert "
    "Star\r4. You can now export the Sid/Star to NavDash";
const char* const kNavDashSidFilter = "NavDash SID Files (*.txt)|*.txt|All files (*.*)|*.*";
const char* const kNavDashStarFilter = "NavDash STAR Files (*.txt)|*.txt|All files (*.*)|*.*";
// Filled by CantCreateText with the path, the numeric error code and the system's text for that
// code.
const char* const kCantCreate = "Can't create %s\rError code %d\r(%s)";
// Indexed by typeWord: 0 for the VOR kinds, 1 for the NDB kinds, 2 for every other type.
const char* const kTypeWords[] = {"VOR", "NDB", "FIX"};

// Procedure file headers.
constexpr uint32_t kSignature = 0x00200430;
// The first four header bytes are compared in host byte order after a memcpy. The current layout
// needs a full 128-byte header with the kind at byte 6; the old one needs 104 bytes with the kind
// at byte 64.
constexpr uint32_t kOldSignature = 0x0089831F;
constexpr size_t kHeaderSize = 128;
constexpr size_t kOldHeaderSize = 104;
constexpr size_t kOldKindAt = 64;

// NavDash columns (1-based) and widths.
constexpr size_t kIdCol = 1, kIdWidth = 5;
// Each column starts where the previous one ends (1+5=6, 6+24=30, 30+10=40, …). NavDashLine writes
// the fields in this order with no separators.
constexpr size_t kNameCol = 6, kNameWidth = 24;
constexpr size_t kLatCol = 30, kLatWidth = 10;
constexpr size_t kLonCol = 40, kLonWidth = 11;
constexpr size_t kFreqCol = 51, kFreqWidth = 6;
constexpr size_t kTypeCol = 57, kTypeWidth = 3;
constexpr size_t kSpeedCol = 60, kSpeedWidth = 6;
constexpr size_t kAltCol = 66, kAltWidth = 5;
// What a line keeps after its leading blanks: every column and more. Bytes
// beyond only tell whether the line goes on.
constexpr size_t kKeptPerLine = 256;

// Counts every control byte and NUL as blank, not only the space.
bool blank(unsigned char c) { return c <= ' '; }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && blank(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && blank(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// COL is 1-based. A column starting past the line's end is empty, and one cut off by the line's
// end is shorter. Example: on a 62-byte line, column(line, 60, 6) gives 3 bytes.
std::string_view column(std::string_view line, size_t col, size_t width) {
    const size_t at = col - 1;
    if (at >= line.size()) return {};
    return line.substr(at, width);
}

// A number written by people: a leading point gets a 0 before it ("-." too),
// a trailing point is dropped, and anything that is not a number gives 0.
double lenientNumber(std::string_view text) {
    std::string t(trimmed(text));
    // std::from_chars refuses a leading plus sign, so it is removed first.
    if (!t.empty() && t.front() == '+') t.erase(0, 1);
    if (!t.empty() && t.front() == '.') t.insert(0, 1, '0');
    if (t.rfind("-.", 0) == 0) t.insert(1, 1, '0');
    if (!t.empty() && t.back() == '.') t.pop_back();
    double v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // The whole text must be used, so "12kt" gives 0, not 12. Parsed infinities and NaN also give
    // 0.
    if (t.empty() || ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v)) return 0;
    return v;
}

std::string upperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// A record text up to its NUL or the end of its field, blanks at both ends
// removed, control characters as blanks (a line break in a name must not
// break the line it is written into).
std::string fieldText(const char* field, size_t size) {
    // strnlen stops at SIZE, so a field filled to the end without a NUL is still read to its end.
    std::string s(field, strnlen(field, size));
    for (char& c : s)
        if (static_cast<unsigned char>(c) < ' ') c = ' ';
    return std::string(trimmed(s));
}

std::string fitted(std::string s, size_t width) {
    // Pads with blanks or cuts to WIDTH: "KSEA" at width 5 becomes "KSEA ".
    s.resize(width, ' ');
    return s;
}

// " 47.123456" / "-122.500000": sign, whole degrees of DIGITS, six decimals.
std::string coordinateText(double value, int digits) {
    if (!std::isfinite(value)) value = 0;
    const double magnitude = std::fabs(value);
    double whole = std::trunc(magnitude);
    // Example: 47.9999996 has a fraction that rounds to 1000000, so it carries to 48.000000.
    double fraction = std::nearbyint((magnitude - whole) * 1000000.0);
    // A fraction that rounds up to a whole degree carries, so the field keeps
    // its width.
    if (fraction >= 1000000.0) {
        whole += 1;
        fraction = 0;
    }
    const double limit = digits == 2 ? 99 : 999;
    // A value past the digits allowed is capped: a latitude field shows at most 99.999999.
    if (whole > limit) whole = limit, fraction = 999999;
    const char* pattern = digits == 2 ? "%0.2d.%0.6d" : "%0.3d.%0.6d";
    // A sign character is always written, so both signs take the same width. Example: -5.25 with 2
    // digits gives "-05.250000".
    return (value < 0 ? "-" : " ") + FormatText(pattern, int(whole), int(fraction));
}

std::string typeWord(int type) {
    switch (type) {
    case NAV_SID_VOR: case NAV_STAR_VOR: return kTypeWords[0];
    case NAV_SID_NDB: case NAV_STAR_NDB: return kTypeWords[1];
    default: return kTypeWords[2];
    }
}

// Reads a file line by line in blocks: each line without its line end, its
// leading blanks skipped and at most kKeptPerLine bytes kept; a line that goes
// on with more than blanks beyond those gets one "#" added, so its length
// after trimming still passes every column.
class LineReader {
public:
    // Reads 64 KiB blocks. The FILE stays owned by the caller.
    explicit LineReader(std::FILE* f) : f_(f), block_(65536) {}

    // False at the end of the file or after a read error (see error()).
    bool next(std::string& line) {
        line.clear();
        bool leading = true, more = false, any = false;
        for (;;) {
            // Refills the block once it is used up. eof_ stops further reads after a read that
            // returned nothing.
            if (at_ == size_) {
                if (eof_) break;
                size_ = std::fread(block_.data(), 1, block_.size(), f_);
                at_ = 0;
                if (size_ == 0) {
                    eof_ = true;
                    // EIO stands in when the stream reports an error without setting errno.
                    if (std::ferror(f_)) error_ = errno ? errno : EIO;
                    break;
                }
            }
            // Marks that this call saw a byte, so a file ending in a line break yields no extra
            // empty line.
            any = true;
            const unsigned char c = static_cast<unsigned char>(block_[at_++]);
            // The CR of a CRLF line end stays in the line. Since it counts as blank, trimmed()
            // later removes it.
            if (c == '\n') {
                ++number_;
                finish(line, more);
                return true;
            }
            if (leading && blank(c)) continue;
            leading = false;
            // Bytes past kKeptPerLine are dropped; only a non-blank one among them sets MORE.
            if (line.size() < kKeptPerLine)
                line.push_back(char(c));
            else if (!blank(c))
                more = true;
        }
        // Returns false after a read error even if part of a last line was gathered.
        if (!any || error_) return false;
        // number_ counts every line handed out, blank and comment lines included. number() is
        // therefore the 1-based number of the line just read.
        ++number_;  // the last line, without a line end
        finish(line, more);
        return true;
    }
    int number() const { return number_; }
    int error() const { return error_; }

private:
    static void finish(std::string& line, bool more) {
        if (more) line.push_back('#');
    }
    std::FILE* f_;
    std::vector<char> block_;
    size_t at_ = 0, size_ = 0;
    bool eof_ = false;
    int number_ = 0;
    int error_ = 0;
};

}  // namespace

// ---- texts and folders ----------------------------------------------------------

const char* ProcedureFilter(int kind) { return kind == KindStar ? StarFilter : SidFilter; }
const char* ProcedureExt(int kind) { return kind == KindStar ? StarExt : SidExt; }
const char* AlreadyHasText(int kind) { return kind == KindStar ? kStarAlready : kSidAlready; }

// An empty setting falls back to the "sidstar" entry under the program folder.
std::string FolderOrProcedures(const std::string& value) {
    return value.empty() ? ProgramEntry(ProgramFolder(), "sidstar") : value;
}

std::string ProceduresFolder() {
    const std::string folder = ProgramEntry(ProgramFolder(), "SIDSTAR");
    // Gives the folder with a trailing slash, or an empty string when the folders cannot be
    // created.
    return ForceFolders(folder) ? WithSlash(folder) : std::string();
}

// ---- items ------------------------------------------------------------------------

bool IsSidType(int type) { return type >= NAV_SID_VOR && type <= NAV_SID_FIX; }
bool IsStarType(int type) { return type >= NAV_STAR_VOR && type <= NAV_STAR_FIX; }
bool IsProcedureType(int type, int kind) { return kind == KindStar ? IsStarType(type) : IsSidType(type); }

// HasStar and HasSid return an int, and any nonzero value means the plan holds that kind.
bool PlanHasKind(int kind) { return (kind == KindStar ? HasStar() : HasSid()) != 0; }

// ---- procedure files ----------------------------------------------------------------

int ProcedureFileKind(const std::string& path) {
    // The unique_ptr closes the file on every return path.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!f) return 0;
    uint8_t header[kHeaderSize] = {};
    const size_t got = std::fread(header, 1, sizeof header, f.get());
    uint32_t signature = 0;
    // A file shorter than four bytes has no signature and gets kind 0.
    if (got < 4) return 0;
    std::memcpy(&signature, header, 4);
    int kind = 0;
    if (signature == kSignature && got >= kHeaderSize) kind = header[6];
    else if (signature == kOldSignature && got >= kOldHeaderSize) kind = header[kOldKindAt];
    // Only KindSid or KindStar come back; an unknown signature, a short header or any other kind
    // byte gives 0.
    return kind == KindSid || kind == KindStar ? kind : 0;
}

int SaveProcedure(const std::string& path, int kind, const std::string& comment) {
    if (path.empty()) return ENOENT;
    // The engine writes the file as it goes: it writes a file beside the
    // target, whose bytes then replace the target in one step.
    const std::string temp = path + ".~sidstar" + std::to_string(::getpid());
    errno = 0;
    // The comment is cut to its first 59 characters before it reaches the engine.
    const int saved = SaveAsSidStar(temp.c_str(), kind, comment.substr(0, 59).c_str());
    // errno is captured right after the engine call, before the later file calls can change it.
    const int saveError = errno ? errno : EIO;
    std::string bytes;
    krv::FileStamp stamp;
    int error = 0;
    const bool read = saved && krv::ReadWholeFile(temp, bytes, stamp, error);
    // The temporary file is removed whether or not it could be read back.
    std::remove(temp.c_str());
    if (!saved) return saveError;
    if (!read) return error ? error : EIO;
    if (!krv::WriteFileAtomically(path, bytes, error)) return error ? error : EIO;
    return 0;
}

std::string InsertProcedure(const std::string& path, int kind) {
    if (PlanHasKind(kind)) return AlreadyHasText(kind);
    // The file's own kind decides where the engine puts it; a STAR chosen
    // through Insert Sid would slip past the test above.
    const int fileKind = ProcedureFileKind(path);
    // A file whose kind cannot be read (0) is still passed to the engine, which reports it through
    // its return codes.
    if (fileKind && fileKind != kind) return (fileKind == KindStar ? kStarNotSid : kSidNotStar) + path;
    // Codes 0, 2, 3 and 4 become messages. Any other code means success and gives an empty string.
    switch (InsertSidStar(path.c_str())) {
    case 0: return kCouldNotOpen + path;
    case 2: return kEmptyPlan;
    case 3: return kReadError + path;
    case 4: return kNotProcedure + path;
    default: return {};
    }
}

// ---- NavDash: reading -----------------------------------------------------------------

NavDashLineKind ParseNavDashLine(std::string_view raw, const NavDashDefaults& defaults, PlanItem& item,
                                 int& error) {
    error = 0;
    const std::string_view line = trimmed(raw);
    // Blank lines and lines starting with ';' are comments.
    if (line.empty() || line.front() == ';') return NavDashLineKind::Skipped;

    // The type column is matched without regard to case; any other word skips the line.
    const std::string word = upperAscii(column(line, kTypeCol, kTypeWidth));
    int type;
    double defaultFreq;
    if (word == "VOR") type = NAV_VOR, defaultFreq = 114.3;
    else if (word == "NDB") type = NAV_NDB, defaultFreq = 385.0;
    else if (word == "FIX") type = NAV_FIX, defaultFreq = 0;
    else return NavDashLineKind::Skipped;

    // Both coordinates are parsed before ITEM is touched, so a bad line leaves ITEM as it was.
    double lat = 0, lon = 0;
    // A column of blanks is an empty field.
    if ((error = ParseCoordinate(trimmed(column(line, kLatCol, kLatWidth)), lat, false)) != CoordOk ||
        (error = ParseCoordinate(trimmed(column(line, kLonCol, kLonWidth)), lon, true)) != CoordOk)
        return NavDashLineKind::BadCoordinate;

    // Zeroing first, then copying at most size-1 bytes, keeps Id and Name NUL-terminated.
    std::memset(&item, 0, sizeof item);
    item.Type = type;
    // The padding blanks of the columns are not part of the texts.
    const std::string_view id = trimmed(column(line, kIdCol, kIdWidth));
    std::memcpy(item.Id, id.data(), std::min(id.size(), sizeof item.Id - 1));
    std::string_view name = trimmed(column(line, kNameCol, kNameWidth));
    // A blank name column takes the id.
    if (name.empty()) name = id;
    std::memcpy(item.Name, name.data(), std::min(name.size(), sizeof item.Name - 1));
    item.Lat = lat;
    item.Lon = lon;
    const std::string_view freq = trimmed(column(line, kFreqCol, kFreqWidth));
    // A frequency that is present but unreadable gives 0, not the type's default.
    item.Freq = freq.empty() ? defaultFreq : lenientNumber(freq);
    const std::string_view speed = trimmed(column(line, kSpeedCol, kSpeedWidth));
    // A blank speed column takes the default, and both speed fields get the same value.
    const double knots = speed.empty() ? defaults.speed : lenientNumber(speed);
    item.GroundSpeed = knots;
    item.Speed = knots;
    // Because the line is trimmed, a blank altitude column makes the line shorter than 66 bytes,
    // so the default applies. A line that does reach column 66 has its altitude read from the
    // bytes there.
    item.Alt = line.size() >= kAltCol ? lenientNumber(column(line, kAltCol, kAltWidth)) : defaults.altitude;
    return NavDashLineKind::Item;
}

NavDashFile ReadNavDashFile(const std::string& path, const NavDashDefaults& defaults) {
    NavDashFile out;
    // Only a file ends: a folder, a pipe or a device is refused before it is
    // opened.
    struct stat st;
    // Missing files and unreadable paths are reported with the stat error.
    if (::stat(path.c_str(), &st) != 0) {
        out.readError = errno ? errno : ENOENT;
        return out;
    }
    if (!S_ISREG(st.st_mode)) {
        out.readError = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return out;
    }
    errno = 0;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!f) {
        out.readError = errno ? errno : ENOENT;
        return out;
    }
    LineReader reader(f.get());
    std::string line;
    while (reader.next(line)) {
        PlanItem item;
        int error = 0;
        switch (ParseNavDashLine(line, defaults, item, error)) {
        case NavDashLineKind::Skipped:
            break;
        case NavDashLineKind::Item:
            // found counts every item line, while items keeps only the first MaxPlanItems.
            // NavDashLeftOutText reports the difference.
            if (out.found++ < MaxPlanItems) out.items.push_back(item);
            break;
        case NavDashLineKind::BadCoordinate:
            // One bad coordinate discards every item read so far. errorLine counts all lines,
            // comments included.
            out.items.clear();
            out.errorLine = reader.number();
            out.coordError = error;
            return out;
        }
    }
    // A read error also discards the items, since reading stopped partway through the file.
    if (reader.error()) {
        out.items.clear();
        out.readError = reader.error();
    }
    return out;
}

std::string NavDashErrorText(const NavDashFile& file) {
    // A code outside the text table shows the CoordInternal text instead.
    const int code = file.coordError >= 0 && size_t(file.coordError) < CoordinateErrorText.size()
                         ? file.coordError
                         : int(CoordInternal);
    return std::string(Txt(SharedText::ErrorMarker)) + CoordinateErrorText[size_t(code)] + kAtLine +
           std::to_string(file.errorLine);
}

std::string NavDashLeftOutText(const NavDashFile& file) {
    // Empty when no item was left out.
    if (file.found <= int(file.items.size())) return {};
    return FormatText(kLeftOut, MaxPlanItems, file.found - int(file.items.size()));
}

// ---- NavDash: writing -----------------------------------------------------------------

std::string NavDashLine(const PlanItem& item) {
    const int type = item.Type;
    std::string id = fieldText(item.Id, sizeof item.Id);
    // Blank ids and names get placeholders, so the columns are never empty.
    if (id.empty()) id = "UNK";
    std::string name = fieldText(item.Name, sizeof item.Name);
    if (name.empty()) name = "UnNamed";
    std::string freq;
    double f = item.Freq;
    if (!std::isfinite(f)) f = 0;
    // Only the SID/STAR NDB and VOR kinds get a frequency: 385 gives "385.0" and 114.3 gives
    // "114.30". Other types leave six blanks.
    if (type == NAV_SID_NDB || type == NAV_STAR_NDB) freq = krv::fixed(f, 1);
    else if (type == NAV_SID_VOR || type == NAV_STAR_VOR) freq = krv::fixed(f, 2);
    // Speeds past 999 knots keep the column's width with fewer decimals.
    double gs = item.GroundSpeed;
    // Example: 250 knots gives "250.00" and 1200 gives "1200.0". Negative speeds print as 0, and
    // speeds above 9999 are capped at 9999.
    const int knots = std::isfinite(gs) ? int(std::clamp(std::nearbyint(gs), 0.0, 9999.0)) : 0;
    const std::string speed = knots <= 999 ? FormatText("%0.3d.00", knots) : FormatText("%d.0", knots);
    double a = item.Alt;
    // Altitude is rounded and padded to five digits: 3500 gives "03500".
    const int alt = std::isfinite(a) ? int(std::clamp(std::nearbyint(a), -9999.0, 99999.0)) : 0;
    return fitted(id, kIdWidth) + fitted(name, kNameWidth) + coordinateText(item.Lat, 2) +
           coordinateText(item.Lon, 3) + fitted(freq, kFreqWidth) + typeWord(type) + speed +
           FormatText("%0.5d", alt);
}

std::string NavDashText(int kind, const std::string& fileName, const std::tm& when) {
    // std::tm counts years from 1900 and months from 0, hence the corrections.
    const std::string stamp = FormatText(Txt(SharedText::GeneratedStamp), when.tm_year + 1900, when.tm_mon + 1,
                                         when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
    std::string text = FormatText(Txt(SharedText::GeneratedBy), ApplicationTitle(), stamp) + "\r\n";
    // The second header line names the kind and the file name in lower case. All lines end in
    // CRLF.
    text += FormatText("; %s - %s", kind == KindStar ? "STAR" : "SID", lowerAscii(fileName)) + "\r\n";
    text += ";\r\n";
    const int n = PlanGetCount();
    for (int i = 0; i < n; ++i) {
        PlanItem p;
        PlanGetItem(&p, i);
        // Only items of the exported kind are written, in plan order.
        if (IsProcedureType(p.Type, kind)) text += NavDashLine(p) + "\r\n";
    }
    return text;
}

// Tag 1 means STAR; every other tag means SID.
int ExportKindOfTag(int tag) { return tag == 1 ? KindStar : KindSid; }

std::string NoProcedureToExportText(int kind) {
    return std::string(kind == KindStar ? kNoStarToExport : kNoSidToExport) + kExportAdvice;
}

const char* NavDashSaveFilter(int kind) { return kind == KindStar ? kNavDashStarFilter : kNavDashSidFilter; }

int WriteNavDashFile(const std::string& path, int kind, const std::tm& when) {
    if (path.empty()) return ENOENT;
    // Only the file name part goes into the header line.
    const std::string name = std::filesystem::path(path).filename().string();
    int error = 0;
    // The target is replaced in one step. Any failure returns an errno-style code, with EIO when
    // none was set.
    if (!krv::WriteFileAtomically(path, NavDashText(kind, name, when), error)) return error ? error : EIO;
    return 0;
}

std::string CantCreateText(const std::string& path, int code) {
    // SysErrorMessage supplies the system's text for CODE.
    return FormatText(kCantCreate, path, code, SysErrorMessage(code));
}

}  // namespace sidstar
