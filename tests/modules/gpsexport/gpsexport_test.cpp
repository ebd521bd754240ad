// The GPS flight plan module, loaded as the host loads it.
#include "fplmodule.h"
#include "gpstext.h"
#include "profile.h"
#include "navitems.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>
#include "packedcopy.h"

namespace {

// A plan item with an empty name unless one is given.
PlanItem item(int type, const char* id, double lat, double lon, double alt, const char* name = "") {
    return krvtest::planItem(type, id, lat, lon, alt, name);
}

// The plan that getItem serves to doexport. at() throws on an index outside the plan instead of
// reading past its end.
std::vector<PlanItem> g_plan;
void KRV_STDCALL getItem(PlanItem* out, int index) { *out = g_plan.at(size_t(index)); }

TEST(GpsText, Forms) {
    // Hemisphere letter, whole degrees, '*', then minutes with three decimals: 47.449 is N47 and
    // 0.449 × 60 = 26.94 minutes.
    EXPECT_EQ(gps::latitudeText(47.449), "N47* 26.940'");
    EXPECT_EQ(gps::longitudeText(-122.25), "W122* 15.000'");
    EXPECT_EQ(gps::latitudeText(0.0), "N0* 0.000'");
    EXPECT_EQ(gps::longitudeText(0.0), "E0* 0.000'");
    EXPECT_EQ(gps::latitudeText(-10.12346), "S10* 7.407'");  // 7.4076 minutes: cut, not rounded
    // A value this close to the next degree comes out as that whole degree with 0.000 minutes, not
    // as 12 degrees and 59.999 minutes.
    EXPECT_EQ(gps::latitudeText(12.9999999), "N13* 0.000'");
    // Altitudes always get a '+' prefix, even a negative one ("+-2.00"). They have two decimals,
    // except that 123456789 is written with none.
    EXPECT_EQ(gps::altitudeText(429), "+429.00");
    EXPECT_EQ(gps::altitudeText(123456789.0), "+123456789");
    EXPECT_EQ(gps::altitudeText(-2), "+-2.00");
    // Types 4 give 'A'; 3, 15 and 20 give 'V'; 1, 16 and 21 give 'N'; every other type listed
    // gives 'I'.
    struct { int type; char letter; } letters[] = {{4, 'A'}, {3, 'V'}, {15, 'V'}, {20, 'V'}, {1, 'N'},
        {16, 'N'}, {21, 'N'}, {9, 'I'}, {17, 'I'}, {22, 'I'}, {8, 'I'}, {11, 'I'}, {12, 'I'}, {2, 'I'}};
    for (auto l : letters) EXPECT_EQ(gps::typeLetter(l.type), l.letter) << l.type;
}

TEST(GpsText, CruisingAltitude) {
    // The highest altitude is rounded up to a whole 1000: 8500 gives 9000, 8999.9 gives 9000, 1
    // gives 1000 and an exact 9000 stays. When every altitude is 0 or below, the result is 0.
    struct { std::vector<double> alts; int expected; } cases[] = {
        {{0, 8500, 3000}, 9000}, {{9000, 100}, 9000}, {{0, 0}, 0}, {{8999.9}, 9000}, {{-500, -2}, 0}, {{1}, 1000}};
    for (const auto& c : cases) {
        std::vector<PlanItem> items;
        for (double a : c.alts) items.push_back(item(3, "X", 1, 1, a));
        EXPECT_EQ(gps::cruisingAltitude(items), c.expected);
    }
}

class GpsModule : public ::testing::Test {
protected:
    // Loads the module as the host does, requires moduleproc and doexport, and requires that it
    // has no doimport. Deleting gpsexport.ini means no folder from an earlier test is offered.
    void SetUp() override {
        handle = dlopen((krvtest::distDir() / "fplexp" / "gpsexport.so").c_str(), RTLD_NOW);
        ASSERT_NE(handle, nullptr) << dlerror();
        moduleproc = reinterpret_cast<FplModuleProc>(dlsym(handle, "moduleproc"));
        doexport = reinterpret_cast<FplExportProc>(dlsym(handle, "doexport"));
        ASSERT_NE(moduleproc, nullptr);
        ASSERT_NE(doexport, nullptr);
        EXPECT_EQ(dlsym(handle, "doimport"), nullptr);
        std::remove((krvtest::settingsDir() / "gpsexport.ini").c_str());
    }
    void TearDown() override {
        if (handle) dlclose(handle);
    }
    void* handle = nullptr;
    FplModuleProc moduleproc = nullptr;
    FplExportProc doexport = nullptr;
    krvtest::TempDir dir;
};

TEST_F(GpsModule, RecordAndExportText) {
    FplModuleInfo info;
    // The 0xCC fill shows any field the module leaves unwritten, and Size is set to 1668.
    std::memset(&info, 0xCC, sizeof info);
    info.Size = 1668;
    // With no folder remembered, moduleproc returns 0 and leaves Folder empty.
    EXPECT_EQ(moduleproc(0, &info, 0, 0), 0);
    EXPECT_STREQ(info.Description, "MS GPS");
    EXPECT_STREQ(info.Version, " version 2.8");
    EXPECT_STREQ(info.Folder, "");
    EXPECT_STREQ(info.DefaultFileName, "");
    EXPECT_STREQ(info.DefaultExt, "PLN");
    EXPECT_EQ(copyOf(info.MaxLegs), -1);
    EXPECT_STREQ(info.Filter, "MS-GPS (*.PLN)|*.PLN|All files (*.*)|*.*");
    EXPECT_EQ(copyOf(info.TextSize), 512);
    EXPECT_EQ(copyOf(info.Flags), 3u);

    // The Ids and names with trailing spaces show that the export trims them ("KSEA",
    // "SEATTLE-TACOMA INTL"). The highest altitude, 8500, gives cruising_altitude 9000, and every
    // line ends in CRLF.
    g_plan = {item(4, "KSEA ", 47.449, -122.309, 429, "SEATTLE-TACOMA INTL  "),
              item(3, "SEA12", 45.0, 0.0, 8500, "VOR"),
              item(4, "KPDX", 0.0, -122.6, 31, "PORTLAND INTL")};
    const std::string folder = dir.path().string() + "/";
    std::strcpy(info.Folder, folder.c_str());
    const std::string out = dir.file("a.pln");
    // doexport returns 1 on success and 7 on failure, as the next test shows.
    ASSERT_EQ(doexport(&info, out.c_str(), 0, nullptr, 3, getItem), 1);
    EXPECT_EQ(krvtest::readText(out),
              "[flightplan]\r\n"
              "title=KSEA to KPDX\r\n"
              "description=KSEA, KPDX\r\n"
              "type=IFR\r\n"
              "routetype=0\r\n"
              "cruising_altitude=9000\r\n"
              "departure_id=KSEA, N47* 26.940', W122* 18.540', +429.00\r\n"
              "departure_position=0\r\n"
              "destination_id=KPDX, N0* 0.000', W122* 36.000', +31.00\r\n"
              "departure_name=SEATTLE-TACOMA INTL\r\n"
              "destination_name=PORTLAND INTL\r\n"
              "waypoint.0=KSEA, A, N47* 26.940', W122* 18.540', +429.00,\r\n"
              "waypoint.1=SEA12, V, N45* 0.000', E0* 0.000', +8500.00,\r\n"
              "waypoint.2=KPDX, A, N0* 0.000', W122* 36.000', +31.00,\r\n");

    // The folder is remembered and offered next time.
    FplModuleInfo again;
    std::memset(&again, 0, sizeof again);
    // After a successful export the folder is stored, and moduleproc returns its length and copies
    // it into Folder.
    EXPECT_EQ(moduleproc(0, &again, 0, 0), int(folder.size()));
    EXPECT_EQ(std::string(again.Folder), folder);
}

TEST_F(GpsModule, TwoItemsAndFailures) {
    FplModuleInfo info;
    std::memset(&info, 0, sizeof info);
    moduleproc(0, &info, 0, 0);
    // Two airports at altitude 0 give a cruising altitude of 0 and exactly two waypoint lines.
    g_plan = {item(4, "AAAA", 1, 1, 0), item(4, "BBBB", 2, 2, 0)};
    ASSERT_EQ(doexport(&info, dir.file("b.pln").c_str(), 0, nullptr, 2, getItem), 1);
    const std::string text = krvtest::readText(dir.file("b.pln"));
    EXPECT_NE(text.find("cruising_altitude=0\r\n"), std::string::npos);
    EXPECT_NE(text.find("waypoint.0=AAAA, A,"), std::string::npos);
    EXPECT_NE(text.find("waypoint.1=BBBB, A,"), std::string::npos);
    EXPECT_EQ(text.find("waypoint.2"), std::string::npos);

    // A folder passed to a failed export must not end up in gpsexport.ini.
    std::strcpy(info.Folder, "/should/not/be/stored/");
    // "none" is never created, so the target's parent folder is missing and the export returns 7.
    EXPECT_EQ(doexport(&info, (dir.file("none") + "/x.pln").c_str(), 0, nullptr, 2, getItem), 7);
    krv::Profile ini((krvtest::settingsDir() / "gpsexport.ini").string());
    EXPECT_NE(ini.readString("DIR", "LASTDIR", ""), "/should/not/be/stored/");
    // Writing to /dev/full fails even though the file opens, and that too returns 7.
    EXPECT_EQ(doexport(&info, "/dev/full", 0, nullptr, 2, getItem), 7);
}

}  // namespace
