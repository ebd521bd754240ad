// Scenery libraries: scenery.cfg areas, VIS files, BSTINFO titles, the walk
// through an area and the search for files with the extended header.
#include "scenerylib.h"

#include "bglscan.h"
#include "scenerygen.h"
#include "settings.h"
#include "testsupport.h"
#include "winedrive.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace krvtest;

namespace {

// Tests the scenery-library readers: areas from scenery.cfg, VIS files with BSTINFO titles,
// expansion of simulator paths from registry keys, the directory walk, and the search for BGL
// files with the extended header. Each test gets its own Wine drive whose root is drive C:, and
// the three simulator keys in Settings are deleted before each test so values set by earlier tests
// do not carry over. Tests set keys through setValue, write files through drive.put and the
// generators sceneryCfg, visFile and bstInfo, then call the readers with Windows-style paths.
constexpr const char* kFs2000 = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Microsoft Games\\Flight Simulator\\7.0";
constexpr const char* kFs98 = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Microsoft Games\\Flight Simulator\\6.1";
constexpr const char* kFs98Old = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Games\\Flight Simulator\\6.0";

// A Wine prefix of our own (drive C: is its drive_c) and no simulator keys.
class SceneryLibTest : public ::testing::Test {
protected:
    WineDrive drive;
    // This reference binds to the drive's root, so it must stay declared after drive, because
    // members are initialised in declaration order.
    const fs::path& driveC = drive.root();

    void SetUp() override {
        auto& reg = krv::Settings::Instance();
        for (const char* key : {kFs2000, kFs98, kFs98Old}) reg.deleteKey(key);
    }

    void setValue(const char* key, const char* name, const std::string& value) {
        // A failing ASSERT in this void helper returns only from the helper. The calling test goes
        // on.
        ASSERT_TRUE(krv::Settings::Instance().writeString(key, name, value));
    }
};

}  // namespace

TEST_F(SceneryLibTest, SceneryCfgAreas) {
    // CdPath replaces the [FS2000CD] prefix of Area.002's remote path, which yields
    // "D:\Scenery\Xyz\*.bgl".
    setValue(kFs2000, "CdPath", "D:\\");
    drive.put("FS2000/scenery.cfg",
             sceneryCfg({
                 {"Area.001", "Abc Scenery", "scenedb\\abc", ""},
                 {"Area.002", "On the CD", "", "[FS2000CD]\\Scenery\\Xyz"},
                 {"Area.003", "Rooted", "\\\\Addon\\Scenery", ""},
                 {"Area.004", "Elsewhere", "E:\\Other", ""},
                 {"Area.005", "", "scenedb\\notitle", ""},
                 {"Area.006", "No path", "", ""},
                 {"Area.007", "Remote only", "", "  \\\\server\\share\\x  ", false},
                 {"area.008", "Lower case", "Addon Scenery\\SceneDB\\Y", ""},
                 {"General2", "Not an area", "x", ""},
             }));
    SceneryAreaList areas;
    areas.Titles = {"left over"};
    // The leftover title is gone afterwards, so the reader replaces both lists instead of
    // appending to them.
    ReadSceneryCfgAreas("C:\\FS2000\\scenery.cfg", areas);
    // Area.005 has no title and Area.006 has no path, so both are dropped, as is General2, which
    // is not an area. The lower-case key area.008 still counts.
    EXPECT_EQ(areas.Titles, (std::vector<std::string>{"Abc Scenery", "On the CD", "Rooted", "Elsewhere",
                                                      "Remote only", "Lower case"}));
    // Relative local paths are joined to the cfg file's folder and get "\scenery" added. An
    // absolute path like E:\Other only gets "\*.bgl". The remote UNC path is trimmed of its
    // spaces.
    EXPECT_EQ(areas.AreaPaths, (std::vector<std::string>{
                                   "C:\\FS2000\\scenedb\\abc\\scenery\\*.bgl",
                                   "D:\\Scenery\\Xyz\\*.bgl",
                                   "C:\\Addon\\Scenery\\*.bgl",
                                   "E:\\Other\\*.bgl",
                                   "\\\\server\\share\\x\\*.bgl",
                                   "C:\\FS2000\\Addon Scenery\\SceneDB\\Y\\scenery\\*.bgl",
                               }));

    // A missing file yields no areas.
    ReadSceneryCfgAreas("C:\\FS2000\\missing.cfg", areas);
    // A missing file empties both lists, including what the previous call filled.
    EXPECT_TRUE(areas.Titles.empty());
    EXPECT_TRUE(areas.AreaPaths.empty());
}

TEST_F(SceneryLibTest, VisFileAreas) {
    setValue(kFs98, "InstalledTo", "C:\\FS98");
    drive.put("Addon/Area1/BSTINFO", bstInfo("Addon area one"));
    drive.put("Addon/Area2/bstinfo", bstInfo("   "));  // blank title
    const std::string vis = drive.put(
        "FS98/Scenery/WORLD.VIS",
        visFile({{7, 9, "=:\\=\\SCENERY\\WORLD", "World"}, {0, 1, "D:\\Other\\*.bgl", "Other"}},
                {{3, "C:\\Addon\\Area1", "C:\\Addon\\Area1\\"},
                 {4, "C:\\Addon\\Area2\\", "C:\\Addon\\Area2\\"},
                 {5, "C:\\Addon\\Area3", "C:\\Addon\\Area3\\"}},
                5));

    TVisFileScanEngine engine;
    // The "=:\=" prefix of the first entry is expanded with the FS98 InstalledTo value. The add-on
    // entries get "\*.bgl" whether or not their folder ends in a backslash.
    ASSERT_EQ(engine.ReadVisFile("C:\\FS98\\Scenery\\WORLD.VIS"), 0);
    ASSERT_EQ(engine.Areas.size(), 5u);
    const VisAreaRecord& a = engine.Areas[0];
    EXPECT_EQ(a.Used, 1);
    EXPECT_EQ(a.Byte1, 7);
    EXPECT_EQ(a.Byte2, 9);
    EXPECT_STREQ(a.Path, "C:\\FS98\\SCENERY\\WORLD");
    EXPECT_STREQ(a.Title, "World");
    EXPECT_EQ(engine.Areas[2].Byte2, 3);
    EXPECT_STREQ(engine.Areas[2].Path, "C:\\Addon\\Area1\\*.bgl");
    // The title of an add-on area comes from the BSTINFO file in its folder.
    EXPECT_STREQ(engine.Areas[2].Title, "Addon area one");
    EXPECT_STREQ(engine.Areas[3].Path, "C:\\Addon\\Area2\\*.bgl");

    SceneryAreaList areas;
    ReadVisAreas(vis, areas);  // a host path works as well
    // A blank BSTINFO title (Area2) and a missing file (Area3) both give the same warning as the
    // title.
    EXPECT_EQ(areas.Titles, (std::vector<std::string>{"World", "Other", "Addon area one",
                                                      "Missing BstInfo File: This directory might fail scan!",
                                                      "Missing BstInfo File: This directory might fail scan!"}));
    EXPECT_EQ(areas.AreaPaths[1], "D:\\Other\\*.bgl");

    // Not a VIS file, and a file too short for the header.
    Bytes notVis = visFile({{0, 0, "x", "y"}}, {});
    // Changing byte 2 breaks the file's signature, so the read returns -2 and clears Areas. The
    // 4-byte file is refused the same way as too short.
    notVis[2] = 'X';
    drive.put("FS98/bad.vis", notVis);
    drive.put("FS98/short.vis", Bytes{0, 0, 'M', 'R'});
    EXPECT_EQ(engine.ReadVisFile("C:\\FS98\\bad.vis"), -2);
    EXPECT_TRUE(engine.Areas.empty());
    EXPECT_EQ(engine.ReadVisFile("C:\\FS98\\short.vis"), -2);
    // A failed read leaves both lists empty.
    ReadVisAreas("C:\\FS98\\bad.vis", areas);
    EXPECT_TRUE(areas.Titles.empty());
    EXPECT_TRUE(areas.AreaPaths.empty());
}

TEST_F(SceneryLibTest, TextsWithoutNulEndAtTheEndOfTheFile) {
    drive.put("A/BSTINFO", bstInfo("Cut title", false));
    // Twenty zero bytes end before the offset where the title would start, so this counts as a
    // missing BSTINFO file.
    drive.put("B/BSTINFO", Bytes(20, 0));  // shorter than its title offset
    // The last argument builds the file with its final title left unterminated. The reader must
    // stop at the end of the file.
    drive.put("t.vis", visFile({{0, 0, "C:\\Path", "Last title"}}, {}, 0, true));
    TVisFileScanEngine engine;
    EXPECT_EQ(engine.ReadBstInfoTitle("C:\\A\\"), "Cut title");
    EXPECT_EQ(engine.ReadBstInfoTitle("C:\\B\\"), "Missing BstInfo File: This directory might fail scan!");
    ASSERT_EQ(engine.ReadVisFile("C:\\t.vis"), 0);
    ASSERT_EQ(engine.Areas.size(), 1u);
    EXPECT_STREQ(engine.Areas[0].Title, "Last title");

    // An entry whose path runs to the end of the file.
    Bytes cut = visFile({{0, 0, "C:\\Very\\Long\\Path", "T"}}, {});
    // Dropping 8 bytes removes "\Path" (5), its NUL, "T" and its NUL. So the path reads as
    // "C:\Very\Long" and the title as empty.
    cut.resize(cut.size() - 8);
    put16(cut, 0, uint16_t(cut.size() + 100));  // the list claims more than the file has
    drive.put("cut.vis", cut);
    ASSERT_EQ(engine.ReadVisFile("C:\\cut.vis"), 0);
    ASSERT_EQ(engine.Areas.size(), 1u);
    EXPECT_STREQ(engine.Areas[0].Path, "C:\\Very\\Long");
    EXPECT_STREQ(engine.Areas[0].Title, "");
}

TEST_F(SceneryLibTest, ExpandFsPathWithEitherKey) {
    TVisFileScanEngine engine;
    // With no FS98 key, the path comes back unchanged.
    EXPECT_EQ(engine.ExpandFsPath("=:\\=\\SCENERY\\WORLD"), "=:\\=\\SCENERY\\WORLD");  // no FS98
    setValue(kFs98Old, "InstalledTo", "C:\\Old98\\");
    // The older 6.0 key is used when 6.1 is absent. Its trailing backslash does not double the
    // separator.
    EXPECT_EQ(engine.ExpandFsPath("=:\\=\\SCENERY\\WORLD"), "C:\\Old98\\SCENERY\\WORLD");
    setValue(kFs98, "InstalledTo", "C:\\FS98");
    // When both keys exist, the 6.1 value wins.
    EXPECT_EQ(engine.ExpandFsPath("=:\\=\\SCENERY\\WORLD"), "C:\\FS98\\SCENERY\\WORLD");
    EXPECT_EQ(engine.ExpandFsPath("C:\\SCENERY"), "C:\\SCENERY");
    // A bare "=:\=" with nothing after it is left as it is, even with a key set.
    EXPECT_EQ(engine.ExpandFsPath("=:\\="), "=:\\=");
}

TEST_F(SceneryLibTest, ScanDirectoryVisitsSubfoldersFirst) {
    drive.put("Area/TOP.BGL", Bytes(10, 1));
    drive.put("Area/readme.txt", "x");
    drive.put("Area/Sub/inner.bgl", Bytes(10, 1));
    drive.put("Area/Sub/Deeper/deep.Bgl", Bytes(10, 1));
    drive.put("Area/Another/a.bgl", Bytes(10, 1));
    // A link back up the tree does not make the walk endless.
    fs::create_directory_symlink(driveC / "Area", driveC / "Area" / "Sub" / "loop");
    std::vector<std::string> files;
    // The expected order visits each folder's subfolders, alphabetically, before its own files.
    // .BGL and .Bgl match, readme.txt does not, and file names come back lower-cased. The loop
    // link adds no repeats.
    ScanDirectory("C:\\AREA\\", [&](const std::string& f) { files.push_back(f); });
    EXPECT_EQ(files, (std::vector<std::string>{"C:\\AREA\\Another\\a.bgl", "C:\\AREA\\Sub\\Deeper\\deep.bgl",
                                               "C:\\AREA\\Sub\\inner.bgl", "C:\\AREA\\top.bgl"}));
    files.clear();
    ScanDirectory("C:\\NoSuchArea\\", [&](const std::string& f) { files.push_back(f); });
    EXPECT_TRUE(files.empty());
}

TEST_F(SceneryLibTest, FindBglFilesKeepsFilesWithTheExtendedHeader) {
    Bytes marked(128, 0);
    put32(marked, 0x76, 0x87654321);
    drive.put("FS2002/Scenery/World/scenery/a.bgl", marked);
    drive.put("FS2002/Scenery/WorldLC/x.bgl", marked);
    drive.put("FS2002/Scenery/Seasons/s.bgl", marked);
    drive.put("FS2002/Scenery/Short/short.bgl", Bytes(marked.begin(), marked.end() - 1));
    drive.put("FS2002/Scenery/Plain/plain.bgl", Bytes(300, 0));
    drive.put("FS2002/Scenery/B.BGL", marked);
    TBglScanObject scanner;
    std::vector<std::string> folders, list;
    scanner.OnBglFindEvent = [&](TBglScanObject*, const std::string& f) { folders.push_back(f); };
    // Only a.bgl under World\scenery and B.BGL at the Scenery root are listed. The marked files in
    // WorldLC and Seasons, the short file and the plain file are not, and the results are
    // lower-cased.
    scanner.FindBglFiles("C:\\FS2002", list);
    EXPECT_EQ(list, (std::vector<std::string>{"c:\\fs2002\\scenery\\world\\scenery\\a.bgl",
                                              "c:\\fs2002\\scenery\\b.bgl"}));
    EXPECT_EQ(folders.front(), "C:\\FS2002");
    // The first folder event is the root exactly as given, and eight folder events are reported in
    // all.
    EXPECT_EQ(folders.size(), 8u);
}

TEST_F(SceneryLibTest, SimulatorFolders) {
    // SetUp deleted the keys, so both folders are empty.
    EXPECT_EQ(Fs2000Folder(), "");
    EXPECT_EQ(Fs98Folder(), "");
    setValue(kFs2000, "path", "C:\\FS2000");
    setValue(kFs98Old, "InstalledTo", "C:\\FS98old");
    EXPECT_EQ(Fs2000Folder(), "C:\\FS2000");
    // FS2000 is read from its "path" value. FS98 falls back to the older 6.0 key's InstalledTo
    // when 6.1 is absent.
    EXPECT_EQ(Fs98Folder(), "C:\\FS98old");
}
