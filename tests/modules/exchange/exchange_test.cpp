// The GPX and X-Plane plan modules: export, validate, import back, and what
// the import refuses.
#include "fplmodule.h"
#include "navitems.h"
#include "numtext.h"
#include "packedcopy.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Owns one dlopen handle. RTLD_NOW resolves every symbol at load time, so a library with a missing
// symbol fails here and leaves handle null, and the destructor closes only a non-null handle.
// entry casts whatever dlsym finds to the requested function type.
struct Module {
    void* handle;
    explicit Module(const std::string& path) : handle(dlopen(path.c_str(), RTLD_NOW)) {}
    ~Module() {
        if (handle) dlclose(handle);
    }
    template <typename F> F entry(const char* name) { return reinterpret_cast<F>(dlsym(handle, name)); }
};

// One plan file format: its display name, the file names of its export and import modules, its
// file extension, and what a round trip keeps.
struct Format {
    const char* name;
    const char* exporter;
    const char* importer;
    const char* ext;
    // Latitude and longitude digits the file keeps.
    double precision;
    // Whether names and frequencies travel in the file (else they come back
    // from the navaid store) and SID/STAR kinds survive.
    bool selfContained;
};

// GPX keeps latitude and longitude to 1e-9 and carries names, frequencies and SID/STAR kinds. The
// X-Plane file has six decimals (47.449889 in XPlaneEntryTypes), hence 1e-6, and gets names and
// frequencies back from the store.
const Format kGpx{"GPX", "gpxexport.so", "gpximport.so", "gpx", 1e-9, true};
const Format kFms{"X-Plane", "xplaneexport.so", "xplaneimport.so", "fms", 1e-6, false};

// The fixed-width char fields may fill their whole width with no terminating NUL. strnlen caps the
// read at width, so a six-character Id is read as six characters and "KSEA" followed by a NUL as
// four.
std::string text(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

// The record is zeroed and its Size set before moduleproc runs, so the module sees the size of the
// caller's record and no stale bytes; the return value of moduleproc is not used.
FplModuleInfo describe(Module& m) {
    FplModuleInfo info;
    std::memset(&info, 0, sizeof info);
    info.Size = FPL_MODULE_INFO_SIZE;
    m.entry<FplModuleProc>("moduleproc")(0, &info, 0, 0);
    return info;
}

// Loads the exporter from the dist tree's fplexp folder and hands it the current plan as a count
// plus PlanGetItem as the callback. It returns -1 when the library does not load; the library is
// unloaded when m goes out of scope at return.
int exportPlan(const Format& f, const std::string& file) {
    Module m((krvtest::distDir() / "fplexp" / f.exporter).string());
    EXPECT_NE(m.handle, nullptr) << dlerror();
    if (!m.handle) return -1;
    FplModuleInfo info = describe(m);
    return m.entry<FplExportProc>("doexport")(&info, file.c_str(), 0, nullptr, PlanGetCount(), PlanGetItem);
}

// Same as exportPlan, with the importer from fplimp and a count of 0. The tests then find the
// imported items through PlanGetCount and PlanGetItem.
int importPlan(const Format& f, const std::string& file) {
    Module m((krvtest::distDir() / "fplimp" / f.importer).string());
    EXPECT_NE(m.handle, nullptr) << dlerror();
    if (!m.handle) return -1;
    FplModuleInfo info = describe(m);
    return m.entry<FplImportProc>("doimport")(&info, file.c_str(), 0, nullptr, 0, PlanGetItem);
}

// Snapshot of the current plan, read item by item through the same getter the modules use.
std::vector<PlanItem> plan() {
    std::vector<PlanItem> out(static_cast<size_t>(PlanGetCount()));
    for (int i = 0; i < PlanGetCount(); ++i) PlanGetItem(&out[size_t(i)], i);
    return out;
}

// The ASSERT inside this void helper returns only from setPlan, not from the calling test; each
// PlanAddItem must return 1.
void setPlan(const std::vector<PlanItem>& items) {
    PlanClear();
    for (const PlanItem& p : items) ASSERT_EQ(PlanAddItem(&p), 1);
}

// For a format that is not self-contained, each SID or STAR kind comes back as its plain kind;
// NAV_SID_VOR, for example, is expected back as NAV_VOR. Every other kind, and every kind in a
// self-contained format, is expected unchanged.
int kindInFile(const Format& f, int type) {
    if (f.selfContained) return type;
    switch (type) {
    case NAV_SID_VOR: case NAV_STAR_VOR: return NAV_VOR;
    case NAV_SID_NDB: case NAV_STAR_NDB: return NAV_NDB;
    case NAV_SID_FIX: case NAV_STAR_FIX: return NAV_FIX;
    default: return type;
    }
}

// The plan as the file gives it back: the same items in the same order.
void expectSamePlan(const Format& f, const std::vector<PlanItem>& want, const std::vector<PlanItem>& got) {
    // The sizes are compared first with ASSERT, so the loop never indexes got beyond its end.
    ASSERT_EQ(got.size(), want.size()) << f.name;
    for (size_t i = 0; i < want.size(); ++i) {
        const PlanItem& a = want[i];
        const PlanItem& b = got[i];
        // Each failure names the format, the item's index and its Id, for example "GPX item 3
        // OLMPA".
        const std::string where = std::string(f.name) + " item " + std::to_string(i) + " " + text(a.Id, 6);
        EXPECT_EQ(copyOf(b.Type), kindInFile(f, a.Type)) << where;
        EXPECT_EQ(text(b.Id, 6), text(a.Id, 6)) << where;
        EXPECT_EQ(text(b.Name, 31), text(a.Name, 31)) << where;
        EXPECT_NEAR(copyOf(b.Lat), copyOf(a.Lat), f.precision) << where;
        EXPECT_NEAR(copyOf(b.Lon), copyOf(a.Lon), f.precision) << where;
        // Altitudes must match to 0.005 in both formats, while positions use each format's own
        // precision.
        EXPECT_NEAR(copyOf(b.Alt), copyOf(a.Alt), 0.005) << where;
        // Frequencies must survive to 1e-6 even in the X-Plane file, where they can only come back
        // from the navaid store.
        EXPECT_NEAR(copyOf(b.Freq), copyOf(a.Freq), 1e-6) << where;
    }
}

// std::system returns 0 only when the shell ran xmllint and xmllint exited with 0; its output goes
// to /dev/null.
bool haveXmllint() { return std::system("xmllint --version >/dev/null 2>&1") == 0; }

// xmllint's verdict on FILE against the GPX 1.1 schema; "" when valid.
std::string schemaErrors(const krvtest::TempDir& dir, const std::string& file) {
    // The report goes into the test's temp folder. KRV_GPX_SCHEMA is a string literal joined to
    // the command at compile time, and every path is single-quoted for the shell.
    const std::string out = dir.file("xmllint.txt");
    const std::string cmd = "xmllint --noout --schema '" KRV_GPX_SCHEMA "' '" + file + "' >'" + out + "' 2>&1";
    const int rc = std::system(cmd.c_str());
    return rc == 0 ? std::string() : krvtest::readText(out);
}

class Exchange : public ::testing::Test {
protected:
    // Every test starts with an empty navaid store (set up with 64 by InitBglArray) and an empty
    // plan, and TearDown empties both, so no test sees another test's items.
    void SetUp() override {
        InitBglArray(64);
        ClearBglArray();
        PlanCreate();
        PlanClear();
    }
    void TearDown() override {
        PlanClear();
        ClearBglArray();
    }

    // A few navaids of the store, and a plan through them with the plan's own
    // kinds: markers, a SID point, a generated fix, texts that need escaping.
    std::vector<PlanItem> storePlan() {
        // The store navaids, with ids, positions and names that match the plan items built below.
        struct {
            int type;
            const char* id;
            double lat, lon, freq;
            const char* name;
        } store[] = {
            {NAV_APT, "KSEA", 47.449889, -122.311778, 0, "SEATTLE-TACOMA INTL"},
            {NAV_VOR, "SEA", 47.435372, -122.309658, 116.8, "SEATTLE"},
            {NAV_NDB, "UB", 46.12, -122.95, 385, "BATTLE GROUND"},
            {NAV_FIX, "OLMPA", 46.81, -122.74, 0, "OLMPA"},
            {NAV_VOR, "BTG", 45.748, -122.591, 116.6, "BATTLE GROUND & CO"},
            {NAV_APT, "KPDX", 45.588722, -122.5975, 0, "PORTLAND INTL"},
        };
        // AddBglItem must return 0 or more for each item. Freq is set after krvtest::navaid
        // because that helper takes no frequency.
        for (const auto& s : store) {
            BglItem b = krvtest::navaid(s.type, s.id, s.lat, s.lon, s.name);
            b.Freq = s.freq;
            EXPECT_GE(AddBglItem(&b), 0);
        }
        auto item = [](int type, const char* id, double lat, double lon, double alt, const char* name,
                       double freq = 0) {
            PlanItem p = krvtest::planItem(type, id, lat, lon, alt, name);
            p.Freq = freq;
            return p;
        };
        // The generated fix is named after its position in the degree text of krv::dmsText, as
        // 46.5 and -122.6 joined by ", ".
        const std::string generated = krv::dmsText(46.5) + ", " + krv::dmsText(-122.6);
        // Nine items, which is the NUMENR 9 that XPlaneEntryTypes expects. The TOC and BOD markers
        // and the fix AAAB have no entry in the store.
        return {
            item(NAV_APT, "KSEA", 47.449889, -122.311778, 433, "SEATTLE-TACOMA INTL"),
            item(NAV_SID_VOR, "SEA", 47.435372, -122.309658, 2500, "SEATTLE", 116.8),
            item(NAV_TOC, "TOC", 47.2, -122.4, 9000, "Top of climb"),
            item(NAV_FIX, "OLMPA", 46.81, -122.74, 9000, "OLMPA"),
            item(NAV_FIX, "AAAB", 46.5, -122.6, 9000, generated.c_str()),
            item(NAV_NDB, "UB", 46.12, -122.95, 9000, "BATTLE GROUND", 385),
            item(NAV_BOD, "BOD", 46.0, -122.7, 9000, "Beginning of descent"),
            item(NAV_VOR, "BTG", 45.748, -122.591, 3000, "BATTLE GROUND & CO", 116.6),
            item(NAV_APT, "KPDX", 45.588722, -122.5975, 31, "PORTLAND INTL"),
        };
    }
};

// Each of the four modules must describe itself with its description, its default extension,
// MaxLegs -1 and a filter that contains "*." plus its extension.
TEST_F(Exchange, ModulesDescribeThemselves) {
    const struct {
        const char* folder;
        const char* file;
        const char* description;
        const char* ext;
    } modules[] = {{"fplexp", "gpxexport.so", "GPX 1.1 route", "gpx"},
                   {"fplimp", "gpximport.so", "GPX 1.1 route", "gpx"},
                   {"fplexp", "xplaneexport.so", "X-Plane 11 flight plan", "fms"},
                   {"fplimp", "xplaneimport.so", "X-Plane 11 flight plan", "fms"}};
    for (const auto& m : modules) {
        Module lib((krvtest::distDir() / m.folder / m.file).string());
        ASSERT_NE(lib.handle, nullptr) << dlerror();
        const FplModuleInfo info = describe(lib);
        // The widths 80, 4 and 512 cap each read at its field, since a full field may have no
        // terminating NUL.
        EXPECT_EQ(text(info.Description, 80), m.description);
        EXPECT_EQ(text(info.DefaultExt, 4), m.ext);
        EXPECT_EQ(copyOf(info.MaxLegs), -1);
        EXPECT_NE(text(info.Filter, 512).find(std::string("*.") + m.ext), std::string::npos);
    }
}

TEST_F(Exchange, StorePlanTravelsBothWays) {
    const std::vector<PlanItem> want = storePlan();
    // Each format starts from the same plan. PlanClear between export and import means every item
    // compared afterwards came from the file.
    for (const Format* f : {&kGpx, &kFms}) {
        setPlan(want);
        krvtest::TempDir dir;
        const std::string file = dir.file(std::string("plan.") + f->ext);
        ASSERT_EQ(exportPlan(*f, file), FPL_OK) << f->name;
        PlanClear();
        ASSERT_EQ(importPlan(*f, file), FPL_OK) << f->name;
        expectSamePlan(*f, want, plan());
        // The schema check runs only for GPX and only when xmllint is present; otherwise it is
        // left out without a skip.
        if (f == &kGpx && haveXmllint()) {
            EXPECT_EQ(schemaErrors(dir, file), "");
        }
    }
}

// The X-Plane entries: store fixes by name, generated fixes and the markers
// by position, the departure and destination lines.
TEST_F(Exchange, XPlaneEntryTypes) {
    // The expected lines show the codes the export uses: 1 for the airports, with ADEP and ADES, 3
    // for SEA even though it is a SID VOR, 2 for the NDB, 11 for the store fix OLMPA, and 28 for
    // TOC and for the generated AAAB. Positions have six decimals and altitudes are written in
    // full.
    setPlan(storePlan());
    krvtest::TempDir dir;
    const std::string file = dir.file("plan.fms");
    ASSERT_EQ(exportPlan(kFms, file), FPL_OK);
    const std::string fms = krvtest::readText(file);
    for (const char* line : {"I\n1100 Version\nCYCLE ", "\nADEP KSEA\nADES KPDX\nNUMENR 9\n",
                             "\n1 KSEA ADEP 433.000000 47.449889 -122.311778\n",
                             "\n3 SEA DRCT 2500.000000 47.435372 -122.309658\n",
                             "\n28 TOC DRCT 9000.000000 47.200000 -122.400000\n",
                             "\n11 OLMPA DRCT 9000.000000 46.810000 -122.740000\n",
                             "\n28 AAAB DRCT 9000.000000 46.500000 -122.600000\n",
                             "\n2 UB DRCT 9000.000000 46.120000 -122.950000\n",
                             "\n1 KPDX ADES 31.000000 45.588722 -122.597500\n"})
        EXPECT_NE(fms.find(line), std::string::npos) << line << "\nin\n" << fms;
}

// A GPX of another tool: waypoints only, no types, long names, a Latin-1
// letter in UTF-8. The points become fixes named after their position unless
// the file names them; the store completes a navaid it knows.
TEST_F(Exchange, ForeignGpxWaypoints) {
    // Called only to fill the store; the plan it returns is dropped.
    storePlan();  // fills the store
    krvtest::TempDir dir;
    const std::string file = dir.file("foreign.gpx");
    // The third point carries a cmt with a UTF-8 é and an escaped ampersand, plus an extensions
    // element in another namespace that the import must get past.
    krvtest::writeText(file,
                       "<?xml version='1.0'?>\n<gpx xmlns='http://www.topografix.com/GPX/1/1' version='1.1' creator='x'>"
                       "<wpt lat='47.5' lon='-122.25'><name>Lake Washington</name></wpt>"
                       "<wpt lat='47.435372' lon='-122.309658'><name>SEA</name><type>VOR</type></wpt>"
                       "<wpt lat='-33.5' lon='151.25'><name>P1</name><cmt>Caf\xC3\xA9 &amp; bar</cmt>"
                       "<extensions><x:y xmlns:x='urn:x'>1</x:y></extensions></wpt></gpx>");
    ASSERT_EQ(importPlan(kGpx, file), FPL_OK);
    const auto got = plan();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(copyOf(got[0].Type), NAV_FIX);
    // The first point's name, cut to the five characters "Lake ", becomes its Id, and its Name is
    // the position text built by dmsText.
    EXPECT_EQ(text(got[0].Id, 6), "Lake ");
    EXPECT_EQ(text(got[0].Name, 31), krv::dmsText(47.5) + ", " + krv::dmsText(-122.25));
    // The second point matches SEA in the store, which supplies the name SEATTLE and the frequency
    // 116.8 that the file does not carry.
    EXPECT_EQ(copyOf(got[1].Type), NAV_VOR);
    EXPECT_EQ(text(got[1].Name, 31), "SEATTLE");
    EXPECT_NEAR(copyOf(got[1].Freq), 116.8, 1e-9);
    // The cmt becomes the name in Latin-1: the UTF-8 bytes C3 A9 turn into the single byte E9, and
    // &amp; turns into &.
    EXPECT_EQ(text(got[2].Name, 31), "Caf\xE9 & bar");
    EXPECT_NEAR(copyOf(got[2].Lat), -33.5, 1e-12);
}

// Files the import refuses: the plan stays as it was.
TEST_F(Exchange, BrokenFilesLeaveThePlanAlone) {
    // The array holds an embedded NUL. sizeof minus 1 drops only the terminating NUL, so the
    // string built from it keeps the \0 and the bytes after it, which a const char* constructor
    // would cut off.
    static const char kBinary[] = "I\n1100 Version\nNUMENR 1\n\0\xFF\x01 x";
    const struct {
        const Format* format;
        const char* what;
        std::string content;
    } cases[] = {
        {&kGpx, "no XML", "I\n1100 Version\n"},
        {&kGpx, "other XML", "<kml><Placemark/></kml>"},
        {&kGpx, "no points", "<gpx version='1.1' creator='x'><rte><name>r</name></rte></gpx>"},
        {&kGpx, "no latitude", "<gpx><rte><rtept lon='1'/></rte></gpx>"},
        {&kGpx, "latitude 91", "<gpx><rte><rtept lat='91' lon='1'/></rte></gpx>"},
        {&kGpx, "not a number", "<gpx><rte><rtept lat='1e999' lon='1'/></rte></gpx>"},
        {&kGpx, "cut short", "<gpx><rte><rtept lat='1' lon='1'><name>A</name></rtept><rtept lat="},
        {&kFms, "empty", ""},
        {&kFms, "version 3", "I\n3 version\n1\n0\n1 KSEA 433 47.4 -122.3\n"},
        {&kFms, "short of entries", "I\n1100 Version\nNUMENR 2\n1 KSEA ADEP 0 47 -122\n"},
        {&kFms, "unknown type", "I\n1100 Version\nNUMENR 1\n5 X DRCT 0 47 -122\n"},
        {&kFms, "five fields", "I\n1100 Version\nNUMENR 1\n1 KSEA 0 47 -122\n"},
        {&kFms, "bad number", "I\n1100 Version\nNUMENR 1\n1 KSEA ADEP 0 47,5 -122\n"},
        {&kFms, "latitude out", "I\n1100 Version\nNUMENR 1\n1 KSEA ADEP 0 95 -122\n"},
        {&kFms, "huge NUMENR", "I\n1100 Version\nNUMENR 99999999999\n"},
        {&kFms, "binary", std::string(kBinary, sizeof kBinary - 1)},
    };
    // Before each case the plan is one KSEA airport. After a refused import it must still be
    // exactly that one item.
    const std::vector<PlanItem> before = {krvtest::planItem(NAV_APT, "KSEA", 47.45, -122.31, 433)};
    for (const auto& c : cases) {
        setPlan(before);
        krvtest::TempDir dir;
        const std::string file = dir.file("bad");
        krvtest::writeText(file, c.content);
        EXPECT_EQ(importPlan(*c.format, file), FPL_FAILED) << c.format->name << ": " << c.what;
        ASSERT_EQ(PlanGetCount(), 1) << c.what;
        EXPECT_EQ(text(plan()[0].Id, 6), "KSEA") << c.what;
    }
    setPlan(before);
    // A file that does not exist is refused the same way and also leaves the plan alone.
    EXPECT_EQ(importPlan(kGpx, "/nonexistent/plan.gpx"), FPL_FAILED);
    EXPECT_EQ(PlanGetCount(), 1);
}

// An export into a folder that cannot be written fails and leaves nothing.
TEST_F(Exchange, ExportFailureIsReported) {
    // The parent folder of the target does not exist, so each exporter must return FPL_FAILED
    // instead of FPL_OK.
    setPlan(storePlan());
    for (const Format* f : {&kGpx, &kFms})
        EXPECT_EQ(exportPlan(*f, "/nonexistent/folder/plan.out"), FPL_FAILED) << f->name;
}

// A routed plan of the default database, both ways, the GPX valid.
TEST_F(Exchange, RoutedDefaultPlanTravelsBothWays) {
    // The test is skipped when the build has no default database.
    if (!std::filesystem::exists(KRV_DEFAULT_DB)) GTEST_SKIP() << "no default database at " << KRV_DEFAULT_DB;
    // CacheReadFromFile must return 1, and MainArrayToSubArrays runs before the store is searched
    // or routed.
    ASSERT_EQ(CacheReadFromFile(KRV_DEFAULT_DB), 1);
    MainArrayToSubArrays();
    // A linear scan of the store for an airport whose Id matches exactly; the full Name array is
    // copied. On a miss it records a failure and returns a zeroed PlanItem, so the test goes on.
    auto airport = [](const char* id) {
        for (int i = 0; i < GetBglItemsCount(); ++i) {
            BglItem b;
            GetBglItem(&b, i);
            if (b.Type == NAV_APT && std::strcmp(b.Id, id) == 0) {
                PlanItem p = krvtest::planItem(NAV_APT, b.Id, b.Lat, b.Lon, b.Alt, "");
                std::memcpy(p.Name, b.Name, sizeof p.Name);
                return p;
            }
        }
        ADD_FAILURE() << id << " not in the default database";
        return PlanItem{};
    };
    setPlan({airport("KSEA"), airport("KPDX")});
    // PlanAutoRoute must return 1 and, by the next ASSERT, add at least one point between the two
    // airports.
    ASSERT_EQ(PlanAutoRoute(30, 1, 1, 22, 0, nullptr), 1);
    const std::vector<PlanItem> want = plan();
    ASSERT_GE(want.size(), 3u);
    for (const Format* f : {&kGpx, &kFms}) {
        setPlan(want);
        krvtest::TempDir dir;
        const std::string file = dir.file(std::string("routed.") + f->ext);
        ASSERT_EQ(exportPlan(*f, file), FPL_OK) << f->name;
        PlanClear();
        ASSERT_EQ(importPlan(*f, file), FPL_OK) << f->name;
        expectSamePlan(*f, want, plan());
        if (f == &kFms) {
            // The generated fixes go out as positions, never by a name the
            // simulator does not know.
            const std::string fms = krvtest::readText(file);
            // No line may use code 11, the fix code used for OLMPA in XPlaneEntryTypes, and at
            // least one line must be a code 28 entry whose Id begins with "AAA", as the generated
            // fixes are written.
            EXPECT_EQ(fms.find("\n11 "), std::string::npos) << fms;
            EXPECT_NE(fms.find("\n28 AAA"), std::string::npos) << fms;
        }
        if (f == &kGpx) {
            // When xmllint is missing, GTEST_SKIP marks the test skipped and returns from it.
            if (!haveXmllint()) GTEST_SKIP() << "xmllint is not installed; the schema check is skipped";
            EXPECT_EQ(schemaErrors(dir, file), "");
        }
    }
}

}  // namespace
