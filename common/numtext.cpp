#include "numtext.h"

#include <charconv>
#include <cmath>

namespace krv {

// Formats numbers with std::to_chars, which does not depend on the locale.
std::string fixed(double value, int decimals) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    return std::string(buf, r.ptr);
}

std::string integer(long long value) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

// 45.5 gives degrees 45, minutes 30 and seconds 0, so "+45d30m0.00s". Zero and -0.0 both get "+".
std::string dmsText(double v) {
    std::string text = v >= 0 ? "+" : "-";
    double a = std::fabs(v);
    long long deg = (long long)a;
    double minutes = (a - double(deg)) * 60.0;
    long long min = (long long)minutes;
    double sec = (minutes - double(min)) * 60.0;
    std::string secText = fixed(sec, 2);
    // 59.996 seconds round to "60.00", so they become 0.00 and one more minute; a minute count
    // that reaches 60 carries into the degrees.
    if (secText == "60.00") {
        secText = "0.00";
        if (++min == 60) min = 0, ++deg;
    }
    text += integer(deg) + "d" + integer(min) + "m" + secText + "s";
    return text;
}

}  // namespace krv
