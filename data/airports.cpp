/*
 * Turns a parsed airport list into fixed-size navaid records and writes them through the engine's
 * navaid store. Text is folded to ASCII one code point at a time: nextCodePoint decodes UTF-8,
 * foldCodePoint maps each non-ASCII point to a short ASCII string, and toAscii joins the pieces.
 * recordName and airportId then cut the result to the record fields. airportsToItems checks each
 * entry and fills one BglItem per usable airport. writeDatabase loads those items into the store,
 * saves it to a temporary file and puts the file in place only after its size matches the record
 * count.
 */
#include "airports.h"

#include "wholefile.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace mkdata {

namespace {

// fitsId, compactIdent and airportId all cut identifiers to this length, and airportsToItems uses
// the same limit through copyText.
constexpr size_t kIdLength = 5;
constexpr size_t kNameLength = 30;

// ASCII forms of U+00C0..U+017F (Latin-1 letters and Latin Extended-A).
constexpr const char* kLatinFold[] = {
    "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I", "I", "D", "N",
    "O", "O", "O", "O", "O", "x", "O", "U", "U", "U", "U", "Y", "TH", "ss", "a", "a", "a", "a",
    "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i", "d", "n", "o", "o", "o", "o",
    "o", "/", "o", "u", "u", "u", "u", "y", "th", "y", "A", "a", "A", "a", "A", "a", "C", "c",
    "C", "c", "C", "c", "C", "c", "D", "d", "D", "d", "E", "e", "E", "e", "E", "e", "E", "e",
    "E", "e", "G", "g", "G", "g", "G", "g", "G", "g", "H", "h", "H", "h", "I", "i", "I", "i",
    "I", "i", "I", "i", "I", "i", "IJ", "ij", "J", "j", "K", "k", "k", "L", "l", "L", "l", "L",
    "l", "L", "l", "L", "l", "N", "n", "N", "n", "N", "n", "n", "N", "n", "O", "o", "O", "o",
    "O", "o", "OE", "oe", "R", "r", "R", "r", "R", "r", "S", "s", "S", "s", "S", "s", "S", "s",
    "T", "t", "T", "t", "T", "t", "U", "u", "U", "u", "U", "u", "U", "u", "U", "u", "U", "u",
    "W", "w", "Y", "y", "Y", "Z", "z", "Z", "z", "Z", "z", "s",
};
// There is one entry per code point from U+00C0 up to but not including U+0180, so foldCodePoint
// can index the table with cp - 0xC0.
static_assert(sizeof kLatinFold / sizeof kLatinFold[0] == 0x180 - 0xC0);

// Returns a string literal and never null. A code point outside the table and the listed cases
// becomes "?", and so does U+FFFD from a malformed sequence.
const char* foldCodePoint(uint32_t cp) {
    if (cp >= 0xC0 && cp < 0x180) return kLatinFold[cp - 0xC0];
    switch (cp) {
    case 0xA0: return " ";
    case 0x218: return "S";  // S, s, T, t with comma below
    case 0x219: return "s";
    case 0x21A: return "T";
    case 0x21B: return "t";
    case 0xB4: case 0x2018: case 0x2019: case 0x201A: case 0x2032: return "'";
    case 0x201C: case 0x201D: case 0x201E: return "\"";
    case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2015: return "-";
    default: return "?";
    }
}

// Decodes one UTF-8 sequence at S[i]; a malformed one yields U+FFFD and
// consumes one byte.
uint32_t nextCodePoint(std::string_view s, size_t& i) {
    const uint8_t b = uint8_t(s[i]);
    int extra;
    uint32_t cp;
    if (b < 0x80) { ++i; return b; }
    if (b >= 0xC2 && b <= 0xDF) { extra = 1; cp = b & 0x1F; }
    else if (b >= 0xE0 && b <= 0xEF) { extra = 2; cp = b & 0x0F; }
    else if (b >= 0xF0 && b <= 0xF4) { extra = 3; cp = b & 0x07; }
    else { ++i; return 0xFFFD; }
    // At least EXTRA bytes must follow the lead byte. For example, a three-byte lead with only one
    // byte after it leaves s.size() - i == 2, which is not more than 2, so the sequence is
    // malformed.
    if (s.size() - i <= size_t(extra)) { ++i; return 0xFFFD; }
    for (int k = 1; k <= extra; ++k) {
        const uint8_t c = uint8_t(s[i + size_t(k)]);
        // A bad continuation byte consumes only the lead byte, so decoding resumes at the byte
        // that broke the sequence.
        if ((c & 0xC0) != 0x80) { ++i; return 0xFFFD; }
        cp = (cp << 6) | (c & 0x3F);
    }
    // Overlong forms and surrogates are malformed too.
    static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // Example: E0 80 80 decodes to 0, which is below kMin[2] = 0x800, so it is rejected as
    // overlong. Four-byte forms above 0x10FFFF fail the last test.
    if (cp < kMin[extra] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
        ++i;
        return 0xFFFD;
    }
    i += size_t(extra) + 1;
    return cp;
}

bool fitsId(std::string_view code) { return !code.empty() && code.size() <= kIdLength; }

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// Zero-fills the whole field before copying, so the text is cut to capacity - 1 bytes and always
// ends in at least one zero byte.
void copyText(char* dest, size_t capacity, const std::string& text) {
    std::memset(dest, 0, capacity);
    std::memcpy(dest, text.data(), std::min(text.size(), capacity - 1));
}

}  // namespace

std::string toAscii(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const uint32_t cp = nextCodePoint(utf8, i);
        // C0 controls and DEL become a space so names hold only printable ASCII. A trailing one is
        // then trimmed by recordName.
        if (cp < 0x20 || cp == 0x7F) out += ' ';
        else if (cp < 0x80) out += char(cp);
        else out += foldCodePoint(cp);
    }
    return out;
}

std::string recordName(std::string_view utf8) {
    std::string name = toAscii(utf8);
    // The cut counts bytes after folding, so a letter folded to two characters, such as "AE",
    // takes two of the 30.
    if (name.size() > kNameLength) name.resize(kNameLength);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

std::string compactIdent(std::string_view ident) {
    std::string prefix, rest;
    const size_t dash = ident.find('-');
    // Only a dash within the first 5 bytes splits off a prefix. A later or leading dash leaves the
    // prefix empty, and the whole ident, without its dashes, keeps its last 5 characters. Example:
    // for "CN-0003" the prefix is "CN", rest is "0003", keep is 5 - 2 = 3, so rest becomes "003"
    // and the result is "CN003".
    if (dash != std::string_view::npos && dash < kIdLength) prefix = std::string(ident.substr(0, dash));
    for (char c : ident.substr(prefix.empty() ? 0 : dash + 1))
        if (c != '-') rest += c;
    const size_t keep = kIdLength - prefix.size();
    if (rest.size() > keep) rest.erase(0, rest.size() - keep);
    return prefix + rest;
}

std::string airportId(const JsonValue& airport) {
    const std::string_view ident = stringMember(airport, "ident");
    std::string id;
    // An ident of 1 to 5 bytes is used as it stands; empty or longer ones fall through to the
    // alternative codes.
    if (fitsId(ident)) {
        id = ident;
    } else {
        for (const char* key : {"gps_code", "local_code", "iata_code"}) {
            if (fitsId(stringMember(airport, key))) {
                id = stringMember(airport, key);
                break;
            }
        }
        // When no code fits, compactIdent shortens the ident; an absent or empty ident then gives
        // an empty Id.
        if (id.empty()) id = compactIdent(ident);
    }
    id = toAscii(id);
    if (id.size() > kIdLength) id.resize(kIdLength);  // folding may lengthen it
    return upper(id);
}

bool airportsToItems(const JsonValue& root, std::vector<BglItem>& out,
                     std::vector<std::string>& warnings, std::string* error) {
    if (!root.isArray()) {
        if (error) *error = "the airport list is not a JSON array";
        return false;
    }
    out.clear();
    out.reserve(root.items.size());
    for (size_t n = 0; n < root.items.size(); ++n) {
        const JsonValue& a = root.items[n];
        // Each warning names the entry by index and ident so it can be traced in the input; a
        // non-object entry shows an empty ident here.
        const std::string where = "airport " + std::to_string(n) + " (" +
                                  std::string(stringMember(a, "ident")) + ")";
        if (!a.isObject()) {
            warnings.push_back(where + ": not an object, left out");
            continue;
        }
        const JsonValue* latV = a.find("latitude_deg");
        const JsonValue* lonV = a.find("longitude_deg");
        double lat, lon;
        // A position may be a number or a numeric string and must lie within ±90 and ±180. Values
        // that come from parseJson are finite, so NaN cannot slip past the range test.
        if (!latV || !lonV || !numberOf(*latV, lat) || !numberOf(*lonV, lon) ||
            std::fabs(lat) > 90.0 || std::fabs(lon) > 180.0) {
            warnings.push_back(where + ": no valid position, left out");
            continue;
        }
        double elevation = 0.0;
        // A missing, null or empty-string elevation means 0 without a warning. Only a present
        // value that is not numeric is reported.
        if (const JsonValue* e = a.find("elevation_ft");
            e && !(e->isString() && e->text.empty()) && e->kind != JsonValue::Kind::Null &&
            !numberOf(*e, elevation)) {
            warnings.push_back(where + ": elevation is not a number, 0 used");
            elevation = 0.0;
        }
        elevation = std::nearbyint(elevation);
        // The value is rounded first. Then anything whose magnitude is not strictly below
        // INT32_MAX becomes 0, so the int32_t cast below always gets a value in range.
        if (!(std::fabs(elevation) < double(INT32_MAX))) elevation = 0.0;

        BglItem item;
        // The record is zeroed whole so that padding and fields not set here are written as zero
        // bytes.
        std::memset(&item, 0, sizeof item);
        item.Type = NAV_APT;
        item.Lat = lat;
        item.Lon = lon;
        item.Alt = int32_t(elevation);
        copyText(item.Id, sizeof item.Id, airportId(a));
        copyText(item.Name, sizeof item.Name, recordName(stringMember(a, "name")));
        item.ScanTag = -1;
        out.push_back(item);
    }
    return true;
}

bool writeDatabase(const std::vector<BglItem>& items, const std::string& path,
                   std::string* error) {
    auto failed = [&](const std::string& message) {
        if (error) *error = message;
        return false;
    };
    // Counts above INT32_MAX / 2 are refused before they are converted to int for the store.
    if (items.size() > size_t(INT32_MAX / 2)) return failed("too many records");
    // The store is sized to at least one record, so an empty list still initialises it and yields
    // a file of 128 bytes.
    if (!InitBglArray(int(std::max<size_t>(items.size(), 1))))
        return failed("cannot allocate the navaid store");
    for (const BglItem& item : items) {
        const int before = GetBglItemsCount();
        // Each add must raise the store's count by exactly one. Any other result empties the store
        // and ends the write, with the record's Id in the message.
        if (AddBglItem(&item) != before + 1) {
            ClearBglArray();
            return failed(std::string("the navaid store refused the record ") + item.Id);
        }
    }
    // Written whole; the size is checked before the file takes its place.
    krv::WholeFile whole(path);
    if (!whole.isOpen()) {
        ClearBglArray();
        return failed("cannot write " + path + ": " + whole.message());
    }
    // CacheSaveToFile writes to WholeFile's temporary path; the target path changes only at
    // commit.
    const std::string& temp = whole.tempPath();
    const int saved = CacheSaveToFile(temp.c_str());
    // The store is emptied right after saving, whether or not the save worked, so no records stay
    // in it after this call.
    ClearBglArray();
    std::error_code ec;
    // The expected size is 128 bytes plus 80 per record; 1000 airports must give 80128 bytes. A
    // short file, or a size that cannot be read, fails here before commit.
    const uintmax_t expected = 128 + 80 * uintmax_t(items.size());
    if (!saved || std::filesystem::file_size(temp, ec) != expected || ec) return failed("cannot write " + path);
    if (!whole.commit()) return failed("cannot replace " + path + ": " + whole.message());
    return true;
}

}  // namespace mkdata
