// The GPS plan text written by the export module and read back by the sample
// import module gives the same plan, to the text's precision.
#include "fplmodule.h"
#include "gpsread.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>
#include "packedcopy.h"

namespace {

// A coordinate is a hemisphere letter, whole degrees, '*', minutes and a closing quote; for
// example N47* 26.940' gives 47 + 26.94/60 = 47.449, and W or S make the value negative.
TEST(GpsRead, Coordinates) {
    struct { const char* text; bool ok; double value; } cases[] = {
        {"N47* 26.940'", true, 47.449}, {"W122* 15.000'", true, -122.25}, {"S0* 30.000'", true, -0.5},
        {"E0* 0.000'", true, 0.0}, {"N91* 0.000'", false, 0}, {"N47* 60.000'", false, 0},
        {"X47* 1.000'", false, 0}, {"N47 26.940'", false, 0}, {"N47* 26.940", false, 0}, {"", false, 0},
        {"Nab* 1.0'", false, 0},
    };
    for (const auto& c : cases) {
        // The value starts at 99, so an accepted text must actually set it.
        double v = 99;
        EXPECT_EQ(gpsread::parseCoordinate(c.text, &v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_NEAR(v, c.value, 1e-9) << c.text;
        }
    }
    std::vector<PlanItem> items;
    // Text without a [flightplan] section is refused, and so is a section holding just this one
    // waypoint line.
    EXPECT_FALSE(gpsread::parse("title=x\r\n", &items, nullptr));
    EXPECT_FALSE(gpsread::parse("[flightplan]\r\nwaypoint.0=A, A, N1* 0.000', E1* 0.000'\r\n", &items, nullptr));
}

struct Module {
    void* handle;
    // RTLD_NOW resolves every symbol at load, so a module with an unresolved reference fails here,
    // and dlerror names the reason.
    explicit Module(const std::string& path) : handle(dlopen(path.c_str(), RTLD_NOW)) {}
    ~Module() {
        if (handle) dlclose(handle);
    }
    // dlsym gives null for a name the module does not export.
    template <typename F> F entry(const char* name) { return reinterpret_cast<F>(dlsym(handle, name)); }
};

TEST(GpsImport, ExportThenImportGivesTheSamePlan) {
    InitBglArray(10);
    PlanCreate();
    PlanClear();
    struct { int type; const char* id; double lat, lon, alt; const char* name; } plan[] = {
        {4, "KSEA", 47.449, -122.309, 429, "SEATTLE-TACOMA INTL"},
        {3, "OLM", 46.9713, -122.9017, 9000, "OLYMPIA"},
        {1, "UB", 46.12, -122.95, 9000, "BATTLEGROUND"},
        {9, "AAAA", 45.8, -122.8, 9000, "+45d48m0.00s, -122d48m0.00s"},
        {4, "KPDX", 45.5887, -122.5975, 31, "PORTLAND INTL"},
    };
    for (const auto& p : plan) {
        PlanItem it;
        std::memset(&it, 0, sizeof it);
        it.Type = p.type;
        std::strcpy(it.Id, p.id);
        std::strcpy(it.Name, p.name);
        it.Lat = p.lat, it.Lon = p.lon, it.Alt = p.alt;
        ASSERT_EQ(PlanAddItem(&it), 1);
    }
    krvtest::TempDir dir;
    const std::string file = dir.file("round.pln");
    {
        Module exp((krvtest::distDir() / "fplexp" / "gpsexport.so").string());
        ASSERT_NE(exp.handle, nullptr) << dlerror();
        FplModuleInfo info;
        std::memset(&info, 0, sizeof info);
        info.Size = 1668;
        // moduleproc fills info, which is then handed to the module's entry points.
        exp.entry<FplModuleProc>("moduleproc")(0, &info, 0, 0);
        // doexport reads the PlanGetCount() items through the PlanGetItem callback and returns 1
        // on success.
        ASSERT_EQ(exp.entry<FplExportProc>("doexport")(&info, file.c_str(), 0, nullptr, PlanGetCount(), PlanGetItem), 1);
    }
    // The plan is cleared between export and import, so every item checked below must have come
    // from the file.
    PlanClear();
    {
        Module imp((krvtest::distDir() / "fplimp" / "gpsimport.so").string());
        ASSERT_NE(imp.handle, nullptr) << dlerror();
        FplModuleInfo info;
        std::memset(&info, 0, sizeof info);
        imp.entry<FplModuleProc>("moduleproc")(0, &info, 0, 0);
        EXPECT_STREQ(info.Description, "MS GPS plan");
        ASSERT_EQ(imp.entry<FplImportProc>("doimport")(&info, file.c_str(), 0, nullptr, 0, PlanGetItem), 1);
        // A missing file returns 7, and the count of five below shows that it added nothing.
        EXPECT_EQ(imp.entry<FplImportProc>("doimport")(&info, dir.file("missing.pln").c_str(), 0, nullptr, 0, PlanGetItem), 7);
    }
    ASSERT_EQ(PlanGetCount(), 5);
    const int types[] = {4, 3, 1, 9, 4};
    for (int i = 0; i < 5; ++i) {
        PlanItem it;
        PlanGetItem(&it, i);
        // Packed fields are compared through copies.
        EXPECT_EQ(copyOf(it.Type), types[i]);
        EXPECT_STREQ(it.Id, plan[i].id);
        // Minutes with three decimals: 1/60000 of a degree.
        EXPECT_NEAR(it.Lat, plan[i].lat, 1.0 / 60000);
        EXPECT_NEAR(it.Lon, plan[i].lon, 1.0 / 60000);
        // Altitudes must match exactly; only the coordinates get a tolerance.
        EXPECT_EQ(copyOf(it.Alt), plan[i].alt);
    }
    PlanItem first, last;
    PlanGetItem(&first, 0);
    PlanGetItem(&last, 4);
    EXPECT_STREQ(first.Name, "SEATTLE-TACOMA INTL");
    EXPECT_STREQ(last.Name, "PORTLAND INTL");
    // The plan and the arrays set up at the start are released.
    PlanFree();
    FreeBglArray();
}

}  // namespace
