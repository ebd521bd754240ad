/*
 * Converts chart colours between their INI texts, the 0x00BBGGRR integer and QColor, and reads and
 * writes them in COMPASS.INI through the profile class. A read opens the file and falls back to
 * the index's default text when the key is missing or unreadable. SchemePalette adds a per-index
 * cache, so a drawing reads each colour once. Writing always goes through SchemeColorText, so
 * named colours come out in the standard spelling and all others as "$" and eight hex digits.
 */
#include "chartscheme.h"

#include "profile.h"
#include "settings.h"

#include <cctype>
#include <charconv>
#include <string>

// Values are 0x00BBGGRR, so clRed is 0x0000FF and clBlue 0xFF0000; SchemeColorText looks a value
// up here first, in this order.
const NamedSchemeColor StandardSchemeColors[16] = {
    {"clBlack", "Black", 0x000000},   {"clMaroon", "Maroon", 0x000080}, {"clGreen", "Green", 0x008000},
    {"clOlive", "Olive", 0x008080},   {"clNavy", "Navy", 0x800000},     {"clPurple", "Purple", 0x800080},
    {"clTeal", "Teal", 0x808000},     {"clGray", "Gray", 0x808080},     {"clSilver", "Silver", 0xC0C0C0},
    {"clRed", "Red", 0x0000FF},       {"clLime", "Lime", 0x00FF00},     {"clYellow", "Yellow", 0x00FFFF},
    {"clBlue", "Blue", 0xFF0000},     {"clFuchsia", "Fuchsia", 0xFF00FF}, {"clAqua", "Aqua", 0xFFFF00},
    {"clWhite", "White", 0xFFFFFF},
};

namespace {

// Further names a hand-written scheme may use; written back as the names
// above where they share a value.
struct ColorName {
    const char* name;
    SchemeColor value;
};
// clLtGray and clDkGray share values with clSilver and clGray and are written back under those
// names; the other four have no standard name and come back as "$" text, e.g. clCream as
// "$00F0FBFF".
constexpr ColorName kMoreNames[] = {
    {"clLtGray", 0xC0C0C0}, {"clDkGray", 0x808080},   {"clMoneyGreen", 0xC0DCC0},
    {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0},
};

bool sameName(std::string_view a, std::string_view b) {
    // Compares byte by byte through tolower, so "CLRED" matches "clRed"; the unsigned char casts
    // keep tolower defined for bytes above 127.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string trimmed(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
    return std::string(text.substr(b, e - b));
}

std::string sectionOf(int scheme) { return "Scheme" + std::to_string(scheme); }

}  // namespace

std::string CompassIniPath() { return (krv::Settings::DefaultFolder() / "COMPASS.INI").string(); }

std::string SchemeColorText(SchemeColor color) {
    // Dropping the high byte gives values that differ only there the same text.
    color &= 0xFFFFFF;
    for (const NamedSchemeColor& c : StandardSchemeColors)
        if (c.value == color) return c.name;
    static const char digits[] = "0123456789ABCDEF";
    std::string out = "$";
    // Eight digits from the top nibble down; after the mask the first two are always 0, so
    // 0x888888 gives "$00888888".
    for (int shift = 28; shift >= 0; shift -= 4) out += digits[(uint32_t(color) >> shift) & 0xF];
    return out;
}

std::optional<SchemeColor> ParseSchemeColor(std::string_view raw) {
    const std::string text = trimmed(raw);
    if (text.empty()) return std::nullopt;
    for (const NamedSchemeColor& c : StandardSchemeColors)
        if (sameName(text, c.name)) return c.value;
    for (const ColorName& c : kMoreNames)
        if (sameName(text, c.name)) return c.value;
    std::string_view digits = text;
    int base = 10;
    if (digits.front() == '$') {
        digits.remove_prefix(1);
        base = 16;
    } else if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.remove_prefix(2);
        base = 16;
    }
    // A bare "0x" skipped the hex branch through its size > 2 test and fails here in from_chars at
    // the x. Ten digits cannot overflow uint64_t and cover every 32-bit decimal, and the
    // 0xFFFFFFFF test below rejects larger numbers. A sign is refused because from_chars reads an
    // unsigned value.
    if (digits.empty() || digits.size() > 10) return std::nullopt;
    uint64_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    // The digits must be used up completely: "12abc" gives nothing.
    if (ec != std::errc() || end != digits.data() + digits.size() || value > 0xFFFFFFFFu) return std::nullopt;
    // The high byte chooses among palettes, not colours: the colour is the rest.
    return SchemeColor(value & 0xFFFFFF);
}

std::string DefaultSchemeColorText(int index) {
    switch (index) {
    case 0:
    case 9: return "clBlack";
    case 1: return "clLime";
    case 2: return "clBlue";
    case 3: return "clRed";
    case 4: return "clGreen";
    case 5: return "clMaroon";
    case 6: return "clOlive";
    case 7: return "clSilver";
    case 8: return "clTeal";
    case 10: return "clAqua";
    case -1:
    case -2: return "clWhite";
    // Every text here is a standard name or the "0x" form, so ParseSchemeColor accepts each one,
    // which GetSchemeColor relies on when it dereferences.
    default: return "0x00888888";
    }
}

SchemeColor GetSchemeColor(int scheme, int index) {
    // Each call opens the file anew; SchemePalette avoids repeating this for an index.
    krv::Profile ini(CompassIniPath());
    if (const std::optional<std::string> text = ini.getString(sectionOf(scheme), std::to_string(index)))
        if (const std::optional<SchemeColor> c = ParseSchemeColor(*text)) return *c;
    return *ParseSchemeColor(DefaultSchemeColorText(index));
}

bool SetSchemeColor(int scheme, int index, SchemeColor color, int* error) {
    krv::Profile ini(CompassIniPath());
    const bool ok = ini.writeString(sectionOf(scheme), std::to_string(index), SchemeColorText(color));
    // ERROR is optional; when given it is set to 0 on success.
    if (error) *error = ok ? 0 : ini.lastError();
    return ok;
}

// Red sits in the low byte and blue in the third, matching 0x00BBGGRR.
QColor SchemeQColor(SchemeColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

SchemeColor FromQColorValue(const QColor& c) { return SchemeColor(c.red() | c.green() << 8 | c.blue() << 16); }

QColor SchemePalette::operator()(int index) {
    // Once an index is cached, later changes to the file are not seen through this palette.
    const auto it = cache_.find(index);
    if (it != cache_.end()) return it->second;
    const QColor c = SchemeQColor(GetSchemeColor(scheme_, index));
    cache_.emplace(index, c);
    return c;
}
