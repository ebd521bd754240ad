// kvn plan, run as a user runs it.
#include "aircraftfile.h"
#include "cachegen.h"
#include "planfile.h"
#include "settings.h"
#include "settingskey.h"
#include "filelimit.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <sys/wait.h>

namespace {

// Result of one kvn run. status is the process exit code, or -1 when the process did not exit
// normally; out and err hold everything written to stdout and stderr.
struct KvnRun {
    int status;
    std::string out, err;
};

// Runs the built kvn through the shell with args appended unquoted, so the shell splits them into
// words: a quoted part such as "MS GPS" stays one argument. Output goes to two files in a
// temporary directory and is read back after the command returns.
KvnRun kvn(const std::string& args) {
    krvtest::TempDir tmp;
    const std::string cmd = (krvtest::distDir() / "kvn").string() + " " + args + " >" + tmp.file("out") +
                            " 2>" + tmp.file("err");
    const int s = std::system(cmd.c_str());
    return {WIFEXITED(s) ? WEXITSTATUS(s) : -1, krvtest::readText(tmp.file("out")), krvtest::readText(tmp.file("err"))};
}

// Splits CSV text into rows of fields. Each line is one row, so a quoted field cannot span lines.
// Example: the line a,"b,""c""" gives two fields, a and b,"c".
std::vector<std::vector<std::string>> csvRows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // A trailing carriage return is dropped so CRLF output parses like LF output.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Quoted fields, quotes inside doubled.
        std::vector<std::string> f;
        std::string cur;
        bool quoted = false;
        for (size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            // A doubled quote counts as a literal quote only inside a quoted field, and the second
            // quote is skipped. Elsewhere a quote just switches quoting on or off.
            if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') cur += '"', ++i;
            else if (c == '"') quoted = !quoted;
            else if (c == ',' && !quoted) f.push_back(cur), cur.clear();
            else cur += c;
        }
        // The last field is pushed after the loop, so an empty line gives one empty field and a
        // trailing comma gives an empty last field.
        f.push_back(cur);
        rows.push_back(f);
    }
    return rows;
}

class KvnPlan : public ::testing::Test {
protected:
    // Each test gets a fresh cache file with six records and fresh settings. Both DUP and SEA have
    // two records, so which one kvn picks is what the first test checks. The three speeds of 100
    // knots are what the time checks rely on.
    void SetUp() override {
        using krvtest::rawLat;
        using krvtest::rawLon;
        auto bytes = krvtest::cacheHeader();
        // Two navaids called "DUP": a VOR near Seattle and an airport far away;
        // two called "SEA": a VOR and the airport.
        for (const krvtest::RawRecord& r : std::vector<krvtest::RawRecord>{
                 {3, rawLat(47.435), rawLon(-122.31), 400, 0x01168000, "SEA", "SEATTLE VOR"},
                 {4, rawLat(47.449), rawLon(-122.309), 433, 0, "SEA", "SEATTLE TACOMA"},
                 {3, rawLat(46.97), rawLon(-122.90), 200, 0x01134000, "DUP", "OLYMPIA"},
                 {4, rawLat(10.0), rawLon(10.0), 0, 0, "DUP", "FAR AWAY"},
                 {1, rawLat(46.12), rawLon(-122.95), 0, 0x3560, "UB", "BATTLEGROUND"},
                 {4, rawLat(45.589), rawLon(-122.598), 31, 0, "KPDX", "PORTLAND INTL"}})
            krvtest::appendRecord(bytes, r);
        db = dir.file("test.kvd");
        krvtest::writeFile(db, bytes);
        // ProgramPath is the temporary directory. The aircraft test writes its aircraft file under
        // this same directory.
        krv::Settings::Instance().writeString(krv::SettingsKey, "ProgramPath", dir.path().string());
        krv::Settings::Instance().writeString(krv::SettingsKey, "CruiseSpeed", "100");
        krv::Settings::Instance().writeString(krv::SettingsKey, "ClimbSpeed", "100");
        krv::Settings::Instance().writeString(krv::SettingsKey, "DescentSpeed", "100");
        krv::Settings::Instance().writeString(krv::SettingsKey, "UseTocBod", "0");
    }
    krvtest::TempDir dir;
    std::string db;
};

TEST_F(KvnPlan, ComposesWithTheMatchingRulesAndPrintsTheLog) {
    KvnRun r = kvn("plan --db " + db + " SEA DUP UB KPDX --csv");
    ASSERT_EQ(r.status, 0) << r.err;
    auto rows = csvRows(r.out);
    // One header row, then one row for each of the four identifiers.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0][1], "Location");
    EXPECT_EQ(rows[0].size(), 18u);
    // SEA first: the airport; DUP: the one near the previous item.
    EXPECT_EQ(rows[1][1], "SEATTLE TACOMA");
    EXPECT_EQ(rows[1][3], "APT");
    EXPECT_EQ(rows[2][1], "OLYMPIA");
    EXPECT_EQ(rows[2][4], "113.40");
    // Row 3 is UB, and column 4 holds its frequency.
    EXPECT_EQ(rows[3][4], "356.0");
    EXPECT_EQ(rows[4][2], "KPDX");
    // Cruise at 100 knots without wind: the leg time is the distance in
    // minutes times 0.6.
    const double dist = std::stod(rows[3][8]), ete = std::stod(rows[3][10]);
    EXPECT_NEAR(ete, dist * 0.6, 0.11);

    KvnRun table = kvn("plan --db " + db + " SEA KPDX");
    ASSERT_EQ(table.status, 0);
    EXPECT_NE(table.out.find("SEATTLE TACOMA"), std::string::npos);
    // rfind with position 0 is a prefix test: the output must begin with the table header.
    EXPECT_EQ(table.out.rfind("#  Location", 0), 0u) << table.out;  // a table, not comma separated
}

TEST_F(KvnPlan, SaveExportAndOpen) {
    const std::string pln = dir.file("a.PLN"), gps = dir.file("a.pln.txt");
    // --export "MS GPS" stays one argument because the shell keeps the quotes together.
    KvnRun r = kvn("plan --db " + db + " SEA KPDX --route --average 30 --save " + pln + " --export \"MS GPS\" " + gps);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string text = krvtest::readText(gps);
    // The export must start with these two CRLF-terminated lines.
    EXPECT_EQ(text.rfind("[flightplan]\r\ntitle=SEA to KPDX\r\n", 0), 0u) << text;
    // With --route, DUP is placed as waypoint 1 between SEA and KPDX.
    EXPECT_NE(text.find("waypoint.1=DUP, V,"), std::string::npos) << text;

    // The saved plan holds the same items.
    InitBglArray(10);
    PlanCreate();
    PlanClear();
    ASSERT_EQ(ReadPlanFile(pln.c_str()), kPlanFileRead);
    std::vector<std::string> ids;
    for (int i = 0; i < PlanGetCount(); ++i) {
        PlanItem p;
        PlanGetItem(&p, i);
        ids.push_back(p.Id);
        // Item i of the saved plan must appear in the export as waypoint.i with the same
        // identifier.
        EXPECT_NE(text.find("waypoint." + std::to_string(i) + "=" + std::string(p.Id) + ","), std::string::npos);
    }
    ASSERT_GE(ids.size(), 3u);
    EXPECT_EQ(ids.front(), "SEA");
    EXPECT_EQ(ids.back(), "KPDX");

    // Opening it again and appending an identifier.
    KvnRun again = kvn("plan --db " + db + " --open " + pln + " UB --csv");
    ASSERT_EQ(again.status, 0) << again.err;
    auto rows = csvRows(again.out);
    // The rows are the header, every saved item, and the appended UB.
    EXPECT_EQ(rows.size(), ids.size() + 2);
    EXPECT_EQ(rows.back()[2], "UB");
}

TEST_F(KvnPlan, AircraftByNameLeavesTheActiveAircraftAlone) {
    krv::aircraft::AircraftFileData data = krv::aircraft::NewAircraftFile();
    for (auto [name, speed] : {std::pair<const char*, int>{"Fast Jet", 400}, {"Slow Prop", 90}}) {
        AircraftSpec s;
        // The record is zeroed first, so every field not set below is 0.
        std::memset(&s, 0, sizeof s);
        s.InUse = 1;
        krv::aircraft::SetCraftName(s, name);
        s.CruiseSpeed = s.ClimbSpeed = s.DescentSpeed = speed;
        s.MaxAltitude = 9000;
        s.CraftType = 3;
        data.records.push_back(s);
    }
    ASSERT_FALSE(krv::aircraft::WriteAircraftFile(krv::aircraft::AircraftFilePath(dir.path().string()), data));
    // The name is given in lower case but still selects the "Fast Jet" record.
    KvnRun r = kvn("plan --db " + db + " SEA UB KPDX --csv --aircraft \"fast jet\"");
    ASSERT_EQ(r.status, 0) << r.err;
    auto rows = csvRows(r.out);
    // Row 2 is UB. At 400 knots, a 40 nm leg must take 40 / 400 × 60 = 6 minutes.
    EXPECT_NEAR(std::stod(rows[2][10]), std::stod(rows[2][8]) / 400 * 60, 0.11);
    // The user's settings still hold the old values.
    EXPECT_EQ(krv::Settings::Instance().readInt(krv::SettingsKey, "CruiseSpeed", 0), 100);
    // An aircraft name that matches no record makes the run fail.
    EXPECT_NE(kvn("plan --db " + db + " SEA KPDX --aircraft Nobody").status, 0);
}

TEST_F(KvnPlan, ErrorsAreOneLine) {
    // Each case must fail, mention its token on stderr, and print exactly one line.
    struct { std::string args, mention; } cases[] = {
        {"plan --db " + db + " SEA NOWHERE", "NOWHERE"},
        {"plan SEA KPDX", "no database"},
        {"plan --db " + dir.file("missing.kvd") + " SEA", "missing.kvd"},
        {"plan --db " + db + " SEA KPDX --export NOSUCH " + dir.file("x"), "NOSUCH"},
        {"plan --db " + db + " SEA KPDX --bogus", "--bogus"},
        {"plan --db " + db + " SEA KPDX --open " + db, "Invalid flight plan file format"},
    };
    for (const auto& c : cases) {
        KvnRun r = kvn(c.args);
        EXPECT_NE(r.status, 0) << c.args;
        EXPECT_NE(r.err.find(c.mention), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    // The failed export must not leave the target file behind.
    EXPECT_FALSE(krvtest::fs::exists(dir.file("x")));
    EXPECT_EQ(kvn("plan --help").status, 0);
}


// The disk fills while a plan is saved over an earlier one: the earlier file
// stays byte for byte, kvn says so in one line and fails.
TEST_F(KvnPlan, APlanThatCannotBeWrittenWholeLeavesTheEarlierFile) {
    // The probe saves the longer plan under a generous limit only to learn its size.
    const std::string pln = dir.file("trip.pln"), probe = dir.file("probe.pln");
    ASSERT_EQ(kvn("plan --db " + db + " SEA KPDX --save " + pln).status, 0);
    const std::vector<uint8_t> before = krvtest::readFile(pln);
    const std::vector<std::string> longer = {"plan", "--db", db, "SEA", "DUP", "UB", "KPDX", "--route", "--save"};
    std::vector<std::string> args = longer;
    args.push_back(probe);
    // 1 << 20 is a 1 MiB file size limit, far above the plan's size.
    ASSERT_EQ(krvtest::RunProgramWithFileSizeLimit(1 << 20, (krvtest::distDir() / "kvn").string(), args).status, 0);
    const uint64_t size = krvtest::fs::file_size(probe);
    // Worked example: a probe of 400 bytes gives a limit of 200, so the second save is cut off
    // partway through.
    ASSERT_GT(size, 64u);

    args = longer;
    args.push_back(pln);
    const krvtest::LimitedRun r =
        krvtest::RunProgramWithFileSizeLimit(size / 2, (krvtest::distDir() / "kvn").string(), args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.text.rfind("kvn: plan: cannot write " + pln + ": ", 0), 0u) << r.text;
    EXPECT_EQ(std::count(r.text.begin(), r.text.end(), '\n'), 1) << r.text;
    // The earlier plan must be unchanged byte for byte.
    EXPECT_EQ(krvtest::readFile(pln), before);
    // No leftover file whose name starts with ".trip.pln." may remain in the directory.
    for (const auto& e : krvtest::fs::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string().rfind(".trip.pln.", 0), std::string::npos) << e.path();
}

}  // namespace
