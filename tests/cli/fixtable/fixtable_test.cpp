// kvn fix-table, run as a user runs it: tables saved from database files,
// tables and waypoint files imported into database files, and the failures.
#include "cachegen.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>

namespace {

using namespace krvtest;

// Unlike the other helpers, this one also captures stdout into OUT, which is where the "lines
// written" report appears.
int kvn(const std::string& args, std::string* err = nullptr, std::string* out = nullptr) {
    TempDir tmp;
    const std::string cmd =
        (distDir() / "kvn").string() + " " + args + " >" + tmp.file("out") + " 2>" + tmp.file("err");
    const int status = std::system(cmd.c_str());
    if (err) *err = readText(tmp.file("err"));
    if (out) *out = readText(tmp.file("out"));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string db(const TempDir& dir, const char* name, const std::vector<RawRecord>& recs) {
    auto bytes = cacheHeader();
    for (const auto& r : recs) appendRecord(bytes, r);
    writeFile(dir.file(name), bytes);
    return dir.file(name);
}

// A type-9 record with zeros in both numeric fields; NAME is kept apart from ID so the tests can
// tell the two fields apart.
RawRecord fix(const char* id, const char* name, double lat, double lon) {
    return {9, rawLat(lat), rawLon(lon), 0, 0, id, name};
}
// A route leg: the start point goes in the normal position fields and the end point in at68 and
// at72, which the test below reads back at record offsets 68 and 72.
RawRecord leg(int type, const char* id, const char* name, double lat, double lon, double endLat, double endLon) {
    RawRecord r{type, rawLat(lat), rawLon(lon), 0, 0, id, name};
    r.at68 = rawLat(endLat);
    r.at72 = rawLon(endLon);
    return r;
}

// Counts records, assuming a 128-byte header and 80-byte records; for example, a 208-byte file
// gives (208 - 128) / 80 = 1.
size_t records(const std::string& path) { return (readFile(path).size() - 128) / 80; }

TEST(KvnFixTable, SaveAndImportEveryTable) {
    TempDir dir;
    // The VOR in a must not show up in any of the tables.
    const std::string a = db(dir, "a.kvd", {fix("ABCDE", "K1.ABCDE", 47.45, -122.3), {3, rawLat(47), rawLon(-122), 0, 0, "SEA", "SEATTLE"}});
    // b holds one type-13 leg and one type-14 leg. The expected outputs show that jet-routes takes
    // type 13 and victor-airways takes type 14.
    const std::string b = db(dir, "b.kvd", {leg(13, "J501", "K1BBBBB", -30.25, 150.5, -33.5, 151.125),
                                           leg(14, "V2", "K1CC", 47, -122, 47.5, -121.75)});
    std::string out;
    ASSERT_EQ(kvn("fix-table save fixes " + dir.file("f.txt") + " " + a + " " + b, nullptr, &out), 0);
    // Exactly one CRLF line with coordinates to four decimals; the VOR is left out.
    EXPECT_EQ(readText(dir.file("f.txt")), "\"ABCDE\", \"K1.ABCDE\", \"47.4500\", \"-122.3000\"\r\n");
    EXPECT_NE(out.find("f.txt: 1 table lines written"), std::string::npos) << out;
    ASSERT_EQ(kvn("fix-table save jet-routes " + dir.file("j.txt") + " " + a + " " + b), 0);
    EXPECT_EQ(readText(dir.file("j.txt")),
              "\"J501\", \"K1BBBBB\", \"-30.2500\", \"150.5000\", \"-33.5000\", \"151.1250\"\r\n");
    ASSERT_EQ(kvn("fix-table save victor-airways " + dir.file("v.txt") + " " + b), 0);
    EXPECT_EQ(readText(dir.file("v.txt")), "\"V2\", \"K1CC\", \"47.0000\", \"-122.0000\", \"47.5000\", \"-121.7500\"\r\n");

    // Imported again, each table gives its items back, in the file's units.
    ASSERT_EQ(kvn("fix-table import fixes " + dir.file("f.txt") + " " + dir.file("f.kvd")), 0);
    ASSERT_EQ(kvn("fix-table import jet-routes " + dir.file("j.txt") + " " + dir.file("j.kvd")), 0);
    ASSERT_EQ(kvn("fix-table import victor-airways " + dir.file("v.txt") + " " + dir.file("v.kvd")), 0);
    // A SquawkBox waypoint file: a comment line, then the ident followed directly by the latitude
    // and longitude.
    writeText(dir.file("wp.dat"), "; SquawkBox\r\nABCDE 47.450000-122.300000\r\n");
    ASSERT_EQ(kvn("fix-table import squawkbox " + dir.file("wp.dat") + " " + dir.file("wp.kvd")), 0);
    for (const char* f : {"f.kvd", "j.kvd", "v.kvd", "wp.kvd"}) EXPECT_EQ(records(dir.file(f)), 1u) << f;
    const auto j = readFile(dir.file("j.kvd"));
    int32_t type, endLat;
    // The record type is at the first byte of the first record, and the end latitude is at offset
    // 68 of that record.
    std::memcpy(&type, &j[128], 4);
    std::memcpy(&endLat, &j[128 + 68], 4);
    EXPECT_EQ(type, 13);
    EXPECT_EQ(endLat, rawLat(-33.5));
    // The same fix, whichever file it came from, but for the name.
    auto f = readFile(dir.file("f.kvd")), w = readFile(dir.file("wp.kvd"));
    ASSERT_EQ(f.size(), w.size());
    // The header and record bytes 0 to 25 must match, and so must bytes 56 to the end. Only bytes
    // 26 to 55 may differ; going by the comment above, that is the name.
    EXPECT_TRUE(std::equal(f.begin(), f.begin() + 128 + 26, w.begin()));
    EXPECT_TRUE(std::equal(f.begin() + 128 + 56, f.end(), w.begin() + 128 + 56));
}

TEST(KvnFixTable, NothingWrittenOnFailure) {
    TempDir dir;
    // A database with no fix in it, so the fixes table has nothing to save.
    const std::string onlyVor = db(dir, "vor.kvd", {{3, rawLat(47), rawLon(-122), 0, 0, "SEA", "SEATTLE"}});
    writeText(dir.file("empty.txt"), "");
    // The first line has five fields, which fits neither the four-field fix format nor the
    // six-field route format, and the second line is not comma-separated at all.
    writeText(dir.file("bad.txt"), "J1, K1A, 1, 2, 3\nnot a line\n");
    writeText(dir.file("good.txt"), "A, B, 1, 2\n");
    // In the args, OUT stands for the case's output path and is replaced below, so the path and
    // the no-file check stay in step.
    struct Case { std::string args; std::string mention; std::string out; } cases[] = {
        {"save fixes OUT " + onlyVor, "No FIX is actually loaded. Nothing to save", "out.txt"},
        {"save fixes OUT " + dir.file("missing.kvd"), "missing.kvd", "out.txt"},
        {"save fixes " + dir.file("no/out.txt") + " " + db(dir, "f.kvd", {fix("A", "B", 1, 2)}), "Can't save", "no/out.txt"},
        {"save routes OUT " + onlyVor, "unknown table 'routes'", "out.txt"},
        {"save fixes OUT", "needs", "out.txt"},
        {"import jet-routes " + dir.file("bad.txt") + " OUT", "bad.txt contains no items", "out.kvd"},
        {"import fixes " + dir.file("empty.txt") + " OUT", "empty.txt contains no items", "out.kvd"},
        {"import squawkbox " + dir.file("empty.txt") + " OUT", "empty.txt contains no items", "out.kvd"},
        {"import fixes " + dir.file("missing.txt") + " OUT", "Can't open", "out.kvd"},
        {"import fixes " + dir.file("good.txt") + " " + dir.file("no/out.kvd"), "Error Code: 2", "no/out.kvd"},
        {"import fixes " + dir.file("good.txt"), "needs", "out.kvd"},
        {"export fixes", "unknown action", "out.kvd"},
    };
    for (auto& c : cases) {
        const std::string target = dir.file(c.out);
        auto at = c.args.find("OUT");
        // Only the first OUT is replaced.
        if (at != std::string::npos) c.args.replace(at, 3, target);
        std::string err;
        EXPECT_NE(kvn("fix-table " + c.args, &err), 0) << c.args;
        EXPECT_NE(err.find(c.mention), std::string::npos) << c.args << ": " << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_FALSE(fs::exists(target)) << c.args;
    }
    // --help exits with 0.
    EXPECT_EQ(kvn("fix-table --help"), 0);
}

}  // namespace
