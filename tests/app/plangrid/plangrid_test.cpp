/*
 * Checks how PlanGridRow turns one PlanItem and its row number into the text columns of a plan
 * grid, rounding and grouping numbers by a NumberStyle, and how PlanTypeLabel and GroupedNumber
 * format single values.
 */
#include "plangrid.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(PlanGrid, ColumnTexts) {
    PlanItem p;
    std::memset(&p, 0, sizeof p);
    p.Type = NAV_VOR;
    std::strcpy(p.Id, "SEA");
    std::strcpy(p.Name, "SEATTLE");
    p.Freq = 117.95;
    p.Lat = -33.5;
    p.Lon = 151.25;
    p.Heading = 123.45;
    p.LegDist = 1234.56;
    p.TotalDist = 1234567.89;
    p.LegTime = 59.96;
    p.Alt = 9499.6;
    p.WindSpeed = 12.4;
    p.WindDir = 270;
    p.GroundSpeed = 123456;
    // The first string is the group separator and the second the decimal separator, as 1.234,6
    // shows.
    const NumberStyle de{".", ","};
    auto c = PlanGridRow(p, 3, de);
    EXPECT_EQ(c[0], "3");
    EXPECT_EQ(c[1], "SEATTLE");
    EXPECT_EQ(c[3], "VOR");
    EXPECT_EQ(c[4], "118,00");
    EXPECT_EQ(c[7], "123,5");  // the decimal separator of the style, like the other numbers
    EXPECT_EQ(c[8], "1.234,6");
    EXPECT_EQ(c[9], "1.234.567,9");
    EXPECT_EQ(c[10], "60,0");
    EXPECT_EQ(c[14], "9500");
    EXPECT_EQ(c[15], "12");
    EXPECT_EQ(c[17], "123.500");
    // Only the hemisphere letter is checked: negative latitude gives S, positive longitude gives
    // E.
    EXPECT_EQ(c[5].substr(0, 1), "S");
    EXPECT_EQ(c[6].substr(0, 1), "E");

    // NDB types get one decimal and VOR types two, while ILS, airport and fix types show n/a
    // whatever the frequency.
    struct { int type; double freq; const char* text; } freqs[] = {
        {NAV_NDB, 385, "385.0"}, {NAV_STAR_NDB, 1234.56, "1,235.0"}, {NAV_SID_VOR, 113.9, "113.90"},
        {NAV_ILS, 110.3, " n/a "}, {NAV_APT, 0, " n/a "}, {NAV_FIX, 0, " n/a "}};
    for (auto f : freqs) {
        p.Type = f.type;
        p.Freq = f.freq;
        EXPECT_EQ(PlanGridRow(p, 1)[4], f.text) << f.type;
    }
    // The picture "###.#": one decimal at most, a zero decimal left out.
    struct { double heading; const char* us; const char* de; } headings[] = {
        {90, "90", "90"}, {359.94, "359.9", "359,9"}, {45.5, "45.5", "45,5"}, {271.96, "272", "272"}};
    for (auto h : headings) {
        p.Heading = h.heading;
        EXPECT_EQ(PlanGridRow(p, 1)[7], h.us) << h.heading;
        EXPECT_EQ(PlanGridRow(p, 1, de)[7], h.de) << h.heading;
    }
    // Type numbers 18 and 99 both yield DUM.
    EXPECT_STREQ(PlanTypeLabel(7), "0M");
    EXPECT_STREQ(PlanTypeLabel(22), "STAR_FIX");
    EXPECT_STREQ(PlanTypeLabel(18), "DUM");
    EXPECT_STREQ(PlanTypeLabel(99), "DUM");
    // The sign stays ahead of the grouped digits; -1234567.26 with one decimal rounds to
    // -1,234,567.3.
    EXPECT_EQ(GroupedNumber(-1234567.26, 1), "-1,234,567.3");
}

}  // namespace
