// kvn import-airways, run as a user runs it, on a simulator folder that the
// test-scenery generator writes (waypoints and routes spread over several
// files, a damaged file, a worldlc folder); its files are read
// back by their formats.
#include "../../app/airways/airwayfixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

// Passed to posix_spawn so kvn inherits the test's environment.
extern char** environ;

namespace {

using namespace airwaytest;

// status stays -1 when the spawn fails or the process does not exit normally.
struct Result {
    int status = -1;
    std::string out, err;
};

// The magnetic variation file: one int16 per whole degree, longitude-major.
Bytes magVarFile(int16_t (*value)(int lat, int lon)) {
    // Outer loop over longitude 0..359, inner over latitude -90..90 (181 values), two
    // little-endian bytes each. That is 360 * 181 * 2 = 130320 bytes, and (lat, lon) sits at byte
    // (lon * 181 + lat + 90) * 2.
    Bytes b;
    for (int lon = 0; lon < 360; ++lon)
        for (int lat = -90; lat <= 90; ++lat) {
            const int16_t v = value(lat, lon);
            b.push_back(uint8_t(v));
            b.push_back(uint8_t(uint16_t(v) >> 8));
        }
    return b;
}
// A different value in nearly every cell, so a wrong index or a swapped axis changes the result.
// At lat 48, lon 238 it gives 1920 + 714 = 2634.
int16_t varAt(int lat, int lon) { return int16_t(lat * 40 + lon * 3); }

// The variation of a fix at LAT, LON as its record holds it: the table's
// word at the nearest whole degree, a turn of 65536, east negative, in a
// 16-bit angle word of 65535 to the turn.
uint16_t fixMagDev(double lat, double lon) {
    // Rounds half up to whole degrees and wraps longitude into 0..359. For A (47.5, -122.25) this
    // gives la = 48, and lon -121.75 floors to -122, which wraps to 238.
    const int la = int(std::floor(lat + 0.5)), lo = ((int(std::floor(lon + 0.5)) % 360) + 360) % 360;
    // The word is read as an unsigned fraction of a turn and turned into degrees: 2634 * 360 /
    // 65536 = 14.47. Values over 180 fold to negative.
    double d = uint16_t(varAt(la, lo)) * 360.0 / 65536.0;
    if (d > 180) d -= 360;
    // Negated and rescaled to 65535 per turn: -14.47 / 360 * 65535 = -2633.96, which rounds to
    // -2634 and is stored as 62902.
    return uint16_t(uint32_t(int32_t(std::nearbyint(-d / 360.0 * 65535.0))));
}

class KvnImportAirways : public ::testing::Test {
protected:
    TempDir program, sim, out, work;

    // kvn and its shared libraries are hard-linked into a private program folder, with a copy as
    // fallback when linking fails. That way the run without --out-dir writes below this temporary
    // folder, not below the build output.
    void SetUp() override {
        // A program folder of our own: kvn and its libraries linked from the build's.
        for (const auto& e : fs::directory_iterator(distDir())) {
            const std::string name = e.path().filename().string();
            if (name != "kvn" && e.path().extension() != ".so") continue;
            std::error_code ec;
            fs::create_hard_link(e.path(), program.path() / name, ec);
            if (ec) fs::copy_file(e.path(), program.path() / name);
        }
    }

    // Spawns kvn directly, without a shell, so arguments with spaces such as "Addon Scenery" reach
    // it intact. stdout and stderr are truncated into files in work on every call.
    Result kvn(const std::vector<std::string>& args) {
        const std::string exe = (program.path() / "kvn").string();
        std::vector<char*> argv{const_cast<char*>(exe.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const std::string outPath = work.file("stdout.txt"), errPath = work.file("stderr.txt");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid;
        Result r;
        // If the spawn fails, status stays -1, but the output files are still read.
        if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
            int status = 0;
            waitpid(pid, &status, 0);
            r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        r.out = readText(outPath);
        r.err = readText(errPath);
        return r;
    }

    // Builds scenery bytes that hold only the given airway sections and writes them at RELATIVE
    // below sim.
    std::string put(const std::string& relative, const std::vector<AirwaySection>& sections) {
        SceneryBuilder b;
        b.airways = sections;
        return put(relative, b.build());
    }
    std::string put(const std::string& relative, const Bytes& bytes) {
        const fs::path p = sim.path() / relative;
        // Creates any missing parent folders first.
        fs::create_directories(p.parent_path());
        writeFile(p.string(), bytes);
        return p.string();
    }
    // Every path below FOLDER, relative and sorted, so that comparisons do not depend on directory
    // order.
    std::vector<std::string> entries(const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(folder))
            names.push_back(fs::relative(e.path(), folder).string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// 100 km in degrees of latitude, so A, B and C lie on one meridian, 100 km apart.
const double k100km = 100000 / kMetresPerDegree;
const WaypointEntry A = waypoint("K1AAAAA", 47.5, -122.25), B = waypoint("K1BBBBB", 47.5 + k100km, -122.25),
                    C = waypoint("K2CCCCC", 47.5 + 2 * k100km, -122.25), D = waypoint("K2DDDDD", 46.5, -121.0);

TEST_F(KvnImportAirways, ImportsTheSimulatorsNetwork) {
    const std::string world = put("FS2002/Scenery/World/scenery/nav.bgl", {waypointSection({A, B})});
    // Waypoints and routes of another area.
    const std::string routes = put("FS2002/Addon Scenery/Routes/routes.bgl",
                                   {waypointSection({C, D}), jetRoute("J501", {"K1AAAAA", "K1BBBBB", "K2CCCCC"}),
                                    victorAirway("V 7", {"K2DDDDD", "K1AAAAA"})});
    // A damaged file: its second section runs past the end.
    SceneryBuilder broken;
    broken.airways = {waypointSection({waypoint("K3EEEEE", 1, 1)}), waypointSection({waypoint("K3FFFFF", 2, 2)})};
    SceneryLayout layout;
    Bytes brokenBytes = broken.build(&layout);
    // Patches the word 4 bytes into the second section. The first section's K3EEEEE still comes
    // through, since Waypoints.kvd lists K3.EEEEE but not K3.FFFFF.
    put32(brokenBytes, layout.airwaySections[1] + 4, 0x40000000u);
    const std::string damaged = put("FS2002/Addon Scenery/Broken/broken.bgl", brokenBytes);
    // If this file were read, the two-character key "K1" would stop the import (see the last
    // test), so status 0 shows that the WorldLC folder is skipped.
    put("FS2002/Scenery/WorldLC/lc.bgl", {waypointSection({waypoint("K1", 1, 1)})});  // never read

    // The output folder has its folders in other cases, and a variation table.
    fs::create_directories(out.path() / "SYSTEM");
    fs::create_directories(out.path() / "DataBase");
    writeFile((out.path() / "SYSTEM" / "MAGVAR.DB").string(), magVarFile(varAt));

    const Result r = kvn({"import-airways", "--fs-path", (sim.path() / "FS2002").string(), "--out-dir",
                          out.path().string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // 3 files (world, routes and the damaged one, not lc.bgl) and 5 waypoints (A to D plus
    // K3EEEEE). J501's three fixes give 2 legs, and V 7's two fixes give 1.
    EXPECT_EQ(r.out, "3 scenery files, 5 waypoints, 1 jet routes (2 legs), 1 victor airways (1 legs)\n");
    // The damaged file is reported on stderr with its path in lowercase, but the import still
    // exits with 0.
    EXPECT_EQ(r.err, "kvn: import-airways: Damaged scenery data: the waypoint and airway section runs past the "
                     "end of the file, file: " + lowered(damaged) + "\n");

    EXPECT_EQ(entries(out.path()),
              (std::vector<std::string>{"DataBase", "DataBase/Waypoints.kvd", "DataBase/jroutes.kvd",
                                        "DataBase/vroutes.kvd", "SYSTEM", "SYSTEM/MAGVAR.DB", "SYSTEM/awyfiles.txt",
                                        "SYSTEM/jroutes.rt", "SYSTEM/jroutes.txt", "SYSTEM/vroutes.rt",
                                        "SYSTEM/vroutes.txt"}));
    const fs::path system = out.path() / "SYSTEM", database = out.path() / "DataBase";
    EXPECT_EQ(crlfLines((system / "awyfiles.txt").string()),
              (std::vector<std::string>{lowered(damaged), lowered(routes), lowered(world)}));
    EXPECT_EQ(crlfLines((system / "jroutes.txt").string()),
              (std::vector<std::string>{"J501 K1AAAAA K1BBBBB K2CCCCC"}));
    // The space in "V 7" becomes an underscore.
    EXPECT_EQ(crlfLines((system / "vroutes.txt").string()), (std::vector<std::string>{"V_7 K2DDDDD K1AAAAA"}));
    EXPECT_EQ(crlfLines((system / "jroutes.rt").string()),
              (std::vector<std::string>{legLine("J501", A, B), legLine("J501", B, C)}));
    EXPECT_EQ(crlfLines((system / "vroutes.rt").string()), (std::vector<std::string>{legLine("V_7", D, A)}));
    EXPECT_EQ(scantest::readRecords((database / "jroutes.kvd").string()).size(), 2u);
    const auto victor = scantest::readRecords((database / "vroutes.kvd").string());
    ASSERT_EQ(victor.size(), 1u);
    EXPECT_EQ(victor[0].type, 14);
    EXPECT_EQ(victor[0].id, "V_7");
    // The record's name holds the key of the leg's second waypoint, A.
    EXPECT_EQ(victor[0].name, "K1AAAAA");

    // The fixes in the order the files were read, with the table's variation.
    const auto fixes = scantest::readRecords((database / "Waypoints.kvd").string());
    std::vector<std::string> names;
    for (const auto& f : fixes) names.push_back(f.name);
    // A name is the key with a dot after its two-character prefix, e.g. K1AAAAA becomes K1.AAAAA.
    EXPECT_EQ(names, (std::vector<std::string>{"K3.EEEEE", "K2.CCCCC", "K2.DDDDD", "K1.AAAAA", "K1.BBBBB"}));
    const WaypointEntry in[] = {waypoint("K3EEEEE", 1, 1), C, D, A, B};
    for (size_t i = 0; i < fixes.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(fixes[i].type, 9);
        EXPECT_EQ(fixes[i].id, in[i].key.substr(2));
        EXPECT_EQ(fixes[i].magdev, fixMagDev(latOf(in[i].lat), lonOf(in[i].lon)));
        // None of these fixes falls on a zero cell, so a nonzero variation shows that MAGVAR.DB
        // was actually read.
        EXPECT_NE(fixes[i].magdev, 0);
    }

    // Without --out-dir the files go below the program folder.
    const Result again = kvn({"import-airways", "--fs-path", (sim.path() / "FS2002").string()});
    ASSERT_EQ(again.status, 0) << again.err;
    // Without --out-dir, kvn creates lowercase database and system folders below the program
    // folder.
    EXPECT_EQ(scantest::readRecords((program.path() / "database" / "jroutes.kvd").string()).size(), 2u);
    EXPECT_TRUE(fs::exists(program.path() / "system" / "vroutes.txt"));
}

TEST_F(KvnImportAirways, BadInputIsOneLineAndWritesNothing) {
    put("FS2002/Scenery/nav.bgl", {waypointSection({A, B})});
    const std::string fsPath = (sim.path() / "FS2002").string(), outDir = out.path().string();
    const std::string missing = (sim.path() / "missing").string();
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{}, "kvn: import-airways: --fs-path is missing\n"},
        {{"--fs-path", missing, "--out-dir", outDir}, "kvn: import-airways: --fs-path " + missing + ": no such folder\n"},
        {{"--fs-path", fsPath, "--out-dir", missing}, "kvn: import-airways: --out-dir " + missing + ": no such folder\n"},
        {{"--fs-path"}, "kvn: import-airways: --fs-path needs a value\n"},
        {{"--fs-path", fsPath, "--out-dir", outDir, "--sim", "fs2002"}, "kvn: import-airways: unknown argument '--sim'\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"import-airways"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Result r = kvn(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        // Neither output folder may be touched by a rejected command line.
        EXPECT_TRUE(fs::is_empty(out.path()));
        EXPECT_FALSE(fs::exists(program.path() / "system"));
    }
    const Result help = kvn({"import-airways", "--help"});
    EXPECT_EQ(help.status, 0);
    // The usage line must open stdout.
    EXPECT_EQ(help.out.rfind("usage: kvn import-airways --fs-path DIR [--out-dir DIR]\n", 0), 0u);
}

TEST_F(KvnImportAirways, AnImportThatStopsKeepsTheFilesWrittenSoFar) {
    put("FS2002/Scenery/a/nav.bgl", {waypointSection({A, B})});
    // "K2" is only the two-character prefix with nothing after it, so reading this file stops the
    // import.
    const std::string bad = put("FS2002/Scenery/b/bad.bgl", {waypointSection({waypoint("K2", 3, 3)})});
    const Result r = kvn({"import-airways", "--fs-path", (sim.path() / "FS2002").string(), "--out-dir",
                          out.path().string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "kvn: import-airways: Import stopped: the waypoint key \"K2\" is too short, file: " +
                         lowered(bad) + "\n");
    // After the stop, only awyfiles.txt exists, in a newly created lowercase system folder, and no
    // database folder exists.
    EXPECT_EQ(entries(out.path()), (std::vector<std::string>{"system", "system/awyfiles.txt"}));
}

}  // namespace
