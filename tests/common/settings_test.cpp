/*
 * Tests Settings, a registry-shaped store that keeps keys and typed values in one registry.reg
 * file in a given folder, as registry export text. Most tests write through one Settings and read
 * through a second on the same folder, so results come from the file and not from memory. Key
 * paths match without case and accept short roots such as HKLM and HKCU, trailing backslashes and
 * doubled separators. Other tests cover deleting key trees, changes made by other writers and
 * processes, damaged lines moved into registry.reg.bad, file permissions, environment-based
 * default folders, and read-only fallback to a Wine prefix's registry files.
 */
#include "settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testsupport.h"

using namespace krv;
using krvtest::TempDir;
namespace fs = std::filesystem;

namespace {

// Key path used by most tests; sub-keys and siblings are formed by appending text to it.
const char* const kKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillon\\Korvane\\2.8";

// Sorted listing of a folder, used to show that nothing but registry.reg is left after writes.
std::vector<std::string> folderEntries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Settings, ValuesRoundTripThroughTheFile) {
    TempDir dir;
    // 300 bytes make a hex value long enough to need continuation lines; i*7+3 gives 03,0a,11,...
    // which the text check below looks for.
    std::vector<uint8_t> big(300);
    for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 7 + 3);
    // Backslashes, quotes and a trailing backslash each need escaping in export text.
    const std::string tricky = "C:\\Program Files\\\"FS\"\\ end\\";
    // Real CR LF and LF inside the value plus a literal backslash-n, which must not be mistaken
    // for an escape on reading.
    const std::string multiline = "line one\r\nline \\n two\n";
    {
        // The first store lives in its own scope, so it is gone before the second one reads.
        Settings s(dir.path());
        ASSERT_TRUE(s.writeString(kKey, "InstalledTo", tricky));
        ASSERT_TRUE(s.writeString(kKey, "Multi", multiline));
        ASSERT_TRUE(s.writeString(kKey, "Accent", "Z\xC3\xBCrich"));
        // An empty value name is the key's default value, which the text writes as '@'.
        ASSERT_TRUE(s.writeString(kKey, "", "default value"));
        ASSERT_TRUE(s.writeString(kKey, "Empty", ""));
        ASSERT_TRUE(s.writeInt(kKey, "ActiveCraft", -1));
        ASSERT_TRUE(s.writeInt(kKey, "Max", INT32_MAX));
        ASSERT_TRUE(s.writeInt(kKey, "Min", INT32_MIN));
        ASSERT_TRUE(s.writeBinary(kKey, "Colors", big));
        // A null pointer with size 0 writes an empty binary value.
        ASSERT_TRUE(s.writeBinary(kKey, "None", nullptr, 0));
        ASSERT_TRUE(s.writeString(std::string(kKey) + "\\InitialDirs", "LastSidStar", "/home/u/sid"));
    }
    // A second store reads only what the file holds.
    Settings t(dir.path());
    EXPECT_EQ(t.readString(kKey, "InstalledTo"), tricky);
    EXPECT_EQ(t.readString(kKey, "Multi"), multiline);
    EXPECT_EQ(t.readString(kKey, "Accent"), "Z\xC3\xBCrich");
    EXPECT_EQ(t.readString(kKey, ""), "default value");
    // getString tells an empty string apart from a missing value.
    EXPECT_EQ(t.getString(kKey, "Empty"), std::optional<std::string>(""));
    EXPECT_EQ(t.readInt(kKey, "ActiveCraft", 5), -1);
    EXPECT_EQ(t.readInt(kKey, "Max", 5), INT32_MAX);
    EXPECT_EQ(t.readInt(kKey, "Min", 5), INT32_MIN);
    EXPECT_EQ(t.readBinary(kKey, "Colors"), big);
    EXPECT_EQ(t.readBinary(kKey, "None"), std::vector<uint8_t>{});
    EXPECT_EQ(t.readString(std::string(kKey) + "\\InitialDirs", "LastSidStar"), "/home/u/sid");
    // valueNames keeps write order and lists only the key's own values, not those of its
    // InitialDirs sub-key.
    EXPECT_EQ(t.valueNames(kKey),
              (std::vector<std::string>{"InstalledTo", "Multi", "Accent", "", "Empty", "ActiveCraft", "Max", "Min",
                                        "Colors", "None"}));

    // The file is registry export text that people can read.
    const std::string text = krvtest::readText(t.file().string());
    // rfind from position 0 checks that the text begins with the REGEDIT4 header, a blank line and
    // the first key.
    EXPECT_EQ(text.rfind("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillon\\Korvane\\2.8]\n", 0), 0u) << text;
    // Each backslash and quote in the value is escaped with a backslash, inside the surrounding
    // quotes.
    EXPECT_NE(text.find("\"InstalledTo\"=\"C:\\\\Program Files\\\\\\\"FS\\\"\\\\ end\\\\\"\n"), std::string::npos);
    // -1 is stored as its 32-bit pattern, written as eight lower-case hex digits.
    EXPECT_NE(text.find("\"ActiveCraft\"=dword:ffffffff\n"), std::string::npos);
    EXPECT_NE(text.find("@=\"default value\"\n"), std::string::npos);
    EXPECT_NE(text.find("\"Colors\"=hex:03,0a,11,"), std::string::npos);
    EXPECT_NE(text.find("\"None\"=hex:\n"), std::string::npos);
    // No line may be longer than 80 characters, which forces the 300-byte hex value onto
    // continuation lines.
    for (size_t a = 0, b; (b = text.find('\n', a)) != std::string::npos; a = b + 1)
        EXPECT_LE(b - a, 80u) << "long line at " << a;
    EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillon\\Korvane\\2.8\\InitialDirs]"), std::string::npos);
}

TEST(Settings, KeysAndNamesIgnoreCase) {
    TempDir dir;
    Settings s(dir.path());
    ASSERT_TRUE(s.writeInt(kKey, "AltitudeMode", 2));
    // The short root, a trailing backslash and mixed case all reach the same key and value.
    EXPECT_EQ(s.readInt("hklm\\software\\QUILLON\\korvane\\2.8\\", "altitudemode", 0), 2);
    // A path without a root and with a doubled backslash also resolves to the same key.
    EXPECT_EQ(s.readInt("SOFTWARE\\\\Quillon\\Korvane\\2.8", "ALTITUDEMODE", 0), 2);
    // Writing under a differently cased key and name updates the existing value and keeps its
    // first spelling, so valueNames still has one entry.
    ASSERT_TRUE(s.writeInt("HKLM\\Software\\quillon\\KORVANE\\2.8", "altitudeMODE", 1));
    EXPECT_EQ(s.valueNames(kKey), std::vector<std::string>{"AltitudeMode"});
    EXPECT_EQ(s.readInt(kKey, "AltitudeMode", 0), 1);
    // A key counts as existing when keys exist below it; a name that is only a prefix of a path
    // component does not.
    EXPECT_TRUE(s.keyExists("HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillon"));
    EXPECT_FALSE(s.keyExists("HKEY_LOCAL_MACHINE\\SOFTWARE\\Quill"));
    // Only HKEY_LOCAL_MACHINE was written, so the same path under HKEY_CURRENT_USER is absent.
    EXPECT_FALSE(s.keyExists("HKEY_CURRENT_USER\\SOFTWARE\\Quillon\\Korvane\\2.8"));
}

TEST(Settings, ValueTypesReadAcross) {
    TempDir dir;
    Settings s(dir.path());
    // Each case writes a raw typed value and records how each reader converts it: text parses as a
    // decimal int, a four-byte value reads little-endian as an int and as decimal text, and the
    // last two kinds read only as binary; text outside int32 such as 4294967296 reads as the
    // default 99.
    struct Case {
        const char* name;
        RegValue value;
        int32_t asInt;
        std::optional<std::string> asString;
        bool asBinary;
    } cases[] = {
        {"Text12", {1, "12"}, 12, "12", false},
        {"TextNeg", {1, " -5 "}, -5, " -5 ", false},
        {"TextPlus", {1, "+7"}, 7, "+7", false},
        {"TextBad", {1, "12abc"}, 99, "12abc", false},
        {"TextEmpty", {1, ""}, 99, "", false},
        {"TextHuge", {1, "4294967296"}, 99, "4294967296", false},
        {"Dword", {4, std::string("\x2a\0\0\0", 4)}, 42, "42", false},
        {"DwordNeg", {4, std::string("\xfe\xff\xff\xff", 4)}, -2, "-2", false},
        {"Bytes", {3, std::string("\x01\x02\x03\x04", 4)}, 99, std::nullopt, true},
        {"Multi", {7, std::string("a\0b\0\0", 5)}, 99, std::nullopt, true},
    };
    for (const Case& c : cases) ASSERT_TRUE(s.writeValue(kKey, c.name, c.value)) << c.name;
    Settings t(dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // valueType reports the stored type number unchanged.
        EXPECT_EQ(t.valueType(kKey, c.name), ValueType(c.value.type));
        EXPECT_EQ(t.readInt(kKey, c.name, 99), c.asInt);
        EXPECT_EQ(t.getString(kKey, c.name), c.asString);
        EXPECT_EQ(t.readBinary(kKey, c.name).has_value(), c.asBinary);
        // readValue returns the exact stored bytes, embedded NULs included.
        EXPECT_EQ(t.readValue(kKey, c.name)->data, c.value.data);
    }
    EXPECT_EQ(t.readInt(kKey, "Missing", 99), 99);
    EXPECT_EQ(t.readString(kKey, "Missing", "dflt"), "dflt");
    EXPECT_EQ(t.valueType(kKey, "Missing"), ValueType::None);
}

TEST(Settings, DeleteValueAndKeyTree) {
    TempDir dir;
    Settings s(dir.path());
    const std::string sub = std::string(kKey) + "\\InitialDirs";
    const std::string sibling = std::string(kKey) + "x";  // "2.8x": not below "2.8"
    ASSERT_TRUE(s.writeInt(kKey, "A", 1));
    ASSERT_TRUE(s.writeInt(kKey, "B", 2));
    ASSERT_TRUE(s.writeString(sub, "LastNdPath", "x"));
    ASSERT_TRUE(s.writeString(std::string(kKey) + "\\FilePaths\\Deep", "V", "y"));
    ASSERT_TRUE(s.writeInt(sibling, "C", 3));
    // "2.8-beta", like "2.8x", begins with the text "2.8" but is a separate key; deleting 2.8 must
    // leave both.
    ASSERT_TRUE(s.writeInt("HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillon\\Korvane\\2.8-beta", "D", 4));
    // createKey makes a key without values, which still shows up in subKeyNames.
    ASSERT_TRUE(s.createKey(std::string(kKey) + "\\Empty"));

    // subKeyNames gives immediate children sorted by name, not in write order; FilePaths appears
    // although only FilePaths\Deep holds a value.
    EXPECT_EQ(s.subKeyNames(kKey), (std::vector<std::string>{"Empty", "FilePaths", "InitialDirs"}));
    EXPECT_EQ(s.subKeyNames("HKLM\\SOFTWARE\\Quillon\\Korvane"), (std::vector<std::string>{"2.8", "2.8-beta", "2.8x"}));

    // deleteValue matches the name without case, and deleting a value that was never written also
    // succeeds.
    EXPECT_TRUE(s.deleteValue(kKey, "a"));
    EXPECT_TRUE(s.deleteValue(kKey, "NeverWritten"));
    EXPECT_FALSE(s.valueExists(kKey, "A"));
    EXPECT_TRUE(s.valueExists(kKey, "B"));

    // Deleting a key removes its whole subtree; a fresh store checks that the file changed.
    EXPECT_TRUE(s.deleteKey("hklm\\software\\quillon\\korvane\\2.8"));
    Settings t(dir.path());
    EXPECT_FALSE(t.keyExists(kKey));
    EXPECT_FALSE(t.keyExists(sub));
    EXPECT_FALSE(t.valueExists(sub, "LastNdPath"));
    EXPECT_EQ(t.readInt(sibling, "C", 0), 3);
    EXPECT_EQ(t.readInt("HKLM\\SOFTWARE\\Quillon\\Korvane\\2.8-beta", "D", 0), 4);
    // Deleting a key that never existed also succeeds.
    EXPECT_TRUE(t.deleteKey("HKLM\\SOFTWARE\\Nothing"));
}

TEST(Settings, SeesChangesOfOtherWriters) {
    TempDir dir;
    Settings a(dir.path()), b(dir.path());
    EXPECT_EQ(a.readInt(kKey, "X", 0), 0);  // cached: no file yet
    ASSERT_TRUE(b.writeInt(kKey, "X", 1));
    EXPECT_EQ(a.readInt(kKey, "X", 0), 1);
    ASSERT_TRUE(a.writeInt(kKey, "Y", 2));
    ASSERT_TRUE(b.writeInt(kKey, "Z", 3));  // b writes on top of a's change
    EXPECT_EQ(a.readInt(kKey, "Y", 0), 2);
    EXPECT_EQ(a.readInt(kKey, "Z", 0), 3);

    // A program that replaces the file as editors do.
    const fs::path file = a.file();
    std::string text = krvtest::readText(file.string());
    const size_t at = text.find("\"X\"=dword:00000001");
    ASSERT_NE(at, std::string::npos);
    // 18 is the length of "X"=dword:00000001 with its quotes, so only the number is replaced.
    text.replace(at, 18, "\"X\"=dword:00000007");
    krvtest::writeText(file.string() + ".new", text);
    // The rename puts a new file at the path, which the store has to notice without any write of
    // its own.
    fs::rename(file.string() + ".new", file);
    EXPECT_EQ(a.readInt(kKey, "X", 0), 7);

    // One that rewrites it in place with the same size: only the time differs.
    text.replace(at, 18, "\"X\"=dword:00000008");
    krvtest::writeText(file.string(), text);
    // The rewrite keeps the size, so the time is moved 5 seconds ahead to make the change show
    // even where file times are coarse.
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(5));
    EXPECT_EQ(a.readInt(kKey, "X", 0), 8);
}

// Four forked children each write 15 distinct values through their own Settings; if the children's
// read-change-write cycles overlapped, values would be lost and fewer than 60 would remain.
TEST(Settings, ConcurrentProcessesLoseNoUpdate) {
    TempDir dir;
    constexpr int kChildren = 4, kWrites = 15;
    std::vector<pid_t> pids;
    for (int c = 0; c < kChildren; ++c) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            Settings s(dir.path());
            bool ok = true;
            for (int i = 0; i < kWrites; ++i)
                ok = s.writeInt(kKey, "P" + std::to_string(c) + "_" + std::to_string(i), i) && ok;
            // _exit ends the child without running exit handlers or test framework cleanup, which
            // belong to the parent.
            _exit(ok ? 0 : 1);
        }
        pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    Settings s(dir.path());
    // All 60 names are present, each with the value its child wrote.
    EXPECT_EQ(s.valueNames(kKey).size(), size_t(kChildren * kWrites));
    for (int c = 0; c < kChildren; ++c)
        for (int i = 0; i < kWrites; ++i)
            EXPECT_EQ(s.readInt(kKey, "P" + std::to_string(c) + "_" + std::to_string(i), -1), i);
    // Only registry.reg remains, so no helper file is left in the folder after the concurrent
    // writes.
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"registry.reg"});
}

TEST(Settings, DamagedFileKeepsGoodLinesAndMovesBadOnesAside) {
    TempDir dir;
    const std::string good1 = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillon\\Korvane\\2.8]\r\n"
                              "\"Good\"=\"yes\"\r\n";
    const std::string bad1 = "this line means nothing\r\n"
                             "\"BadDword\"=dword:xyz\r\n"
                             "\"Unterminated\"=\"abc\r\n"
                             "\"BadHex\"=hex:01,zz,\\\r\n"
                             "  03\r\n"
                             "\"Trailing\"=\"x\" junk\r\n";
    // A hex value that ends in a backslash continues on the indented next line, and comment lines
    // are skipped.
    const std::string good2 = "\"Wrapped\"=hex:01,02,\\\r\n"
                              "  03,04\r\n"
                              "; a comment\r\n";
    // A key header without its closing bracket is bad, and the value lines under it are bad too,
    // since they have no valid key to go to.
    const std::string bad2 = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Broken\r\n"
                             "\"Orphan\"=\"belongs to the broken key\"\r\n";
    const std::string good3 = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\r\n"
                              "\"After\"=dword:0000000a\r\n";
    // A value line before any key header has no key to belong to.
    const std::string stray = "\"BeforeAnyKey\"=\"x\"\n";
    krvtest::writeText((dir.path() / "registry.reg").string(),
                       "REGEDIT4\r\n\r\n" + stray + good1 + bad1 + good2 + bad2 + good3 + std::string("\x01\x02\xff", 3));

    Settings s(dir.path());
    EXPECT_EQ(s.readString(kKey, "Good"), "yes");
    EXPECT_EQ(s.readBinary(kKey, "Wrapped"), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(s.readInt("HKLM\\SOFTWARE\\Other", "After", 0), 10);
    EXPECT_FALSE(s.valueExists(kKey, "Orphan"));
    EXPECT_FALSE(s.valueExists(kKey, "BadDword"));
    EXPECT_FALSE(s.keyExists("HKLM\\SOFTWARE\\Broken"));

    // Every bad line, in order and as it stood, is in the .bad file...
    const std::string badText = krvtest::readText((dir.path() / "registry.reg.bad").string());
    auto lf = [](std::string t) {
        std::erase(t, '\r');
        return t;
    };
    // The .bad file gets the rejected lines in their order with LF line ends, and the final
    // unterminated line gains an LF.
    EXPECT_EQ(badText, lf(stray + bad1 + bad2) + std::string("\x01\x02\xff\n", 4));
    // ...and the file itself now holds only what could be read.
    std::string rest;
    const std::string now = krvtest::readText(s.file().string());
    // rest receives the text the parser could not use; for the rewritten file it stays empty.
    ParseRegistryText(now, &rest);
    EXPECT_EQ(rest, "");
    EXPECT_NE(now.find("\"Good\"=\"yes\""), std::string::npos);

    // Later readers find nothing more to move.
    Settings t(dir.path());
    EXPECT_EQ(t.readString(kKey, "Good"), "yes");
    // The second load finds no bad lines, so the .bad file is left as it was.
    EXPECT_EQ(krvtest::readText((dir.path() / "registry.reg.bad").string()), badText);
}

TEST(Settings, WritesLeaveNoTemporaryFilesAndKeepPermissions) {
    TempDir dir;
    // The folder does not exist yet, so the first write has to create it and its parents.
    Settings s(dir.path() / "new" / "folder");
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(s.writeInt(kKey, "N" + std::to_string(i), i));
    EXPECT_EQ(folderEntries(dir.path() / "new" / "folder"), std::vector<std::string>{"registry.reg"});
    // After chmod to 0600 the next write has to keep that mode in the file that replaces it.
    ASSERT_EQ(::chmod(s.file().c_str(), 0600), 0);
    ASSERT_TRUE(s.writeInt(kKey, "After", 1));
    struct stat st;
    ASSERT_EQ(::stat(s.file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A regular file where the settings folder should be makes writes fail with ENOTDIR, while reads
// give defaults.
TEST(Settings, FailedWriteIsReported) {
    TempDir dir;
    krvtest::writeText(dir.file("plain"), "not a folder");
    Settings s(dir.path() / "plain" / "korvane");
    EXPECT_FALSE(s.writeString(kKey, "A", "x"));
    EXPECT_EQ(s.lastError(), ENOTDIR);
    EXPECT_FALSE(s.writeInt(kKey, "B", 1));
    EXPECT_FALSE(s.createKey(kKey));
    EXPECT_NE(s.lastError(), 0);
    EXPECT_EQ(s.readString(kKey, "A", "dflt"), "dflt");
    EXPECT_FALSE(s.keyExists(kKey));
    EXPECT_TRUE(s.deleteValue(kKey, "A"));  // nothing there to delete

    // The settings file is a folder: reads see nothing, writes fail.
    TempDir dir2;
    // A folder named registry.reg stands where the settings file should be.
    fs::create_directory(dir2.path() / "registry.reg");
    Settings t(dir2.path());
    EXPECT_EQ(t.readInt(kKey, "A", 3), 3);
    EXPECT_FALSE(t.writeInt(kKey, "A", 1));
    EXPECT_NE(t.lastError(), 0);
}

// Instance uses the folder from krvtest::settingsDir(); with KORVANE_SETTINGS unset, DefaultFolder
// takes XDG_CONFIG_HOME/korvane and then HOME/.config/korvane.
TEST(Settings, DefaultFolderFollowsTheEnvironment) {
    EXPECT_EQ(Settings::Instance().file(), krvtest::settingsDir() / "registry.reg");
    const std::string saved = std::getenv("KORVANE_SETTINGS");
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const std::string savedXdg = xdg ? xdg : "";
    unsetenv("KORVANE_SETTINGS");
    setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(Settings::DefaultFolder(), fs::path("/cfg/korvane"));
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(Settings::DefaultFolder(), fs::path(std::getenv("HOME")) / ".config" / "korvane");
    // Both variables are restored so later tests start from the same environment.
    setenv("KORVANE_SETTINGS", saved.c_str(), 1);
    if (xdg) setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);

    // A write through Instance is read back by a new Settings on the same folder.
    ASSERT_TRUE(Settings::Instance().writeInt(kKey, "Shared", 5));
    EXPECT_EQ(Settings(krvtest::settingsDir()).readInt(kKey, "Shared", 0), 5);
}

// A Wine prefix whose system.reg has the simulator keys.
struct WinePrefixFixture {
    TempDir dir;
    fs::path prefix() const { return dir.path() / "prefix"; }
    // Writes system.reg in Wine's own layout: doubled backslashes in key names, key names relative
    // to the machine root, time stamps after headers, '#' lines, a continued hex value, a sub-key
    // holding a decoy value and a 7.0 key under Wow6432Node.
    WinePrefixFixture() {
        fs::create_directories(prefix());
        krvtest::writeText((prefix() / "system.reg").string(),
                           "WINE REGISTRY Version 2\n"
                           ";; All keys relative to \\\\Machine\n"
                           "\n"
                           "#arch=win32\n"
                           "\n"
                           "[Software\\\\Microsoft\\\\Microsoft Games\\\\Flight Simulator\\\\8.0] 1700000000\n"
                           "#time=1da0b0c0d0e0f00\n"
                           "\"EXE Path\"=\"C:\\\\Program Files\\\\Microsoft Games\\\\FS2002\"\n"
                           "\"Bytes\"=hex:01,02,\\\n"
                           "  03\n"
                           "\"Count\"=dword:00000003\n"
                           "\n"
                           "[Software\\\\Microsoft\\\\Microsoft Games\\\\Flight Simulator\\\\8.0\\\\Sub] 1700000000\n"
                           "\"EXE Path\"=\"wrong key\"\n"
                           "\n"
                           "[Software\\\\Wow6432Node\\\\Microsoft\\\\Microsoft Games\\\\Flight Simulator\\\\7.0] 1700000000\n"
                           "\"path\"=str(2):\"C:\\\\FS2000\\\\Caf\\x00e9 \\\"x\\\"\"\n"
                           "\"CdPath\"=\"D:\\\\\"\n");
        // user.reg supplies the values for HKCU paths.
        krvtest::writeText((prefix() / "user.reg").string(),
                           "WINE REGISTRY Version 2\n"
                           "[Software\\\\Wine\\\\Test] 1700000000\n"
                           "@=\"user default\"\n");
    }
};

TEST(Settings, SimulatorKeysFallBackToTheWinePrefix) {
    WinePrefixFixture wine;
    TempDir dir;
    Settings s(dir.path());
    s.setWinePrefix(wine.prefix());
    const std::string fs2002 = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Microsoft Games\\Flight Simulator\\8.0";
    const std::string fs2000 = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Microsoft Games\\Flight Simulator\\7.0";

    ValueSource from = ValueSource::Ours;
    // The value name matches without case, and from reports that the value came from the Wine
    // prefix.
    EXPECT_EQ(s.readWithFallback(fs2002, "exe path", &from),
              std::optional<std::string>("C:\\Program Files\\Microsoft Games\\FS2002"));
    EXPECT_EQ(from, ValueSource::Wine);
    // The 7.0 key is found although system.reg holds it under Wow6432Node; the str(2) value has
    // its \x escape turned into the UTF-8 bytes shown and its escaped quotes undone.
    EXPECT_EQ(s.readWithFallback(fs2000, "Path", &from), std::optional<std::string>("C:\\FS2000\\Caf\xC3\xA9 \"x\""));
    EXPECT_EQ(from, ValueSource::Wine);
    EXPECT_EQ(s.readWithFallback(fs2000, "CdPath"), std::optional<std::string>("D:\\"));
    // An HKCU path falls back to user.reg, and the empty name reads the '@' default.
    EXPECT_EQ(s.readWithFallback("HKCU\\Software\\Wine\\Test", "", &from), std::optional<std::string>("user default"));
    EXPECT_EQ(s.readWithFallback(fs2002, "Count", &from), std::nullopt);  // not text
    // When nothing is found, from is set to None.
    EXPECT_EQ(from, ValueSource::None);
    // Neither a missing child key nor a parent key picks up EXE Path from the 8.0 key.
    EXPECT_EQ(s.readWithFallback(fs2002 + "\\Missing", "EXE Path", &from), std::nullopt);
    EXPECT_EQ(s.readWithFallback("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Microsoft Games", "EXE Path"), std::nullopt);

    // Our own value wins, and the Wine registry is never written.
    const std::string before = krvtest::readText((wine.prefix() / "system.reg").string());
    ASSERT_TRUE(s.writeString(fs2002, "EXE Path", "/opt/fs2002"));
    EXPECT_EQ(s.readWithFallback(fs2002, "EXE Path", &from), std::optional<std::string>("/opt/fs2002"));
    EXPECT_EQ(from, ValueSource::Ours);
    // system.reg is byte for byte unchanged after our own write.
    EXPECT_EQ(krvtest::readText((wine.prefix() / "system.reg").string()), before);

    // Without a prefix there is nothing to fall back on.
    s.setWinePrefix(dir.path() / "no-such-prefix");
    // A prefix folder that does not exist gives nullopt, not an error.
    EXPECT_EQ(s.readWithFallback(fs2000, "path", &from), std::nullopt);

    // Wine's binary values with continuation lines decode too.
    const auto bytes = FindWineValue(krvtest::readText((wine.prefix() / "system.reg").string()),
                                     "software\\microsoft\\microsoft games\\flight simulator\\8.0", "BYTES");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->data, std::string("\x01\x02\x03", 3));
}

}  // namespace
