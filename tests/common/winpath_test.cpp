/*
 * Checks the translation between Windows-style paths and host paths inside a Wine prefix. The
 * Prefix fixture builds a throwaway prefix whose dosdevices links send C to drive_c, D to a folder
 * outside the prefix and Z to the host root. Each test then calls ToHostPath, ToWindowsPath or
 * ResolveCaseInsensitive against it and compares both the text and the mapped flag. A drive with
 * no link, or a UNC name, comes back with backslashes turned to slashes and mapped set false.
 * Relative text is joined to the base folder when one is given. WinePrefix and the case helpers
 * are checked on their own.
 */
#include "winpath.h"

#include <gtest/gtest.h>

#include "testsupport.h"

using namespace krv;
using krvtest::TempDir;
namespace fs = std::filesystem;

namespace {

// A folder playing a Wine prefix: drive C through its dosdevices link, a CD
// drive D elsewhere, Z for the host root.
struct Prefix {
    // dir must stay the first member: the members below are initialised in declaration order, and
    // each is built from one declared before it.
    TempDir dir;
    fs::path prefix = dir.path() / "wine";
    fs::path driveC = prefix / "drive_c";
    fs::path cdrom = dir.path() / "cdrom";
    // The real folders carry mixed case, so the lower- and upper-case inputs in the tests have to
    // be matched folder by folder rather than compared literally.
    fs::path fs2002 = driveC / "Program Files" / "Microsoft Games" / "FS2002";
    Prefix() {
        fs::create_directories(fs2002 / "Scenery" / "World" / "SCENERY");
        krvtest::writeText((fs2002 / "Scenery" / "World" / "SCENERY" / "World.BGL").string(), "x");
        fs::create_directories(cdrom / "Scenery" / "Xyz");
        fs::create_directories(prefix / "dosdevices");
        // The c: link is relative, so it resolves against dosdevices to prefix/drive_c; d: points
        // outside the prefix entirely, and z: points to the host root.
        fs::create_directory_symlink("../drive_c", prefix / "dosdevices" / "c:");
        fs::create_directory_symlink(cdrom, prefix / "dosdevices" / "d:");
        fs::create_directory_symlink("/", prefix / "dosdevices" / "z:");
    }
};

TEST(WinPath, WindowsPathsBecomeHostPaths) {
    Prefix p;
    const fs::path base = p.dir.path() / "base";
    fs::create_directories(base / "SceneDB" / "ABC");
    const std::string scenery = (p.fs2002 / "Scenery" / "World" / "SCENERY").string();
    // Each case gives the Windows text, the expected host path, and whether a drive link or the
    // base was used. For example, a folder that does not exist, such as Missing, keeps the
    // spelling it was given while its known parents take their on-disk case.
    struct Case {
        std::string text;
        std::string host;
        bool mapped;
    } cases[] = {
        {"C:\\Program Files\\Microsoft Games\\FS2002", p.fs2002.string(), true},
        {"c:\\program files\\microsoft games\\fs2002\\scenery\\world\\scenery\\world.bgl",
         scenery + "/World.BGL", true},
        {"C:\\PROGRAM FILES\\Microsoft Games\\FS2002\\scenery\\", p.fs2002.string() + "/Scenery/", true},
        {"C:PROGRAM FILES", (p.driveC / "Program Files").string(), true},
        {"C:\\", p.driveC.string(), true},
        {"C:\\Program Files\\Missing\\Sub\\x.bgl", (p.driveC / "Program Files" / "Missing" / "Sub" / "x.bgl").string(),
         true},
        {"d:\\scenery\\XYZ\\*.bgl", (p.cdrom / "Scenery" / "Xyz" / "*.bgl").string(), true},
        {"Z:\\tmp", "/tmp", true},
        {"Q:\\Scenery\\x.bgl", "Q:/Scenery/x.bgl", false},
        {"\\\\server\\share\\x", "//server/share/x", false},
        {"scenedb\\abc\\", (base / "SceneDB" / "ABC").string() + "/", true},
        {"/already/a/host/path", "/already/a/host/path", true},
        {"", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The flag is seeded with the opposite of the expected value, so a call that never writes
        // it fails the check.
        bool mapped = !c.mapped;
        EXPECT_EQ(ToHostPath(c.text, base, p.prefix, &mapped), c.host);
        EXPECT_EQ(mapped, c.mapped);
    }
    // With an empty base, only the separators change and the case is left as given.
    EXPECT_EQ(ToHostPath("scenedb\\abc", {}, p.prefix), "scenedb/abc");  // relative stays relative
}

TEST(WinPath, DriveCWithoutDosdevices) {
    Prefix p;
    // With dosdevices gone, C still falls back to prefix/drive_c, but D has nothing to fall back
    // on.
    fs::remove_all(p.prefix / "dosdevices");
    bool mapped = false;
    EXPECT_EQ(ToHostPath("C:\\program files", {}, p.prefix, &mapped), (p.driveC / "Program Files").string());
    EXPECT_TRUE(mapped);
    EXPECT_EQ(ToHostPath("D:\\Scenery", {}, p.prefix, &mapped), "D:/Scenery");
    EXPECT_FALSE(mapped);
}

TEST(WinPath, ResolveCaseInsensitive) {
    TempDir d;
    fs::create_directories(d.path() / "Data" / "Sub");
    // Data and data both exist, so a case-folded spelling has two candidates to choose from.
    fs::create_directories(d.path() / "data");
    fs::create_directories(d.path() / "Other" / "Leaf");
    const std::string root = d.path().string();
    struct Case {
        std::string in, out;
    } cases[] = {
        {root + "/Data/Sub", root + "/Data/Sub"},          // exists as given
        {root + "/data", root + "/data"},                  // exact name wins over Data
        {root + "/DATA/sub", root + "/Data/Sub"},          // of Data and data the first in byte order
        {root + "/other/LEAF/", root + "/Other/Leaf/"},    // trailing separator kept
        {root + "/other/./LEAF", root + "/Other/./Leaf"},
        {root + "/OTHER/missing/leaf", root + "/Other/missing/leaf"},
        {"/no/such/root/Anywhere", "/no/such/root/Anywhere"},
    };
    for (const Case& c : cases) EXPECT_EQ(ResolveCaseInsensitive(c.in), c.out) << c.in;
}

TEST(WinPath, HostPathsShowAsWindowsPaths) {
    Prefix p;
    EXPECT_EQ(ToWindowsPath(p.fs2002.string(), p.prefix), "C:\\Program Files\\Microsoft Games\\FS2002");
    EXPECT_EQ(ToWindowsPath(p.driveC.string(), p.prefix), "C:\\");
    EXPECT_EQ(ToWindowsPath((p.cdrom / "Scenery").string(), p.prefix), "D:\\Scenery");
    EXPECT_EQ(ToWindowsPath("/etc/hosts", p.prefix), "Z:\\etc\\hosts");
    // Without the z: link, a path outside every drive is returned unchanged.
    fs::remove(p.prefix / "dosdevices" / "z:");
    EXPECT_EQ(ToWindowsPath("/etc/hosts", p.prefix), "/etc/hosts");
    // Round trip.
    const std::string win = ToWindowsPath(p.fs2002.string() + "/Scenery", p.prefix);
    // The Windows form made above must map back to the exact host spelling.
    EXPECT_EQ(ToHostPath(win, {}, p.prefix), p.fs2002.string() + "/Scenery");
}

TEST(WinPath, PrefixFromTheEnvironment) {
    // The variable is saved here and restored at the end, so later tests see the environment they
    // started with.
    const char* saved = std::getenv("WINEPREFIX");
    const std::string keep = saved ? saved : "";
    setenv("WINEPREFIX", "/somewhere/prefix", 1);
    EXPECT_EQ(WinePrefix(), fs::path("/somewhere/prefix"));
    // An empty value is treated like an unset one and falls back to HOME/.wine.
    setenv("WINEPREFIX", "", 1);
    EXPECT_EQ(WinePrefix(), fs::path(std::getenv("HOME")) / ".wine");
    if (saved) setenv("WINEPREFIX", keep.c_str(), 1);
    else unsetenv("WINEPREFIX");
}

TEST(WinPath, FoldCase) {
    EXPECT_TRUE(EqualNoCase("Flight Simulator\\8.0", "FLIGHT simulator\\8.0"));
    EXPECT_FALSE(EqualNoCase("abc", "abd"));
    // A proper prefix is not equal: the lengths must match as well.
    EXPECT_FALSE(EqualNoCase("abc", "abcd"));
    EXPECT_EQ(FoldCase("AbC\xC3\x9C"), "abc\xC3\x9C");  // only ASCII letters fold
}

}  // namespace
