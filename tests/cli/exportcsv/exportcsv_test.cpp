// kvn export-csv, run as a user runs it.
#include "cachegen.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>

namespace {

// Same helper as in the export test: stderr goes to a temporary file, and -1 means an abnormal
// exit.
int kvn(const std::string& args, std::string* err = nullptr) {
    krvtest::TempDir tmp;
    const std::string cmd = (krvtest::distDir() / "kvn").string() + " " + args + " 2>" + tmp.file("err");
    int status = std::system(cmd.c_str());
    if (err) *err = krvtest::readText(tmp.file("err"));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Header followed by the records in order, saved as NAME in DIR; returns the path.
std::string db(const krvtest::TempDir& dir, const char* name, std::vector<krvtest::RawRecord> recs) {
    auto bytes = krvtest::cacheHeader();
    for (const auto& r : recs) krvtest::appendRecord(bytes, r);
    krvtest::writeFile(dir.file(name), bytes);
    return dir.file(name);
}

TEST(KvnExportCsv, LoadsFilesInOrder) {
    krvtest::TempDir dir;
    std::string a = db(dir, "a.kvd", {{4, krvtest::rawLat(47.45), krvtest::rawLon(-122.3), 433, 0, "KSEA", "SEATTLE TACOMA"}});
    std::string b = db(dir, "b.kvd", {{1, krvtest::rawLat(45.5), krvtest::rawLon(-122.5), 0, 0x3445, "AB", "ABBEY"}});
    ASSERT_EQ(kvn("export-csv " + dir.file("out.txt") + " " + a + " " + b), 0);
    std::string text = krvtest::readText(dir.file("out.txt"));
    const size_t apt = text.find("\"APT\",\"47.4500\",\"-122.3000\",\"433\",\"0\",\"KSEA\",\"SEATTLE TACOMA\"");
    // The NDB's raw frequency 0x3445 is expected as "344.5" in the CSV.
    const size_t ndb = text.find("\"NDB\",\"45.5000\",\"-122.5000\",\"0\",\"344.5\",\"AB\",\"ABBEY\"");
    EXPECT_NE(apt, std::string::npos) << text;
    EXPECT_NE(ndb, std::string::npos) << text;
    // The airport from the first file must come before the NDB from the second, because files are
    // loaded in command-line order.
    EXPECT_LT(apt, ndb);
}

TEST(KvnExportCsv, BadInputWritesNothing) {
    krvtest::TempDir dir;
    // A valid database that holds only the header and no records.
    std::string good = db(dir, "good.kvd", {});
    krvtest::writeText(dir.file("foreign.kvd"), std::string(200, 'x'));
    // The last case passes only the output path and no database, which triggers the usage error.
    struct Case { std::string args; std::string mention; } cases[] = {
        {good + " " + dir.file("missing.kvd"), "missing.kvd"},
        {dir.file("foreign.kvd"), "foreign.kvd"},
        {"", "needs"},
    };
    for (const auto& c : cases) {
        std::string err;
        EXPECT_NE(kvn("export-csv " + dir.file("out.txt") + " " + c.args, &err), 0) << c.args;
        EXPECT_NE(err.find(c.mention), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        // Every case shares out.txt, so this check also catches a file left behind by an earlier
        // case.
        EXPECT_FALSE(krvtest::fs::exists(dir.file("out.txt")));
    }
    EXPECT_EQ(kvn("export-csv --help"), 0);
    // A top-level command that kvn does not know must also fail.
    EXPECT_NE(kvn("no-such-command"), 0);
}

}  // namespace
