/*
 * Reads and writes INI-style profile files. The file is kept as a list of lines: each query first
 * calls refresh, which reloads the list only when the resolved path or the file stamp has changed.
 * Each line is then classified again as a section header, a key or other text. A section name may
 * occur more than once; queries take the first occurrence of a key across all copies, and erasing
 * covers every copy. Every write goes through change, which edits freshly read lines inside
 * UpdateFileLocked and marks the cache stale so the next query reads the result back.
 */
#include "profile.h"

#include <cerrno>
#include <charconv>
#include <cstring>

namespace fs = std::filesystem;

namespace krv {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

enum class Kind { Other, Section, Key };

struct Parsed {
    Kind kind = Kind::Other;
    std::string_view name;   // section or key name
    std::string_view value;  // key value, quotes removed
};

Parsed classify(std::string_view line) {
    const std::string_view t = TrimBlanks(line);
    // Blank lines, lines starting with ';', and lines of any other form count as Other and are
    // kept unchanged when the file is rewritten.
    if (t.empty() || t[0] == ';') return {};
    if (t[0] == '[') {
        // The last ']' closes the name, so "[a]b]" names the section "a]b".
        const size_t close = t.rfind(']');
        if (close == std::string_view::npos || close == 0) return {};  // a damaged header: kept, not used
        return {Kind::Section, TrimBlanks(t.substr(1, close - 1)), {}};
    }
    // The key ends at the first '=', so a value may itself contain '='.
    const size_t eq = t.find('=');
    if (eq == std::string_view::npos) return {};
    const std::string_view name = TrimBlanks(t.substr(0, eq));
    if (name.empty()) return {};
    std::string_view value = TrimBlanks(t.substr(eq + 1));
    // Only a matching pair of quotes is removed: in Name = "  x " the value is "  x ", and a value
    // with a quote at one end only stays as written.
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
        value = value.substr(1, value.size() - 2);
    return {Kind::Key, name, value};
}

// Calls F(header, end) for every copy of SECTION: lines header+1 .. end-1
// are its body.
template <class F>
void forEachSection(const std::vector<std::string>& lines, std::string_view section, F&& f) {
    const std::string_view wanted = TrimBlanks(section);
    for (size_t i = 0; i < lines.size(); ++i) {
        const Parsed p = classify(lines[i]);
        if (p.kind != Kind::Section || !EqualNoCase(p.name, wanted)) continue;
        size_t end = i + 1;
        while (end < lines.size() && classify(lines[end]).kind != Kind::Section) ++end;
        f(i, end);
        // Resumes at the next header, which the loop's ++i reaches.
        i = end - 1;
    }
}

// Index of the first line of KEY in SECTION, or npos.
size_t findKey(const std::vector<std::string>& lines, std::string_view section, std::string_view key) {
    size_t found = std::string::npos;
    const std::string_view wanted = TrimBlanks(key);
    forEachSection(lines, section, [&](size_t header, size_t end) {
        // Copies are searched in file order, and the first matching key line wins.
        for (size_t i = header + 1; i < end && found == std::string::npos; ++i) {
            const Parsed p = classify(lines[i]);
            if (p.kind == Kind::Key && EqualNoCase(p.name, wanted)) found = i;
        }
    });
    return found;
}

bool validName(std::string_view s, bool key) {
    // Section names may not contain ']' or a line break, and keys may not contain '=' or a line
    // break. Keys must not be blank, but an empty section name is allowed.
    if (s.find_first_of(key ? "=\r\n" : "]\r\n") != std::string_view::npos) return false;
    return !key || !TrimBlanks(s).empty();
}

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        // Accepts both CRLF and LF endings. A final newline adds no empty line: "a\r\nb\r\n" gives
        // "a" and "b", and empty text gives no lines.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        pos = end + 1;
    }
    return lines;
}

}  // namespace

// Two uppercase hex digits per byte, then one checksum byte holding the low 8 bits of the byte
// sum: {0x01, 0xFF} gives "01FF00".
std::string FormatProfileStruct(const void* data, size_t size) {
    static const char digits[] = "0123456789ABCDEF";
    const auto* p = static_cast<const uint8_t*>(data);
    std::string out;
    out.reserve(size * 2 + 2);
    unsigned sum = 0;
    auto put = [&](uint8_t b) {
        out += digits[b >> 4];
        out += digits[b & 15];
    };
    for (size_t i = 0; i < size; ++i) {
        put(p[i]);
        sum += p[i];
    }
    put(uint8_t(sum));
    return out;
}

bool ParseProfileStruct(std::string_view text, void* data, size_t size) {
    // Two hex digits per byte plus two for the checksum.
    if (text.size() != size * 2 + 2) return false;
    std::vector<uint8_t> bytes(size + 1);
    for (size_t i = 0; i <= size; ++i) {
        const int hi = HexDigitValue(text[2 * i]), lo = HexDigitValue(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes[i] = uint8_t(hi * 16 + lo);
    }
    unsigned sum = 0;
    for (size_t i = 0; i < size; ++i) sum += bytes[i];
    if (uint8_t(sum) != bytes[size]) return false;
    // Bytes are decoded into a temporary first, so DATA is untouched when the text is rejected.
    if (size) std::memcpy(data, bytes.data(), size);
    return true;
}

Profile::Profile(fs::path path) : path_(std::move(path)) {}

void Profile::refresh() {
    try {
        const fs::path real = ResolveCaseInsensitive(path_.string());
        const FileStamp now = StampOf(real);
        // A file that has not changed is not read again.
        if (loaded_ && real == loadedFrom_ && now == stamp_) return;
        std::string text;
        FileStamp stamp;
        int err = 0;
        // When the file cannot be read, the text stays empty and the current stamp is kept, so the
        // file is read again only after it changes.
        if (!ReadWholeFile(real, text, stamp, err)) stamp = now;
        lines_ = splitLines(text);
        stamp_ = stamp;
        loadedFrom_ = real;
        loaded_ = true;
    } catch (...) {
        lines_.clear();
        loaded_ = false;
    }
}

// Applies EDIT (returns false when nothing changed) to the newest contents
// under the writer lock and replaces the file.
template <class F>
bool Profile::change(F&& edit) {
    loaded_ = false;  // read back on the next query
    int err = 0;
    const bool ok = UpdateFileLocked(
        ResolveCaseInsensitive(path_.string()),
        [&](const std::string& old, std::string& out, int&) {
            std::vector<std::string> lines = splitLines(old);
            if (!edit(lines)) {
                // With no change the old text goes back exactly as it was.
                out = old;
                return true;
            }
            if (old.substr(0, kBom.size()) == kBom) out = kBom;
            // Rewritten files always use CRLF endings and keep a leading BOM if they had one.
            for (const std::string& l : lines) out.append(l).append("\r\n");
            return true;
        },
        err);
    if (!ok) lastError_ = err;
    return ok;
}

std::optional<std::string> Profile::getString(std::string_view section, std::string_view key) {
    refresh();
    const size_t i = findKey(lines_, section, key);
    if (i == std::string::npos) return std::nullopt;
    // The quote-stripped value from the first matching key.
    return std::string(classify(lines_[i]).value);
}

std::string Profile::readString(std::string_view section, std::string_view key, std::string_view def) {
    auto v = getString(section, key);
    return v ? std::move(*v) : std::string(def);
}

int32_t Profile::readInt(std::string_view section, std::string_view key, int32_t def) {
    const auto v = getString(section, key);
    if (!v) return def;
    std::string_view t = TrimBlanks(*v);
    bool negative = false;
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    int base = 10;
    // Accepts an optional sign, then a '$' or "0x" prefix for hex: "-$10" gives -16. A bare "0x"
    // is too short to be a prefix, so it is parsed in base 10 and rejected because the 'x' is left
    // over.
    if (!t.empty() && t[0] == '$') t.remove_prefix(1), base = 16;
    else if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) t.remove_prefix(2), base = 16;
    // One sign only, before the prefix: from_chars would take a second one
    // ("--5", "$-5"), and negating its INT64_MIN would overflow.
    if (t.empty() || t[0] == '-' || t[0] == '+') return def;
    int64_t n = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), n, base);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return def;
    if (negative) n = -n;
    // Hex texts may spell a negative number as its 32-bit pattern ($FFFFFFFF).
    if (base == 16 && !negative && n > INT32_MAX && n <= UINT32_MAX) n -= int64_t(1) << 32;
    return (n < INT32_MIN || n > INT32_MAX) ? def : int32_t(n);
}

bool Profile::readStruct(std::string_view section, std::string_view key, void* data, size_t size) {
    const auto v = getString(section, key);
    return v && ParseProfileStruct(*v, data, size);
}

bool Profile::sectionExists(std::string_view section) {
    refresh();
    bool found = false;
    forEachSection(lines_, section, [&](size_t, size_t) { found = true; });
    return found;
}

bool Profile::keyExists(std::string_view section, std::string_view key) {
    refresh();
    return findKey(lines_, section, key) != std::string::npos;
}

std::vector<std::string> Profile::sections() {
    refresh();
    std::vector<std::string> names;
    for (const std::string& l : lines_) {
        const Parsed p = classify(l);
        if (p.kind != Kind::Section) continue;
        bool seen = false;
        // Names are compared case-insensitively, and the first spelling found is kept.
        for (const std::string& n : names) seen = seen || EqualNoCase(n, p.name);
        if (!seen) names.emplace_back(p.name);
    }
    return names;
}

std::vector<std::pair<std::string, std::string>> Profile::sectionValues(std::string_view section) {
    refresh();
    std::vector<std::pair<std::string, std::string>> out;
    forEachSection(lines_, section, [&](size_t header, size_t end) {
        for (size_t i = header + 1; i < end; ++i) {
            const Parsed p = classify(lines_[i]);
            if (p.kind != Kind::Key) continue;
            bool seen = false;
            for (const auto& kv : out) seen = seen || EqualNoCase(kv.first, p.name);
            // As in getString, the first value of a key across the copies wins.
            if (!seen) out.emplace_back(p.name, p.value);
        }
    });
    return out;
}

std::vector<std::string> Profile::keys(std::string_view section) {
    std::vector<std::string> names;
    for (auto& kv : sectionValues(section)) names.push_back(std::move(kv.first));
    return names;
}

bool Profile::writeString(std::string_view section, std::string_view key, std::string_view value) {
    if (!validName(section, false) || !validName(key, true) || value.find_first_of("\r\n") != std::string_view::npos) {
        lastError_ = EINVAL;
        return false;
    }
    // Values with leading or trailing blanks, or that are already wrapped in a matching pair of
    // quotes, get extra quotes, so classify reads back exactly VALUE: " a" is stored as "\" a\"".
    const bool quote = !value.empty() && (value != TrimBlanks(value) || (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') &&
                                                                   value.back() == value[0]));
    const std::string text = quote ? '"' + std::string(value) + '"' : std::string(value);
    const std::string line = std::string(TrimBlanks(key)) + '=' + text;
    const std::string head = '[' + std::string(TrimBlanks(section)) + ']';
    return change([&](std::vector<std::string>& lines) {
        const size_t at = findKey(lines, section, key);
        if (at != std::string::npos) {
            // The key keeps the spelling the file gave it.
            const std::string updated = std::string(classify(lines[at]).name) + '=' + text;
            // Returning false makes change write the old text back unchanged.
            if (lines[at] == updated) return false;
            lines[at] = updated;
            return true;
        }
        size_t insertAt = std::string::npos;
        // Only the first copy of the section receives a new key.
        forEachSection(lines, section, [&](size_t header, size_t end) {
            if (insertAt != std::string::npos) return;
            // After the last line of the section that is not blank.
            insertAt = header + 1;
            for (size_t i = header + 1; i < end; ++i)
                if (!TrimBlanks(lines[i]).empty()) insertAt = i + 1;
        });
        if (insertAt != std::string::npos) {
            lines.insert(lines.begin() + std::ptrdiff_t(insertAt), line);
            return true;
        }
        // A new section is separated from the text above it by one blank line.
        if (!lines.empty() && !TrimBlanks(lines.back()).empty()) lines.emplace_back();
        lines.push_back(head);
        lines.push_back(line);
        return true;
    });
}

bool Profile::writeInt(std::string_view section, std::string_view key, int32_t value) {
    return writeString(section, key, std::to_string(value));
}

bool Profile::writeStruct(std::string_view section, std::string_view key, const void* data, size_t size) {
    return writeString(section, key, FormatProfileStruct(data, size));
}

bool Profile::eraseKey(std::string_view section, std::string_view key) {
    // An absent key is treated as erased, without rewriting the file.
    if (!keyExists(section, key)) return true;
    return change([&](std::vector<std::string>& lines) {
        bool changed = false;
        // Removes every line of the key, in all copies of the section.
        for (size_t i; (i = findKey(lines, section, key)) != std::string::npos; changed = true)
            lines.erase(lines.begin() + std::ptrdiff_t(i));
        return changed;
    });
}

bool Profile::eraseSection(std::string_view section) {
    if (!sectionExists(section)) return true;
    return change([&](std::vector<std::string>& lines) {
        std::vector<std::pair<size_t, size_t>> ranges;
        forEachSection(lines, section, [&](size_t header, size_t end) { ranges.emplace_back(header, end); });
        // Erasing back to front keeps the indexes of the earlier ranges valid.
        for (auto r = ranges.rbegin(); r != ranges.rend(); ++r)
            lines.erase(lines.begin() + std::ptrdiff_t(r->first), lines.begin() + std::ptrdiff_t(r->second));
        return !ranges.empty();
    });
}

}  // namespace krv
