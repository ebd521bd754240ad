// Facility data of the extended header: airports, runways, helipads and ATIS
// from facility sections, blocks and records.
#include "scanfixture.h"

#include "navengine.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace krvtest;
using scantest::Record;
using scantest::ScanRig;

namespace {

// Each test starts from an empty engine database with duplicate removal off, because the scan
// reads that process-wide state.
class FacilityTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitBglArray(100);
        ClearBglArray();
        SetDuplicateMode(0);
    }
};

// The raw latitude of a facility latitude in metres, as the record holds it.
int32_t rawLatOfMetres(int32_t metres) { return int32_t(std::nearbyint(metres * 90.0 / 10001750.0 / 90.0 * 5000875.0)); }
// Scales by 180 / 2147483647 x 16777216 / 360, about 1/256, and rounds to the nearest integer.
int32_t rawLonOfFacility(int32_t value) {
    return int32_t(std::nearbyint(value * 180.0 / 2147483647.0 * 16777216.0 / 360.0));
}
// Maps degrees onto a 65535-step turn, rounds, and wraps through int32 and uint32 into 16 bits.
// For example, 270 gives 49151.25, stored as 49151, and negative angles land in the upper half.
uint16_t angleOf(double degrees) { return uint16_t(uint32_t(int32_t(std::nearbyint(degrees / 360.0 * 65535.0)))); }

// Every runway shares length, width, surface, altitude and heading; tests set only what they vary.
FacilityRunway runway(double lat, double lon, uint8_t number, int32_t side) {
    FacilityRunway w;
    w.lat = lat;
    w.lon = lon;
    w.number = number;
    w.side = side;
    w.length = 9000;
    w.width = 150;
    w.surface = 2;
    w.altMetres = 100;
    w.heading = 163.5;
    return w;
}

// One English section with one block of records named NAME.
SceneryBuilder withRecords(std::vector<FacilityRecord> records, const std::string& name = "Seattle Tacoma Intl") {
    FacilityBlock block;
    block.name = name;
    block.records = std::move(records);
    FacilitySection section;
    section.blocks = {block};
    SceneryBuilder b;
    b.facilities = {section};
    return b;
}

// Ids of the scanned records in output order, so whole sequences can be compared.
std::vector<std::string> ids(const std::vector<Record>& recs) {
    std::vector<std::string> out;
    for (const Record& r : recs) out.push_back(r.id);
    return out;
}

}  // namespace

TEST_F(FacilityTest, AirportRunwaysHelipadAndAtis) {
    const FacilityRunway first = runway(47.44, -122.31, 16, 1);
    const FacilityRunway second = runway(47.45, -122.30, 34, 2);
    const FacilityRunway pad = runway(47.46, -122.29, 0, 4);
    // Six records give five outputs. The comm of kind 2 adds nothing. The kind 1 comm becomes the
    // ATIS and keeps its place between the runways and the helipad.
    SceneryBuilder b = withRecords({facilityAirport(47.449, -122.309, 132, "KSEA"), facilityRunway(first),
                                    facilityRunway(second), facilityComm(118.05, 1), facilityRunway(pad),
                                    facilityComm(121.5, 2)});
    ScanRig rig;
    ASSERT_EQ(rig.scan(b.build()), 0);
    const auto recs = rig.records();
    ASSERT_EQ(ids(recs), (std::vector<std::string>{"KSEA", "16L", "34R", "ATIS", "H0"}));
    EXPECT_TRUE(rig.reports.empty());

    const Record& apt = recs[0];
    EXPECT_EQ(apt.type, NAV_APT);
    // The raw latitude is metres x 5000875 / 10001750, which is exactly half the metres, rounded.
    EXPECT_EQ(apt.lat, rawLatOfMetres(facilityLatitude(47.449)));
    EXPECT_EQ(apt.lon, rawLonOfFacility(facilityLongitude(-122.309)));
    EXPECT_EQ(apt.alt, 433);  // round(132 x 3.2808)
    EXPECT_EQ(apt.name, "Seattle Tacoma Intl");
    // The airport gets range 40 and no frequency.
    EXPECT_EQ(apt.range, 40);
    EXPECT_EQ(apt.freq, 0u);

    const Record& rwy = recs[1];
    EXPECT_EQ(rwy.type, NAV_RWY);
    EXPECT_EQ(rwy.name, "Runway 16L");
    EXPECT_EQ(rwy.lat, rawLatOfMetres(facilityLatitude(47.44)));
    // 100 m x 3.2808 = 328.08, stored as 328.
    EXPECT_EQ(rwy.alt, 328);
    EXPECT_EQ(rwy.freq, 1u);  // surface code - 1
    EXPECT_EQ(rwy.magdev, angleOf(150));  // width
    EXPECT_EQ(rwy.course, angleOf(163.5));
    // The range field carries the runway length.
    EXPECT_EQ(rwy.range, 9000);

    // The ATIS takes the position of the second runway and the airport's name.
    const Record& atis = recs[3];
    EXPECT_EQ(atis.type, NAV_ATIS);
    EXPECT_EQ(atis.lat, rawLatOfMetres(facilityLatitude(47.45)));
    EXPECT_EQ(atis.lon, rawLonOfFacility(facilityLongitude(-122.30)));
    EXPECT_EQ(atis.freq, 0x01180500u);  // 118.05 MHz
    EXPECT_EQ(atis.name, "Seattle Tacoma Intl");
    EXPECT_EQ(atis.alt, 0);

    // The helipad, number 0 with side 4, is named with the "Helipad" prefix and id H0.
    EXPECT_EQ(recs[4].name, "Helipad H0");
}

TEST_F(FacilityTest, RunwayNumbersAndSides) {
    struct Case {
        uint8_t number;
        int32_t side;
        const char* id;
    } cases[] = {{37, 0, "36"}, {38, 1, "9L"}, {39, 3, "13C"}, {40, 2, "4R"}, {41, 7, "41"}, {1, 1, "1L"}};
    std::vector<FacilityRecord> records;
    for (const Case& c : cases) records.push_back(facilityRunway(runway(10, 10, c.number, c.side)));
    ScanRig rig;
    rig.scan(withRecords(records).build());
    const auto recs = rig.records();
    // One record per runway in input order, so case i is checked against record i.
    ASSERT_EQ(recs.size(), std::size(cases));
    for (size_t i = 0; i < recs.size(); ++i) {
        EXPECT_EQ(recs[i].id, cases[i].id);
        // The name is always "Runway " followed by the id.
        EXPECT_EQ(recs[i].name, std::string("Runway ") + cases[i].id);
    }
}

TEST_F(FacilityTest, HeadingsOfTheUpperHalfTurnStayPositive) {
    FacilityRunway w = runway(10, 10, 27, 0);
    // 270 lies past the half turn; the stored course must be angleOf(270), 49151.
    w.heading = 270;
    ScanRig rig;
    rig.scan(withRecords({facilityRunway(w)}).build());
    const auto recs = rig.records();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].course, angleOf(270));
}

TEST_F(FacilityTest, Fs98ScanTakesOnlyAirports) {
    SceneryBuilder b = withRecords({facilityAirport(1, 2, 0, "AAAA"), facilityRunway(runway(1, 2, 9, 0)),
                                    facilityComm(118.0, 1), facilityAirport(3, 4, 0, "BBBB")});
    ScanRig rig;
    // Under stFs98 the facility walk keeps only airport records; the runway and the comm are
    // passed over.
    rig.scanner.SimType = stFs98;
    rig.scan(b.build());
    EXPECT_EQ(ids(rig.records()), (std::vector<std::string>{"AAAA", "BBBB"}));
}

TEST_F(FacilityTest, HeaderFlagAndLanguageGateTheFacilityData) {
    NdbRecord n;
    // The classic NDB is decoded in every case, so each scan has output even when the facility
    // data is skipped.
    ndbFrequency(344, n);
    n.ident = "NB";
    struct Case {
        const char* what;
        int32_t flag;
        uint32_t firstLanguage;
        std::vector<std::string> ids;
    } cases[] = {
        {"English", 1, 0x409, {"AAAA", "BBBB", "NB"}},
        {"flag 0x90 not 1", 2, 0x409, {"NB"}},
        {"German first section", 1, 0x407, {"NB"}},
    };
    for (const Case& c : cases) {
        FacilitySection first, second;
        first.language = c.firstLanguage;
        // The fourth block field is 1, the value the walk requires before it reads a block's
        // records.
        first.blocks = {FacilityBlock{0x30002, 0x50001, "A", 1, {facilityAirport(1, 1, 0, "AAAA")}}};
        second.blocks = {FacilityBlock{0x30002, 0x50001, "B", 1, {facilityAirport(2, 2, 0, "BBBB")}}};
        SceneryBuilder b;
        b.facilities = {first, second};
        // Only flag 1 opens the facility data; with 2 only the NDB comes out.
        b.facilityFlag = c.flag;
        b.ndbs = {n};
        ScanRig rig;
        EXPECT_EQ(rig.scan(b.build()), 0);
        // When the first section's language is not 0x409, neither section is read. The second
        // section keeps its default language, which is read in the English case.
        EXPECT_EQ(ids(rig.records()), c.ids) << c.what;
    }
}

TEST_F(FacilityTest, WalkRules) {
    // Blocks of other kinds and a block whose data does not start with 1 are
    // stepped over; record length 0 steps 8 bytes; unknown ids are stepped over.
    FacilityBlock other{0x30002, 0x10001, "X", 1, {facilityAirport(5, 5, 0, "XXXX")}};
    FacilityBlock notOne{0x30002, 0x50001, "Y", 2, {facilityAirport(6, 6, 0, "YYYY")}};
    // Record 0x10004 carries 12 bytes of 0xFF, 0x10005 carries none and 0x777 is unknown. The walk
    // must step over each and still reach ZZZZ.
    FacilityBlock good{0x30002, 0x50001, "Z", 1,
                       {FacilityRecord{0x10004, Bytes(12, 0xFF)}, FacilityRecord{0x10005, {}},
                        FacilityRecord{0x777, Bytes(4, 0)}, facilityAirport(7, 7, 0, "ZZZZ")}};
    FacilitySection section;
    section.blocks = {other, notOne, good};
    // Five English sections: only four are read.
    SceneryBuilder b;
    // Section 0 holds the three blocks above; sections 1 to 4 hold one airport each.
    for (int i = 0; i < 5; ++i) {
        FacilitySection s;
        s.blocks = {FacilityBlock{0x30002, 0x50001, "S", 1, {facilityAirport(i, i, 0, "S" + std::to_string(i))}}};
        b.facilities.push_back(i == 0 ? section : s);
    }
    ScanRig rig;
    rig.scan(b.build());
    // S4 in the fifth section is missing from the output.
    EXPECT_EQ(ids(rig.records()), (std::vector<std::string>{"ZZZZ", "S1", "S2", "S3"}));
    EXPECT_TRUE(rig.reports.empty());
}

TEST_F(FacilityTest, AtisWithoutRecordBeforeItInItsListIsLeftOut) {
    FacilityBlock a{0x30002, 0x50001, "First Field", 1, {facilityAirport(1, 1, 0, "AAAA")}};
    // The first comm has no record before it in its block's list and is dropped. The second
    // follows runway 9 and takes that runway's position.
    FacilityBlock b{0x30002, 0x50001, "Second", 1, {facilityComm(118.0, 1), facilityRunway(runway(2, 2, 9, 0)),
                                                     facilityComm(119.0, 1)}};
    FacilitySection s;
    s.blocks = {a, b};
    SceneryBuilder builder;
    builder.facilities = {s};
    ScanRig rig;
    rig.scan(builder.build());
    const auto recs = rig.records();
    ASSERT_EQ(ids(recs), (std::vector<std::string>{"AAAA", "9", "ATIS"}));
    EXPECT_EQ(recs[2].lat, rawLatOfMetres(facilityLatitude(2)));
    EXPECT_EQ(recs[2].name, "First Field");  // the last airport decoded
}

TEST_F(FacilityTest, DamagedFacilityDataStopsAtTheEnd) {
    SceneryBuilder b = withRecords({facilityAirport(1, 1, 0, "AAAA"), facilityRunway(runway(1, 1, 9, 0)),
                                    facilityComm(118.0, 1)});
    SceneryLayout layout;
    const Bytes whole = b.build(&layout);
    // Every cut inside the facility data: no read beyond the end, the records
    // before the cut are kept, and the damage is reported once.
    for (size_t size = layout.facilities + 4; size < whole.size(); ++size) {
        ScanRig rig;
        // A separate buffer of exactly size bytes, so the cut is the end of the data the scanner
        // is given.
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(size));
        // ScanBuffer still returns 0; the damage goes to reports instead.
        EXPECT_EQ(rig.scanner.ScanBuffer(cut.data(), cut.size()), 0u);
        const auto recs = rig.records();
        EXPECT_LE(recs.size(), 3u);
        // Exactly one report per cut, wherever the cut falls among the records.
        ASSERT_EQ(rig.reports.size(), 1u) << size;
        EXPECT_NE(rig.reports[0].text.find("facility data"), std::string::npos);
    }
    // A negative record length is damage too, not a step backwards.
    Bytes bad = whole;
    // Reads the offset stored 36 bytes past the start of the facility data. Then writes
    // 0xFFFFFFF0, -16 as a signed value, 12 bytes beyond that offset.
    const uint32_t data = get32(bad, layout.facilities + 24 + 12);
    put32(bad, data + 8 + 4, 0xFFFFFFF0u);
    ScanRig rig;
    rig.scanner.ScanBuffer(bad.data(), bad.size());
    EXPECT_EQ(rig.reports.size(), 1u);
    // No record survives, so the bad length is met before the airport is emitted.
    EXPECT_TRUE(rig.records().empty());
}
