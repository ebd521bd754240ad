// kvn sidstar and kvn plan --sid/--star, run as a user runs them.
#include "cachegen.h"
#include "packedcopy.h"
#include "planfile.h"
#include "settings.h"
#include "settingskey.h"
#include "sidstar.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>

namespace {

// Exit code, or -1 when the process did not exit normally, plus the captured stdout and stderr.
struct KvnRun {
    int status;
    std::string out, err;
};

// Runs kvn through the shell with args unquoted, so quoting inside args decides how the shell
// splits words. Output is captured through files in a temporary directory.
KvnRun kvn(const std::string& args) {
    krvtest::TempDir tmp;
    const std::string cmd = (krvtest::distDir() / "kvn").string() + " " + args + " >" + tmp.file("out") +
                            " 2>" + tmp.file("err");
    const int s = std::system(cmd.c_str());
    return {WIFEXITED(s) ? WEXITSTATUS(s) : -1, krvtest::readText(tmp.file("out")), krvtest::readText(tmp.file("err"))};
}

// Left-aligns s in a field of width characters. s must be no longer than width.
std::string pad(std::string s, size_t width) { return s + std::string(width - s.size(), ' '); }

// Builds one fixed-column NavDash line. Id takes 5 columns, name 24, frequency 6 and speed 6; the
// caller supplies lat, lon, type and alt already at their widths. Example: "SEA" becomes "SEA"
// followed by two spaces.
std::string navdash(const std::string& id, const std::string& name, const char* lat, const char* lon,
                    const char* freq, const char* type, const char* speed, const char* alt) {
    return pad(id, 5) + pad(name, 24) + lat + lon + pad(freq, 6) + type + pad(speed, 6) + alt;
}

// Reads a plan file through the library's shared plan and returns copies of its items. The plan is
// cleared before and after, so no items carry over between calls. A failed read is only an EXPECT,
// so the items read are still returned.
std::vector<PlanItem> planFile(const std::string& path) {
    // The static initializer runs once per process, so the library is set up on the first call
    // only.
    static const bool ready = [] {
        InitBglArray(10);
        PlanCreate();
        return true;
    }();
    (void)ready;
    PlanClear();
    EXPECT_EQ(ReadPlanFile(path.c_str()), kPlanFileRead) << path;
    std::vector<PlanItem> items(static_cast<size_t>(PlanGetCount()));
    for (size_t i = 0; i < items.size(); ++i) PlanGetItem(&items[i], int(i));
    PlanClear();
    return items;
}

class KvnSidStar : public ::testing::Test {
protected:
    // The cache holds only the two airports. ManualSpeed and ManualAltitude are the defaults that
    // a NavDash line without speed or altitude receives. The NavDash file uses CRLF, starts with a
    // comment line, and has a lower-case type and a blank name to exercise the import.
    void SetUp() override {
        using krvtest::rawLat;
        using krvtest::rawLon;
        auto bytes = krvtest::cacheHeader();
        for (const krvtest::RawRecord& r : std::vector<krvtest::RawRecord>{
                 {4, rawLat(47.449), rawLon(-122.309), 433, 0, "KSEA", "SEATTLE TACOMA"},
                 {4, rawLat(45.589), rawLon(-122.598), 31, 0, "KPDX", "PORTLAND INTL"}})
            krvtest::appendRecord(bytes, r);
        db = dir.file("test.kvd");
        krvtest::writeFile(db, bytes);
        auto& s = krv::Settings::Instance();
        for (const char* name : {"CruiseSpeed", "ClimbSpeed", "DescentSpeed"}) s.writeString(krv::SettingsKey, name, "100");
        s.writeString(krv::SettingsKey, "UseTocBod", "0");
        s.writeInt(krv::SettingsKey, "ManualSpeed", 155);
        s.writeInt(krv::SettingsKey, "ManualAltitude", 7500);
        navdashFile = dir.file("dep.txt");
        krvtest::writeText(navdashFile,
                           "; departure\r\n" +
                               navdash("SEA", "Seattle", " 47.435000", "-122.310000", "116.80", "VOR", "180.00", "05000") +
                               "\r\n" + navdash("UB", "Battleground", " 46.120000", "-122.950000", "356.0", "ndb", "", "") +
                               "\r\n" + navdash("FX", "", " 46.500000", "-122.500000", "", "FIX", "120.00", "09000"));
    }
    krvtest::TempDir dir;
    std::string db, navdashFile;
};

TEST_F(KvnSidStar, ImportSaveInsertAndExportRoundTrip) {
    const std::string plain = dir.file("plain.PLN"), sid = dir.file("dep.SID"), plan = dir.file("route.PLN"),
                      out = dir.file("out.txt");
    KvnRun r = kvn("sidstar navdash-import " + navdashFile + " " + plain);
    ASSERT_EQ(r.status, 0) << r.err;
    auto items = planFile(plain);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(copyOf(items[0].Type), NAV_VOR);
    EXPECT_EQ(copyOf(items[1].Type), NAV_NDB);
    EXPECT_EQ(copyOf(items[2].Type), NAV_FIX);
    // FX has a blank name, yet its item's name reads "FX".
    EXPECT_STREQ(items[2].Name, "FX");
    // A line without speed and altitude takes the plan window's defaults.
    EXPECT_EQ(copyOf(items[1].Speed), 155);
    EXPECT_EQ(copyOf(items[1].Alt), 7500);

    r = kvn("sidstar save --kind sid --comment \"river departure\" " + sid + " " + plain);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Sid/Star was saved as " + sid + "\n");
    const auto bytes = krvtest::readFile(sid);
    // The size is one 128-byte block plus 80 bytes per item: 128 + 240 = 368.
    ASSERT_EQ(bytes.size(), 128u + 3 * 80u);
    EXPECT_EQ(bytes[6], 1);
    // The comment is stored as a NUL-terminated string at byte offset 24.
    EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[24]), "river departure");

    r = kvn("plan --db " + db + " KSEA KPDX --sid " + sid + " --csv --save " + plan);
    ASSERT_EQ(r.status, 0) << r.err;
    items = planFile(plan);
    std::vector<int> types;
    for (const PlanItem& p : items) types.push_back(copyOf(p.Type));
    // The three SID items sit between the two airports with types 15, 16 and 17, not their own
    // navaid types.
    EXPECT_EQ(types, (std::vector<int>{NAV_APT, 15, 16, 17, NAV_APT}));
    EXPECT_NE(r.out.find("\"SID_VOR\""), std::string::npos) << r.out;

    r = kvn("sidstar navdash-export --kind sid " + plan + " " + out);
    ASSERT_EQ(r.status, 0) << r.err;
    // The exported file is read back with no defaults. The original is read with the same 155/7500
    // defaults that kvn used on import.
    const auto back = sidstar::ReadNavDashFile(out, {});
    const auto original = sidstar::ReadNavDashFile(navdashFile, {155, 7500});
    ASSERT_EQ(back.items.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_STREQ(back.items[i].Id, original.items[i].Id);
        EXPECT_EQ(copyOf(back.items[i].Type), copyOf(original.items[i].Type));
        EXPECT_NEAR(copyOf(back.items[i].Freq), copyOf(original.items[i].Freq), 1e-9);
        // The procedure file keeps positions to its raw units.
        EXPECT_NEAR(copyOf(back.items[i].Lat), copyOf(original.items[i].Lat), 2e-5);
        EXPECT_NEAR(copyOf(back.items[i].Lon), copyOf(original.items[i].Lon), 2e-5);
    }
    // The export carries a CRLF comment header that names the kind and the output file's name.
    EXPECT_NE(krvtest::readText(out).find("\r\n; SID - out.txt\r\n;\r\n"), std::string::npos);
}

TEST_F(KvnSidStar, ProceduresAreInsertedWithTheWindowsRules) {
    const std::string plain = dir.file("plain.PLN"), sid = dir.file("dep.SID"), star = dir.file("arr.STA"),
                      both = dir.file("both.PLN");
    ASSERT_EQ(kvn("sidstar navdash-import " + navdashFile + " " + plain).status, 0);
    ASSERT_EQ(kvn("sidstar save --kind sid " + sid + " " + plain).status, 0);
    ASSERT_EQ(kvn("sidstar save --kind star " + star + " " + plain).status, 0);
    KvnRun r = kvn("plan --db " + db + " KSEA KPDX --sid " + sid + " --star " + star + " --save " + both);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<int> types;
    for (const PlanItem& p : planFile(both)) types.push_back(copyOf(p.Type));
    // STAR items get types 20 to 22 and come after the SID items, just before the arrival airport.
    EXPECT_EQ(types, (std::vector<int>{NAV_APT, 15, 16, 17, 20, 21, 22, NAV_APT}));

    // 300 'n' bytes with a .SID extension form a file that is not a procedure file.
    krvtest::writeText(dir.file("notes.SID"), std::string(300, 'n'));
    const std::string target = dir.file("never.PLN");
    const struct {
        std::string args, message;
    } cases[] = {
        {"--open " + both + " --sid " + sid, "This flight plan has a SID already. Please clear existing SID first"},
        {"--open " + both + " --star " + star, "This flight plan has a STAR already. Please clear existing STAR first"},
        {"KSEA KPDX --star " + sid, "This file holds a SID, not a STAR: " + sid},
        {"KSEA KPDX --sid " + dir.file("notes.SID"), "This is not a Sid/Star file: " + dir.file("notes.SID")},
        {"KSEA KPDX --sid " + dir.file("gone.SID"), "Could not open " + dir.file("gone.SID")},
    };
    // Each case must exit with 1 and print exactly this one line, and the target plan must never
    // be created.
    for (const auto& c : cases) {
        r = kvn("plan --db " + db + " " + c.args + " --save " + target);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_EQ(r.err, "kvn: plan: " + c.message + "\n") << c.args;
        EXPECT_FALSE(krvtest::fs::exists(target)) << c.args;
    }
}

TEST_F(KvnSidStar, FailuresWriteNothing) {
    const std::string plain = dir.file("plain.PLN"), withSid = dir.file("sid.PLN");
    ASSERT_EQ(kvn("sidstar navdash-import " + navdashFile + " " + plain).status, 0);
    ASSERT_EQ(kvn("sidstar save --kind sid " + dir.file("d.SID") + " " + plain).status, 0);
    ASSERT_EQ(kvn("plan --db " + db + " KSEA KPDX --sid " + dir.file("d.SID") + " --save " + withSid).status, 0);
    krvtest::writeText(dir.file("bad.txt"),
                       navdash("A", "A", " 47.000000", "-122.000000", "", "FIX", "", "") + "\n" +
                           navdash("B", "B", " 47.000000", "-222.000000", "", "FIX", "", "") + "\n");
    krvtest::writeText(dir.file("empty.txt"), "; nothing\n");
    const std::string out = dir.file("out.any");
    const struct {
        std::string args, mention;
    } cases[] = {
        {"sidstar navdash-import " + dir.file("bad.txt") + " " + out, "*** ERROR *** Decimal value out of range at line 2"},
        {"sidstar navdash-import " + dir.file("empty.txt") + " " + out, "This file seems to contain no items"},
        {"sidstar navdash-import " + dir.file("gone.txt") + " " + out, "Can't open " + dir.file("gone.txt")},
        {"sidstar navdash-export --kind star " + plain + " " + out, "This flight plan has no STAR to export"},
        {"sidstar navdash-export --kind sid " + navdashFile + " " + out, "Invalid flight plan file format"},
        {"sidstar navdash-export --kind sid " + withSid + " " + dir.file("no/such/out.txt"),
         "Can't create " + dir.file("no/such/out.txt") + ": Error code 2: ("},
        {"sidstar save --kind sid " + dir.file("no/such/x.SID") + " " + plain, "Sid/Star File could not be saved"},
        {"sidstar save --kind dme " + out + " " + plain, "--kind takes sid or star"},
        {"sidstar save " + out + " " + plain, "--kind sid|star is needed"},
        {"sidstar save --kind sid " + out, "two files are needed"},
        {"sidstar fly " + out, "unknown subcommand"},
    };
    // Each case must exit with 1, mention its message in one stderr line, and leave no output
    // file.
    for (const auto& c : cases) {
        const KvnRun r = kvn(c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_NE(r.err.find(c.mention), std::string::npos) << c.args << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_FALSE(krvtest::fs::exists(out)) << c.args;
    }
    // No case may create the missing directory "no" on its way to writing a file.
    EXPECT_FALSE(krvtest::fs::exists(dir.file("no")));
    const KvnRun help = kvn("sidstar --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("navdash-export --kind sid|star PLAN.PLN OUT.txt"), std::string::npos);
}

}  // namespace
