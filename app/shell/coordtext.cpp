#include "coordtext.h"

#include "textformat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// Beyond this no value is an angle; it also keeps the degrees inside int64.
constexpr double kMaxFormattable = 1e9;

// |value| as whole degrees, whole minutes and seconds rounded to the two
// decimals they are written with. Seconds that round to 60.00 carry into the
// minutes, and 60 minutes carry into the degrees, so that no text ever shows
// 60 seconds or 60 minutes.
struct Dms {
    long long degrees;
    int minutes;
    double seconds;
};

Dms toDms(double magnitude) {
    double d = std::trunc(magnitude);
    double minutes = (magnitude - d) * 60;
    int m = static_cast<int>(std::trunc(minutes));
    double s = (minutes - m) * 60;
    if (FormatText("%0.2f", s) == "60.00") {
        s = 0;
        if (++m == 60) {
            m = 0;
            d += 1;
        }
    }
    return {static_cast<long long>(d), m, s};
}

bool formattable(double value) { return std::isfinite(value) && std::fabs(value) < kMaxFormattable; }

}  // namespace

std::string FormatLatLon(int kind, double value) {
    if (!formattable(value)) return {};
    bool latitude = kind == CoordLatitude;
    bool negative = value < 0;
    const char* hemisphere = latitude ? (negative ? "S" : "N") : (negative ? "W" : "E");
    Dms p = toDms(std::fabs(value));
    return FormatText(latitude ? "%s%.2d\u00B0 %.2d' %02.2f\"" : "%s%.3d\u00B0 %.2d' %02.2f\"", hemisphere,
                      p.degrees, p.minutes, p.seconds);
}

std::string FormatCoordinate(int mode, double value) {
    if (!formattable(value)) return {};
    const char* sign = value < 0 ? "-" : "+";
    double magnitude = std::fabs(value);
    if (mode == 1) {
        Dms p = toDms(magnitude);
        return FormatText("%s%0.2d:%0.2d:%0.2f", sign, p.degrees, p.minutes, p.seconds);
    }
    // Degrees and decimal minutes: written with six decimals and cut to three,
    // so the minutes are truncated, not rounded, to three decimals.
    auto degrees = static_cast<long long>(std::trunc(magnitude));
    std::string minutes = FormatText("%0.6f", (magnitude - double(degrees)) * 60);
    minutes.resize(minutes.size() - 3);
    if (minutes == "60.000") {  // rounding at the sixth decimal reached a whole degree
        ++degrees;
        minutes = "0.000";
    }
    return FormatText("%s%0.2d:%s", sign, degrees, minutes);
}

namespace {

bool isBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 32; }

void trim(std::string& t) {
    size_t b = 0, e = t.size();
    while (b < e && isBlankOrControl(t[b])) ++b;
    while (e > b && isBlankOrControl(t[e - 1])) --e;
    t = t.substr(b, e - b);
}

void dropTrailingColon(std::string& t) {
    if (!t.empty() && t.back() == ':') t.pop_back();
}

bool onlyChars(std::string_view t, const char* allowed) {
    return std::all_of(t.begin(), t.end(), [&](char c) { return c != '\0' && std::strchr(allowed, c); });
}

// A decimal number: an optional sign, digits with at most one point, at least
// one digit. A leading point reads as "0." and a trailing point is dropped.
std::optional<double> readDecimal(std::string_view t) {
    bool negative = false;
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    if (t.empty() || std::count(t.begin(), t.end(), '.') > 1 || !onlyChars(t, "0123456789.") ||
        t.find_first_of("0123456789") == std::string_view::npos)
        return std::nullopt;
    std::string number(t);
    if (number.front() == '.') number.insert(0, "0");
    if (number.back() == '.') number.pop_back();
    double v = 0;
    auto r = std::from_chars(number.data(), number.data() + number.size(), v, std::chars_format::fixed);
    if (r.ec != std::errc() || r.ptr != number.data() + number.size()) return std::nullopt;
    return negative ? -v : v;
}

// A minutes or seconds field: "+", ",", "." and digits; a comma is a point.
std::optional<double> readFraction(std::string field) {
    if (field.empty() || !onlyChars(field, "+,.0123456789")) return std::nullopt;
    std::replace(field.begin(), field.end(), ',', '.');
    return readDecimal(field);
}

// The hemisphere letter or sign at the start becomes "+" or "-". Returns true
// for a negative value.
bool takeSign(std::string& t) {
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(t[0])));
    if (c == '+' || c == 'E' || c == 'N') {
        t[0] = '+';
    } else if (c == '-' || c == 'S' || c == 'W') {
        t[0] = '-';
        return true;
    }
    return false;
}

std::vector<std::string> splitFields(const std::string& t) {
    std::vector<std::string> fields(1);
    for (char c : t) {
        if (c == ':')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

int parse(std::string_view text, double& value, bool isLongitude) {
    if (text.empty()) return CoordEmpty;
    const double limit = isLongitude ? 180 : 90;

    std::string t(text);
    trim(t);
    dropTrailingColon(t);
    if (!t.empty()) {
        if (t[0] == 'N' || t[0] == 'n') t[0] = '+';
        else if (t[0] == 'S' || t[0] == 's') t[0] = '-';
    }
    // Unit markers become separators: d m s ' " * and the degree sign, as the
    // single bytes 0xB0 / 0xF8 of the old code pages or as UTF-8 "°".
    std::string u;
    for (size_t i = 0; i < t.size(); ++i) {
        auto c = static_cast<unsigned char>(t[i]);
        if (c == 0xC2 && i + 1 < t.size() && static_cast<unsigned char>(t[i + 1]) == 0xB0) {
            u += ':';
            ++i;
        } else if (c == 0xB0 || c == 0xF8 || (c != 0 && std::strchr("dDmMsS'\"*", t[i]))) {
            u += ':';
        } else {
            u += t[i];
        }
    }
    trim(u);
    dropTrailingColon(u);
    std::erase_if(u, [](char c) { return c == ' ' || c == '\t'; });
    if (u.empty()) return CoordInternal;

    auto colons = std::count(u.begin(), u.end(), ':');
    if (colons > 2) return CoordFieldCount;
    bool negative = takeSign(u);

    if (colons == 0) {
        if (!onlyChars(u, "+,-.0123456789")) return CoordBadDecimal;
        std::replace(u.begin(), u.end(), ',', '.');
        std::optional<double> v = readDecimal(u);
        if (!v) return CoordBadDecimal;
        if (std::fabs(*v) > limit) return CoordDecimalRange;
        value = *v;
        return CoordOk;
    }

    std::vector<std::string> fields = splitFields(u);
    std::string_view deg = fields[0];
    if (deg.empty() || !onlyChars(deg, "+-0123456789")) return CoordBadDegrees;
    if (deg[0] == '+' || deg[0] == '-') deg.remove_prefix(1);
    if (deg.empty() || !onlyChars(deg, "0123456789")) return CoordBadDegrees;
    std::optional<double> degrees = readDecimal(deg);
    if (!degrees) return CoordBadDegrees;
    if (*degrees > limit) return CoordDegreesRange;

    std::optional<double> minutes = readFraction(fields[1]);
    if (!minutes) return CoordBadMinutes;
    if (*minutes >= 60.5) return CoordMinutesRange;
    if (*minutes >= 60) *minutes = 59.9999;

    double seconds = 0;
    if (fields.size() == 3) {
        std::optional<double> s = readFraction(fields[2]);
        if (!s) return CoordBadSeconds;
        if (*s >= 60) return CoordSecondsRange;
        seconds = *s;
    }

    double v = *degrees + *minutes / 60 + seconds / 3600;
    // Whole degrees within the limit can still add up to more (90:30 as a
    // latitude); such a point does not exist.
    if (v > limit) return CoordDegreesRange;
    value = negative ? -v : v;
    return CoordOk;
}

}  // namespace

int ParseCoordinate(std::string_view text, double& value, bool isLongitude) {
    value = 0;
    return parse(text, value, isLongitude);
}
