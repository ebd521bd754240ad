// The plug-in list file: how lines are split and checked, read and written,
// how the install dialog's line joins the list, and which lines the menu
// gets.
#include "plugins/pluginlist.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <random>

namespace {

using namespace krvtest;
using namespace std::string_literals;

// Each case gives a raw line and what ParsePluginLine must make of it. By these cases, blanks and
// quotes are stripped from the library name but kept in the description, and only the flag "1"
// puts a line in the menu. A line is unusable with fewer than three fields, an empty name, a NUL
// or control bytes. The two long cases bound the length: kMaxPluginLine - 5 letters plus ",d,1" is
// kMaxPluginLine - 1 bytes and passes, while kMaxPluginLine letters plus ",d,1" is kMaxPluginLine
// + 4 bytes and fails.
TEST(PluginList, LinesAreSplitAndChecked) {
    struct Case {
        std::string text;
        bool usable;
        std::string library, description;
        bool inMenu;
    } cases[] = {
        {"CENTRE.SO,Centre the map,1", true, "CENTRE.SO", "Centre the map", true},
        {" A.SO , Blanks around , 1 ", true, "A.SO", " Blanks around ", true},
        {"B.SO,Not in the menu,0", true, "B.SO", "Not in the menu", false},
        {"B.SO,Any other flag,2", true, "B.SO", "Any other flag", false},
        {"\"Q R.SO\",Quoted name,1", true, "Q R.SO", "Quoted name", true},
        // A description with commas keeps them; the flag is the last field.
        {"ACME.SO,(C)2097 Acme Co., Ltd,1", true, "ACME.SO", "(C)2097 Acme Co., Ltd", true},
        {"X.SO,,1", true, "X.SO", "", true},
        {"X.SO,missing flag", false, "", "", false},
        {"X.SO", false, "", "", false},
        {",no name,1", false, "", "", false},
        {" \"\" ,quotes only,1", false, "", "", false},
        {"NUL\0.SO,junk,1"s, false, "", "", false},
        {"\x01\x02\xff,\x7f,1", false, "", "", false},
        {std::string(kMaxPluginLine - 5, 'A') + ",d,1", true, std::string(kMaxPluginLine - 5, 'A'), "d", true},
        {std::string(kMaxPluginLine, 'A') + ",d,1", false, "", "", false},
        {"T.SO,\xe9t\xe9 (single-byte),1", true, "T.SO", "\xe9t\xe9 (single-byte)", true},
    };
    // The raw text is kept, and InMenu is checked for every line, so an unusable line must report
    // false; name and description are compared only for usable lines.
    for (const Case& c : cases) {
        const PluginLine line = ParsePluginLine(c.text);
        // The trace is cut to 60 characters so the long cases do not flood a failure message.
        SCOPED_TRACE(c.text.substr(0, 60));
        EXPECT_EQ(line.text, c.text);
        EXPECT_EQ(line.usable, c.usable);
        EXPECT_EQ(line.InMenu(), c.inMenu);
        if (c.usable) {
            EXPECT_EQ(line.LibraryName(), c.library);
            EXPECT_EQ(line.description, c.description);
        }
    }
}

// Lines may end in CRLF, LF or a lone CR, and the last line needs no break; writing ends every
// line, the last one included, with CRLF.
TEST(PluginList, ReadsEveryLineBreakAndWritesCrLf) {
    TempDir dir;
    const std::string path = dir.file("PLUGINS.LST");
    writeText(path, "A.SO,a,1\r\nB.SO,b,0\nC.SO,c,1\rD.SO,d,0");
    std::vector<std::string> lines;
    int err = 0;
    ASSERT_TRUE(ReadPluginLines(path, lines, err));
    EXPECT_EQ(lines, (std::vector<std::string>{"A.SO,a,1", "B.SO,b,0", "C.SO,c,1", "D.SO,d,0"}));

    ASSERT_TRUE(WritePluginLines(path, lines, err));
    EXPECT_EQ(readText(path), "A.SO,a,1\r\nB.SO,b,0\r\nC.SO,c,1\r\nD.SO,d,0\r\n");

    // Reading a missing file fails with ENOENT in err and must also empty the vector, which still
    // held the four lines read above.
    EXPECT_FALSE(ReadPluginLines(dir.file("missing.lst"), lines, err));
    EXPECT_EQ(err, ENOENT);
    EXPECT_TRUE(lines.empty());
}

// MakePluginLine trims both fields and writes the flag as 1 or 0. AddPluginLine drops empty and
// all-blank lines, sorts the whole list and skips an exact copy, so four entries plus one new line
// give three.
TEST(PluginList, InstallingSortsTheWholeListAndKeepsOneCopy) {
    std::vector<std::string> lines = {"ZED.SO,last,0", "", "ALPHA.SO,first,1", "  "};
    const std::string line = MakePluginLine("  MID.SO ", " middle  ", true);
    EXPECT_EQ(line, "MID.SO,middle,1");
    AddPluginLine(lines, line);
    const std::vector<std::string> once = {"ALPHA.SO,first,1", "MID.SO,middle,1", "ZED.SO,last,0"};
    EXPECT_EQ(lines, once);
    AddPluginLine(lines, line);
    EXPECT_EQ(lines, once);
    // A line differing only in case is no exact duplicate.
    AddPluginLine(lines, MakePluginLine("mid.so", "middle", true));
    // The lower-case line sorts after ZED.SO, so the sort compares bytes and 'm' comes after 'Z'.
    EXPECT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines.back(), "mid.so,middle,1");
}

// Only usable lines with flag 1 become entries, and each tag is the line's index in the whole
// list, hidden and broken lines counted, hence 0, 3 and 5.
TEST(PluginList, MenuTakesFlaggedLinesAndACaptionFindsTheLastLine) {
    const std::vector<std::string> lines = {
        "FIRST.SO,Same caption,1", "HIDDEN.SO,Hidden,0", "junk line without fields",
        "SECOND.SO,  Same caption ,1", "BROKEN.SO,Broken", "THIRD.SO,Other,1",
    };
    const auto entries = PluginMenuEntries(lines);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].tag, 0);
    EXPECT_EQ(entries[0].caption, "Same caption");
    EXPECT_EQ(entries[1].tag, 3);
    EXPECT_EQ(entries[2].tag, 5);

    // The lookup matches both FIRST.SO and SECOND.SO although their blanks differ from the caption
    // given, and the later line wins.
    const auto found = FindPluginByCaption(lines, " Same caption");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->LibraryName(), "SECOND.SO");
    // A line that is not in the menu still answers to its caption.
    EXPECT_EQ(FindPluginByCaption(lines, "Hidden")->LibraryName(), "HIDDEN.SO");
    // BROKEN.SO has only two fields, so it is unusable and its caption finds nothing.
    EXPECT_FALSE(FindPluginByCaption(lines, "Broken").has_value());
    EXPECT_FALSE(FindPluginByCaption(lines, "Nobody").has_value());
}

// The fixed seed makes the 400 random lines, up to 2999 bytes each and about a quarter commas, the
// same on every run. Any entry the menu takes must parse as usable, fit in kMaxPluginLine and hold
// no NUL, and the good line appended at index 400 must still be found among them.
TEST(PluginList, RandomBytesNeverGiveAnUnusableMenuEntry) {
    std::mt19937 random(20240611);
    std::vector<std::string> lines;
    for (int i = 0; i < 400; ++i) {
        std::string line(random() % 3000, '\0');
        for (char& c : line) c = char(random() % 4 == 0 ? ',' : random() % 256);
        lines.push_back(line);
    }
    lines.push_back("GOOD.SO,Good,1");
    for (const PluginMenuEntry& e : PluginMenuEntries(lines)) {
        const PluginLine line = ParsePluginLine(lines[size_t(e.tag)]);
        EXPECT_TRUE(line.usable);
        EXPECT_LE(line.text.size(), kMaxPluginLine);
        EXPECT_EQ(line.text.find('\0'), std::string::npos);
    }
    EXPECT_EQ(FindPluginByCaption(lines, "Good")->LibraryName(), "GOOD.SO");
}

// The name as listed is matched to the files on disk without regard to case, folder part included,
// and a backslash in the name works as a folder separator, so SUB\TWO.SO finds Sub/two.so.
TEST(PluginList, LibraryPathTakesTheNameAsTypedAndMatchesCase) {
    TempDir dir;
    const std::string folder = dir.path().string() + "/";
    writeText(dir.file("centre.so"), "x");
    fs::create_directories(dir.path() / "Sub");
    writeText((dir.path() / "Sub" / "two.so").string(), "x");
    EXPECT_EQ(PluginLibraryPath(folder, "CENTRE.SO"), folder + "centre.so");
    EXPECT_EQ(PluginLibraryPath(folder, "SUB\\TWO.SO"), folder + "Sub/two.so");
    // No extension is added, and a missing file keeps its name.
    EXPECT_EQ(PluginLibraryPath(folder, "CENTRE"), folder + "CENTRE");
    // Without a folder the name is still a path, never a library search.
    EXPECT_EQ(PluginLibraryPath("", "libc.so.6"), "./libc.so.6");
}

}  // namespace
