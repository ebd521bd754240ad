/*
 * Exercises Profile, an INI-style store, in temporary folders: each test builds a file by hand or
 * by writes, then checks reads, the exact bytes written back and what the folder holds. Section
 * and key names match without case, and writes come out as CR LF text. Separate Profile objects on
 * one path see each other's writes and edits made by other programs. The helpers folderEntries and
 * crlf give a sorted folder listing and the CR LF form of LF literals. Later tests show how
 * malformed numbers, structures and damaged lines fall back to defaults or are kept untouched
 * instead of failing.
 */
#include "profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "testsupport.h"

using namespace krv;
using krvtest::TempDir;
namespace fs = std::filesystem;

namespace {

// Returns the file names in dir sorted, so a comparison with an expected list does not depend on
// directory iteration order; any extra file left beside the profile would show up as another
// entry.
std::vector<std::string> folderEntries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// LF text in the CR LF form the profile writes.
std::string crlf(const std::string& lf) {
    std::string out;
    for (char c : lf) {
        // Puts a CR before each LF; text that already held CR LF would gain a second CR, so
        // callers pass LF-only literals.
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// A missing file reads as the default and is not created by reading; the first write creates it,
// and the final listing shows that no other file was left in the folder.
TEST(Profile, FirstWriteCreatesTheFileInWindowsForm) {
    TempDir d;
    Profile ini(d.file("KORVANE.INI"));
    EXPECT_EQ(ini.readString("MAP", "Left", "none"), "none");
    EXPECT_FALSE(fs::exists(d.file("KORVANE.INI")));  // reading creates nothing
    ASSERT_TRUE(ini.writeInt("MAP", "Left", 10));
    ASSERT_TRUE(ini.writeString("MAP", "Font", "Arial"));
    ASSERT_TRUE(ini.writeString("FPLAN", "Top", "-3"));
    // Sections appear in the order they were first written, keys in write order, a second section
    // follows a blank line, and an int is written as plain decimal.
    EXPECT_EQ(krvtest::readText(d.file("KORVANE.INI")), crlf("[MAP]\nLeft=10\nFont=Arial\n\n[FPLAN]\nTop=-3\n"));
    EXPECT_EQ(folderEntries(d.path()), std::vector<std::string>{"KORVANE.INI"});
}

// Lines before the first section header and comment lines are kept as they stand, and spaces
// around '=' are ignored when reading.
TEST(Profile, NamesIgnoreCaseAndEditsKeepTheRest) {
    TempDir d;
    const std::string path = d.file("test.ini");
    krvtest::writeText(path,
                       "; header comment\n"
                       "stray line before sections\n"
                       "[Window]\n"
                       "Left = 10\n"
                       "; about Top\n"
                       "TOP=20\n"
                       "\n"
                       "[Other]\n"
                       "x=1\n");
    Profile ini(path);
    EXPECT_EQ(ini.readInt("WINDOW", "left", 0), 10);
    EXPECT_EQ(ini.readInt("window", "Top", 0), 20);
    // Spaces around the asked-for section name are ignored, so " window " still finds [Window].
    EXPECT_TRUE(ini.keyExists(" window ", "LEFT"));
    // A comment line is not a key, even when asked for by its exact text.
    EXPECT_FALSE(ini.keyExists("Window", "; about Top"));
    // keys() gives names in file order and with the file's spelling, not the spelling of the
    // query.
    EXPECT_EQ(ini.keys("window"), (std::vector<std::string>{"Left", "TOP"}));

    ASSERT_TRUE(ini.writeInt("WINDOW", "left", 11));     // keeps the file's spelling
    ASSERT_TRUE(ini.writeString("window", "Width", "300"));  // after the last line of the section
    // Erasing removes only the key's own line; the comment line above it stays.
    ASSERT_TRUE(ini.eraseKey("WINDOW", "top"));
    // Only the edited line is reformatted ("Left = 10" becomes "Left=11"); the other lines keep
    // their text, and every line now ends in CR LF.
    EXPECT_EQ(krvtest::readText(path), crlf("; header comment\n"
                                            "stray line before sections\n"
                                            "[Window]\n"
                                            "Left=11\n"
                                            "; about Top\n"
                                            "Width=300\n"
                                            "\n"
                                            "[Other]\n"
                                            "x=1\n"));
    // Erasing a key or a section that is not there counts as success, not as an error.
    EXPECT_TRUE(ini.eraseKey("Window", "NoSuchKey"));
    EXPECT_TRUE(ini.eraseSection("NoSuchSection"));
}

TEST(Profile, SectionOrderAndErasingSections) {
    TempDir d;
    const std::string path = d.file("scenery.cfg");
    krvtest::writeText(path,
                       "[General]\r\n"
                       "Title=FS2002 World Scenery\r\n"
                       "\r\n"
                       "[Area.002]\r\n"
                       "Title=Second\r\n"
                       "[area.001]\r\n"
                       "Title=First\r\n"
                       "\r\n"
                       "[Modules]\r\n"
                       "0=a\r\n"
                       "; keep me\r\n"
                       "[AREA.002]\r\n"
                       "Title=Shadowed\r\n"
                       "Local=scenery\\x\r\n");
    Profile ini(path);
    // sections() lists each name once, at the position and with the spelling of its first copy, so
    // the later [AREA.002] adds no entry.
    EXPECT_EQ(ini.sections(), (std::vector<std::string>{"General", "Area.002", "area.001", "Modules"}));
    EXPECT_EQ(ini.readString("area.002", "Title"), "Second");       // the first copy wins
    EXPECT_EQ(ini.readString("area.002", "Local"), "scenery\\x");   // keys of later copies count
    // The values of all copies are merged in file order, and Title is listed once, with the first
    // copy's value.
    EXPECT_EQ(ini.sectionValues("Area.002"),
              (std::vector<std::pair<std::string, std::string>>{{"Title", "Second"}, {"Local", "scenery\\x"}}));

    ASSERT_TRUE(ini.eraseSection("area.002"));  // every copy
    EXPECT_EQ(ini.sections(), (std::vector<std::string>{"General", "area.001", "Modules"}));
    // The comment "; keep me" sits under [Modules] and goes with it; writing to Modules afterwards
    // appends a fresh section at the end, after a blank line.
    ASSERT_TRUE(ini.eraseSection("MODULES"));
    ASSERT_TRUE(ini.writeString("Modules", "0", "new"));
    EXPECT_EQ(krvtest::readText(path), crlf("[General]\n"
                                            "Title=FS2002 World Scenery\n"
                                            "\n"
                                            "[area.001]\n"
                                            "Title=First\n"
                                            "\n"
                                            "[Modules]\n"
                                            "0=new\n"));
}

TEST(Profile, ValuesReadBackAsWritten) {
    TempDir d;
    Profile ini(d.file("v.ini"));
    // Each value is one that a naive parser would change: surrounding spaces, quotes, '=' and ';'
    // inside, a trailing backslash, a lone quote, an empty string and non-ASCII bytes.
    const std::string values[] = {"plain", "  padded  ", "\"quoted\"", "'single'", "a=b=c", "", "x;not a comment",
                                  "C:\\FS2002\\", "\"", "Z\xC3\xBCrich"};
    for (size_t i = 0; i < std::size(values); ++i)
        ASSERT_TRUE(ini.writeString("S", "K" + std::to_string(i), values[i])) << values[i];
    // A fresh Profile shows that the values come back from the file itself.
    Profile again(d.file("v.ini"));
    for (size_t i = 0; i < std::size(values); ++i)
        EXPECT_EQ(again.readString("S", "K" + std::to_string(i), "missing"), values[i]);

    // Hand-written quotes are taken off, as Windows does.
    krvtest::writeText(d.file("q.ini"), "[S]\nA=\"x y\"\nB='z'\nC=\"unbalanced\n");
    Profile q(d.file("q.ini"));
    EXPECT_EQ(q.readString("S", "A"), "x y");
    EXPECT_EQ(q.readString("S", "B"), "z");
    // Only a matching pair of quotes around the whole value is removed; a lone leading quote
    // stays.
    EXPECT_EQ(q.readString("S", "C"), "\"unbalanced");
}

TEST(Profile, IntegersAndRefusedNames) {
    TempDir d;
    krvtest::writeText(d.file("n.ini"),
                       "[N]\na=12\nb= -7 \nc=$1F\nd=0x10\ne=abc\nf=12abc\ng=\nh=$FFFFFFFF\ni=99999999999\nj=+5\n");
    Profile ini(d.file("n.ini"));
    // Decimal with surrounding spaces and one optional sign, '$' hex and '0x' hex are read;
    // trailing junk, an empty value, a missing key or a decimal outside int32 give the default 42,
    // while $FFFFFFFF is taken as a 32-bit pattern and reads as -1.
    const std::pair<const char*, int32_t> cases[] = {{"a", 12}, {"b", -7}, {"c", 31},  {"d", 16}, {"e", 42}, {"f", 42},
                                                     {"g", 42}, {"h", -1}, {"i", 42}, {"j", 5},  {"zz", 42}};
    for (const auto& [key, want] : cases) EXPECT_EQ(ini.readInt("N", key, 42), want) << key;

    // The text is saved first because every refused write below must leave the file byte for byte
    // as it was.
    const std::string before = krvtest::readText(d.file("n.ini"));
    // A key holding '=' would split differently when read back, so it is refused and lastError
    // reports EINVAL.
    EXPECT_FALSE(ini.writeString("N", "k=ey", "v"));
    EXPECT_EQ(ini.lastError(), EINVAL);
    EXPECT_FALSE(ini.writeString("N", "", "v"));
    // Also refused: an empty key before this, a ']' in a section name and a line break in a value;
    // each would change the file's line structure.
    EXPECT_FALSE(ini.writeString("Se]ct", "k", "v"));
    EXPECT_FALSE(ini.writeString("N", "k", "two\r\nlines"));
    EXPECT_EQ(krvtest::readText(d.file("n.ini")), before);
}

// A second sign was taken by the number parser (shown by fuzz_profile on a
// hand-made input), so "--5" read as 5 and negating "--9223372036854775808"
// overflowed.
TEST(Profile, OneSignOnly) {
    TempDir d;
    krvtest::writeText(d.file("s.ini"),
                       "[S]\na=--5\nb=--9223372036854775808\nc=$-5\nd=-$5\ne=+-5\nf=-0x-5\ng=-0x10\n");
    Profile ini(d.file("s.ini"));
    // One sign is allowed, and for hex only in front of the '$' or '0x' prefix: -$5 is -5 and
    // -0x10 is -16, while a doubled sign or a sign after the prefix gives the default 42.
    const std::pair<const char*, int32_t> cases[] = {{"a", 42}, {"b", 42}, {"c", 42},
                                                     {"d", -5}, {"e", 42}, {"f", 42}, {"g", -16}};
    for (const auto& [key, want] : cases) EXPECT_EQ(ini.readInt("S", key, 42), want) << key;
}

// writeStruct stores bytes as hex text followed by a one-byte checksum, and readStruct accepts the
// text only when its length matches the asked-for size and the checksum matches.
TEST(Profile, StructureFormChecksLengthAndChecksum) {
    TempDir d;
    Profile ini(d.file("plan.ini"));
    const uint8_t small[3] = {0x0A, 0xFF, 0x10};
    ASSERT_TRUE(ini.writeStruct("SETTINGS", "Small", small, sizeof small));
    // Upper-case hex bytes, then their sum modulo 256 (0x0A + 0xFF + 0x10 = 0x119).
    EXPECT_EQ(ini.readString("SETTINGS", "Small"), "0AFF10" "19");

    // A 1895-byte record from a generator with a fixed seed gives a long, repeatable value;
    // reading it through a new Profile with differently cased names checks the round trip through
    // the file.
    std::vector<uint8_t> record(1895);
    std::mt19937 rng(7);
    for (auto& b : record) b = uint8_t(rng());
    ASSERT_TRUE(ini.writeStruct("SETTINGS", "Flags", record.data(), record.size()));
    std::vector<uint8_t> back(record.size());
    ASSERT_TRUE(Profile(d.file("plan.ini")).readStruct("settings", "FLAGS", back.data(), back.size()));
    EXPECT_EQ(back, record);

    // out starts as 1,2,3 so that a failed read can be seen to leave the buffer unchanged.
    uint8_t out[3] = {1, 2, 3};
    const uint8_t untouched[3] = {1, 2, 3};
    EXPECT_TRUE(ini.readStruct("SETTINGS", "Small", out, 3));
    EXPECT_EQ(std::vector<uint8_t>(out, out + 3), std::vector<uint8_t>(small, small + 3));
    // After the successful read out holds the small bytes, so it is reset before the failure
    // cases.
    std::copy(untouched, untouched + 3, out);
    struct Bad {
        const char* value;
        size_t size;
    } bad[] = {
        {"0AFF1019", 2},    // asked for fewer bytes
        {"0AFF1019", 4},    // asked for more bytes
        {"0AFF1018", 3},    // checksum off by one
        {"0AFF101", 3},     // one digit short
        {"0AGF1019", 3},    // not a hex digit
        {"", 3},
    };
    // Each bad text is stored as a plain string, and every rejected read must leave out exactly as
    // untouched.
    for (const Bad& b : bad) {
        ASSERT_TRUE(ini.writeString("SETTINGS", "Bad", b.value));
        EXPECT_FALSE(ini.readStruct("SETTINGS", "Bad", out, b.size)) << b.value << " size " << b.size;
        EXPECT_EQ(std::vector<uint8_t>(out, out + 3), std::vector<uint8_t>(untouched, untouched + 3));
    }
    // Lower-case hex digits are accepted on read, though writeStruct writes upper case.
    ASSERT_TRUE(ini.writeString("SETTINGS", "Lower", "0aff1019"));
    EXPECT_TRUE(ini.readStruct("SETTINGS", "Lower", out, 3));
    EXPECT_FALSE(ini.readStruct("SETTINGS", "Missing", out, 3));
    // With zero bytes the sum is 0, so the whole text is the checksum "00", and a null buffer goes
    // with the size of 0.
    EXPECT_TRUE(ParseProfileStruct("00", nullptr, 0));  // an empty structure is just its checksum
}

TEST(Profile, DamagedFileStillReads) {
    TempDir d;
    const std::string path = d.file("bad.ini");
    // The garbage holds NUL bytes, so it is built with an explicit length of 8; a plain literal
    // would end at the first NUL.
    const std::string garbage("\x00\x01\xff\xfe=\x00zz", 8);
    // An unclosed header, a line with no name before '=', a 100000-character line, raw high bytes
    // and an empty header [] surround one good section.
    krvtest::writeText(path, "[Broken\n" + garbage + "\n=no name\n" + std::string(100000, 'x') +
                                 "\n[Good]\nkey=value\n\xff\xfe\n[]\nempty=section\n");
    Profile ini(path);
    EXPECT_EQ(ini.readString("Good", "key"), "value");
    // "[Broken" has no closing bracket, so it is no section, while "[]" counts as a section with
    // an empty name.
    EXPECT_EQ(ini.sections(), (std::vector<std::string>{"Good", ""}));
    EXPECT_EQ(ini.readString("", "empty"), "section");
    EXPECT_FALSE(ini.keyExists("Good", ""));
    ASSERT_TRUE(ini.writeString("Good", "key", "new"));
    // The damaged lines are written back byte for byte.
    const std::string text = krvtest::readText(path);
    // Finding the damaged block with CR LF line ends shows that it was kept with only its line
    // ends changed.
    EXPECT_NE(text.find("[Broken\r\n" + garbage + "\r\n=no name\r\n"), std::string::npos);
    EXPECT_NE(text.find("key=new\r\n\xff\xfe\r\n"), std::string::npos);
}

// Each Profile sees the file as it is at the time of the call: b's write is visible to a, and a
// write made by a is kept when b writes next.
TEST(Profile, SeesOtherWritersAndResolvesTheNameCase) {
    TempDir d;
    Profile a(d.file("korvane.ini")), b(d.file("korvane.ini"));
    EXPECT_EQ(a.readInt("MAP", "Left", 0), 0);
    ASSERT_TRUE(b.writeInt("MAP", "Left", 5));
    EXPECT_EQ(a.readInt("MAP", "Left", 0), 5);
    ASSERT_TRUE(a.writeInt("MAP", "Top", 6));
    ASSERT_TRUE(b.writeInt("MAP", "Width", 7));  // on top of a's change
    EXPECT_EQ(a.keys("MAP"), (std::vector<std::string>{"Left", "Top", "Width"}));

    // A different case of the file name finds the existing file, and the listing shows that no
    // second file was made, so writes go to the existing spelling.
    Profile upper(d.file("KORVANE.INI"));
    EXPECT_EQ(upper.readInt("map", "width", 0), 7);
    ASSERT_TRUE(upper.writeInt("MAP", "Height", 8));
    EXPECT_EQ(folderEntries(d.path()), std::vector<std::string>{"korvane.ini"});
    EXPECT_EQ(a.readInt("MAP", "Height", 0), 8);

    // LF files read as well as CR LF ones.
    krvtest::writeText(d.file("korvane.ini"), "[MAP]\nLeft=1\n");
    EXPECT_EQ(a.readInt("MAP", "Left", 0), 1);
}

// A path whose parent is a regular file fails with ENOTDIR; reads on it give defaults and an empty
// section list.
TEST(Profile, FailedWriteIsReported) {
    TempDir d;
    krvtest::writeText(d.file("plain"), "a file, not a folder");
    Profile ini(d.path() / "plain" / "x.ini");
    EXPECT_FALSE(ini.writeString("S", "K", "V"));
    EXPECT_EQ(ini.lastError(), ENOTDIR);
    EXPECT_EQ(ini.readString("S", "K", "dflt"), "dflt");
    EXPECT_TRUE(ini.sections().empty());

    Profile noFolder(d.path() / "missing" / "x.ini");  // folders are not created
    EXPECT_FALSE(noFolder.writeInt("S", "K", 1));
    EXPECT_EQ(noFolder.lastError(), ENOENT);
}

}  // namespace
