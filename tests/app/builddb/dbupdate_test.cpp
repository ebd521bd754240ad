// The database update against the full build: an installation whose files
// are added, changed, removed and renamed, with duplicate removal off and
// on and with or without a loaded database; the update's database file,
// "MAGVAR.DB" and error lines compared byte for byte with a full build's of
// the same installation, and only the new and changed files decoded. Then
// the scenery index itself: damaged, foreign or missing indexes.
#include "buildfixture.h"

#include "dbbuild.h"
#include "sceneryindex.h"

#include <algorithm>
#include <fcntl.h>
#include <chrono>
#include <set>
#include <thread>
#include <sys/stat.h>

using namespace buildtest;

namespace {

constexpr time_t kFirstTime = 1000000000;  // every file's modification time until changed

// One scenery file of the test installation. Every file has a VOR and an
// NDB close to those of every other file on the same frequency (only the
// first one scanned survives duplicate removal), a VOR and an airport of its
// own, an ATIS; VARIANT changes the file's own VOR name (same size) and, when
// it is odd, adds an NDB (a larger file). Files 1 and 4 carry a variation
// table that tells them apart.
Bytes sceneryFile(int serial, int variant = 0) {
    SceneryBuilder b;
    VorRecord shared;
    shared.channel = 50;
    shared.lat = rawLatitude(30) + serial * 10, shared.lon = rawLongitude(20);
    shared.rangeCode = 36, shared.ident = "S" + std::to_string(serial), shared.name = "SHARED";
    VorRecord own = shared;
    own.channel = 60 + serial;
    own.lat = rawLatitude(30 + serial), own.lon = rawLongitude(25);
    own.ident = "U" + std::to_string(serial), own.name = "OWN V" + std::to_string(variant);
    b.vors = {shared, own};
    NdbRecord ndb;
    ndbFrequency(350, ndb);
    ndb.lat = rawLatitude(31), ndb.lon = rawLongitude(21) + serial * 10;
    ndb.ident = "M" + std::to_string(serial), ndb.name = "SHARED NDB";
    b.ndbs = {ndb};
    if (variant % 2) {
        NdbRecord extra = ndb;
        ndbFrequency(400 + serial, extra);
        extra.ident = "X" + std::to_string(serial);
        b.ndbs.push_back(extra);
    }
    b.airportGroups = {{{double(rawLatitude(32 + serial * 0.5)), double(rawLongitude(22)), 100 * 256,
                         "FIELD " + std::to_string(serial)}}};
    AtisRecord atis;
    atisFrequency(118 + 0.05 * serial, atis);
    atis.lat = rawLatitude(32 + serial * 0.5), atis.lon = rawLongitude(22.01), atis.range = 27;
    b.atis = {atis};
    if (serial == 1 || serial == 4)
        b.magVar = [serial, variant](int lat, int lon) { return int16_t(lat * serial + lon - variant); };
    return b.build();
}

// A scenery file whose airport section leads past its end: a damage report.
Bytes damagedFile() {
    SceneryLayout layout;
    SceneryBuilder b;
    b.airportGroups = {{{double(rawLatitude(1)), double(rawLongitude(1)), 0, "CUT"}}};
    Bytes bytes = b.build(&layout);
    bytes.resize(layout.airports + 5);
    return bytes;
}

struct BuildOutcome {
    TDatabaseBuild::Result result;
    Bytes database, magVar;
    std::vector<std::string> errors;
    std::set<std::string> decoded;  // file names
    size_t foldersNotListed = 0;
};

class UpdateTest : public Installation {
protected:
    BuildSimulator sim = BuildSimulator::Fs2002;
    int64_t settleNs = 2000000000;  // folder listings kept only when this old
    SceneryAreaList areas;
    std::vector<bool> checked;

    void SetUp() override {
        Installation::SetUp();
        setKey(kFs2002Key, "EXE path", "C:\\FS2002");
        setKey(kFs98Key, "InstalledTo", "C:\\FS98");
    }

    fs::path host(const std::string& relative) const { return driveC / relative; }

    // Writes a scenery file with the modification time TIME.
    void put(const std::string& relative, const Bytes& bytes, time_t time = kFirstTime) {
        drive.put(relative, bytes);
        setTime(relative, time);
    }
    void setTime(const std::string& relative, time_t time) {
        const timespec times[2] = {{time, 0}, {time, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, host(relative).c_str(), times, 0), 0) << relative;
    }
    void area(const std::string& title, const std::string& mask) {
        areas.Titles.push_back(title);
        areas.AreaPaths.push_back(mask);
        checked.push_back(true);
    }

    // A build of the installation into Database/NAME, from scratch or as an
    // update of Database/FROM, with a scanner of its own.
    BuildOutcome run(const std::string& name, const std::string& from = {}) {
        const fs::path magVarFile = program.path() / "system" / "MAGVAR.DB";
        fs::remove(magVarFile);
        ClearMvItems();
        TBglScanObject scanner;
        TDatabaseBuild build(scanner);
        build.Simulator = sim;
        build.Areas = areas;
        build.Checked = checked;
        build.Library = "C:\\FS2002\\scenery.cfg";
        if (!from.empty()) build.UpdateFrom = output(from);
        build.FolderSettleNs = settleNs;
        BuildOutcome o;
        o.result = build.Run(output(name));
        o.foldersNotListed = build.FoldersNotListed;
        o.database = readFile(output(name));
        if (fs::exists(magVarFile)) o.magVar = readFile(magVarFile.string());
        o.errors = build.ErrorLines;
        for (const std::string& path : build.DecodedFiles) o.decoded.insert(path.substr(path.find_last_of('\\') + 1));
        return o;
    }

    // An update that could not use the index of old.kvd for REASON: it said
    // so once, scanned all eight files and equals a full build. Returns the
    // full build.
    BuildOutcome expectEveryFileScanned(const BuildOutcome& update, const std::string& what,
                                        const std::string& reason) {
        const BuildOutcome full = run("full.kvd");
        EXPECT_EQ(update.result.outcome, TDatabaseBuild::Outcome::Built) << what;
        EXPECT_EQ(update.result.notice, output("old.kvd") + ": " + reason + "; every scenery file is scanned.")
            << what;
        EXPECT_EQ(update.decoded.size(), 8u) << what;
        EXPECT_TRUE(update.database == full.database) << what;
        EXPECT_TRUE(update.magVar == full.magVar) << what;
        return full;
    }

    // The update of Database/old.kvd against a full build of the
    // installation as it is now: the same bytes, variation table and error
    // lines. Returns the update.
    BuildOutcome expectUpdateEqualsFullBuild(const std::string& what) {
        const BuildOutcome update = run("update.kvd", "old.kvd");
        const BuildOutcome full = run("full.kvd");
        EXPECT_EQ(update.result.outcome, TDatabaseBuild::Outcome::Built) << what;
        EXPECT_EQ(update.result.notice, "") << what;
        EXPECT_GT(full.database.size(), 128u) << what;
        EXPECT_TRUE(update.database == full.database)
            << what << ": " << update.database.size() << " bytes against " << full.database.size();
        EXPECT_TRUE(update.magVar == full.magVar) << what;
        EXPECT_EQ(update.errors, full.errors) << what;
        return update;
    }
};

// The FS2002 installation: areas A, B and C, walked from C to A, subfolders
// before the files of their folder, so the files are scanned in the order
// c6, empty, bad, b4, b5, s3, a1, a2.
class Fs2002Update : public UpdateTest {
protected:
    void SetUp() override {
        UpdateTest::SetUp();
        writeInstallation();
        area("A", "C:\\FS2002\\Scenery\\A\\*.bgl");
        area("B", "C:\\FS2002\\Scenery\\B\\*.bgl");
        area("C", "C:\\FS2002\\Scenery\\C\\*.bgl");
    }
    // The scenery as it is before any change, the database folder empty.
    void writeInstallation() {
        fs::remove_all(host("FS2002/Scenery"));
        for (const auto& e : fs::directory_iterator(program.path() / "Database")) fs::remove(e.path());
        put("FS2002/Scenery/A/a1.bgl", sceneryFile(1));
        put("FS2002/Scenery/A/a2.bgl", sceneryFile(2));
        put("FS2002/Scenery/A/Sub/s3.bgl", sceneryFile(3));
        put("FS2002/Scenery/B/b4.bgl", sceneryFile(4));
        put("FS2002/Scenery/B/b5.bgl", sceneryFile(5));
        put("FS2002/Scenery/C/c6.bgl", sceneryFile(6));
        put("FS2002/Scenery/C/empty.bgl", Bytes());
        put("FS2002/Scenery/C/bad.bgl", damagedFile());
    }
};

}  // namespace

TEST_F(Fs2002Update, EqualsTheFullBuildAfterEveryKindOfChange) {
    struct Case {
        const char* what;
        std::function<void()> change;
        std::set<std::string> decoded;
    } cases[] = {
        {"nothing changed", [] {}, {}},
        {"files added, one scanned before all others",
         [this] {
             put("FS2002/Scenery/C/Sub/c0.bgl", sceneryFile(7));
             put("FS2002/Scenery/A/a9.bgl", sceneryFile(8));
         },
         {"c0.bgl", "a9.bgl"}},
        {"a larger file", [this] { put("FS2002/Scenery/B/b4.bgl", sceneryFile(4, 1), kFirstTime + 60); },
         {"b4.bgl"}},
        {"a file of the same size, changed later",
         [this] {
             ASSERT_EQ(sceneryFile(2, 2).size(), sceneryFile(2).size());
             put("FS2002/Scenery/A/a2.bgl", sceneryFile(2, 2), kFirstTime + 60);
         },
         {"a2.bgl"}},
        {"the variation table that wins changed",
         [this] { put("FS2002/Scenery/A/a1.bgl", sceneryFile(1, 2), kFirstTime + 60); },
         {"a1.bgl"}},
        {"the first file removed, so other duplicates survive",
         [this] { fs::remove(host("FS2002/Scenery/C/c6.bgl")); }, {}},
        {"the variation table that wins removed",
         [this] { fs::remove(host("FS2002/Scenery/A/a1.bgl")); }, {}},
        {"the empty and the damaged file removed",
         [this] {
             fs::remove(host("FS2002/Scenery/C/empty.bgl"));
             fs::remove(host("FS2002/Scenery/C/bad.bgl"));
         },
         {}},
        {"a file renamed into an area scanned earlier",
         [this] {
             fs::rename(host("FS2002/Scenery/A/a2.bgl"), host("FS2002/Scenery/C/a2.bgl"));
         },
         {"a2.bgl"}},
        {"a file added, its folder's modification time put back as it was",
         [this] {
             struct stat before;
             ASSERT_EQ(::stat(host("FS2002/Scenery/C").c_str(), &before), 0);
             put("FS2002/Scenery/C/c7.bgl", sceneryFile(9));
             const timespec times[2] = {before.st_atim, before.st_mtim};
             ASSERT_EQ(utimensat(AT_FDCWD, host("FS2002/Scenery/C").c_str(), times, 0), 0);
         },
         {"c7.bgl"}},
        {"a file renamed in its folder",
         [this] {
             fs::rename(host("FS2002/Scenery/B/b5.bgl"), host("FS2002/Scenery/B/b0.bgl"));
         },
         {"b0.bgl"}},
        {"all of it",
         [this] {
             put("FS2002/Scenery/A/a9.bgl", sceneryFile(8));
             put("FS2002/Scenery/B/b4.bgl", sceneryFile(4, 3), kFirstTime + 60);
             fs::remove(host("FS2002/Scenery/C/c6.bgl"));
             fs::rename(host("FS2002/Scenery/A/Sub/s3.bgl"), host("FS2002/Scenery/C/s3.bgl"));
         },
         {"a9.bgl", "b4.bgl", "s3.bgl"}},
    };

    // The loaded database holds the airport of file 2 (left out of every build).
    BglItem field{};
    field.Type = NAV_APT;
    field.Lat = rawLatitude(33) * 90.0 / 5000875.0;
    field.Lon = rawLongitude(22) * 360.0 / 16777216.0;
    std::strcpy(field.Name, "FIELD 2");

    const std::vector<std::string> initial = {"a1.bgl", "a2.bgl", "s3.bgl", "b4.bgl", "b5.bgl",
                                              "c6.bgl", "empty.bgl", "bad.bgl"};
    // Folder listings are kept however new the folders are; each change is
    // made a clock tick of the file system or more after the build.
    settleNs = 0;
    for (const int duplicates : {0, 1}) {
        for (const bool loaded : {false, true}) {
            for (const Case& c : cases) {
                const std::string what = std::string(c.what) + (duplicates ? ", duplicates removed" : "") +
                                         (loaded ? ", database loaded" : "");
                writeInstallation();
                ClearBglArray();
                if (loaded) AddBglItem(&field);
                SetDuplicateMode(duplicates);

                const BuildOutcome old = run("old.kvd");
                ASSERT_EQ(old.result.outcome, TDatabaseBuild::Outcome::Built) << what;
                ASSERT_EQ(old.decoded, std::set<std::string>(initial.begin(), initial.end())) << what;
                ASSERT_EQ(old.errors.size(), 6u) << what;  // the empty and the damaged file
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                c.change();

                const BuildOutcome update = expectUpdateEqualsFullBuild(what);
                EXPECT_EQ(update.decoded, c.decoded) << what;
                // A, A/Sub, B and C; no folder changes when nothing did.
                if (std::string(c.what) == "nothing changed") {
                    EXPECT_EQ(update.foldersNotListed, 4u) << what;
                }
                // The change shows in the database (or in what the build reports).
                if (std::string(c.what) != "nothing changed") {
                    EXPECT_TRUE(update.database != old.database || update.errors != old.errors ||
                                update.magVar != old.magVar)
                        << what;
                }
            }
        }
    }
}

TEST_F(Fs2002Update, AnIndexThatCannotBeUsedMeansEveryFileScannedSaidOnce) {
    struct Case {
        const char* what;
        std::function<void()> spoil;
        const char* reason;
    } cases[] = {
        {"no index", [this] { fs::remove(output("old.kvx")); }, "it has no scenery index"},
        {"a byte changed",
         [this] {
             Bytes index = readFile(output("old.kvx"));
             index[index.size() / 2] ^= 0x40;
             writeFile(output("old.kvx"), index);
         },
         "its scenery index is damaged"},
        {"cut short",
         [this] {
             Bytes index = readFile(output("old.kvx"));
             index.resize(index.size() - 10);
             writeFile(output("old.kvx"), index);
         },
         "its scenery index is damaged"},
        {"not an index", [this] { writeFile(output("old.kvx"), Bytes(64, 'x')); }, "its scenery index is damaged"},
        {"another version of the index",
         [this] {
             Bytes index = readFile(output("old.kvx"));
             index[8] = 7;
             writeFile(output("old.kvx"), index);
         },
         "its scenery index is of another version"},
        {"the database saved again since",
         [this] {
             // Same bytes, written later: the index may not describe it.
             writeFile(output("old.kvd"), readFile(output("old.kvd")));
             const timespec times[2] = {{kFirstTime, 0}, {kFirstTime, 0}};
             ASSERT_EQ(utimensat(AT_FDCWD, output("old.kvd").c_str(), times, 0), 0);
         },
         "its scenery index belongs to another version of the database file"},
    };
    for (const Case& c : cases) {
        writeInstallation();
        SetDuplicateMode(1);
        ASSERT_TRUE(run("old.kvd").result.written()) << c.what;
        c.spoil();
        put("FS2002/Scenery/B/b4.bgl", sceneryFile(4, 1), kFirstTime + 60);

        const BuildOutcome update = run("update.kvd", "old.kvd");
        const BuildOutcome full = expectEveryFileScanned(update, c.what, c.reason);

        // The update wrote a sound index of its own: the next one uses it.
        const BuildOutcome again = run("again.kvd", "update.kvd");
        EXPECT_EQ(again.result.notice, "") << c.what;
        EXPECT_TRUE(again.decoded.empty()) << c.what;
        EXPECT_TRUE(again.database == full.database) << c.what;
    }
}

TEST_F(Fs2002Update, InPlaceAndTheSettingsKept) {
    SetDuplicateMode(1);
    checked[1] = false;  // area B left out
    ASSERT_TRUE(run("old.kvd").result.written());
    SceneryIndexSettings settings;
    std::string why;
    ASSERT_TRUE(ReadBuildSettings(output("old.kvd"), settings, why)) << why;
    EXPECT_EQ(settings.simulator, int(BuildSimulator::Fs2002));
    EXPECT_EQ(settings.library, "C:\\FS2002\\scenery.cfg");
    EXPECT_TRUE(settings.removeDuplicates);
    EXPECT_EQ(settings.areas, (std::vector<std::string>{"C:\\FS2002\\Scenery\\A\\*.bgl", "C:\\FS2002\\Scenery\\C\\*.bgl"}));

    // The database updated over itself, twice; area B's changed file is not
    // part of it.
    put("FS2002/Scenery/A/a2.bgl", sceneryFile(2, 1), kFirstTime + 60);
    put("FS2002/Scenery/B/b4.bgl", sceneryFile(4, 1), kFirstTime + 60);
    EXPECT_EQ(run("old.kvd", "old.kvd").decoded, std::set<std::string>{"a2.bgl"});
    const BuildOutcome second = run("old.kvd", "old.kvd");
    EXPECT_EQ(second.result.notice, "");
    EXPECT_TRUE(second.decoded.empty());
    // The folders were made moments ago: their listings are not trusted yet.
    EXPECT_EQ(second.foldersNotListed, 0u);
    EXPECT_TRUE(second.database == run("full.kvd").database);
}

// An update over its own database appends to the index in place. An append
// that was torn (the program stopped while writing it) or bytes left after
// the index's end must never give a wrong database: the next update scans
// every file, says so once, and its own index is used by the update after.
TEST_F(Fs2002Update, ATornAppendToTheIndexMeansEveryFileScanned) {
    struct Case {
        const char* what;
        // The index after the appending update, from the sizes of the index
        // before (BEFORE) and after (AFTER) that update.
        std::function<Bytes(const Bytes& index, size_t before, size_t after)> tear;
        const char* reason;
    } cases[] = {
        {"cut within the new entries",
         [](const Bytes& index, size_t before, size_t) { return Bytes(index.begin(), index.begin() + before + 9); },
         "its scenery index is damaged"},
        {"cut within the new table",
         [](const Bytes& index, size_t, size_t after) { return Bytes(index.begin(), index.begin() + after - 60); },
         "its scenery index is damaged"},
        {"the last byte missing",
         [](const Bytes& index, size_t, size_t after) { return Bytes(index.begin(), index.begin() + after - 1); },
         "its scenery index is damaged"},
        {"nothing of the append written",
         [](const Bytes& index, size_t before, size_t) { return Bytes(index.begin(), index.begin() + before); },
         "its scenery index belongs to another version of the database file"},
        {"bytes left after the end",
         [](const Bytes& index, size_t, size_t) {
             Bytes torn = index;
             torn.insert(torn.end(), 40, 0);
             return torn;
         },
         "its scenery index is damaged"},
        {"a byte of a new entry changed",
         [](const Bytes& index, size_t before, size_t) {
             Bytes torn = index;
             torn[before + 40] ^= 0x01;
             return torn;
         },
         "its scenery index is damaged"},
    };
    for (const Case& c : cases) {
        writeInstallation();
        SetDuplicateMode(1);
        ASSERT_TRUE(run("old.kvd").result.written()) << c.what;
        const size_t before = readFile(output("old.kvx")).size();
        put("FS2002/Scenery/B/b4.bgl", sceneryFile(4, 1), kFirstTime + 60);
        const BuildOutcome appended = run("old.kvd", "old.kvd");
        ASSERT_EQ(appended.result.notice, "") << c.what;
        ASSERT_EQ(appended.decoded, std::set<std::string>{"b4.bgl"}) << c.what;
        const Bytes index = readFile(output("old.kvx"));
        ASSERT_GT(index.size(), before) << c.what << ": the update did not append";
        writeFile(output("old.kvx"), c.tear(index, before, index.size()));

        put("FS2002/Scenery/A/a2.bgl", sceneryFile(2, 1), kFirstTime + 60);
        const BuildOutcome update = run("old.kvd", "old.kvd");
        const BuildOutcome full = expectEveryFileScanned(update, c.what, c.reason);
        EXPECT_EQ(update.errors, full.errors) << c.what;

        // The index written by that update is sound again.
        put("FS2002/Scenery/C/c6.bgl", sceneryFile(6, 1), kFirstTime + 60);
        const BuildOutcome again = run("old.kvd", "old.kvd");
        EXPECT_EQ(again.result.notice, "") << c.what;
        EXPECT_EQ(again.decoded, std::set<std::string>{"c6.bgl"}) << c.what;
        EXPECT_TRUE(again.database == run("full.kvd").database) << c.what;
    }
}

// Many updates over the same database: the index grows by appends and is
// written anew when what no table uses any more outweighs the rest; every
// update equals the full build.
TEST_F(Fs2002Update, RepeatedUpdatesInPlaceStayEqualToTheFullBuild) {
    SetDuplicateMode(1);
    ASSERT_TRUE(run("old.kvd").result.written());
    const size_t first = readFile(output("old.kvx")).size();
    size_t largest = first;
    bool shrank = false;
    for (int round = 1; round <= 12; ++round) {
        const std::string file = round % 2 ? "FS2002/Scenery/A/a1.bgl" : "FS2002/Scenery/C/c6.bgl";
        put(file, sceneryFile(round % 2 ? 1 : 6, round % 3), kFirstTime + 60 * round);
        const BuildOutcome update = run("old.kvd", "old.kvd");
        const size_t size = readFile(output("old.kvx")).size();
        shrank = shrank || size < largest;
        largest = std::max(largest, size);
        const BuildOutcome full = run("full.kvd");
        EXPECT_EQ(update.result.notice, "") << round;
        EXPECT_EQ(update.decoded.size(), 1u) << round;
        EXPECT_TRUE(update.database == full.database) << round;
        EXPECT_TRUE(update.magVar == full.magVar) << round;
    }
    EXPECT_GT(largest, first);  // appended
    EXPECT_TRUE(shrank);        // and written anew on the way
}

TEST_F(UpdateTest, Fs98RunwaysAndFilesThatAreNoScenery) {
    // Three files of one FS98 folder, the same runway in the first two.
    const auto runwayFile = [](int serial, double lon) {
        Fs98Runway r;
        r.latMetres = 4445000;
        r.rawLon = rawLongitude(lon);
        r.altMetres = 100;
        r.length = int16_t(5000 + serial);
        r.width = 100;
        r.number = 0xC9;  // 9C
        r.surface = 1;
        SceneryBuilder b;
        b.fs98Runways = {r};
        return b.build();
    };
    sim = BuildSimulator::Fs98;
    area("Area 1", "C:\\FS98\\Scenery\\Area1\\*.bgl");
    put("FS98/Scenery/Area1/r1.bgl", runwayFile(1, -80));
    put("FS98/Scenery/Area1/r2.bgl", runwayFile(2, -80));
    put("FS98/Scenery/Area1/r3.bgl", runwayFile(3, -70));
    drive.put("FS98/Scenery/Area1/readme.txt", std::string(300, 'x'));
    setTime("FS98/Scenery/Area1/readme.txt", kFirstTime);
    SetDuplicateMode(1);
    ASSERT_TRUE(run("old.kvd").result.written());
    EXPECT_EQ(fileIdents(output("old.kvd")).size(), 2u);

    fs::remove(host("FS98/Scenery/Area1/r1.bgl"));  // r2's runway comes through now
    drive.put("FS98/Scenery/Area1/readme.txt", std::string(200, 'y'));
    setTime("FS98/Scenery/Area1/readme.txt", kFirstTime + 60);
    const BuildOutcome update = expectUpdateEqualsFullBuild("FS98");
    EXPECT_EQ(update.decoded, std::set<std::string>{"readme.txt"});
    EXPECT_EQ(fileIdents(output("update.kvd")).size(), 2u);
}
