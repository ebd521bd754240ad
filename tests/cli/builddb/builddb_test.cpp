// kvn build-db, run as a user runs it, on an FS2002 installation that the
// test-scenery generator writes (scenery.cfg with several areas, plain and
// compressed files, facility and classic sections, a variation table); the
// result is read back with kvn export-csv.
#include "cachegen.h"
#include "filelimit.h"
#include "scenerygen.h"
#include "settings.h"
#include "testsupport.h"
#include "winedrive.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Declares the process environment so that `posix_spawn` can hand the test's own environment to
// each kvn child.
extern char** environ;

namespace {

using namespace krvtest;

// Settings key under which kvn looks up the FS2002 installation; `SetUp` deletes it, and the first
// test writes its "EXE path" value.
constexpr const char* kFs2002Key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Microsoft Games\\Flight Simulator\\8.0";

// Outcome of one kvn run: `status` stays -1 unless the child was spawned and exited normally.
// `err` holds the collected standard error, or stays empty when the error stream was redirected.
struct Result {
    int status = -1;
    std::string err;
};

// ---- what the database holds, from the inputs and the file formats --------

double latBack(int32_t raw) { return raw * 1.7996850551153548e-05; }
// Turns a raw longitude back into degrees with the same scale as the `* 360.0 / 16777216.0` decode
// used for the ATIS position further down.
double lonBack(int32_t raw) { return raw * 2.1457672119140625e-05; }
// Rounds to the nearest integer under the current rounding mode, so halves go to even, for example
// 2.5 gives 2.
int32_t nearest(double v) { return int32_t(std::nearbyint(v)); }
// An angle through the record's 16-bit word.
double angleBack(double degrees) {
    // Encodes degrees as a 16-bit word and decodes it again, so the expected text carries the
    // precision loss of the record. Going through uint32 makes negative angles wrap: -1 becomes
    // -182, then the word 65354, which decodes back to about 359.0.
    return uint16_t(uint32_t(nearest(degrees / 360.0 * 65535.0))) * 0.005493247882810711;
}
// A facility position in raw units of the record.
int32_t facilityRawLat(double degrees) { return nearest(facilityLatitude(degrees) * 90.0 / 10001750.0 / 90.0 * 5000875.0); }
// The longitude counterpart of `facilityRawLat`: it scales the facility-encoded longitude into the
// raw units that `lonBack` later decodes.
int32_t facilityRawLon(double degrees) {
    return nearest(facilityLongitude(degrees) * 180.0 / 2147483647.0 * 16777216.0 / 360.0);
}

// Formats one double with a printf format into a 64-byte buffer. `snprintf` truncates anything
// longer, which the short formats used here never reach.
std::string fmt(const char* format, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

// One line of the comma file.
std::string line(const std::string& type, int32_t rawLat, int32_t rawLon, int alt, const std::string& freq,
                 const std::string& id, const std::string& name, double magdev = 0, double course = 0,
                 double range = 0) {
    // The ten columns in the order of the CSV header. Positions are decoded from raw units, the
    // two angles go through the 16-bit word, and the range is rounded to a whole number before
    // printing with two decimals.
    const std::string fields[] = {type,
                                  fmt("%0.4f", latBack(rawLat)),
                                  fmt("%0.4f", lonBack(rawLon)),
                                  std::to_string(alt),
                                  freq,
                                  id,
                                  name,
                                  fmt("%0.2f", angleBack(magdev)),
                                  fmt("%0.2f", angleBack(course)),
                                  fmt("%0.2f", double(nearest(range)))};
    std::string text;
    // Quotes every field and puts a comma before all but the first, so {"A","B"} becomes "A","B"
    // with each value in double quotes.
    for (const std::string& f : fields) text += (text.empty() ? "\"" : ",\"") + f + "\"";
    return text;
}

// "ATIS d:m:ssN, d:m:sssW" of a decoded position.
std::string atisName(double lat, double lon) {
    // Splits an absolute value into degrees, whole minutes and rounded seconds. For example 47.44
    // gives d=47, m=26 (26.4 truncated) and (0.44 - 26/60) * 3600 = 24, so "47:26:24".
    auto dms = [](double v) {
        const double a = std::fabs(v);
        const int d = int(a), m = int((a - d) * 60);
        return std::to_string(d) + ":" + std::to_string(m) + ":" + fmt("%2.0f", (a - d - m / 60.0) * 3600);
    };
    // The hemisphere letter comes from the sign of the original value, because `dms` works on the
    // absolute value.
    return "ATIS " + dms(lat) + (lat >= 0 ? "N" : "S") + ", " + dms(lon) + "s" + (lon >= 0 ? "E" : "W");
}

// Splits text only at CRLF pairs. Text after the last CRLF is dropped, and two CRLFs in a row
// yield an empty line, which the error-file check relies on.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        out.push_back(text.substr(start, end - start));
    return out;
}

// Reads the ident of each fixed-size record in a database file. Records are 80 bytes long and
// start after a 128-byte header, and the ident sits at offset 20, up to 6 bytes, and stops at a
// NUL.
std::vector<std::string> recordIdents(const std::string& path) {
    const auto bytes = readFile(path);
    std::vector<std::string> ids;
    // The bound stops before a partial trailing record. A 288-byte file yields idents at offsets
    // 148 and 228, so two records.
    for (size_t at = 128; at + 80 <= bytes.size(); at += 80)
        ids.emplace_back(reinterpret_cast<const char*>(&bytes[at + 20]),
                         strnlen(reinterpret_cast<const char*>(&bytes[at + 20]), 6));
    return ids;
}

// The variation table the scenery generator writes, and the value the test reads back. For example
// lat 47, lon 237 gives 141 - 237 = -96.
int16_t magVarAt(int lat, int lon) { return int16_t(lat * 3 - lon); }

// Fixture for each kvn build-db test: a fake Wine drive for the scenery, a private program folder
// holding kvn, and a work folder for outputs.
class KvnBuildDb : public ::testing::Test {
protected:
    WineDrive drive;
    // A reference to the drive root. It is valid only because `drive` is declared, and so
    // constructed, before it.
    const fs::path& driveC = drive.root();
    // `work` also receives `stderr.txt` from every collected run, so a failed build should leave
    // exactly that one file there.
    TempDir program, work;

    void SetUp() override {
        // Removes any recorded installation so each test starts without one. The "does not seem to
        // be installed" case depends on this.
        krv::Settings::Instance().deleteKey(kFs2002Key);
        // A program folder of our own, so that "MAGVAR.DB" lands in its
        // system folder: kvn and its libraries linked from the build's.
        for (const auto& e : fs::directory_iterator(distDir())) {
            const std::string name = e.path().filename().string();
            // Only the kvn binary and shared libraries are needed in the program folder;
            // everything else is skipped.
            if (name != "kvn" && e.path().extension() != ".so") continue;
            std::error_code ec;
            // A hard link is tried first; if the link fails for any reason, `ec` is set and the
            // file is copied instead.
            fs::create_hard_link(e.path(), program.path() / name, ec);
            if (ec) fs::copy_file(e.path(), program.path() / name);
        }
        // The system folder must exist before kvn runs, because the variation table is written
        // into it.
        fs::create_directories(program.path() / "system");
    }

    // Runs kvn with ARGS; standard error goes to ERRFD when given, else it
    // is collected.
    Result kvn(const std::vector<std::string>& args, int errFd = -1) {
        const std::string exe = (program.path() / "kvn").string();
        std::vector<char*> argv{const_cast<char*>(exe.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const std::string errPath = work.file("stderr.txt");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Standard output is discarded; the tests look only at exit codes, standard error and the
        // files written.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        if (errFd >= 0)
            posix_spawn_file_actions_adddup2(&actions, errFd, 2);
        else
            posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid;
        Result r;
        if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
            int status = 0;
            waitpid(pid, &status, 0);
            // A child killed by a signal keeps status -1, as does a spawn that failed.
            r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        // `err` is read only when standard error was collected; with a caller's descriptor the
        // caller reads the output itself.
        if (errFd < 0) r.err = readText(errPath);
        return r;
    }

    // The FS2002 installation: five areas, the fifth never chosen.
    std::vector<std::string> writeInstallation() {
        // Area 1, Scenery\World: facility and classic sections, the variation table.
        SceneryBuilder world;
        // A facility runway of Boeing Field, which the expected rows list as "13R" with its
        // heading, length and width.
        FacilityRunway rwy;
        rwy.lat = 47.52, rwy.lon = -122.30, rwy.altMetres = 5, rwy.heading = 134.5;
        rwy.length = 10000, rwy.width = 200, rwy.side = 2, rwy.number = 13, rwy.surface = 3;
        FacilityBlock block;
        block.name = "Boeing Field";
        // One facility block with an airport, its runway and a communication frequency. These
        // become the APT, RWY and ATIS rows, all named after the block.
        block.records = {facilityAirport(47.53, -122.31, 5, "KBFI"), facilityRunway(rwy), facilityComm(127.75, 1)};
        FacilitySection section;
        section.blocks = {block};
        world.facilities = {section};
        // A classic airport whose name "SEATTLE - RUNWAY 16L" is expected as ident "SEATT" and
        // name "SEATTLE", with its altitude scaled by 3.2808 into feet.
        const AirportRecord sea{double(rawLatitude(47.45)), double(rawLongitude(-122.3)), 130 * 256,
                                "SEATTLE - RUNWAY 16L"};
        world.airportGroups = {{sea}};
        VorRecord vor;
        vor.channel = 116;  // 113.80
        vor.lat = rawLatitude(47.435), vor.lon = rawLongitude(-122.31), vor.alt = 350;
        vor.rangeCode = 36, vor.magVarWord = angleWord(19), vor.ident = "SEA", vor.name = "SEATTLE";
        world.vors = {vor};
        AtisRecord atis;
        atisFrequency(118.05, atis);
        atis.lat = rawLatitude(47.44), atis.lon = rawLongitude(-122.3), atis.range = 27;
        world.atis = {atis};
        NdbRecord ndb;
        ndbFrequency(362, ndb);
        ndb.lat = rawLatitude(47.6), ndb.lon = rawLongitude(-122.6), ndb.rangeCode = 3;
        ndb.ident = "NDBA", ndb.name = "ALPHA";
        world.ndbs = {ndb};
        // The scenery generator writes a variation table from `magVarAt`, which the test later
        // finds in MAGVAR.DB.
        world.magVar = magVarAt;
        drive.put("FS2002/Scenery/World/world.bgl", world.build());

        // Area 4, Scenery\World\Sub: reached from area 1 too.
        SceneryBuilder sub;
        NdbRecord subNdb;
        ndbFrequency(400, subNdb);
        subNdb.lat = rawLatitude(47.7), subNdb.lon = rawLongitude(-122.7), subNdb.ident = "SUBN", subNdb.name = "SUB";
        sub.ndbs = {subNdb};
        drive.put("FS2002/Scenery/World/Sub/sub.bgl", sub.build());

        // Area 3, scenedb\abc: its files lie in the scenery subfolder.
        SceneryBuilder markers;
        MarkerRecord om{6, rawLatitude(47.3), rawLongitude(-122.2), 400, 12};
        MarkerRecord mm{5, rawLatitude(47.35), rawLongitude(-122.25), 380, 12};
        // A marker of type 7 placed between the other two. No CSV row is expected for it, so the
        // build must leave it out.
        MarkerRecord skipped{7, rawLatitude(1), rawLongitude(1), 0, 12};
        markers.markers = {om, skipped, mm};
        drive.put("FS2002/scenedb/abc/scenery/markers.bgl", markers.build());

        // Area 2, Addon Scenery\Comp: a compressed file and a damaged one.
        SceneryBuilder comp;
        VorRecord bfi;
        bfi.channel = 20;  // 109.00
        bfi.lat = rawLatitude(47.55), bfi.lon = rawLongitude(-122.32), bfi.alt = 20, bfi.rangeCode = 22;
        bfi.ident = "BFI", bfi.name = "BOEING";
        VorRecord ils;
        ils.channel = 38;  // 109.90
        ils.type = 5, ils.rangeCode = 16, ils.courseWord = angleWord(163);
        ils.ilsLat = rawLatitude(47.46), ils.ilsLon = rawLongitude(-122.31), ils.ilsAlt = 420;
        ils.ident = "ISEA", ils.name = "SEATTLE ILS";
        comp.vors = {bfi, ils};
        fs::create_directories(driveC / "FS2002/Addon Scenery/Comp");
        // The compressor from the build's dist folder writes `comp.bgl` in compressed form; a
        // failure here is reported but does not stop the test.
        EXPECT_TRUE(writeCompressed((distDir() / "bglzip").string(),
                                    (driveC / "FS2002/Addon Scenery/Comp/comp.bgl").string(), comp.build()));
        // A short byte run that the build cannot uncompress. The first test expects exactly one
        // "Uncompression failed" error for `broken.bgl`.
        Bytes broken{'K', 'B', 'Z', '1', 100, 0, 0, 0, 1, 2, 3, 4, 5, 6};
        drive.put("FS2002/Addon Scenery/Comp/broken.bgl", broken);

        // Area 5, never chosen.
        SceneryBuilder unused;
        NdbRecord un = subNdb;
        un.ident = "UNUS";
        unused.ndbs = {un};
        drive.put("FS2002/Scenery/Unused/u.bgl", unused.build());

        // Area 4 lies inside area 1's folder, and area 5 is listed but left out by the `--areas`
        // list of the first test.
        drive.put("FS2002/scenery.cfg", sceneryCfg({{"Area.001", "World", "Scenery\\World", ""},
                                                    {"Area.002", "Addon", "Addon Scenery\\Comp", ""},
                                                    {"Area.003", "Scenedb", "scenedb\\abc", ""},
                                                    {"Area.004", "World sub", "Scenery\\World\\Sub", ""},
                                                    {"Area.005", "Unused", "Scenery\\Unused", ""}}));

        // The database: areas 4, 3, 2 and 1 in that order; each file's
        // facility data, then airports, VOR/ILS by channel, ATIS, NDB, markers.
        const int32_t rwyLat = facilityRawLat(47.52), rwyLon = facilityRawLon(-122.30);
        // Decodes the ATIS raw position with the full scale, so that the expected name matches the
        // decoded, not the requested, coordinates.
        const double atisLatDecoded = atis.lat * 90.0 / 5000875.0, atisLonDecoded = atis.lon * 360.0 / 16777216.0;
        // The expected CSV rows in database order. Area 4's NDB comes first, then area 3's two
        // markers, area 2's VOR and ILS, and finally area 1's facility rows followed by its
        // classic records.
        return {
            "\"Type\",\"Lat\",\"Lon\",\"Alt\",\"Freq\",\"Id\",\"Name\",\"Mag. Dev.\",\"Course\",\"Range\"",
            line("NDB", subNdb.lat, subNdb.lon, 0, "400.0", "SUBN", "SUB", 0, 0, 0.0),
            line("OM", om.lat, om.lon, 400, "0", "OM", "Outer Marker 47.30, -122.20"),
            line("MM", mm.lat, mm.lon, 380, "0", "MM", "Middle Marker 47.35, -122.25"),
            line("VOR", bfi.lat, bfi.lon, 20, "109.00", "BFI", "BOEING", 0, 0, 37),
            line("ILS", ils.ilsLat, ils.ilsLon, 420, "109.90", "ISEA", "SEATTLE ILS", 0,
                 angleWord(163) * 360.0 / 65536.0, 27),
            line("APT", facilityRawLat(47.53), facilityRawLon(-122.31), nearest(5 * 3.2808), "0", "KBFI",
                 "Boeing Field", 0, 0, 40),
            line("RWY", rwyLat, rwyLon, nearest(5 * 3.2808), "0", "13R", "Runway 13R", 200,
                 std::llround(134.5 * 65536.0 * 182.04) / 65536.0 / 182.04, 10000),
            line("ATIS", rwyLat, rwyLon, 0, "127.75", "ATIS", "Boeing Field"),
            line("APT", rawLatitude(47.45), rawLongitude(-122.3), nearest(130 * 3.2808), "0", "SEATT", "SEATTLE"),
            line("VOR", vor.lat, vor.lon, 350, "113.80", "SEA", "SEATTLE", angleWord(19) * 360.0 / 65536.0, 0, 60),
            line("ATIS", atis.lat, atis.lon, 0, "118.05", "ATIS", atisName(atisLatDecoded, atisLonDecoded), 0, 0,
                 27 * 2 / 1.8532),
            line("NDB", ndb.lat, ndb.lon, 0, "362.0", "NDBA", "ALPHA", 0, 0, 50),
        };
    }
};

}  // namespace

TEST_F(KvnBuildDb, BuildsTheInstallationAsExpected) {
    const std::vector<std::string> expected = writeInstallation();
    // Records the installation path so that the first build needs no `--fs-path`.
    ASSERT_TRUE(krv::Settings::Instance().writeString(kFs2002Key, "EXE path", "C:\\FS2002"));
    const std::string out = work.file("new.kvd"), errors = work.file("errors.txt"), csv = work.file("new.csv");
    const Result r = kvn({"build-db", "--sim", "fs2002", "--library", "C:\\FS2002\\scenery.cfg", "--out", out,
                          "--areas", "1,2,3,4", "--errors", errors});
    ASSERT_EQ(r.status, 0) << r.err;
    // Standard error here is a file, not a terminal, so no progress text may appear on success.
    EXPECT_EQ(r.err, "");  // not a terminal: no progress lines

    ASSERT_EQ(kvn({"export-csv", csv, out}).status, 0);
    // The exported CSV must match every expected row, in order.
    EXPECT_EQ(lines(readText(csv)), expected);

    // The damaged compressed file is the one error: three lines.
    const auto errorLines = lines(readText(errors));
    ASSERT_EQ(errorLines.size(), 3u);
    EXPECT_EQ(errorLines[0],
              "Scenery Uncompression failed, file: c:\\fs2002\\addon scenery\\comp\\broken.bgl Code: 3 - Error Code: 0");
    // The third line is empty, so the error block ends with a blank CRLF line.
    EXPECT_EQ(errorLines[2], "");

    // The variation table went to the program's system folder.
    const auto magvar = readFile((program.path() / "system" / "MAGVAR.DB").string());
    // 360 longitudes by 181 latitudes of 2-byte values: 65160 * 2 = 130320 bytes.
    ASSERT_EQ(magvar.size(), 130320u);
    for (auto [lat, lon] : {std::pair{-90, 0}, {47, 237}, {90, 359}}) {
        int16_t v;
        // The value for (lat, lon) sits at index lon * 181 + lat + 90. So (-90, 0) is the first
        // entry and (90, 359) gives 359 * 181 + 180 = 65159, the last one.
        std::memcpy(&v, &magvar[2 * size_t(lon * 181 + lat + 90)], 2);
        EXPECT_EQ(v, magVarAt(lat, lon));
    }

    // Without --errors, the lines go to standard error; all areas by default.
    const Result all = kvn({"build-db", "--sim", "fs2002", "--library", "C:\\FS2002\\scenery.cfg", "--out", out,
                            "--fs-path", (driveC / "FS2002").string()});
    ASSERT_EQ(all.status, 0);
    EXPECT_EQ(all.err.substr(0, errorLines[0].size()), errorLines[0]);
    const auto ids = recordIdents(out);
    // With all areas chosen, area 5 is built first because areas are taken from the highest number
    // down, so its NDB leads the file.
    EXPECT_EQ(ids.front(), "UNUS");
    EXPECT_EQ(ids.size(), 13u);  // the fifth area's NDB and the twelve navaids above
}

// Checks that an update, using the index written beside the database, gives the same bytes as a
// full rebuild.
TEST_F(KvnBuildDb, UpdateGivesTheFullBuildsFile) {
    writeInstallation();
    const std::string fsPath = (driveC / "FS2002").string();
    const std::vector<std::string> common = {"build-db", "--sim", "fs2002", "--library", "C:\\FS2002\\scenery.cfg",
                                             "--fs-path", fsPath, "--remove-duplicates", "--errors",
                                             work.file("errors.txt")};
    const auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = common;
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    };
    const std::string db = work.file("world.kvd"), full = work.file("full.kvd");
    ASSERT_EQ(kvn(with({"--out", db})).status, 0);
    // A full build writes an index file with the same stem and the extension `.kvx`.
    EXPECT_TRUE(fs::exists(work.file("world.kvx")));

    // A file added and one changed (a later time, another size).
    SceneryBuilder added;
    NdbRecord ndb;
    ndbFrequency(333, ndb);
    ndb.lat = rawLatitude(46), ndb.lon = rawLongitude(-121), ndb.ident = "ADDN", ndb.name = "ADDED";
    added.ndbs = {ndb};
    drive.put("FS2002/Scenery/World/added.bgl", added.build());
    SceneryBuilder sub = added;
    sub.ndbs[0].ident = "SUB2";
    sub.ndbs.push_back(ndb);
    drive.put("FS2002/Scenery/World/Sub/sub.bgl", sub.build());
    const timespec later[2] = {{2000000000, 0}, {2000000000, 0}};
    // The changed file gets a different modification time as well as a different size, so that
    // either difference could mark it as changed.
    ASSERT_EQ(utimensat(AT_FDCWD, (driveC / "FS2002/Scenery/World/Sub/sub.bgl").c_str(), later, 0), 0);

    // Updated in place (--out defaults to the database updated).
    const Result update = kvn(with({"--update", db}));
    ASSERT_EQ(update.status, 0) << update.err;
    EXPECT_EQ(update.err, "");
    const std::string updateErrors = readText(work.file("errors.txt"));
    ASSERT_EQ(kvn(with({"--out", full})).status, 0);
    // The updated database must equal a fresh full build of the changed installation, byte for
    // byte.
    EXPECT_TRUE(readFile(db) == readFile(full));
    // The update must also report the same errors as the full build.
    EXPECT_EQ(updateErrors, readText(work.file("errors.txt")));
    const auto ids = recordIdents(db);
    // The changed `sub.bgl` must contribute its new record, so the changed file was not skipped.
    EXPECT_NE(std::find(ids.begin(), ids.end(), "SUB2"), ids.end());

    // Without an index: every file scanned, said in one line.
    fs::remove(work.file("world.kvx"));
    // A missing index is not an error; kvn scans everything, writes to `--out` and prints exactly
    // one notice line.
    const Result noIndex = kvn(with({"--update", db, "--out", work.file("other.kvd")}));
    ASSERT_EQ(noIndex.status, 0);
    EXPECT_EQ(noIndex.err, "build-db: " + db + ": it has no scenery index; every scenery file is scanned.\n");
    EXPECT_TRUE(readFile(work.file("other.kvd")) == readFile(full));
}

// Checks the effect of `--remove-duplicates` and `--load` on NDBs and classic airports.
TEST_F(KvnBuildDb, DuplicatesAndLoadedAirports) {
    // Two NDBs of the same frequency 5 km apart in two files, and a classic
    // airport that a loaded database already holds.
    auto ndbFile = [&](const std::string& ident, double lat) {
        NdbRecord n;
        ndbFrequency(344, n);
        n.lat = rawLatitude(lat), n.lon = rawLongitude(10.0), n.ident = ident, n.name = ident;
        SceneryBuilder b;
        b.ndbs = {n};
        // Each file also holds a classic airport one degree north of its NDB, so the file for "NA"
        // places it at 51.0, where the loaded database has one.
        b.airportGroups = {{{double(rawLatitude(lat + 1)), double(rawLongitude(10)), 0, "FIELD " + ident}}};
        return b.build();
    };
    drive.put("FS2002/Scenery/A/a.bgl", ndbFile("NA", 50.0));
    drive.put("FS2002/Scenery/A/b.bgl", ndbFile("NB", 50.045));
    drive.put("FS2002/scenery.cfg", sceneryCfg({{"Area.001", "A", "Scenery\\A", ""}}));
    Bytes db = cacheHeader();
    // A loaded database holding an airport with ident "FIELD" at 51.0, the position of the first
    // file's airport.
    appendRecord(db, {4, rawLatitude(51.0), rawLongitude(10.0), 0, 0, "FIELD", "Field NA"});
    writeFile(work.file("loaded.kvd"), db);

    const std::string out = work.file("new.kvd");
    const std::vector<std::string> base{"build-db", "--sim",  "fs2002", "--library", "C:\\FS2002\\scenery.cfg",
                                        "--out",    out,      "--fs-path", (driveC / "FS2002").string()};
    struct Case {
        std::vector<std::string> extra;
        std::vector<std::string> ids;
    } cases[] = {
        {{}, {"FIELD", "NA", "FIELD", "NB"}},
        {{"--remove-duplicates"}, {"FIELD", "NA", "FIELD"}},
        {{"--load", work.file("loaded.kvd")}, {"NA", "FIELD", "NB"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = base;
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        // The same `--out` file is rebuilt in every case, so each check sees only that case's
        // result.
        ASSERT_EQ(kvn(args).status, 0);
        EXPECT_EQ(recordIdents(out), c.ids);
    }
}

// With standard error on a pseudo-terminal, kvn writes one progress line per area.
TEST_F(KvnBuildDb, ProgressLinesOnATerminal) {
    for (std::string name : {"A", "B", "C"}) {
        SceneryBuilder b;
        NdbRecord n;
        ndbFrequency(300, n);
        n.lat = rawLatitude(20), n.lon = rawLongitude(20), n.ident = name;
        b.ndbs = {n};
        drive.put("FS2002/Scenery/" + name + "/x.bgl", b.build());
    }
    drive.put("FS2002/scenery.cfg", sceneryCfg({{"Area.001", "Area A", "Scenery\\A", ""},
                                                {"Area.002", "Area B", "Scenery\\B", ""},
                                                {"Area.003", "Area C", "Scenery\\C", ""}}));
    int master = -1, slave = -1;
    // The slave end becomes the child's standard error, which makes it a terminal.
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const Result r = kvn({"build-db", "--sim", "fs2002", "--library", "C:\\FS2002\\scenery.cfg", "--out",
                          work.file("new.kvd"), "--fs-path", (driveC / "FS2002").string(), "--areas", "1,3"},
                         slave);
    ::close(slave);
    std::string text;
    char buf[256];
    // Reads until `read` returns 0 or an error, which ends the loop after the child's side is
    // closed.
    for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
    ::close(master);
    ASSERT_EQ(r.status, 0);
    // The expected progress counts all three areas of scenery.cfg, taken from the highest number
    // down, even though only areas 1 and 3 yield records.
    EXPECT_EQ(text,
              "build-db:  33%  area 3: Area C\r\n"
              "build-db:  66%  area 2: Area B\r\n"
              "build-db: 100%  area 1: Area A\r\n");
    // Records come from areas 3 and 1 only, in that order.
    EXPECT_EQ(recordIdents(work.file("new.kvd")), (std::vector<std::string>{"C", "A"}));
}

// The disk fills while a database is rebuilt over an earlier one: the earlier
// database, its index and the variation table stay byte for byte, the
// failure is the build's one-line error and nothing temporary is left.
TEST_F(KvnBuildDb, ADatabaseThatCannotBeWrittenWholeLeavesTheEarlierFiles) {
    writeInstallation();
    const std::string fsPath = (driveC / "FS2002").string();
    const std::string db = work.file("world.kvd"), index = work.file("world.kvx");
    const std::string magvar = (program.path() / "system" / "MAGVAR.DB").string();
    const std::vector<std::string> args = {"build-db", "--sim", "fs2002", "--library", "C:\\FS2002\\scenery.cfg",
                                           "--fs-path", fsPath, "--out", db, "--errors", work.file("errors.txt")};
    ASSERT_EQ(kvn(args).status, 0);
    const auto dbBefore = readFile(db), indexBefore = readFile(index), magvarBefore = readFile(magvar);
    // The earlier database must be large enough that two thirds of its size cuts into the records.
    ASSERT_GT(dbBefore.size(), 1000u);

    // More navaids, so that the new database differs.
    SceneryBuilder added;
    NdbRecord ndb;
    ndbFrequency(333, ndb);
    ndb.lat = rawLatitude(46), ndb.lon = rawLongitude(-121), ndb.ident = "ADDN", ndb.name = "ADDED";
    added.ndbs = {ndb, ndb};
    added.ndbs[1].ident = "ADD2";
    drive.put("FS2002/Scenery/World/added.bgl", added.build());

    // The header goes out, the records stop half-way.
    const LimitedRun r = RunProgramWithFileSizeLimit(dbBefore.size() * 2 / 3, (program.path() / "kvn").string(), args);
    EXPECT_EQ(r.status, 1);
    const size_t last = r.text.rfind("kvn: build-db: ");
    ASSERT_NE(last, std::string::npos) << r.text;
    // The last error line reports the failed close, with the errno value shown as a Win32 error
    // code.
    EXPECT_EQ(r.text.substr(last), "kvn: build-db: Error. Can't close " + db + ": Win32 Error Code " +
                                       std::to_string(EFBIG) + "\n");
    // The variation table, written first, met the limit too; scanning went on.
    EXPECT_NE(r.text.find("Can't write to magvar data file (MAGVAR.DB)"), std::string::npos) << r.text;
    EXPECT_EQ(readFile(db), dbBefore);
    EXPECT_EQ(readFile(index), indexBefore);
    EXPECT_EQ(readFile(magvar), magvarBefore);
    // Nothing whose name starts with a dot may remain in the work or system folder after the
    // failure.
    for (const fs::path& folder : {work.path(), program.path() / "system"})
        for (const auto& e : fs::directory_iterator(folder))
            EXPECT_NE(e.path().filename().string().front(), '.') << e.path();

    // Without the limit the same build goes through.
    ASSERT_EQ(kvn(args).status, 0);
    // Only the two added NDBs differ from the earlier build: two more 80-byte records.
    EXPECT_EQ(readFile(db).size(), dbBefore.size() + 2 * 80);
}

// Each bad invocation must fail with a message containing the given text on exactly one line, and
// must create nothing.
TEST_F(KvnBuildDb, BadInputAndFailuresWriteNothing) {
    drive.put("FS2002/scenery.cfg", sceneryCfg({{"Area.001", "A", "Scenery\\A", ""}}));
    const std::string cfg = (driveC / "FS2002/scenery.cfg").string();
    const std::string fsPath = (driveC / "FS2002").string();
    const std::string out = work.file("new.kvd");
    struct Case {
        std::vector<std::string> args;
        std::string mention;
    } cases[] = {
        {{"--library", cfg, "--out", out}, "--sim is missing"},
        {{"--sim", "fs2004", "--library", cfg, "--out", out}, "fs2004"},
        {{"--sim", "fs2002", "--out", out}, "--library is missing"},
        {{"--sim", "fs2002", "--library", cfg}, "--out is missing"},
        {{"--sim", "fs2002", "--library", work.file("none.cfg"), "--out", out}, "none.cfg: no such file"},
        {{"--sim", "fs2002", "--library", cfg, "--out", out, "--areas", "2"}, "no area 2"},
        {{"--sim", "fs2002", "--library", cfg, "--out", out, "--areas", "0"}, "no area 0"},
        {{"--sim", "fs2002", "--library", cfg, "--out", out, "--areas", "1,x"}, "'x' is not an area number"},
        {{"--sim", "fs2002", "--library", cfg, "--out", out, "--frobnicate"}, "unknown argument '--frobnicate'"},
        {{"--sim", "fs2002", "--library", cfg, "--out", out, "--load"}, "--load needs"},
        {{"--sim", "fs2002", "--library", cfg, "--out", out, "--fs-path", work.file("nowhere")}, "no such folder"},
        {{"--sim", "fs2002", "--library", cfg, "--out", out}, "Flight Simulator 2002 does not seem to be installed"},
        {{"--sim", "fs2002", "--library", cfg, "--out", out, "--fs-path", fsPath, "--load", work.file("none.kvd")},
         "none.kvd"},
        {{"--sim", "fs2002", "--library", cfg, "--out", work.file("no/such/new.kvd"), "--fs-path", fsPath},
         "Error. Can't create " + work.file("no/such/new.kvd") + ": Win32 Error Code 2"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"build-db"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Result r = kvn(args);
        EXPECT_NE(r.status, 0) << c.mention;
        EXPECT_NE(r.err.find(c.mention), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_FALSE(fs::exists(out)) << c.mention;
        // The work folder may hold only `stderr.txt`, which is written by `kvn()` itself.
        EXPECT_EQ(std::distance(fs::directory_iterator(work.path()), fs::directory_iterator()), 1)
            << "only the stderr file: " << c.mention;
    }
    // `--help` succeeds without any other arguments.
    EXPECT_EQ(kvn({"build-db", "--help"}).status, 0);
}
