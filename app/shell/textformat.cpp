/*
 * Expands a printf-style pattern against a list of typed arguments without going through the C
 * library's formatting. FormatTextArgs walks the pattern once, parses each conversion into a Spec,
 * takes the next argument and hands it to formatInt, formatFloat or formatText, which all finish
 * through pad for width and fill. std::to_chars does the digit work, so the output never depends
 * on the locale. SysErrorMessage is a separate helper that turns an errno value into the system's
 * text.
 */
#include "textformat.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

struct Spec {
    bool left = false, plus = false, space = false, zero = false;
    int width = 0;
    int precision = -1;  // -1: none given
    char conv = 0;
};

// Pads BODY (already holding its sign prefix of length SIGNLEN) to the width.
void pad(std::string& out, const Spec& s, std::string body, size_t signLen, bool zeroAllowed) {
    // Nothing is added when the body already reaches the width. Zero fill goes between the sign
    // and the digits: "%07.2f" with -3.5 gives body "-3.50", n = 2, and then "-003.50". With "-"
    // the spaces go to the right instead, so "-" wins over "0".
    if (static_cast<int>(body.size()) < s.width) {
        size_t n = size_t(s.width) - body.size();
        if (s.left)
            body.append(n, ' ');
        else if (s.zero && zeroAllowed)
            body.insert(signLen, n, '0');
        else
            body.insert(0, n, ' ');
    }
    out += body;
}

std::string signPrefix(bool negative, const Spec& s) {
    if (negative) return "-";
    if (s.plus) return "+";
    if (s.space) return " ";
    return {};
}

void formatInt(std::string& out, const Spec& s, int64_t v, int bits) {
    char buf[32];
    std::string body;
    bool negative = false;
    uint64_t mag;
    int base = 10;
    // Only d and i carry a sign. u, o, x and X print the raw bits: a 32-bit -1 under %u is cut to
    // 32 bits first and prints 4294967295, while a 64-bit -1 prints 18446744073709551615.
    bool isSigned = s.conv == 'd' || s.conv == 'i';
    if (isSigned) {
        negative = v < 0;
        mag = negative ? uint64_t(0) - uint64_t(v) : uint64_t(v);
    } else {
        mag = bits == 32 ? uint64_t(uint32_t(v)) : uint64_t(v);
        base = s.conv == 'o' ? 8 : (s.conv == 'x' || s.conv == 'X') ? 16 : 10;
    }
    auto r = std::to_chars(buf, buf + sizeof buf, mag, base);
    std::string digits(buf, r.ptr);
    if (s.conv == 'X')
        for (char& c : digits) c = char(std::toupper(static_cast<unsigned char>(c)));
    // A given precision is the minimum digit count: "%.3x" of 255 gives "0ff", and "%.0d" of 0
    // prints no digits at all.
    if (s.precision >= 0) {
        if (s.precision == 0 && mag == 0) digits.clear();
        if (static_cast<int>(digits.size()) < s.precision)
            digits.insert(0, size_t(s.precision) - digits.size(), '0');
    }
    std::string sign = isSigned ? signPrefix(negative, s) : std::string();
    // As in printf, the "0" flag is dropped once a precision is given, so "%05.3d" pads with
    // spaces.
    pad(out, s, sign + digits, sign.size(), s.precision < 0);
}

void formatFloat(std::string& out, const Spec& s, double v) {
    char lower = char(std::tolower(static_cast<unsigned char>(s.conv)));
    bool upper = s.conv != lower;
    // signbit is used rather than v < 0, so -0.0 keeps its minus sign.
    bool negative = std::signbit(v);
    std::string sign = signPrefix(negative, s);
    double mag = std::fabs(v);
    std::string digits;
    if (!std::isfinite(v)) {
        digits = std::isnan(v) ? "nan" : "inf";
    } else {
        int precision = s.precision < 0 ? 6 : s.precision;
        std::chars_format fmt = lower == 'f'   ? std::chars_format::fixed
                                : lower == 'e' ? std::chars_format::scientific
                                               : std::chars_format::general;
        // A %g precision of 0 counts as 1, as printf treats it.
        if (lower == 'g' && precision == 0) precision = 1;
        char buf[400];
        auto r = std::to_chars(buf, buf + sizeof buf, mag, fmt, precision);
        digits.assign(buf, r.ptr);
    }
    if (upper)
        for (char& c : digits) c = char(std::toupper(static_cast<unsigned char>(c)));
    pad(out, s, sign + digits, sign.size(), std::isfinite(v));
}

void formatText(std::string& out, const Spec& s, std::string text) {
    // A precision cuts the text to that many bytes, so "%.2s" of "abc" gives "ab". Text is never
    // zero-filled.
    if (s.precision >= 0 && static_cast<int>(text.size()) > s.precision) text.resize(size_t(s.precision));
    pad(out, s, std::move(text), 0, false);
}

// A number given for %s: its plain decimal form.
std::string plainNumber(const FmtArg& a) {
    // Integers print in plain decimal. Doubles print in the shortest form to_chars gives that
    // reads back to the same value, so 0.1 prints as "0.1".
    char buf[64];
    auto r = a.kind() == FmtArg::Kind::Int ? std::to_chars(buf, buf + sizeof buf, a.asInt())
                                           : std::to_chars(buf, buf + sizeof buf, a.asFloat());
    return std::string(buf, r.ptr);
}

}  // namespace

std::string FormatTextArgs(std::string_view f, std::span<const FmtArg> args) {
    std::string out;
    out.reserve(f.size() + 16);
    size_t next = 0;
    auto take = [&]() -> const FmtArg* { return next < args.size() ? &args[next++] : nullptr; };
    // When the argument for "*" is missing or is a text, the target keeps its value: width 0 or
    // precision 0.
    auto takeInt = [&](int& target) {
        const FmtArg* a = take();
        if (a && a->kind() != FmtArg::Kind::Text)
            target = a->kind() == FmtArg::Kind::Int ? int(a->asInt()) : int(a->asFloat());
    };
    size_t i = 0;
    while (i < f.size()) {
        char c = f[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        size_t start = i++;
        if (i < f.size() && f[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        Spec s;
        for (; i < f.size(); ++i) {
            char fl = f[i];
            if (fl == '-') s.left = true;
            else if (fl == '+') s.plus = true;
            else if (fl == ' ') s.space = true;
            else if (fl == '0') s.zero = true;
            else if (fl == '#') {}
            else break;
        }
        if (i < f.size() && f[i] == '*') {
            takeInt(s.width);
            // A negative "*" width means left alignment with its absolute value. A negative "*"
            // precision stays negative and so counts as no precision.
            if (s.width < 0) {
                s.left = true;
                s.width = -s.width;
            }
            ++i;
        } else {
            while (i < f.size() && f[i] >= '0' && f[i] <= '9') s.width = s.width * 10 + (f[i++] - '0');
        }
        if (i < f.size() && f[i] == '.') {
            ++i;
            s.precision = 0;
            if (i < f.size() && f[i] == '*') {
                takeInt(s.precision);
                ++i;
            } else {
                while (i < f.size() && f[i] >= '0' && f[i] <= '9')
                    s.precision = s.precision * 10 + (f[i++] - '0');
            }
        }
        while (i < f.size() && std::strchr("hlLqjzt", f[i])) ++i;
        if (i >= f.size()) {  // a dangling "%...": kept as written
            out.append(f.substr(start));
            break;
        }
        s.conv = f[i++];
        if (!std::strchr("diuxXocsfFeEgG", s.conv)) {  // unknown conversion: kept as written
            out.append(f.substr(start, i - start));
            continue;
        }
        // A text given for a number is still consumed, so the following conversions keep their own
        // arguments.
        const FmtArg* a = take();
        if (!a) {
            out += std::string("%!") + s.conv + "(missing)";
            continue;
        }
        switch (s.conv) {
        case 's':
            formatText(out, s, a->kind() == FmtArg::Kind::Text ? a->asText() : plainNumber(*a));
            break;
        case 'c':
            if (a->kind() == FmtArg::Kind::Text)
                formatText(out, s, a->asText().substr(0, 1));
            else
                formatText(out, s, std::string(1, char(a->asInt())));
            break;
        case 'f': case 'F': case 'e': case 'E': case 'g': case 'G':
            if (a->kind() == FmtArg::Kind::Text)
                out += std::string("%!") + s.conv + "(text)";
            else
                formatFloat(out, s, a->kind() == FmtArg::Kind::Float ? a->asFloat() : double(a->asInt()));
            break;
        default:
            if (a->kind() == FmtArg::Kind::Text) {
                out += std::string("%!") + s.conv + "(text)";
            } else {
                int64_t v = a->asInt();
                // A double under an integer conversion is truncated toward zero: 3.9 gives 3 and
                // -3.9 gives -3. NaN, the infinities and values beyond about ±9.2e18 become 0
                // rather than overflowing the cast.
                if (a->kind() == FmtArg::Kind::Float) {
                    double d = std::trunc(a->asFloat());
                    v = std::isfinite(d) && std::fabs(d) < 9.2e18 ? int64_t(d) : 0;
                }
                // Doubles count as 64-bit here, so %u of -1.0 prints 18446744073709551615.
                formatInt(out, s, v, a->kind() == FmtArg::Kind::Int ? a->bits() : 64);
            }
        }
    }
    return out;
}

namespace {
// strerror_r comes in two flavours: GNU returns the message (which may or may
// not be the buffer), POSIX returns 0 and fills the buffer.
[[maybe_unused]] const char* errorText(const char* result, const char*) { return result; }
// GNU strerror_r returns char* and POSIX returns int. Overload resolution picks the matching
// errorText, and a POSIX failure yields null, which falls back to "Unknown error" and the code.
[[maybe_unused]] const char* errorText(int result, const char* buf) { return result == 0 ? buf : nullptr; }
}  // namespace

std::string SysErrorMessage(int code) {
    char buf[256] = {};
    const char* msg = errorText(strerror_r(code, buf, sizeof buf), buf);
    return msg ? std::string(msg) : "Unknown error " + std::to_string(code);
}
