// The database build without windows: the walk over the areas, progress,
// files reached twice, abort, error lines, failures, FS98 areas, and the
// export of the loaded database.
#include "buildfixture.h"

#include "dbbuild.h"
#include "dbexport.h"
#include "navrecord.h"

#include <csignal>
#include <sys/resource.h>

using namespace buildtest;

namespace {

// scanner is declared before build, so it is constructed first; build takes it at construction.
class BuildTest : public Installation {
protected:
    TBglScanObject scanner;
    TDatabaseBuild build{scanner};
    std::vector<int> progress;
    std::vector<std::string> boxes;

    void SetUp() override {
        Installation::SetUp();
        // Each finished area records its percentage, and each error box records its text, for the
        // checks below.
        build.OnAreaDone = [this](int percent, int) { progress.push_back(percent); };
        build.OnErrorBox = [this](const std::string& text) { boxes.push_back(text); };
    }

    // Titles, AreaPaths and Checked are parallel vectors; every area adds one entry to each so
    // they stay the same length.
    void addArea(const std::string& title, const std::string& mask, bool checked = true) {
        build.Areas.Titles.push_back(title);
        build.Areas.AreaPaths.push_back(mask);
        build.Checked.push_back(checked);
    }

    // Areas A to D of an FS2002 installation, one file each.
    void fourAreas() {
        // Each area mask matches exactly one file, whose NDB ident is the area's letter, so
        // fileIdents shows the walk order.
        setKey(kFs2002Key, "EXE path", "C:\\FS2002");
        build.Simulator = BuildSimulator::Fs2002;
        for (std::string name : {"A", "B", "C", "D"}) {
            drive.put("FS2002/Scenery/Area" + name + "/scenery/" + name + ".bgl", ndbFile(name));
            addArea("Area " + name, "C:\\FS2002\\Scenery\\Area" + name + "\\scenery\\*.bgl");
        }
    }

    // The files left in the database folder.
    std::vector<std::string> databaseFolder() const {
        // Sorted, so the comparison does not depend on directory iteration order.
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(program.path() / "Database"))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Makes writes beyond LIMIT bytes fail (EFBIG) while it lives.
class FileSizeLimit {
public:
    // Saves the old limit and SIGXFSZ handler. Ignoring SIGXFSZ makes a write past the limit fail
    // with EFBIG instead of killing the test process. The destructor restores both.
    explicit FileSizeLimit(rlim_t limit) {
        getrlimit(RLIMIT_FSIZE, &old_);
        handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit r = old_;
        r.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, handler_);
    }

private:
    rlimit old_;
    void (*handler_)(int);
};

}  // namespace

// Progress counts every area, checked or not: four areas give 25, 50, 75, 100 in all three cases.
// File size is a 128-byte header plus 80 bytes per record, e.g. 128 + 80 × 4 = 448 when all four
// areas are checked.
TEST_F(BuildTest, AreasAreWalkedFromTheLast) {
    struct Case {
        std::vector<bool> checked;
        std::vector<std::string> ids;
    } cases[] = {
        {{true, true, true, true}, {"D", "C", "B", "A"}},
        {{true, false, true, false}, {"C", "A"}},
        {{false, false, false, false}, {}},  // header only, progress still to 100
    };
    // Run must leave the working directory as it found it; this is checked after all cases.
    const fs::path before = fs::current_path();
    fourAreas();
    for (const Case& c : cases) {
        // Replaces the whole Checked vector, so each case starts from its own selection.
        build.Checked = c.checked;
        progress.clear();
        const auto result = build.Run(output());
        EXPECT_EQ(result.outcome, TDatabaseBuild::Outcome::Built);
        EXPECT_EQ(fileIdents(output()), c.ids);
        EXPECT_EQ(fs::file_size(output()), 128u + 80u * c.ids.size());
        EXPECT_EQ(progress, (std::vector<int>{25, 50, 75, 100}));
        EXPECT_EQ(build.ScannedFiles.size(), c.ids.size());
        EXPECT_TRUE(build.ErrorLines.empty());
    }
    EXPECT_EQ(fs::current_path(), before);
    EXPECT_TRUE(boxes.empty());
    // The database and its scenery index; no temporary file is left.
    EXPECT_EQ(databaseFolder(), (std::vector<std::string>{"new.kvd", "new.kvx"}));
}

// The first mask walks into subfolders and reaches World; the second names the same folder with
// different case. Two scanned files, not three, show that paths are compared without regard to
// case.
TEST_F(BuildTest, FileReachedFromTwoAreasIsScannedOnce) {
    setKey(kFs2002Key, "EXE path", "C:\\FS2002");
    build.Simulator = BuildSimulator::Fs2002;
    drive.put("FS2002/Scenery/top.bgl", ndbFile("TOP"));
    drive.put("FS2002/Scenery/World/Scenery/w.bgl", ndbFile("W"));
    addArea("Everything", "C:\\FS2002\\Scenery\\*.bgl");             // walks into World too
    addArea("World", "C:\\FS2002\\SCENERY\\World\\Scenery\\*.bgl");  // another spelling
    ASSERT_TRUE(build.Run(output()).written());
    EXPECT_EQ(fileIdents(output()), (std::vector<std::string>{"W", "TOP"}));
    EXPECT_EQ(build.ScannedFiles.size(), 2u);
}

TEST_F(BuildTest, AbortStopsBeforeTheNextArea) {
    fourAreas();
    // The abort is set after the second of four areas (D, then C). Both areas' records are already
    // in the file, and the outcome is Aborted.
    build.OnAreaDone = [this](int percent, int) {
        progress.push_back(percent);
        if (percent == 50) build.Abort = true;
    };
    const auto result = build.Run(output());
    EXPECT_EQ(result.outcome, TDatabaseBuild::Outcome::Aborted);
    EXPECT_EQ(progress, (std::vector<int>{25, 50}));
    EXPECT_EQ(fileIdents(output()), (std::vector<std::string>{"D", "C"}));  // what was scanned stays

    // An abort asked for after the last area stops nothing.
    progress.clear();
    // Set at 100, the abort comes after the last area, so the run still ends Built.
    build.OnAreaDone = [this](int percent, int) {
        progress.push_back(percent);
        if (percent == 100) build.Abort = true;
    };
    EXPECT_EQ(build.Run(output()).outcome, TDatabaseBuild::Outcome::Built);
}

// Each of the two empty files gives three lines: the message, strerror(0) and a blank line, 6 in
// all.
TEST_F(BuildTest, ScannerReportsBecomeThreeLinesEach) {
    setKey(kFs2002Key, "EXE path", "C:\\FS2002");
    build.Simulator = BuildSimulator::Fs2002;
    drive.put("FS2002/Scenery/Bad/empty1.bgl", Bytes());
    drive.put("FS2002/Scenery/Bad/empty2.bgl", Bytes());
    drive.put("FS2002/Scenery/Bad/good.bgl", ndbFile("GOOD"));
    addArea("Bad", "C:\\FS2002\\Scenery\\Bad\\*.bgl");
    ASSERT_EQ(build.Run(output()).outcome, TDatabaseBuild::Outcome::Built);
    EXPECT_EQ(fileIdents(output()), (std::vector<std::string>{"GOOD"}));
    const std::string first = "c:\\fs2002\\scenery\\bad\\empty1.bgl";
    ASSERT_EQ(build.ErrorLines.size(), 6u);
    EXPECT_EQ(build.ErrorLines[0], first + " seems to have a bogus length, skipping it - Error Code: 0");
    EXPECT_EQ(build.ErrorLines[1], std::strerror(0));
    EXPECT_EQ(build.ErrorLines[2], "");
    // empty1.bgl and empty2.bgl have the same length. "empty1.bgl" is the last 10 characters of
    // first, so the second message must start its file name at first.size() - 10.
    EXPECT_EQ(build.ErrorLines[3].find("empty2.bgl seems to have a bogus length"), first.size() - 10);

    int err = 0;
    const std::string errors = (program.path() / "Errors.txt").string();
    // WriteErrorLines ends every line with CRLF, as the expected text built below shows.
    ASSERT_TRUE(WriteErrorLines(errors, build.ErrorLines, err));
    std::string expected;
    for (const std::string& line : build.ErrorLines) expected += line + "\r\n";
    EXPECT_EQ(readText(errors), expected);
    // The scanner's own handler is back after the build.
    EXPECT_FALSE(scanner.OnBglErrorEvent);
}

TEST_F(BuildTest, MissingSimulatorWritesNothing) {
    struct Case {
        BuildSimulator sim;
        std::string folder;  // registry value; empty: none
        TDatabaseBuild::Outcome outcome;
        std::string box;
    } cases[] = {
        {BuildSimulator::Fs2002, "", TDatabaseBuild::Outcome::NotInstalled,
         "Flight Simulator 2002 does not seem to be installed on this machine"},
        {BuildSimulator::Fs2000, "", TDatabaseBuild::Outcome::NotInstalled,
         "Flight Simulator 2000 does not seem to be installed on this machine"},
        {BuildSimulator::Fs2002, "C:\\Nowhere", TDatabaseBuild::Outcome::NoFolder,
         "Could not change to FS2002 directory\rError Code: 2\r(No such file or directory)"},
        {BuildSimulator::Fs2000, "C:\\Nowhere", TDatabaseBuild::Outcome::NoFolder,
         "Could not change to FS2000 directory\rError Code: 2\r(No such file or directory)"},
    };
    // An old database that no failing case may touch.
    writeText(output(), "the database of yesterday");
    const fs::path before = fs::current_path();
    for (const Case& c : cases) {
        krv::Settings::Instance().deleteKey(kFs2000Key);
        krv::Settings::Instance().deleteKey(kFs2002Key);
        // FS2002 keeps its folder under "EXE path", FS2000 under "path". An empty folder installs
        // no key, which gives NotInstalled.
        if (!c.folder.empty()) setKey(c.sim == BuildSimulator::Fs2002 ? kFs2002Key : kFs2000Key,
                                      c.sim == BuildSimulator::Fs2002 ? "EXE path" : "path", c.folder);
        build.Simulator = c.sim;
        boxes.clear();
        const auto result = build.Run(output());
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_FALSE(result.written());
        EXPECT_EQ(result.message, c.box);
        EXPECT_EQ(boxes, std::vector<std::string>{c.box});
        EXPECT_EQ(readText(output()), "the database of yesterday");
        // Only the old new.kvd remains: no scenery index and no temporary file.
        EXPECT_EQ(databaseFolder(), (std::vector<std::string>{"new.kvd"}));
        EXPECT_EQ(fs::current_path(), before);
    }
    // The folder given by the caller stands in for the registry's.
    build.SimulatorFolder = (driveC / "FS2002").string();
    fs::create_directories(build.SimulatorFolder);
    EXPECT_TRUE(build.Run(output()).written());
}

TEST_F(BuildTest, FailedWriteLeavesTheOldFile) {
    fourAreas();
    drive.put("FS2002/Scenery/AreaA/scenery/empty.bgl", Bytes());
    writeText(output(), "the database of yesterday");
    TDatabaseBuild::Result result;
    {
        // The 128-byte header fits under 200, but four 80-byte records do not. The three lines
        // from empty.bgl are collected before the write fails.
        FileSizeLimit limit(200);  // the header fits, the records do not
        result = build.Run(output());
    }
    EXPECT_EQ(result.outcome, TDatabaseBuild::Outcome::Failed);
    EXPECT_EQ(result.message.find("Error"), 0u) << result.message;
    EXPECT_NE(result.message.find(output() + "\r"), std::string::npos) << result.message;
    EXPECT_NE(result.message.find("Win32 Error Code 27"), std::string::npos) << result.message;
    EXPECT_EQ(readText(output()), "the database of yesterday");
    EXPECT_EQ(databaseFolder(), (std::vector<std::string>{"new.kvd"}));
    EXPECT_EQ(build.ErrorLines.size(), 3u);  // the lines collected before stay

    // Nor can it be created where no folder is.
    result = build.Run((program.path() / "no/such/new.kvd").string());
    EXPECT_EQ(result.outcome, TDatabaseBuild::Outcome::CantCreate);
    EXPECT_EQ(result.message.rfind("Error. Can't create " + (program.path() / "no/such/new.kvd").string() + "\r", 0),
              0u) << result.message;
}

TEST_F(BuildTest, Fs98AreaGivesEveryFileOfItsFolder) {
    // One scenery file with facility data and an FS98 runway, a file that is
    // no scenery at all, and a subfolder that is not entered.
    FacilityBlock block;
    block.name = "Alpha Field";
    FacilityRunway w;
    w.number = 9;
    w.length = 5000;
    w.width = 100;
    block.records = {facilityAirport(40, -80, 100, "KAAA"), facilityRunway(w)};
    FacilitySection section;
    section.blocks = {block};
    SceneryBuilder b;
    b.facilities = {section};
    Fs98Runway r;
    r.latMetres = 4445000;
    r.rawLon = rawLongitude(-80);
    r.altMetres = 100;
    r.length = 5000;
    r.width = 100;
    r.number = 0xC9;  // 9C
    r.surface = 1;
    b.fs98Runways = {r};
    drive.put("FS98/Scenery/Area1/a.bgl", b.build());
    // readme.txt is taken as a file of the FS98 area and counted as scanned, though it gives no
    // record. Sub/b.bgl lies in a subfolder, so SUB is absent.
    drive.put("FS98/Scenery/Area1/readme.txt", std::string(300, 'x'));
    drive.put("FS98/Scenery/Area1/Sub/b.bgl", ndbFile("SUB"));
    build.Simulator = BuildSimulator::Fs98;
    addArea("Area 1", "C:\\FS98\\Scenery\\Area1\\*.bgl");
    ASSERT_EQ(build.Run(output()).outcome, TDatabaseBuild::Outcome::Built);
    // KAAA comes from the facility airport and 9C from the FS98 runway.
    EXPECT_EQ(fileIdents(output()), (std::vector<std::string>{"KAAA", "9C"}));
    EXPECT_EQ(build.ScannedFiles.size(), 2u);
    EXPECT_TRUE(build.ScannedFiles.count("c:\\fs98\\scenery\\area1\\readme.txt"));
}

TEST_F(BuildTest, NotAVisFileGivesNoAreasAndAHeaderOnlyFile) {
    // One hundred 'z' bytes hold no areas, so ReadBuildAreas leaves both lists empty.
    const std::string vis = drive.put("FS98/not.vis", std::string(100, 'z'));
    build.Simulator = BuildSimulator::Fs98;
    ReadBuildAreas(BuildSimulator::Fs98, vis, build.Areas);
    EXPECT_TRUE(build.Areas.AreaPaths.empty());
    EXPECT_TRUE(build.Areas.Titles.empty());
    // With no areas, Run still writes the 128-byte header alone.
    EXPECT_EQ(build.Run(output()).outcome, TDatabaseBuild::Outcome::Built);
    EXPECT_EQ(fs::file_size(output()), 128u);
}

TEST_F(BuildTest, ExportDatabaseFileWritesTheLoadedItems) {
    // With no items loaded, the export reports Empty and creates no file.
    EXPECT_EQ(ExportDatabaseFile(output()).status, DatabaseExportResult::Empty);
    EXPECT_FALSE(fs::exists(output()));
    std::vector<BglItem> items;
    for (int i = 0; i < 5; ++i) {
        BglItem b{};
        b.Type = int16_t(1 + i);
        b.Lat = 10 + i;
        b.Lon = -20 - i;
        b.Freq = 300 + i;
        // snprintf is bounded by each field's size.
        std::snprintf(b.Id, sizeof b.Id, "I%d", i);
        std::snprintf(b.Name, sizeof b.Name, "ITEM %d", i);
        AddBglItem(&b);
        items.push_back(b);
    }
    ASSERT_EQ(ExportDatabaseFile(output()).status, DatabaseExportResult::Written);
    const auto bytes = readFile(output());
    ASSERT_EQ(bytes.size(), 128u + 5 * 80u);
    uint8_t header[128];
    // The header must match MakeCacheHeader. The records must follow in the order AddBglItem
    // received them.
    MakeCacheHeader(header);
    EXPECT_TRUE(std::equal(header, header + 128, bytes.begin()));
    for (size_t i = 0; i < items.size(); ++i) {
        uint8_t record[80];
        NavaidToRecord(items[i], record);
        EXPECT_TRUE(std::equal(record, record + 80, bytes.begin() + long(128 + 80 * i))) << i;
    }
}
