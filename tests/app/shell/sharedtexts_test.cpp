/*
 * Checks the shared texts across three sources: the SharedText entries, the numbered string table
 * read by LoadStr, and the coordinate error texts. Each text must be non-empty and appear only
 * once across all three. It also checks the number of table entries and some of their values, and
 * that the printf-style patterns take their arguments.
 */
#include "shell/coordtext.h"
#include "shell/sharedtexts.h"
#include "shell/textformat.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Each shared text exists once: no two names, ids or codes hold the same
// text (except the two coordinate texts that are one text under two codes).
TEST(SharedTexts, EveryTextOnce) {
    // One set across all three sources, so a text repeated between sources is caught too.
    std::set<std::string> seen;
    for (int i = 0; i < static_cast<int>(SharedText::Count); ++i) {
        std::string t = Txt(static_cast<SharedText>(i));
        EXPECT_FALSE(t.empty()) << "shared text " << i;
        EXPECT_TRUE(seen.insert(t).second) << "twice: " << t;
    }
    // Ids 0 to 199 are probed; an unknown id gives an empty string and is left out.
    for (int id = 0; id < 200; ++id) {
        std::string t = LoadStr(id);
        if (!t.empty()) {
            EXPECT_TRUE(seen.insert(t).second) << "twice: " << t;
        }
    }
    for (int code = 0; code < static_cast<int>(CoordinateErrorText.size()); ++code) {
        // These two are skipped so that the text shared between codes is counted only once.
        if (code == CoordBadDegreesUnused || code == CoordBadMinutesUnused) continue;
        EXPECT_TRUE(seen.insert(CoordinateErrorText[size_t(code)]).second) << "twice: " << code;
    }
}

TEST(SharedTexts, StringTableIdsAndNames) {
    int count = 0;
    // Starts at -1 to take in a negative id; an entry counts when its first character isn't NUL.
    for (int id = -1; id < 200; ++id) count += *LoadStr(id) != '\0';
    // 33 non-empty entries in -1..199, checked as the sum 18 + 15.
    EXPECT_EQ(count, 18 + 15);
    EXPECT_STREQ(LoadStr(1), "SOFTWARE\\Microsoft\\Microsoft Games\\Flight Simulator\\6.1");
    EXPECT_STREQ(LoadStr(StrId::NoSystemPath), "Can't find KVN System path.\nPlease check preferences menu");
    // Named ids are plain numbers: NoSystemFolder reads the same text as id 101.
    EXPECT_STREQ(LoadStr(StrId::NoSystemFolder), LoadStr(101));
    EXPECT_STREQ(LoadStr(StrId::MinSpeedNotBelowMax),
                 "Minimum approach speed must be less than maximum approach speed.");
    for (int unknown : {0, 19, 100, 116, -5}) EXPECT_STREQ(LoadStr(unknown), "") << unknown;
}

TEST(SharedTexts, PatternsTakeTheirArguments) {
    // Patterns break lines with \r, not \n.
    EXPECT_EQ(FormatText(Txt(SharedText::ModuleFailure), 2, "GPS module", "No such file or directory"),
              "Failure code 2 from GPS module\r(No such file or directory)");
    EXPECT_EQ(FormatText(Txt(SharedText::PlanTooManyLegs), 10),
              "Flight plan contains more than 10 legs.\rDo you want to continue?");
    EXPECT_EQ(FormatText(Txt(SharedText::GeneratedStamp), 2026, 3, 4, 5, 6, 7), "2026-03-04 at 05:06:07");
    // MaxChatterFiles fills the limit, which the expected text shows as 2048.
    EXPECT_EQ(FormatText(Txt(SharedText::WavLimitReached), MaxChatterFiles), "2048 WAV files limit reached");
}

}  // namespace
