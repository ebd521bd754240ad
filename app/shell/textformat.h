// printf-style formatting of message texts and patterns ("%s", "%d",
// "%0.2d", "%0.0f", "%8.6f", ...), type-safe and independent of the user's
// locale: "." is always the decimal separator.
#pragma once
#include <array>
#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

// One argument of FormatText: an integer, a floating-point number or a text.
// Any type with a toStdString() member (QString) is taken as UTF-8 text.
class FmtArg {
public:
    enum class Kind { Int, Float, Text };

    template <std::integral T>
        requires(!std::same_as<T, char> && !std::same_as<T, bool>)
    FmtArg(T v) : kind_(Kind::Int), int_(static_cast<int64_t>(v)), bits_(sizeof(T) <= 4 ? 32 : 64) {}
    FmtArg(bool v) : kind_(Kind::Int), int_(v ? 1 : 0) {}
    FmtArg(char c) : kind_(Kind::Text), text_(1, c) {}
    FmtArg(double v) : kind_(Kind::Float), float_(v) {}
    FmtArg(float v) : kind_(Kind::Float), float_(v) {}
    FmtArg(long double v) : kind_(Kind::Float), float_(static_cast<double>(v)) {}
    FmtArg(const char* s) : kind_(Kind::Text), text_(s ? s : "") {}
    FmtArg(std::string_view s) : kind_(Kind::Text), text_(s) {}
    FmtArg(const std::string& s) : kind_(Kind::Text), text_(s) {}
    template <typename T>
        requires requires(const T& t) {
            { t.toStdString() } -> std::convertible_to<std::string>;
        }
    FmtArg(const T& s) : kind_(Kind::Text), text_(s.toStdString()) {}

    Kind kind() const { return kind_; }
    int64_t asInt() const { return int_; }
    double asFloat() const { return float_; }
    const std::string& asText() const { return text_; }
    int bits() const { return bits_; }

private:
    Kind kind_;
    int64_t int_ = 0;
    double float_ = 0;
    std::string text_;
    int bits_ = 32;
};

// Applies FORMAT to ARGS the way printf does for the conversions d i u x X o
// c s f F e E g G and %%, with the flags "-", "+", " ", "0", width and
// precision (also "*"). Length modifiers (l, h, ...) are accepted and ignored.
// Integers and floating-point numbers convert into each other as the
// conversion asks (truncating); a text given for a number, or a missing
// argument, shows as "%!d(text)" or "%!d(missing)" so that a wrong call is
// visible instead of undefined.
std::string FormatTextArgs(std::string_view format, std::span<const FmtArg> args);

// The arguments are taken by value: fields of the packed records are passed
// straight in, and a reference to one of them would be misaligned.
template <typename... A>
std::string FormatText(std::string_view format, A... args) {
    const std::array<FmtArg, sizeof...(A)> list{FmtArg(args)...};
    return FormatTextArgs(format, list);
}

// The operating system's message for an error code (errno value).
std::string SysErrorMessage(int code);
