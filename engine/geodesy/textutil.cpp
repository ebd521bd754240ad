// Text utilities of the engine: the coordinate parser and the string hash.
#include "navengine.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace {

// ParseLat result codes.
enum : int {
    kOk = 0,
    kEmpty = 1,
    kBadDecimal = 2,
    kDecimalRange = 5,
    kBadDegrees = 6,
    kBadMinutes = 7,
    kBadSeconds = 8,
    kDegreesRange = 9,
    kMinutesRange = 10,
    kSecondsRange = 11,
    kNothingLeft = 12,
    kTooManyFields = 13,
};

constexpr unsigned char kDegreeSign = 0xB0;  // "°" in the single-byte character set

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Degree sign, minute and second marks and the d/m letters all separate fields.
bool isFieldMark(unsigned char c) {
    return c == 'd' || c == 'D' || c == 'm' || c == 'M' || c == '\'' || c == '*' || c == '"' ||
           c == kDegreeSign;
}

void removeTrailingColon(char* text) {
    size_t n = std::strlen(text);
    if (n > 0 && text[n - 1] == ':') text[n - 1] = '\0';
}

// Steps shared by every form: marks become ":", blanks, quotes and the seconds
// marker go (an S in front stays as the hemisphere letter). A UTF-8 degree
// sign counts as one mark.
void normalise(char* text) {
    removeTrailingColon(text);
    size_t w = 0;
    for (size_t r = 0; text[r]; ++r) {
        unsigned char c = static_cast<unsigned char>(text[r]);
        if (c == 0xC2 && static_cast<unsigned char>(text[r + 1]) == kDegreeSign) {
            ++r;
            c = kDegreeSign;
        }
        text[w++] = isFieldMark(c) ? ':' : char(c);
    }
    text[w] = '\0';
    while (w > 0) {
        unsigned char c = static_cast<unsigned char>(text[w - 1]);
        if (c > 32 && c < 128) break;
        text[--w] = '\0';
    }
    removeTrailingColon(text);
    w = 0;
    for (size_t r = 0; text[r]; ++r) {
        char c = text[r];
        if (c == ' ' || c == '\t' || c == '"') continue;
        if ((c == 's' || c == 'S') && w > 0) continue;
        text[w++] = c;
    }
    text[w] = '\0';
}

// +1 for N, E or "+", -1 for S, W or "-" (letters in either case), 0 otherwise.
int hemisphereSign(char c) {
    switch (c) {
    case '+': case 'N': case 'n': case 'E': case 'e': return 1;
    case '-': case 'S': case 's': case 'W': case 'w': return -1;
    default: return 0;
    }
}

// Reads an unsigned decimal number that fills TEXT: digits with at most one
// "." (a "," already turned into "."), after one leading "+" when PLUS allows
// it. With INTEGER only digits are allowed.
bool readNumber(std::string_view text, bool integer, bool plus, double* value) {
    if (plus && !text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text == ".") return false;
    for (char c : text)
        if (!isDigit(c) && (integer || c != '.')) return false;
    const char* end = text.data() + text.size();
    auto res = std::from_chars(text.data(), end, *value, std::chars_format::fixed);
    return res.ec == std::errc() && res.ptr == end;
}

// Checks that TOKEN holds only characters of ALLOWED (commas become points)
// and reads it.
bool readField(char* token, const char* allowed, bool integer, double* value) {
    for (char* p = token; *p; ++p) {
        if (!isDigit(*p) && !std::strchr(allowed, *p)) return false;
        if (*p == ',') *p = '.';
    }
    return readNumber(token, integer, true, value);
}

int parseDecimal(char* text, double limit, double* out) {
    const int sign = hemisphereSign(text[0]);
    if (sign != 0) text[0] = sign > 0 ? '+' : '-';
    for (char* p = text; *p; ++p) {
        if (!isDigit(*p) && *p != '+' && *p != '-' && *p != '.' && *p != ',') return kBadDecimal;
        if (*p == ',') *p = '.';
    }
    // One sign in front at most, then the number.
    const char* digits = text + (sign != 0 ? 1 : 0);
    double value = 0;
    if (!readNumber(digits, false, false, &value)) return kBadDecimal;
    value *= sign < 0 ? -1.0 : 1.0;
    if (std::fabs(value) > limit) return kDecimalRange;
    *out = value;
    return kOk;
}

int parseFields(char* text, int separators, double limit, double* out) {
    const int sign = hemisphereSign(text[0]);
    char* p = text;
    if (sign != 0) {
        text[0] = sign > 0 ? '+' : '-';
        ++p;
    }
    char* fields[3] = {p, nullptr, nullptr};
    for (int f = 1; f <= separators; ++f) {
        char* colon = std::strchr(fields[f - 1], ':');
        *colon = '\0';
        fields[f] = colon + 1;
    }
    double degrees = 0, minutes = 0, seconds = 0;
    if (!*fields[0] || !readField(fields[0], "+-", true, &degrees)) return kBadDegrees;
    if (degrees > limit) return kDegreesRange;
    const bool minutesDecimal = separators == 1;
    if (!*fields[1] || !readField(fields[1], minutesDecimal ? "+.," : "+", !minutesDecimal, &minutes))
        return kBadMinutes;
    if (minutes >= 60) return kMinutesRange;
    if (separators == 2) {
        if (!*fields[2] || !readField(fields[2], "+.,", false, &seconds)) return kBadSeconds;
        if (seconds >= 60) return kSecondsRange;
    }
    const double value = degrees + minutes / 60.0 + seconds / 3600.0;
    // Minutes and seconds must not carry the whole value past the pole or the
    // date line either.
    if (value > limit) return kDegreesRange;
    *out = sign < 0 ? -value : value;
    return kOk;
}

int parse(char* text, double* out, int isLongitude) {
    if (!text || !*text) return kEmpty;
    normalise(text);
    if (!*text) return kNothingLeft;
    int separators = 0;
    for (const char* p = text + 1; *p; ++p) separators += *p == ':';
    const double limit = isLongitude ? 180.0 : 90.0;
    if (separators == 0) return parseDecimal(text, limit, out);
    if (separators > 2) return kTooManyFields;
    return parseFields(text, separators, limit, out);
}

}  // namespace

extern "C" {

KRV_API int KRV_STDCALL ParseLat(char* text, double* out, int isLongitude) {
    double value = 0;
    const int code = parse(text, &value, isLongitude);
    if (out) *out = code == kOk ? value : 0.0;
    return code;
}

KRV_API uint32_t KRV_STDCALL PjwHash(const char* text) {
    if (!text) return 0;
    uint32_t h = 0;
    for (const char* p = text; *p; ++p) {
        h = (h << 4) + uint32_t(int32_t(static_cast<signed char>(*p)));
        const uint32_t g = h & 0xF0000000u;
        if (g != 0) h = (h ^ (g >> 24)) & ~g;
    }
    return h;
}

}  // extern "C"
