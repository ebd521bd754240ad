// kvn export, run as a user runs it: every kind over databases loaded in
// order, and bad input that writes nothing.
#include "cachegen.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

// Runs the built kvn through the shell with ARGS appended and sends its stderr to a file in a
// temporary folder, which is read into ERR when one is given; stdout is not captured. Because ARGS
// is not quoted, the paths in it must not contain spaces or shell characters. The result is the
// exit code, or -1 when the process did not exit normally.
int kvn(const std::string& args, std::string* err = nullptr) {
    krvtest::TempDir tmp;
    const std::string cmd = (krvtest::distDir() / "kvn").string() + " " + args + " 2>" + tmp.file("err");
    const int status = std::system(cmd.c_str());
    if (err) *err = krvtest::readText(tmp.file("err"));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Writes a database file named NAME in DIR: the cache header, then each record in the given order.
// Returns the file's full path so it can go straight onto a command line.
std::string db(const krvtest::TempDir& dir, const char* name, std::vector<krvtest::RawRecord> recs) {
    auto bytes = krvtest::cacheHeader();
    for (const auto& r : recs) krvtest::appendRecord(bytes, r);
    krvtest::writeFile(dir.file(name), bytes);
    return dir.file(name);
}

// Two files: an airport with a runway, then a VOR on 113.90 MHz at 47.5 N,
// an NDB on 345 kHz and a fix.
struct Databases {
    krvtest::TempDir dir;
    std::string airports, navaids;
    Databases() {
        using krvtest::rawLat, krvtest::rawLon;
        krvtest::RawRecord runway{8, rawLat(47.46), rawLon(-122.31), 0, 0, "16L", "16L"};
        // The course is stored as a 16-bit fraction of a turn: 163 * 65536 / 360 = 29673.2, which
        // truncates to 29673.
        runway.course = uint16_t(163.0 * 65536 / 360);
        runway.range = 11900;
        // The airport file comes first and the navaid file second, so the loader sees them in that
        // order.
        airports = db(dir, "a.kvd", {{4, rawLat(47.45), rawLon(-122.31), 433, 0, "KSEA", "SEATTLE TACOMA INTL"}, runway});
        navaids = db(dir, "b.kvd", {{3, rawLat(47.5), rawLon(-122.0), 400, 0x01139000, "SEA", "SEATTLE"},
                                    {1, rawLat(45.5), rawLon(-122.5), 0, 0x3450, "AB", "ABBEY"},
                                    {9, rawLat(-5.5), rawLon(-12.25), 0, 0, "ALPHA", "ALPHA"}});
    }
};

TEST(KvnExport, EveryKindWritesItsFiles) {
    Databases d;
    // The leading space lets the database list follow the output path directly.
    const std::string dbs = " " + d.airports + " " + d.navaids;
    ASSERT_EQ(kvn("export fltpln " + d.dir.file("Out.fpd") + dbs), 0);
    const std::string fpd = krvtest::readText(d.dir.file("Out.fpd"));
    // rfind(..., 0) == 0 checks that the file starts with this header, with CRLF line endings, and
    // that the VOR is the first navaid listed.
    EXPECT_EQ(fpd.rfind(" 4 \r\nout\r\n 1 \r\ndummy.bgl\r\n 1 \r\n 1 \r\n 2 \r\n 0 \r\nSEA  SEATTLE", 0), 0u) << fpd;
    EXPECT_NE(fpd.find("1390\r\n 2639351 \r\n"), std::string::npos) << fpd;
    EXPECT_NE(fpd.find("SEATTLE TACOMA INTL (KSEA) 16L"), std::string::npos);
    // Only the 16L end was given as a record, so the opposite 34R end (16 + 18, with L becoming R)
    // must come from the exporter itself.
    EXPECT_NE(fpd.find("SEATTLE TACOMA INTL (KSEA) 34R"), std::string::npos);

    // Folders are made when missing.
    const struct {
        const char* kind;
        const char* file;
        const char* holds;
    } folders[] = {
        {"navdash", "apt.txt", "KSEASEATTLE TACOMA INTL     34R"},
        {"efis98", "Krv_Fixes.txt", "F  ALPHA -05.500000-012.249992"},  // raw units of the file
        {"squawkbox", "Ndb.dat", "AB    45.499998-122.500005 0345.0"},
    };
    for (const auto& f : folders) {
        // Neither new/ nor new/KIND exists beforehand, so each run must create nested folders.
        const std::string out = d.dir.file(std::string("new/") + f.kind);
        // For these kinds the output argument is a folder, not a file.
        ASSERT_EQ(kvn(std::string("export ") + f.kind + " " + out + dbs), 0) << f.kind;
        const std::string text = krvtest::readText(out + "/" + f.file);
        EXPECT_NE(text.find(f.holds), std::string::npos) << f.kind << ":\n" << text;
    }
}

TEST(KvnExport, BadInputWritesNothing) {
    Databases d;
    // 200 bytes of 'x' with no cache header, which must be rejected as a database.
    krvtest::writeText(d.dir.file("foreign.kvd"), std::string(200, 'x'));
    // A folder named nav.txt sits where the NavDash export wants to create a file, so that write
    // fails partway through.
    fs::create_directories(d.dir.path() / "blocked" / "nav.txt");
    // Each case holds the arguments after "export", text that the one stderr line must contain,
    // and a path under the test folder that must not exist afterwards.
    const struct {
        std::string args, mention, untouched;
    } cases[] = {
        {"fltpln " + d.dir.file("x.fpd") + " " + d.airports + " " + d.dir.file("missing.kvd"), "missing.kvd", "x.fpd"},
        {"efis98 " + d.dir.file("efis") + " " + d.dir.file("foreign.kvd"), "foreign.kvd", "efis"},
        {"gps " + d.dir.file("g") + " " + d.airports, "unknown kind", "g"},
        {"fltpln " + d.dir.file("y.fpd"), "needs", "y.fpd"},
        {"fltpln " + d.dir.file("nofolder") + "/z.fpd " + d.airports, "Can't create", "nofolder"},
        {"navdash " + d.dir.file("blocked") + " " + d.airports, "nav.txt: Win32 Error code", "blocked/fix.txt"},
    };
    for (const auto& c : cases) {
        std::string err;
        EXPECT_NE(kvn("export " + c.args, &err), 0) << c.args;
        EXPECT_NE(err.find(c.mention), std::string::npos) << err;
        // The error is exactly one line.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        // In the first case airports loads fine and only the second database is missing, so x.fpd
        // must not exist: all input is checked before anything is written.
        EXPECT_FALSE(fs::exists(d.dir.file(c.untouched))) << c.untouched;
    }
    // The blocked NavDash folder holds the whole runway file and nothing else.
    std::vector<std::string> names;
    // Only the blocked case touches this folder.
    for (const auto& e : fs::directory_iterator(d.dir.path() / "blocked")) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    // apt.txt was written before the failure on nav.txt, and fix.txt was never started, as the
    // case above checked.
    EXPECT_EQ(names, (std::vector<std::string>{"apt.txt", "nav.txt"}));
    EXPECT_EQ(kvn("export --help"), 0);
}

}  // namespace
