/*
 * Keeps settings as registry-style text (registry.reg, REGEDIT4 form) in a per-user folder, with
 * each Settings object caching the parsed Model together with the file stamp it came from. Readers
 * lock mutex_, call refresh to re-parse only when the stamp changed, and then query model_.
 * Writers go through change, which re-parses the current file under UpdateFileLocked, moves
 * unparseable lines to a ".bad" file, applies an edit lambda and writes FormatRegistryText of the
 * result. Key paths pass through NormalizeKeyPath and are looked up by their case-folded form.
 * readWithFallback also looks string values up in a Wine prefix's system.reg or user.reg.
 */
#include "settings.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fs = std::filesystem;

namespace krv {

namespace {

constexpr const char* kFileName = "registry.reg";
constexpr const char* kBadSuffix = ".bad";
// Either header line is skipped on reading; FormatRegistryText writes kHeader.
constexpr std::string_view kHeader = "REGEDIT4";
constexpr std::string_view kHeader5 = "Windows Registry Editor Version 5.00";

// ---- small text helpers ----

bool startsNoCase(std::string_view s, std::string_view head) {
    return s.size() >= head.size() && EqualNoCase(s.substr(0, head.size()), head);
}

// Encodes CP in UTF-8 with one to four bytes chosen by range; for example, 0xE9 becomes C3 A9.
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Lines of a text, without their line ends (LF or CR LF).
struct LineCursor {
    std::string_view text;
    size_t pos = 0;
    bool next(std::string_view& line) {
        if (pos >= text.size()) return false;
        // Without a final LF the rest of the text is the last line, and a trailing LF adds no
        // empty line because pos then reaches the size.
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        pos = end + 1;
        return true;
    }
};

// Our own files escape only "\\", "\"" and line breaks ("\n", "\r"); any
// other backslash is kept as it stands, so a hand-written "C:\x" survives.
// Wine's files use C escapes, "\xHHHH" for UTF-16 units and octal.
enum class Dialect { Ours, Wine };

// Decodes escaped text from S[I] up to the unescaped CLOSE, which I is left
// after. False when CLOSE never comes.
bool parseEscaped(std::string_view s, size_t& i, char close, Dialect d, std::string& out) {
    // A UTF-16 high unit waits here for its low unit; flushHigh writes a waiting unit on its own
    // as soon as anything else follows.
    uint32_t highSurrogate = 0;
    auto flushHigh = [&] {
        if (highSurrogate) appendUtf8(out, highSurrogate);
        highSurrogate = 0;
    };
    while (i < s.size()) {
        const char c = s[i++];
        if (c == close) {
            flushHigh();
            return true;
        }
        // A backslash as the last character is kept as it stands.
        if (c != '\\' || i >= s.size()) {
            flushHigh();
            out += c;
            continue;
        }
        const char e = s[i++];
        if (d == Dialect::Ours) {
            if (e == '\\' || e == '"') out += e;
            else if (e == 'n') out += '\n';
            else if (e == 'r') out += '\r';
            else {
                out += '\\';
                // Stepping back lets the character after the backslash pass through the loop
                // again, so "C:\x" reads as written.
                --i;  // the character after the backslash is read normally
            }
            continue;
        }
        // Up to four hex digits form one UTF-16 unit, so "\x00e9" gives C3 A9, and "\x" with no
        // digits gives a plain x.
        if (e == 'x') {
            uint32_t unit = 0;
            int n = 0;
            while (n < 4 && i < s.size() && HexDigitValue(s[i]) >= 0) unit = unit * 16 + uint32_t(HexDigitValue(s[i++])), ++n;
            if (n == 0) {
                flushHigh();
                out += 'x';
            } else if (unit >= 0xD800 && unit < 0xDC00) {
                flushHigh();
                highSurrogate = unit;
            } else if (unit >= 0xDC00 && unit < 0xE000 && highSurrogate) {
                appendUtf8(out, 0x10000 + ((highSurrogate - 0xD800) << 10) + (unit - 0xDC00));
                highSurrogate = 0;
            } else {
                flushHigh();
                appendUtf8(out, unit);
            }
            continue;
        }
        flushHigh();
        // Up to three octal digits make one byte, so "\101" gives "A".
        if (e >= '0' && e <= '7') {
            unsigned v = unsigned(e - '0');
            for (int n = 1; n < 3 && i < s.size() && s[i] >= '0' && s[i] <= '7'; ++n) v = v * 8 + unsigned(s[i++] - '0');
            out += char(v);
            continue;
        }
        // Letters map to C control characters; any other escaped character stands for itself, as
        // in "\]" giving "]".
        static const std::string_view from = "abefnrtv", to = "\a\b\x1b\f\n\r\t\v";
        const size_t k = from.find(e);
        out += k == std::string_view::npos ? e : to[k];
    }
    // S ended before CLOSE; any waiting high unit is dropped.
    return false;
}

// This is the inverse of the Ours dialect: doubled backslashes read back as single ones, so "C:\x"
// is written as "C:\\x".
std::string escapeOurs(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 2);
    for (char c : s) {
        if (c == '\\' || c == '"') out += '\\', out += c;
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out;
}

// Appends the bytes of a list such as "0a, ff,1" to OUT. Each token takes one or two hex digits,
// so "0a,,ff" or "100" fails, with the bytes before the failing token already appended. One
// trailing comma is dropped, yet a list of only "," fails.
bool parseHexBytes(std::string_view list, std::string& out) {
    list = TrimBlanks(list);
    if (list.empty()) return true;
    if (list.back() == ',') list.remove_suffix(1);  // a trailing comma is harmless
    size_t i = 0;
    while (i <= list.size()) {
        size_t j = list.find(',', i);
        if (j == std::string_view::npos) j = list.size();
        const std::string_view tok = TrimBlanks(list.substr(i, j - i));
        if (tok.empty() || tok.size() > 2) return false;
        int v = 0;
        for (char c : tok) {
            if (HexDigitValue(c) < 0) return false;
            v = v * 16 + HexDigitValue(c);
        }
        out += char(v);
        i = j + 1;
    }
    return true;
}

// Parses the value data after "=" (REST); hex lists may continue on further
// lines ending in "\", which are taken from CUR and added to RAW.
bool parseData(std::string_view rest, LineCursor& cur, std::string& raw, Dialect d, RegValue& v) {
    rest = TrimBlanks(rest);
    auto onlyBlanksAfter = [](std::string_view s, size_t i) { return TrimBlanks(s.substr(i)).empty(); };
    // Unprefixed quoted data is a String, and nothing but blanks may follow the closing quote.
    if (!rest.empty() && rest[0] == '"') {
        size_t i = 1;
        v = {uint32_t(ValueType::String), {}};
        return parseEscaped(rest, i, '"', d, v.data) && onlyBlanksAfter(rest, i);
    }
    // The form str(N):"text" carries a hex type number N with text data; the digits must be
    // followed directly by ):".
    if (startsNoCase(rest, "str(")) {
        uint32_t type = 0;
        const char* b = rest.data() + 4;
        auto r = std::from_chars(b, rest.data() + rest.size(), type, 16);
        const size_t at = size_t(r.ptr - rest.data());
        if (r.ec != std::errc() || rest.substr(at, 3) != "):\"") return false;
        size_t i = at + 3;
        v = {type, {}};
        return parseEscaped(rest, i, '"', d, v.data) && onlyBlanksAfter(rest, i);
    }
    // One to eight hex digits are stored as the four bytes of the number in host order, so
    // dword:0000002a holds 42.
    if (startsNoCase(rest, "dword:")) {
        const std::string_view digits = TrimBlanks(rest.substr(6));
        if (digits.empty() || digits.size() > 8) return false;
        uint32_t n = 0;
        for (char c : digits) {
            if (HexDigitValue(c) < 0) return false;
            n = n * 16 + uint32_t(HexDigitValue(c));
        }
        v = {uint32_t(ValueType::Dword), std::string(reinterpret_cast<const char*>(&n), 4)};
        return true;
    }
    // The form is "hex:" for Binary, or "hex(N):" with a hex type N.
    if (startsNoCase(rest, "hex")) {
        uint32_t type = uint32_t(ValueType::Binary);
        size_t at = 3;
        if (rest.size() > 3 && rest[3] == '(') {
            auto r = std::from_chars(rest.data() + 4, rest.data() + rest.size(), type, 16);
            at = size_t(r.ptr - rest.data());
            if (r.ec != std::errc() || rest.substr(at, 1) != ")") return false;
            ++at;
        }
        if (rest.substr(at, 1) != ":") return false;
        std::string list(rest.substr(at + 1));
        // While the list ends in a backslash, the backslash is dropped and the next line is joined
        // on trimmed. Each joined line is added to RAW so that a rejection keeps the whole value;
        // the end of the text ends the list.
        for (;;) {
            const std::string_view t = TrimBlanks(list);
            if (t.empty() || t.back() != '\\') break;
            list.assign(t.substr(0, t.size() - 1));
            std::string_view more;
            if (!cur.next(more)) break;
            raw.append(more).append("\n");
            list.append(TrimBlanks(more));
        }
        v = {type, {}};
        return parseHexBytes(list, v.data);
    }
    return false;
}

// A value line: "Name"=data or @=data. On failure RAW holds every line it used.
bool parseValueLine(std::string_view line, LineCursor& cur, std::string& raw, Dialect d,
                    std::string& name, RegValue& v) {
    const std::string_view t = TrimBlanks(line);
    size_t i = 0;
    name.clear();
    // "@" names the default value, which is stored under an empty name.
    if (!t.empty() && t[0] == '@') {
        i = 1;
    } else if (!t.empty() && t[0] == '"') {
        i = 1;
        if (!parseEscaped(t, i, '"', d, name)) return false;
    } else {
        return false;
    }
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    // Blanks may stand between the name and "="; anything else there fails.
    if (i >= t.size() || t[i] != '=') return false;
    return parseData(t.substr(i + 1), cur, raw, d, v);
}

// A name that matches case-insensitively keeps its position and first spelling and takes the new
// data; a new name is appended, so values stay in first-seen order.
void setValue(Settings::Key& key, const std::string& name, RegValue v) {
    for (auto& [n, value] : key.values)
        if (EqualNoCase(n, name)) {
            value = std::move(v);
            return;
        }
    key.values.emplace_back(name, std::move(v));
}

// The map is indexed by the folded path; a fresh Key has an empty path, so the first spelling is
// kept and later spellings do not change it.
Settings::Key& ensureKey(Settings::Model& m, const std::string& path) {
    Settings::Key& k = m.keys[FoldCase(path)];
    if (k.path.empty()) k.path = path;
    return k;
}

const RegValue* findValue(const Settings::Model& m, std::string_view key, std::string_view name) {
    // Normalizing and folding make "hklm\\A" and "HKEY_LOCAL_MACHINE\\a" find the same key.
    const auto it = m.keys.find(FoldCase(NormalizeKeyPath(key)));
    if (it == m.keys.end()) return nullptr;
    for (const auto& [n, v] : it->second.values)
        if (EqualNoCase(n, name)) return &v;
    return nullptr;
}

// True when the folded path P is K or lies below K.
bool atOrBelow(const std::string& p, const std::string& k) {
    // The separator test keeps "a\\bc" from counting as below "a\\b".
    return p.size() >= k.size() && p.compare(0, k.size(), k) == 0 && (p.size() == k.size() || p[k.size()] == '\\');
}

// True when KEY (folded) exists itself or has keys below it.
bool keyOrChildren(const Settings::Model& m, const std::string& k) {
    if (k.empty()) return false;
    if (m.keys.count(k)) return true;
    // Every descendant starts with K and a separator, so the first path at or after that prefix is
    // below K exactly when any descendant is stored.
    const auto it = m.keys.lower_bound(k + '\\');
    return it != m.keys.end() && atOrBelow(it->first, k);
}

// "HKEY_CURRENT_USER\\Software\\X" gives the root HKEY_CURRENT_USER and sets REST to
// "Software\\X"; a path without a separator leaves REST empty.
std::string splitRoot(const std::string& path, std::string& rest) {
    const size_t slash = path.find('\\');
    rest = slash == std::string::npos ? std::string() : path.substr(slash + 1);
    return path.substr(0, slash);
}

}  // namespace

// ---- formats ----

bool Settings::TreeOrder::operator()(const std::string& a, const std::string& b) const {
    // The separator ranks below every byte, so A, A\\B, A B and AB sort in that order and a key's
    // descendants come before siblings that extend its name.
    auto rank = [](char c) { return c == '\\' ? 0 : int(uint8_t(c)) + 1; };
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return rank(a[i]) < rank(b[i]);
    return a.size() < b.size();
}

// Empty parts are dropped and a known root or alias is replaced by its full name,
// case-insensitively. Otherwise HKEY_LOCAL_MACHINE is put in front: "hkcu\\\\Foo\\" becomes
// "HKEY_CURRENT_USER\\Foo", "Foo\\Bar" becomes "HKEY_LOCAL_MACHINE\\Foo\\Bar", and "" stays empty.
std::string NormalizeKeyPath(std::string_view key) {
    static const std::pair<const char*, const char*> roots[] = {
        {"hkey_local_machine", "HKEY_LOCAL_MACHINE"}, {"hklm", "HKEY_LOCAL_MACHINE"},
        {"hkey_current_user", "HKEY_CURRENT_USER"},   {"hkcu", "HKEY_CURRENT_USER"},
        {"hkey_classes_root", "HKEY_CLASSES_ROOT"},   {"hkcr", "HKEY_CLASSES_ROOT"},
        {"hkey_users", "HKEY_USERS"},                 {"hku", "HKEY_USERS"},
        {"hkey_current_config", "HKEY_CURRENT_CONFIG"}, {"hkcc", "HKEY_CURRENT_CONFIG"},
    };
    std::string out;
    bool first = true;
    size_t i = 0;
    while (i <= key.size()) {
        size_t j = key.find('\\', i);
        if (j == std::string_view::npos) j = key.size();
        const std::string_view part = key.substr(i, j - i);
        i = j + 1;
        if (part.empty()) continue;
        if (first) {
            first = false;
            const std::string folded = FoldCase(part);
            const char* root = nullptr;
            for (const auto& [alias, name] : roots)
                if (folded == alias) root = name;
            out = root ? root : "HKEY_LOCAL_MACHINE";
            if (root) continue;
        }
        out += '\\';
        out += part;
    }
    return out;
}

Settings::Model ParseRegistryText(std::string_view text, std::string* bad) {
    Settings::Model m;
    // A UTF-8 byte order mark is skipped.
    if (text.size() >= 3 && std::memcmp(text.data(), "\xEF\xBB\xBF", 3) == 0) text.remove_prefix(3);
    LineCursor cur{text};
    Settings::Key* key = nullptr;
    std::string_view line;
    auto reject = [&](std::string_view raw) {
        if (bad) bad->append(raw);
    };
    while (cur.next(line)) {
        const std::string_view t = TrimBlanks(line);
        if (t.empty() || t[0] == ';' || t == kHeader || t == kHeader5) continue;
        if (t[0] == '[') {
            // "[-KEY]" (delete in an import file) means nothing in a store.
            const std::string path =
                t.back() == ']' && t.size() > 2 && t[1] != '-' ? NormalizeKeyPath(t.substr(1, t.size() - 2)) : "";
            // After a rejected header the key is null, so the values that follow are rejected
            // until the next valid header.
            key = path.empty() ? nullptr : &ensureKey(m, path);
            if (!key) reject(std::string(line) + "\n");
            continue;
        }
        // RAW starts with this line, and parseData adds any continuation lines, so a rejected
        // value reaches BAD in full.
        std::string raw = std::string(line) + "\n", name;
        RegValue v;
        // A value before any header is rejected; a repeated name keeps its first position but
        // takes the later data.
        if (key && parseValueLine(line, cur, raw, Dialect::Ours, name, v)) {
            setValue(*key, name, std::move(v));
        } else {
            reject(raw);
        }
    }
    return m;
}

std::string FormatRegistryText(const Settings::Model& m) {
    std::string out(kHeader);
    out += "\n\n";
    for (const auto& [folded, key] : m.keys) {
        out += '[' + key.path + "]\n";
        for (const auto& [name, v] : key.values) {
            std::string line = name.empty() ? "@=" : '"' + escapeOurs(name) + "\"=";
            if (v.type == uint32_t(ValueType::String)) {
                line += '"' + escapeOurs(v.data) + '"';
            } else if (v.type == uint32_t(ValueType::ExpandString)) {
                line += "str(2):\"" + escapeOurs(v.data) + '"';
            } else if (v.type == uint32_t(ValueType::Dword) && v.data.size() == 4) {
                uint32_t n;
                std::memcpy(&n, v.data.data(), 4);
                char buf[16];
                std::snprintf(buf, sizeof buf, "dword:%08x", n);
                line += buf;
            } else {
                char buf[24];
                if (v.type == uint32_t(ValueType::Binary)) std::snprintf(buf, sizeof buf, "hex:");
                else std::snprintf(buf, sizeof buf, "hex(%x):", v.type);
                line += buf;
                // Long lists wrap like the registry editor's: "\" ends the line.
                for (size_t i = 0; i < v.data.size(); ++i) {
                    // Once the line passes 76 characters it ends in a backslash and the next byte
                    // starts a line indented by two blanks, which parseData trims away.
                    if (line.size() > 76) {
                        out += line + "\\\n";
                        line = "  ";
                    }
                    std::snprintf(buf, sizeof buf, "%02x", unsigned(uint8_t(v.data[i])));
                    line += buf;
                    if (i + 1 < v.data.size()) line += ',';
                }
            }
            out += line + '\n';
        }
        out += '\n';
    }
    return out;
}

std::optional<RegValue> FindWineValue(std::string_view text, std::string_view key, std::string_view name) {
    // Compare key paths component by component, ignoring doubled separators.
    const std::string wanted = FoldCase(NormalizeKeyPath(key));
    std::string rootless;
    splitRoot(wanted, rootless);
    LineCursor cur{text};
    std::string_view line;
    bool inKey = false;
    while (cur.next(line)) {
        const std::string_view t = TrimBlanks(line);
        if (t.empty() || t[0] == ';' || t[0] == '#') continue;
        if (t[0] == '[') {
            if (inKey) return std::nullopt;  // each key appears once
            std::string path;
            size_t i = 1;
            // Decoding stops at "]", so whatever follows the bracket on the header line is
            // ignored, and a header with no "]" is skipped.
            if (!parseEscaped(t, i, ']', Dialect::Wine, path)) continue;
            std::string rest;
            splitRoot(FoldCase(NormalizeKeyPath(path)), rest);
            inKey = rest == rootless;
            continue;
        }
        if (!inKey) continue;
        std::string raw, n;
        RegValue v;
        // Lines that do not parse are skipped, and the first value whose name matches
        // case-insensitively wins.
        if (parseValueLine(line, cur, raw, Dialect::Wine, n, v) && EqualNoCase(n, name)) return v;
    }
    return std::nullopt;
}

// ---- the store ----

Settings::Settings(fs::path folder) : folder_(std::move(folder)), file_(folder_ / kFileName) {}

fs::path Settings::DefaultFolder() {
    // KORVANE_SETTINGS wins, then XDG_CONFIG_HOME/korvane, then HOME/.config/korvane.
    if (const char* s = std::getenv("KORVANE_SETTINGS"); s && *s) return s;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) return fs::path(x) / "korvane";
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : "/") / ".config" / "korvane";
}

// The environment is read on every call, so another folder gets its own object; objects are kept
// until the process ends, so earlier references stay usable.
Settings& Settings::Instance() {
    static std::mutex m;
    static std::map<fs::path, std::unique_ptr<Settings>> stores;
    std::lock_guard<std::mutex> g(m);
    const fs::path folder = DefaultFolder();
    auto& s = stores[folder];
    if (!s) s = std::make_unique<Settings>(folder);
    return *s;
}

fs::path Settings::winePrefix() const { return winePrefix_ ? *winePrefix_ : WinePrefix(); }

// Applies EDIT to the newest contents of the file and writes the result,
// all under the writer lock. Lines the file could not hold are appended to
// the ".bad" file first; when that fails nothing is written.
template <class F>
bool Settings::change(F&& edit) {
    // Reading back is forced because the file is rewritten here; the edit works on its own fresh
    // parse and never on model_.
    loaded_ = false;  // read back on the next query, whatever happens
    std::error_code ec;
    fs::create_directories(folder_, ec);
    // err starts out as the folder error, so a failed create_directories is what lastError
    // reports.
    int err = ec.value();
    const bool ok = !ec && UpdateFileLocked(
                               file_,
                               [&](const std::string& old, std::string& out, int& e) {
                                   std::string bad;
                                   // Parsing the contents read under the lock keeps changes that
                                   // another writer made since this object last read the file.
                                   Model m = ParseRegistryText(old, &bad);
                                   if (!bad.empty() && !AppendToFile(file_.string() + kBadSuffix, bad, e))
                                       return false;
                                   edit(m);
                                   out = FormatRegistryText(m);
                                   return true;
                               },
                               err);
    if (!ok) lastError_ = err;
    return ok;
}

void Settings::refresh(bool repair) {
    try {
        const FileStamp now = StampOf(file_);
        // An unchanged stamp means the cached model still matches the file.
        if (loaded_ && now == stamp_) return;
        std::string text, bad;
        FileStamp stamp;
        int err = 0;
        // A missing or unreadable file parses as empty text, and the current stamp is kept so the
        // file is not re-read until it changes.
        if (!ReadWholeFile(file_, text, stamp, err)) stamp = now;
        model_ = ParseRegistryText(text, &bad);
        stamp_ = stamp;
        loaded_ = true;
        // With repair, a no-op change rewrites the file without the bad lines. The nested
        // refresh(false) reads the result without repairing again, and when the change fails,
        // loaded_ is set again so the good lines serve until the stamp changes.
        if (bad.empty() || !repair) return;
        // Move the damaged lines aside and keep the good ones; if the folder
        // cannot be written, the good lines still serve until the file changes.
        if (change([](Model&) {})) refresh(false);
        else loaded_ = true;
    } catch (...) {
        // After any exception the model is empty and the next query reads the file again.
        model_ = {};
        loaded_ = false;
    }
}

bool Settings::keyExists(std::string_view key) {
    std::lock_guard<std::mutex> g(mutex_);
    refresh();
    // A path that only has keys stored below it also counts as existing.
    return keyOrChildren(model_, FoldCase(NormalizeKeyPath(key)));
}

// Locks mutex_ for both the refresh and the lookup; the typed readers go through here and take no
// lock of their own. The result is a copy because a later refresh replaces model_.
std::optional<RegValue> Settings::readValue(std::string_view key, std::string_view name) {
    std::lock_guard<std::mutex> g(mutex_);
    refresh();
    const RegValue* v = findValue(model_, key, name);
    return v ? std::optional<RegValue>(*v) : std::nullopt;
}

bool Settings::valueExists(std::string_view key, std::string_view name) {
    return readValue(key, name).has_value();
}

ValueType Settings::valueType(std::string_view key, std::string_view name) {
    const auto v = readValue(key, name);
    return v ? ValueType(v->type) : ValueType::None;
}

static bool isText(const RegValue& v) {
    return v.type == uint32_t(ValueType::String) || v.type == uint32_t(ValueType::ExpandString);
}

// A Dword reads as signed decimal, so the bytes of 0xFFFFFFFF give "-1"; other non-text types give
// no value.
std::optional<std::string> Settings::getString(std::string_view key, std::string_view name) {
    const auto v = readValue(key, name);
    if (!v) return std::nullopt;
    if (isText(*v)) return v->data;
    if (v->type == uint32_t(ValueType::Dword) && v->data.size() == 4) {
        int32_t n;
        std::memcpy(&n, v->data.data(), 4);
        return std::to_string(n);
    }
    return std::nullopt;
}

std::string Settings::readString(std::string_view key, std::string_view name, std::string_view def) {
    auto s = getString(key, name);
    return s ? std::move(*s) : std::string(def);
}

int32_t Settings::readInt(std::string_view key, std::string_view name, int32_t def) {
    const auto v = readValue(key, name);
    if (!v) return def;
    if (v->type == uint32_t(ValueType::Dword) && v->data.size() == 4) {
        int32_t n;
        std::memcpy(&n, v->data.data(), 4);
        return n;
    }
    // Text must be decimal, blanks around it and one leading "+" or "-" allowed: " +17 " gives 17,
    // while "0x10", "12a" or a number out of range gives DEF.
    if (!isText(*v)) return def;
    std::string_view t = TrimBlanks(v->data);
    if (!t.empty() && t[0] == '+') t.remove_prefix(1);
    int32_t n = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), n);
    return (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size()) ? def : n;
}

std::optional<std::vector<uint8_t>> Settings::readBinary(std::string_view key, std::string_view name) {
    const auto v = readValue(key, name);
    // Text and Dword types give no bytes; any other type gives its raw data.
    if (!v || isText(*v) || v->type == uint32_t(ValueType::Dword)) return std::nullopt;
    return std::vector<uint8_t>(v->data.begin(), v->data.end());
}

std::vector<std::string> Settings::valueNames(std::string_view key) {
    std::lock_guard<std::mutex> g(mutex_);
    refresh();
    std::vector<std::string> names;
    const auto it = model_.keys.find(FoldCase(NormalizeKeyPath(key)));
    if (it != model_.keys.end())
        for (const auto& [n, v] : it->second.values) names.push_back(n);
    return names;
}

std::vector<std::string> Settings::subKeyNames(std::string_view key) {
    std::lock_guard<std::mutex> g(mutex_);
    refresh();
    std::vector<std::string> names;
    const std::string k = FoldCase(NormalizeKeyPath(key));
    // An empty path has no children.
    if (k.empty()) return names;
    // Child names come from the stored spelling. The descendants of one child are adjacent, so
    // only neighbours are compared: A\\B, A\\B\\C and A\\D give B and D.
    for (auto it = model_.keys.lower_bound(k + '\\'); it != model_.keys.end() && atOrBelow(it->first, k); ++it) {
        const std::string& path = it->second.path;
        const size_t end = path.find('\\', k.size() + 1);
        std::string child = path.substr(k.size() + 1, end == std::string::npos ? std::string::npos : end - k.size() - 1);
        if (names.empty() || !EqualNoCase(names.back(), child)) names.push_back(std::move(child));
    }
    return names;
}

bool Settings::writeValue(std::string_view key, std::string_view name, const RegValue& value) {
    std::lock_guard<std::mutex> g(mutex_);
    // NormalizeKeyPath gives an empty path only when no part is left, as for "" or "\\\\".
    const std::string path = NormalizeKeyPath(key);
    if (path.empty()) {
        lastError_ = EINVAL;
        return false;
    }
    return change([&](Model& m) { setValue(ensureKey(m, path), std::string(name), value); });
}

bool Settings::writeString(std::string_view key, std::string_view name, std::string_view text) {
    // Registry strings end at their first NUL.
    return writeValue(key, name, {uint32_t(ValueType::String), std::string(text.substr(0, text.find('\0')))});
}

bool Settings::writeInt(std::string_view key, std::string_view name, int32_t value) {
    // The four bytes of VALUE are stored in host order, as parseData stores dword data.
    return writeValue(key, name, {uint32_t(ValueType::Dword), std::string(reinterpret_cast<const char*>(&value), 4)});
}

bool Settings::writeBinary(std::string_view key, std::string_view name, const void* data, size_t size) {
    // Null DATA writes an empty Binary value.
    return writeValue(key, name,
                      {uint32_t(ValueType::Binary), std::string(static_cast<const char*>(data), data ? size : 0)});
}

bool Settings::createKey(std::string_view key) {
    std::lock_guard<std::mutex> g(mutex_);
    const std::string path = NormalizeKeyPath(key);
    if (path.empty()) {
        lastError_ = EINVAL;
        return false;
    }
    return change([&](Model& m) { ensureKey(m, path); });
}

bool Settings::deleteValue(std::string_view key, std::string_view name) {
    std::lock_guard<std::mutex> g(mutex_);
    refresh();
    // A value that is absent from the cached model needs no write and counts as deleted; the key
    // itself stays even after its last value is deleted.
    if (!findValue(model_, key, name)) return true;
    const std::string k = FoldCase(NormalizeKeyPath(key));
    return change([&](Model& m) {
        const auto it = m.keys.find(k);
        if (it == m.keys.end()) return;
        auto& vals = it->second.values;
        std::erase_if(vals, [&](const auto& nv) { return EqualNoCase(nv.first, name); });
    });
}

bool Settings::deleteKey(std::string_view key) {
    std::lock_guard<std::mutex> g(mutex_);
    const std::string k = FoldCase(NormalizeKeyPath(key));
    if (k.empty()) return true;
    refresh();
    if (!keyOrChildren(model_, k)) return true;
    // Removes the key and every key below it.
    return change([&](Model& m) { std::erase_if(m.keys, [&](const auto& kv) { return atOrBelow(kv.first, k); }); });
}

std::optional<std::string> Settings::readWithFallback(std::string_view key, std::string_view name,
                                                      ValueSource* source) {
    if (source) *source = ValueSource::None;
    if (auto ours = getString(key, name)) {
        if (source) *source = ValueSource::Ours;
        return ours;
    }
    try {
        std::string rest;
        const std::string root = splitRoot(NormalizeKeyPath(key), rest);
        // Only HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER map to a Wine file; every other root gives
        // no value.
        const char* hive = root == "HKEY_LOCAL_MACHINE" ? "system.reg" : root == "HKEY_CURRENT_USER" ? "user.reg" : nullptr;
        if (!hive) return std::nullopt;
        std::string text;
        FileStamp stamp;
        int err = 0;
        if (!ReadWholeFile(winePrefix() / hive, text, stamp, err)) return std::nullopt;
        auto v = FindWineValue(text, rest, name);
        // 64-bit prefixes keep the keys of 32-bit programs under Wow6432Node.
        if (!v && startsNoCase(rest, "software\\")) v = FindWineValue(text, "Software\\Wow6432Node\\" + rest.substr(9), name);
        // Only text values from Wine are returned, and source is set only then.
        if (!v || !isText(*v)) return std::nullopt;
        if (source) *source = ValueSource::Wine;
        return v->data;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace krv
