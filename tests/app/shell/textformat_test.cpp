/*
 * Tests FormatText, a printf-style formatter with typed arguments, against what printf prints. The
 * cases cover flags, widths, precisions, star widths and length modifiers for integers, floats and
 * texts, and numbers converted to the type a conversion asks for. Wrong calls give visible markers
 * instead of crashing, and the decimal point stays a dot under any locale. SysErrorMessage is
 * compared with strerror.
 */
#include "shell/textformat.h"

#include <QString>
#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <string>

namespace {

TEST(FormatText, IntegersAsPrintfWritesThem) {
    EXPECT_EQ(FormatText("%d|%i|%u", 42, -7, 3u), "42|-7|3");
    // Precision 2 pads with zeros, so 5 gives 05.
    EXPECT_EQ(FormatText("%0.2d:%0.2d", 5, 12), "05:12");
    EXPECT_EQ(FormatText("%.3d|%0.2d", 7, -5), "007|-05");
    // %05d of -42 puts the sign first: -0042 is five characters in all.
    EXPECT_EQ(FormatText("[%5d][%-5d][%05d][%+d][% d]", 42, 42, -42, 5, 5), "[   42][42   ][-0042][+5][ 5]");
    EXPECT_EQ(FormatText("%x %X %o", 255, 255, 8), "ff FF 10");
    EXPECT_EQ(FormatText("%x", -1), "ffffffff");                   // a 32-bit value stays 32-bit
    // A 64-bit -1 prints sixteen f's, so the width follows the argument's type.
    EXPECT_EQ(FormatText("%x", int64_t(-1)), "ffffffffffffffff");
    EXPECT_EQ(FormatText("%d", INT64_MIN), "-9223372036854775808");
    // * takes the width from the argument before the value: 4 then 7 gives three blanks and 7, and
    // %-*d with 3 then 1 pads on the right.
    EXPECT_EQ(FormatText("%*d|%-*d|", 4, 7, 3, 1), "   7|1  |");
    EXPECT_EQ(FormatText("%ld %lld %hd", 1L, 2LL, short(3)), "1 2 3");
}

TEST(FormatText, FloatsAsPrintfWritesThem) {
    // 2.5 rounds to 2 and 3.5 to 4, as printf does, and -0.4 keeps its sign as -0.
    EXPECT_EQ(FormatText("%0.0f %0.0f %0.0f", 2.5, 3.5, -0.4), "2 4 -0");
    EXPECT_EQ(FormatText("%8.6f|%6.0f|%4.0f", 47.5, 12.4, 250.0), "47.500000|    12| 250");
    // A width of 2 is narrower than the result, so 5.50 stays four characters wide.
    EXPECT_EQ(FormatText("%02.2f|%02.2f", 5.5, 0.0), "5.50|0.00");
    EXPECT_EQ(FormatText("%f", 1.0 / 3), "0.333333");
    EXPECT_EQ(FormatText("%08.2f|%+.1f", -3.14159, 2.0), "-0003.14|+2.0");
    EXPECT_EQ(FormatText("%.2f", 2.675), "2.67");  // 2.675 is 2.67499999... in binary
    EXPECT_EQ(FormatText("%e|%.2E", 12345.678, 0.000123), "1.234568e+04|1.23E-04");
    EXPECT_EQ(FormatText("%g|%G|%g", 0.0001, 1e-10, 123456789.0), "0.0001|1E-10|1.23457e+08");
    // NaN and infinity print as lower-case words and are padded like numbers.
    EXPECT_EQ(FormatText("%5.1f|%f", NAN, -INFINITY), "  nan|-inf");
}

TEST(FormatText, TextsAndMixedArguments) {
    EXPECT_EQ(FormatText("%s and %s", "abc", std::string("def")), "abc and def");
    EXPECT_EQ(FormatText("[%5s][%-5s][%.2s]", "abc", "abc", "abc"), "[  abc][abc  ][ab]");
    // A QString is written out as UTF-8.
    EXPECT_EQ(FormatText("%s", QString::fromUtf8("M\u00FCnchen")), "M\u00FCnchen");
    EXPECT_EQ(FormatText("%c%c", 'A', 66), "AB");
    EXPECT_EQ(FormatText("100%% of %s", "it"), "100% of it");
    // numbers convert to what the conversion asks
    EXPECT_EQ(FormatText("%s|%s", 12, 2.5), "12|2.5");
    // %d of 2.7 truncates to 2, and %f of the int 3 prints 3.000000.
    EXPECT_EQ(FormatText("%d|%f", 2.7, 3), "2|3.000000");
}

TEST(FormatText, WrongCallsShowInsteadOfCrashing) {
    // Each missing argument shows as %!<conversion>(missing), and the rest of the text is kept.
    EXPECT_EQ(FormatText("%d and %s"), "%!d(missing) and %!s(missing)");
    // Text given to a number conversion shows as %!<conversion>(text).
    EXPECT_EQ(FormatText("%d|%f", "x", "y"), "%!d(text)|%!f(text)");
    // An unknown conversion and a trailing % are copied unchanged.
    EXPECT_EQ(FormatText("%y|50%", 1), "%y|50%");
    // A null C string prints nothing.
    EXPECT_EQ(FormatText("%s", static_cast<const char*>(nullptr)), "");
    EXPECT_EQ(FormatText("a", 1, 2), "a");  // extra arguments are ignored
}

TEST(FormatText, IgnoresTheLocale) {
    std::string saved = std::setlocale(LC_ALL, nullptr);
    // Skipped where the locale isn't installed; under it, the C library would use a comma as the
    // decimal point.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE.UTF-8 locale on this machine";
    std::string text = FormatText("%0.2f %8.6f %e %g", 1.5, 47.5, 1500.0, 0.25);
    // The locale is restored before checking, so later tests run under the saved locale.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(text, "1.50 47.500000 1.500000e+03 0.25");
}

TEST(SysErrorMessage, IsTheSystemsText) {
    EXPECT_EQ(SysErrorMessage(ENOENT), std::strerror(ENOENT));
    EXPECT_EQ(SysErrorMessage(EACCES), std::strerror(EACCES));
    // An unknown code still gives some text, never an empty string.
    EXPECT_FALSE(SysErrorMessage(99999).empty());
}

}  // namespace
