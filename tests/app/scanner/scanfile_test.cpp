// ScanFile: the classic sections decoded into records of the output file.
#include "scanfixture.h"

#include "navengine.h"
#include "shell/programpaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include "packedcopy.h"

using namespace krvtest;
using scantest::Record;
using scantest::ScanRig;

namespace {

// The engine's state is process-wide: every test starts from an empty
// database, duplicate removal off and an empty variation table.
class ScanFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitBglArray(100);
        ClearBglArray();
        SetDuplicateMode(0);
        ClearMvItems();
    }
};

// Builds a VOR from degrees through rawLatitude and rawLongitude. The name is derived from the
// ident so tests can check it.
VorRecord vor(int channel, double lat, double lon, const std::string& ident) {
    VorRecord v;
    v.channel = channel;
    v.lat = rawLatitude(lat);
    v.lon = rawLongitude(lon);
    v.ident = ident;
    v.name = ident + " VOR";
    return v;
}

// ndbFrequency writes the frequency fields into n.
NdbRecord ndb(double kHz, double lat, double lon, const std::string& ident) {
    NdbRecord n;
    ndbFrequency(kHz, n);
    n.lat = rawLatitude(lat);
    n.lon = rawLongitude(lon);
    n.ident = ident;
    n.name = ident + " NDB";
    return n;
}

// Altitude is passed as metres x 256. The expectations read it back in feet: 130 m gives 427 and
// -2 m gives -7.
AirportRecord airport(double lat, double lon, const std::string& name, int metres = 0) {
    return {double(rawLatitude(lat)), double(rawLongitude(lon)), metres * 256, name};
}

}  // namespace

TEST_F(ScanFileTest, VorAndIlsRecords) {
    VorRecord v = vor(116, 47.435, -122.31, "SEA");  // 113.80 MHz
    v.rangeCode = 36;
    // -20 / 360 x 65535 = -3640.8, rounded to -3641.
    v.magVarWord = -3641;
    v.flags = 0x45;
    v.alt = 350;
    v.name = "SEATTLE";
    VorRecord ils = vor(38, 0, 0, "ISEA");  // 109.90 MHz
    ils.type = 6;
    ils.rangeCode = 16;
    ils.courseWord = -16384;  // -90 degrees
    ils.ilsLat = rawLatitude(47.46);
    ils.ilsLon = rawLongitude(-122.3);
    ils.ilsAlt = 420;
    ils.alt = 1;  // the position and altitude before +44 are not the ILS's
    SceneryBuilder b;
    b.vors = {v, ils};

    ScanRig rig;
    ASSERT_EQ(rig.scan(b.build()), 0);
    const auto recs = rig.records();
    ASSERT_EQ(recs.size(), 2u);
    // Channels are walked from the lowest: the ILS comes first.
    const Record& i = recs[0];
    EXPECT_EQ(i.type, NAV_ILS);
    EXPECT_EQ(i.lat, ils.ilsLat);
    EXPECT_EQ(i.lon, ils.ilsLon);
    // The ILS altitude is ilsAlt, 420, not alt.
    EXPECT_EQ(i.alt, 420);
    EXPECT_EQ(i.freq, 0x01099000u);
    EXPECT_EQ(i.id, "ISEA");
    // The ILS keeps the name built by vor().
    EXPECT_EQ(i.name, "ISEA VOR");
    EXPECT_EQ(i.course, uint16_t(-16384));
    // Range code 16 for an ILS reads as 27 from the table; code 36 on the VOR below gives 60.
    EXPECT_EQ(i.range, 27);
    const Record& r = recs[1];
    EXPECT_EQ(r.type, NAV_VOR);
    EXPECT_EQ(r.lat, v.lat);
    EXPECT_EQ(r.lon, v.lon);
    EXPECT_EQ(r.alt, 350);
    EXPECT_EQ(r.freq, 0x01138000u);
    EXPECT_EQ(r.id, "SEA");
    EXPECT_EQ(r.name, "SEATTLE");
    EXPECT_EQ(r.magdev, uint16_t(-3641));
    EXPECT_EQ(r.course, 0);
    EXPECT_EQ(r.range, 60);
    // The VOR record carries -1 at offset 64 and its flags at 68.
    EXPECT_EQ(r.at64, -1);
    EXPECT_EQ(r.at68, 0x45);
    EXPECT_TRUE(rig.reports.empty());
}

TEST_F(ScanFileTest, VorFlagsBySimType) {
    struct Case {
        TSimType sim;
        uint8_t flags;
        int32_t stored;
    } cases[] = {{stFs2000, 230, 194}, {stFs98, 230, 230}, {stFs2000, 224, 194},
                 {stFs2000, 223, 223}, {stFs98, 255, 255}};
    for (const Case& c : cases) {
        VorRecord v = vor(10, 10, 10, "ABC");
        v.flags = c.flags;
        VorRecord ils = vor(11, 0, 0, "IABC");
        ils.type = 5;
        ils.flags = c.flags;
        SceneryBuilder b;
        b.vors = {v, ils};
        ScanRig rig;
        rig.scanner.SimType = c.sim;
        rig.scan(b.build());
        const auto recs = rig.records();
        ASSERT_EQ(recs.size(), 2u);
        // Channel 10 sorts before 11, so recs[0] is the VOR and recs[1] the ILS.
        EXPECT_EQ(recs[0].at68, c.stored) << int(c.flags);
        EXPECT_EQ(recs[1].at68, c.stored) << int(c.flags);
    }
}

TEST(RangeFromCode, TablesAndFormula) {
    struct Case {
        int code, kind;
        // VOR and ILS codes 16, 22, 36 and 85 use table values, and NDB codes 1 to 4 a table of
        // their own. Other codes use code x 2048 / 1000 x 1.8532, and NDB code 0 gives 0.
        double nm;
    } cases[] = {{16, NAV_VOR, 27},  {22, NAV_ILS, 37},   {36, NAV_VOR, 60},
                 {85, NAV_ILS, 85},  {1, NAV_NDB, 22.5},  {2, NAV_NDB, 37.5},
                 {3, NAV_NDB, 50},   {4, NAV_NDB, 75},    {16, NAV_NDB, 16 * 2048 / 1000.0 * 1.8532},
                 {2, NAV_VOR, 2 * 2048 / 1000.0 * 1.8532}, {0, NAV_NDB, 0}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(RangeFromCode(c.code, c.kind), c.nm) << c.code << "/" << c.kind;
}

TEST_F(ScanFileTest, NdbRecordsAndRangeRounding) {
    NdbRecord a = ndb(344.5, -33.9, 151.2, "SY");
    a.rangeCode = 2;  // 37.5 NM: halves go to the even neighbour
    NdbRecord b = ndb(1234.5, 10, 20, "XY");
    b.rangeCode = 1;  // 22.5 NM
    NdbRecord c = ndb(200, 11, 21, "ZZ");
    c.rangeCode = 16;
    SceneryBuilder s;
    s.ndbs = {a, b, c};
    // With two records per block, the third NDB lands in a second block, so the walk must cross a
    // block boundary.
    s.recordsPerBlock = 2;  // two blocks

    ScanRig rig;
    ASSERT_EQ(rig.scan(s.build()), 0);
    const auto recs = rig.records();
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[0].type, NAV_NDB);
    EXPECT_EQ(recs[0].lat, a.lat);
    EXPECT_EQ(recs[0].lon, a.lon);
    EXPECT_EQ(recs[0].freq, 0x3445u);
    EXPECT_EQ(recs[0].id, "SY");
    EXPECT_EQ(recs[0].name, "SY NDB");
    // 37.5 rounds to the even 38; 22.5 below rounds to 22.
    EXPECT_EQ(recs[0].range, 38);
    EXPECT_EQ(recs[1].freq, 0x12345u);
    EXPECT_EQ(recs[1].range, 22);
    EXPECT_EQ(recs[2].range, 61);  // 16 x 2048 / 1000 x 1.8532 = 60.7
}

TEST_F(ScanFileTest, AtisNameFrequencyAndRange) {
    AtisRecord a;
    atisFrequency(127.85, a);
    a.lat = rawLatitude(47.5);
    a.lon = rawLongitude(-122.25);
    a.range = 10;
    AtisRecord south = a;
    south.lat = rawLatitude(-33.9);
    south.lon = rawLongitude(151.125);
    south.length = 24;  // longer record: the next one follows after 24 bytes
    AtisRecord last = a;
    SceneryBuilder b;
    b.atis = {a, south, last};

    ScanRig rig;
    rig.scan(b.build());
    const auto recs = rig.records();
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[0].type, NAV_ATIS);
    EXPECT_EQ(recs[0].id, "ATIS");
    // Degrees, minutes and seconds, with the seconds padded to width two by a blank.
    EXPECT_EQ(recs[0].name, "ATIS 47:30: 0N, 122:15: 0sW");
    EXPECT_EQ(recs[0].freq, 0x01278500u);
    // 10 x 2 / 1.8532 = 10.79, rounded to 11.
    EXPECT_EQ(recs[0].range, 11);  // 10 x 2 / 1.8532
    EXPECT_EQ(recs[1].name, "ATIS 33:54: 0S, 151:7:30sE");
    // The third record repeats the first and is read only after stepping the longer record's 24
    // bytes.
    EXPECT_EQ(recs[2].name, recs[0].name);
}

TEST(AtisName, SecondsWidthTwo) {
    EXPECT_EQ(AtisName(47.5, -122.25), "ATIS 47:30: 0N, 122:15: 0sW");
    // Zero latitude and longitude take N and E.
    EXPECT_EQ(AtisName(0, 0), "ATIS 0:0: 0N, 0:0: 0sE");
    // A latitude 5 seconds south prints S even though degrees and minutes are 0.
    EXPECT_EQ(AtisName(-1.0 / 3600 * 5, 10.5 + 12.0 / 3600), "ATIS 0:0: 5S, 10:30:12sE");
}

TEST_F(ScanFileTest, MarkersAndTypeSevenSteppedOver) {
    MarkerRecord im{4, rawLatitude(47.5), rawLongitude(-122.25), 400, 12};
    MarkerRecord skip{7, rawLatitude(1), rawLongitude(1), 1, 23};
    MarkerRecord mm{5, rawLatitude(-12.3456), rawLongitude(100.006), 50, 10};
    MarkerRecord om{6, rawLatitude(0.5), rawLongitude(-0.5), -3, 16};
    SceneryBuilder b;
    // Type 7 sits between valid markers; reading must skip it and continue.
    b.markers = {im, skip, mm, om};

    ScanRig rig;
    ASSERT_EQ(rig.scan(b.build()), 0);
    const auto recs = rig.records();
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[0].type, NAV_IM);
    EXPECT_EQ(recs[0].id, "IM");
    // The position prints in degrees with two decimals: -12.3456 becomes -12.35 and 100.006
    // becomes 100.01.
    EXPECT_EQ(recs[0].name, "Inner Marker 47.50, -122.25");
    EXPECT_EQ(recs[0].alt, 400);
    EXPECT_EQ(recs[1].type, NAV_MM);
    EXPECT_EQ(recs[1].id, "MM");
    EXPECT_EQ(recs[1].name, "Middle Marker -12.35, 100.01");
    EXPECT_EQ(recs[1].lat, mm.lat);
    EXPECT_EQ(recs[2].type, NAV_OM);
    EXPECT_EQ(recs[2].name, "Outer Marker 0.50, -0.50");
    // The altitude -3 passes through unchanged.
    EXPECT_EQ(recs[2].alt, -3);
    EXPECT_TRUE(rig.reports.empty());
}

TEST(CleanAirportName, RemarksCut) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"KSEA - RUNWAY 16L", "KSEA"},
                 {"Boeing Field (created by X) - Rwy 13", "Boeing Field"},
                 {"Paine rwy 16", "Paine"},
                 {"Renton - Rw 15", "Renton"},
                 {"Spokane-Intl", "Spokane"},
                 {"-LEADING HYPHEN", ""},
                 {"Plain Name  ", "Plain Name  "},
                 {"A very long airport name that goes on and on", "A very long airport name that "}};
    for (const Case& c : cases) EXPECT_EQ(CleanAirportName(c.in), c.out) << c.in;
}

TEST_F(ScanFileTest, AirportsOfEveryGroup) {
    SceneryBuilder b;
    // Two groups; airports of both are read, in order.
    b.airportGroups = {{airport(47.45, -122.31, "KSEA - RUNWAY 16L", 130), airport(47.9, -122.28, "-Paine")},
                       {airport(-33.95, 151.18, "Sydney Kingsford Smith Intl", -2)}};

    ScanRig rig;
    ASSERT_EQ(rig.scan(b.build()), 0);
    const auto recs = rig.records();
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[0].type, NAV_APT);
    EXPECT_EQ(recs[0].id, "KSEA");
    // Both id and name come from the cleaned name, so "KSEA - RUNWAY 16L" gives KSEA.
    EXPECT_EQ(recs[0].name, "KSEA");
    EXPECT_EQ(recs[0].alt, 427);  // 130 m x 3.2808 = 426.5
    EXPECT_EQ(recs[0].lat, rawLatitude(47.45));
    EXPECT_EQ(recs[0].lon, rawLongitude(-122.31));
    EXPECT_EQ(recs[0].range, 0);
    EXPECT_EQ(recs[1].name, "");
    // The id takes the first five characters of the cleaned name.
    EXPECT_EQ(recs[2].id, "Sydne");
    EXPECT_EQ(recs[2].name, "Sydney Kingsford Smith Intl");
    EXPECT_EQ(recs[2].alt, -7);
    EXPECT_EQ(recs[2].lat, rawLatitude(-33.95));
}

TEST_F(ScanFileTest, AirportDuplicatesOfTheLoadedDatabase) {
    BglItem loaded{};
    loaded.Type = NAV_APT;
    loaded.Lat = 47.449;
    loaded.Lon = -122.309;
    std::strcpy(loaded.Name, "Seattle Tacoma Intl");
    // AddBglItem returns 1; the airport is now in the engine database the scan compares against.
    ASSERT_EQ(AddBglItem(&loaded), 1);

    SceneryBuilder b;
    b.airportGroups = {{
        airport(47.60, -122.309, "SEATTLE TACOMA INTL - RWY 16L"),  // same name, 17 km away
        airport(47.452, -122.31, "Other Name"),                     // under 4000 m away
        airport(47.70, -122.309, "Far Field"),                      // 28 km, other name
        airport(47.70, -122.309, "Other Name"),                     // scanned airports are not
                                                                    // tested against each other
        airport(47.80, -122.309, "Seattle Tacoma Intl"),            // 0.351 degrees away
    }};
    // Both modes give the same result: scanned airports are tested against the loaded database
    // either way.
    for (int mode : {0, 1}) {
        SetDuplicateMode(mode);
        ScanRig rig;
        rig.scan(b.build());
        const auto recs = rig.records();
        // Two are dropped. The first matches by name and lies 0.151 degrees north, inside the 0.2
        // box; the second matches by distance.
        ASSERT_EQ(recs.size(), 3u) << mode;
        EXPECT_EQ(recs[0].name, "Far Field");
        EXPECT_EQ(recs[1].name, "Other Name");
        // The last shares the loaded name, but at 0.351 degrees it lies outside the box and stays.
        EXPECT_EQ(recs[2].name, "Seattle Tacoma Intl");
    }
    ClearBglArray();
    ScanRig rig;
    rig.scan(b.build());
    // With the database cleared, all five airports come out.
    EXPECT_EQ(rig.records().size(), 5u);
}

TEST_F(ScanFileTest, NdbAndVorDuplicateRemoval) {
    // Used to place BB 5 km and DD 50 km north of AA at the same frequency.
    const double fiveKm = 5000.0 / 111130.5;
    SceneryBuilder b;
    b.ndbs = {ndb(344, 47, 8, "AA"), ndb(344, 47 + fiveKm, 8, "BB"), ndb(345, 47, 8, "CC"),
              ndb(344, 47 + 10 * fiveKm, 8, "DD")};
    // V2 sits 0.05 degrees east of V1 on the same channel; V3 is on another channel.
    b.vors = {vor(20, 47, 8, "V1"), vor(20, 47, 8 + 0.05, "V2"), vor(21, 47, 8, "V3")};

    SetDuplicateMode(0);
    {
        ScanRig rig;
        rig.scan(b.build());
        // Mode 0 keeps all seven records.
        EXPECT_EQ(rig.records().size(), 7u);
    }
    SetDuplicateMode(1);
    ScanRig rig;
    rig.scan(b.build());
    rig.scan(b.build(), "again.bgl");  // the lists live across the files of a build
    // Empties the lists, so the third file yields the first file's five records again.
    rig.scanner.ClearDuplicateLists();
    rig.scan(b.build(), "third.bgl");
    std::vector<std::string> ids;
    for (const Record& r : rig.records()) ids.push_back(r.id);
    // In mode 1 each file gives VORs before NDBs, and BB and V2 go as duplicates. The second file
    // adds nothing because its keys are already listed.
    EXPECT_EQ(ids, (std::vector<std::string>{"V1", "V3", "AA", "CC", "DD", "V1", "V3", "AA", "CC", "DD"}));
}

TEST(DuplicateLists, OnlyNdbAndVorKindsTakePart) {
    TBglScanObject s;
    NavaidKeyList list;
    // An ILS never takes part: the answer is false and nothing is stored, even for identical keys.
    EXPECT_FALSE(s.AddIfNotDuplicate(list, NAV_ILS, {1, 1, 110.0}));
    EXPECT_FALSE(s.AddIfNotDuplicate(list, NAV_ILS, {1, 1, 110.0}));
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(s.AddIfNotDuplicate(list, NAV_VOR, {0, 0, 110.0}));
    // 9999 and -12999 fall inside the exclusive window around the stored (0, 0).
    EXPECT_TRUE(s.AddIfNotDuplicate(list, NAV_VOR, {9999, -12999, 110.0}));
    // A gap of exactly 10000 is not inside the window, so this key is new and stored.
    EXPECT_FALSE(s.AddIfNotDuplicate(list, NAV_VOR, {10000, 0, 110.0}));
    // Against (10000, 0) the gaps are 10000 and 13000, both on the border, so this key is new.
    EXPECT_FALSE(s.AddIfNotDuplicate(list, NAV_VOR, {20000, 13000, 110.0}));
    EXPECT_EQ(list.size(), 3u);

    RunwayKey k{90, 1000, 2000, "9L"};
    EXPECT_FALSE(s.AddRunwayIfNotDuplicate(k));
    RunwayKey near = k;
    near.Heading = 92;
    // Heading 92 is less than 3 from 90 with the same ident, so it is a duplicate.
    EXPECT_TRUE(s.AddRunwayIfNotDuplicate(near));
    RunwayKey other = k;
    std::strcpy(other.Ident, "9R");
    // A different ident is never the same runway.
    EXPECT_FALSE(s.AddRunwayIfNotDuplicate(other));
    near.Heading = 93;
    // 93 is exactly 3 from 90, not less, so this key is new.
    EXPECT_FALSE(s.AddRunwayIfNotDuplicate(near));
    // k, the 9R key and the heading 93 key are stored; the duplicate is not.
    EXPECT_EQ(s.RunwayList().size(), 3u);
    s.ClearDuplicateLists();
    EXPECT_TRUE(s.RunwayList().empty());
}

namespace {
Fs98Runway runway(uint8_t number) {
    Fs98Runway w;
    w.latMetres = 5271000.25;  // 47.43 degrees
    // The extra quarter must round back to the plain raw longitude.
    w.rawLon = rawLongitude(-122.3) + 0.25;
    w.altMetres = 130.5;
    w.headingWord = 16384;  // 90 degrees
    w.length = 8000;
    w.width = 150;
    w.number = number;
    w.surface = 2;
    return w;
}
}  // namespace

TEST_F(ScanFileTest, Fs98RunwaysNumberSideAndFields) {
    // Adding 0x40 to the number gives side L; 0x80 gives R and 0xC0 gives C, as the expected ids
    // below show.
    Fs98Runway left = runway(0x09 + 64);
    left.headingWord = -16384;  // -90 degrees: 270
    SceneryBuilder b;
    b.fs98Runways = {runway(0xC9), runway(0x09), left, runway(0x09 + 128)};
    b.ndbs = {ndb(300, 1, 1, "N")};  // the next section bounds the search

    ScanRig rig;
    rig.scanner.SimType = stFs98;
    rig.scan(b.build());
    const auto recs = rig.records();
    ASSERT_EQ(recs.size(), 5u);
    const Record& r = recs[1];  // runways come after the classic navaids
    EXPECT_EQ(recs[0].type, NAV_NDB);
    EXPECT_EQ(r.type, NAV_RWY);
    EXPECT_EQ(r.id, "9C");
    EXPECT_EQ(r.name, "Runway 9C");
    EXPECT_EQ(r.lat, 2635500);  // 5271000 m x 45 / 5000875 degrees, in raw units
    EXPECT_EQ(r.lon, rawLongitude(-122.3));
    // 130.5 x 3.2808 = 428.1, stored as 428.
    EXPECT_EQ(r.alt, 428);  // 130.5 m
    EXPECT_EQ(r.freq, 2u);  // surface code as a plain number
    EXPECT_EQ(r.magdev, 27306);  // width 150 as an angle
    EXPECT_EQ(r.course, 16384);
    EXPECT_EQ(r.range, 8000);
    EXPECT_EQ(r.at68, 0);
    EXPECT_EQ(recs[2].id, "9");  // "9 ": the record trims the blank
    EXPECT_EQ(recs[2].name, "Runway 9");
    EXPECT_EQ(recs[3].id, "9L");
    // The word -16384 becomes 270 degrees, stored as 270 / 360 x 65535 = 49151.25, rounded to
    // 49151 rather than the raw 49152.
    EXPECT_EQ(recs[3].course, 49151);  // 270 degrees
    EXPECT_EQ(recs[4].id, "9R");

    ScanRig fs2000;
    fs2000.scan(b.build());
    EXPECT_EQ(fs2000.records().size(), 1u);  // FS2000 scenery has no such runways
}

TEST_F(ScanFileTest, Fs98RunwayPlausibilityChecks) {
    struct Case {
        const char* what;
        void (*spoil)(Fs98Runway&);
    } cases[] = {
        {"latitude beyond 90", [](Fs98Runway& w) { w.latMetres = 10001760; }},
        {"number 0", [](Fs98Runway& w) { w.number = 0; }},
        {"altitude above 10000 m", [](Fs98Runway& w) { w.altMetres = 10000.5; }},
        {"length 0", [](Fs98Runway& w) { w.length = 0; }},
        {"length above 20000", [](Fs98Runway& w) { w.length = 20001; }},
        {"negative length", [](Fs98Runway& w) { w.length = -100; }},
        {"width 20", [](Fs98Runway& w) { w.width = 20; }},
        {"surface 6", [](Fs98Runway& w) { w.surface = 6; }},
    };
    for (const Case& c : cases) {
        Fs98Runway bad = runway(0x10);
        c.spoil(bad);
        SceneryBuilder b;
        b.fs98Runways = {bad, runway(0x12)};
        ScanRig rig;
        rig.scanner.SimType = stFs98;
        rig.scan(b.build());
        const auto recs = rig.records();
        ASSERT_EQ(recs.size(), 1u) << c.what;
        // 0x12 is 18, so the survivor's id is "18".
        EXPECT_EQ(recs[0].id, "18") << c.what;
    }
    // Limits that still pass.
    Fs98Runway edge = runway(0x12);
    // These are the greatest length, least width, highest surface code and highest altitude that
    // still pass.
    edge.length = 20000;
    edge.width = 21;
    edge.surface = 5;
    edge.altMetres = 10000;
    SceneryBuilder b;
    b.fs98Runways = {edge};
    ScanRig rig;
    rig.scanner.SimType = stFs98;
    rig.scan(b.build());
    EXPECT_EQ(rig.records().size(), 1u);
}

TEST_F(ScanFileTest, Fs98RunwayDuplicates) {
    SceneryBuilder b;
    Fs98Runway turned = runway(0x12);
    turned.headingWord = 16384 + 3 * 182;  // 93 degrees: not the same runway
    b.fs98Runways = {runway(0x12), runway(0x12), turned};
    for (int mode : {0, 1}) {
        SetDuplicateMode(mode);
        ScanRig rig;
        rig.scanner.SimType = stFs98;
        rig.scan(b.build());
        // Mode 1 drops only the exact copy; the turned runway stays.
        EXPECT_EQ(rig.records().size(), mode ? 2u : 3u);
    }
}

TEST_F(ScanFileTest, HeaderOffsetsBeyondTheContents) {
    SceneryBuilder b;
    b.ndbs = {ndb(300, 1, 1, "N")};
    b.vors = {vor(1, 1, 1, "V")};
    auto bytes = b.build();
    // Each listed header offset points one byte past the end, so those sections read as absent and
    // the scan still returns 0.
    for (size_t at : {0x12, 0x3A, 0x42, 0x4A, 0x4E, 0x66, 0x6E}) put32(bytes, at, uint32_t(bytes.size() + 1));
    ScanRig rig;
    rig.scanner.SimType = stFs98;
    EXPECT_EQ(rig.scan(bytes), 0);
    for (size_t at : {0x12, 0x3A, 0x42, 0x4A, 0x4E, 0x66, 0x6E}) put32(bytes, at, 0x80000010u);  // negative
    EXPECT_EQ(rig.scan(bytes, "negative.bgl"), 0);
    EXPECT_TRUE(rig.records().empty());
    // Neither out-of-range nor negative offsets produce a report.
    EXPECT_TRUE(rig.reports.empty());
    // A header cut short reads as absent sections.
    EXPECT_EQ(rig.scan(Bytes(0x20, 0), "short.bgl"), 0);
}

TEST_F(ScanFileTest, MagneticVariationTable) {
    // lat x 300 - lon gives neighbouring cells different values, so an index off by one shows.
    auto value = [](int lat, int lon) { return int16_t(lat * 300 - lon); };
    SceneryBuilder b;
    b.magVar = value;
    ScanRig rig;
    ASSERT_EQ(rig.scan(b.build()), 0);
    // 360 longitudes by 181 latitudes, from -90 to 90.
    EXPECT_EQ(GetMvCount(), 360 * 181);
    for (auto [lat, lon] : {std::pair{-90, 0}, {0, 0}, {45, 123}, {90, 359}})
        EXPECT_EQ(int16_t(GetMvItem(lon * 181 + lat + 90)), value(lat, lon)) << lat << "," << lon;
    const auto file = readFile(rig.dir.file("MAGVAR.DB"));
    // 360 x 181 entries of two bytes each make 130320 bytes.
    ASSERT_EQ(file.size(), 130320u);
    for (int lon = 0; lon < 360; lon += 7) {
        for (int lat = -90; lat <= 90; lat += 9) {
            int16_t v;
            // The file has the engine table's layout, two bytes per entry.
            std::memcpy(&v, file.data() + 2 * (lon * 181 + lat + 90), 2);
            ASSERT_EQ(v, value(lat, lon)) << lat << "," << lon;
        }
    }
    EXPECT_TRUE(rig.boxes.empty());
}

TEST_F(ScanFileTest, MagVarFileErrorsShowABoxAndTheScanGoesOn) {
    SceneryBuilder b;
    b.magVar = [](int, int) { return int16_t(7); };
    b.fs98Runways = {runway(0x12)};
    ScanRig rig;
    // A folder that does not exist makes creating the file fail.
    rig.scanner.SystemFolder = rig.dir.file("missing");
    rig.scanner.SimType = stFs98;
    EXPECT_EQ(rig.scan(b.build()), 0);
    ASSERT_EQ(rig.boxes.size(), 1u);
    EXPECT_EQ(rig.boxes[0], "Can't generate magvar data file (MAGVAR.DB)\rError code: 2");
    // The table is loaded before the file is written, so the write failure does not take it away.
    EXPECT_EQ(GetMvCount(), 360 * 181);  // the engine has the table all the same
    EXPECT_EQ(rig.records().size(), 1u);  // and the runway after it was read
}

TEST_F(ScanFileTest, MagVarFileGoesToTheProgramsSystemFolder) {
    TempDir program;
    fs::create_directories(program.path() / "SYSTEM");
    SetProgramFolder(program.path().string());
    SceneryBuilder b;
    b.magVar = [](int, int) { return int16_t(-3); };
    ScanRig rig;
    // With SystemFolder empty, the scanner writes to SYSTEM under the program folder.
    rig.scanner.SystemFolder.clear();
    rig.scan(b.build());
    // Reset right after the scan so later tests do not inherit this folder.
    SetProgramFolder("");
    EXPECT_EQ(readFile((program.path() / "SYSTEM" / "MAGVAR.DB").string()).size(), 130320u);
    EXPECT_TRUE(rig.boxes.empty());
}

TEST_F(ScanFileTest, ScannedRecordsLoadIntoTheEngine) {
    SceneryBuilder b;
    b.ndbs = {ndb(344.5, -33.9, 151.2, "SY")};
    b.vors = {vor(196, 47.5, -122.25, "SEA")};  // 117.80
    ScanRig rig;
    rig.scan(b.build());
    // Closes the output first, so CacheReadFromFile loads the complete file into the engine.
    rig.scanner.CloseOutputFile();
    ASSERT_EQ(CacheReadFromFile(rig.output().c_str()), 1);
    ASSERT_EQ(GetBglItemsCount(), 2);
    BglItem v, n;
    GetBglItem(&v, 0);
    // The VOR is written first, so index 0 holds the VOR and index 1 the NDB.
    GetBglItem(&n, 1);
    EXPECT_EQ(copyOf(v.Type), NAV_VOR);
    EXPECT_NEAR(v.Freq, 117.80, 1e-9);
    // The tolerances allow for the raw units the position passed through.
    EXPECT_NEAR(v.Lat, 47.5, 2e-5);
    EXPECT_NEAR(v.Lon, -122.25, 3e-5);
    EXPECT_STREQ(v.Id, "SEA");
    EXPECT_NEAR(n.Freq, 344.5, 1e-9);
    EXPECT_STREQ(n.Name, "SY NDB");
}
