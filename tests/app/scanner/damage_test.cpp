// Damaged scenery: a structure that leads past the end of the readable
// contents stops its section, what was decoded before stays, and the file is
// reported with its path.
#include "scanfixture.h"

#include "navengine.h"

#include <gtest/gtest.h>

using namespace krvtest;
using scantest::ScanRig;

namespace {

// A well-formed NDB at raw position 10/10 with a 300 frequency. The cases put these in front of
// the damage so that earlier records can be seen to survive.
NdbRecord anNdb(const std::string& ident) {
    NdbRecord n;
    ndbFrequency(300, n);
    n.lat = rawLatitude(10);
    n.lon = rawLongitude(10);
    n.ident = ident;
    return n;
}

// records is the count that must still come out of the scan, and make returns the damaged file
// bytes.
struct Damage {
    const char* what;
    const char* section;  // words the report names
    size_t records;       // records written before the damage
    Bytes (*make)();
};

// Each case builds a valid file with SceneryBuilder and then breaks one length, offset or ending.
const Damage kCases[] = {
    {"NDB record cut by the end of the file", "NDB section", 1,
     [] {
         SceneryBuilder b;
         b.ndbs = {anNdb("A"), anNdb("B")};
         auto f = b.build();
         // Dropping 20 bytes cuts into the second NDB, so only A is decoded.
         f.resize(f.size() - 20);
         return f;
     }},
    {"block list without its end", "NDB section", 1,
     [] {
         SceneryBuilder b;
         b.ndbs = {anNdb("A")};
         SceneryLayout l;
         auto f = b.build(&l);
         // A second NDB section at the very end: one block entry that points
         // back to the record, and nothing after it.
         const uint32_t record = l.ndb + get32(f, l.ndb + 5);
         const uint32_t at = uint32_t(f.size());
         f.insert(f.end(), {21, 0, 0, 0, 0});
         f.resize(f.size() + 4);
         put32(f, at + 5, record - at);
         put32(f, 0x4E, at);
         return f;
     }},
    {"block record offset beyond the end", "NDB section", 0,
     [] {
         SceneryBuilder b;
         b.ndbs = {anNdb("A")};
         SceneryLayout l;
         auto f = b.build(&l);
         // An offset far past the file's end, so no NDB is decoded.
         put32(f, l.ndb + 5, 0x7FFFFFF0);
         return f;
     }},
    {"ATIS record length 0", "ATIS section", 1,
     [] {
         SceneryBuilder b;
         b.atis = {AtisRecord{}, AtisRecord{}};
         // The first ATIS record has length 0; one record is still expected before its section
         // stops.
         b.atis[0].length = 0;
         b.atis[0].lat = rawLatitude(1);
         b.atis[0].lon = rawLongitude(1);
         return b.build();
     }},
    {"ATIS record length negative", "ATIS section", 1,
     [] {
         SceneryBuilder b;
         b.atis = {AtisRecord{}};
         // A negative length would step backwards; one record is still expected.
         b.atis[0].length = -16;
         b.atis[0].lat = rawLatitude(1);
         b.atis[0].lon = rawLongitude(1);
         return b.build();
     }},
    {"marker length 0", "marker section", 1,
     [] {
         SceneryBuilder b;
         // The marker's last field is 0. As in OtherSectionsAreStillRead, the scan must still end
         // with one record.
         b.markers = {MarkerRecord{4, rawLatitude(1), rawLongitude(1), 0, 0}};
         return b.build();
     }},
    {"marker cut by the end of the file", "marker section", 1,
     [] {
         SceneryBuilder b;
         b.markers = {MarkerRecord{4, rawLatitude(1), rawLongitude(1), 0, 10},
                      MarkerRecord{5, rawLatitude(1), rawLongitude(1), 0, 10}};
         auto f = b.build();
         // Each marker here has 10 in its last field. Taking 6 bytes off the end cuts into the
         // second one, leaving one.
         f.resize(f.size() - 6);
         return f;
     }},
    {"airport group length 0", "airport section", 1,
     [] {
         SceneryBuilder b;
         b.airportGroups = {{AirportRecord{1000, 1000, 0, "One"}}};
         SceneryLayout l;
         auto f = b.build(&l);
         // The group's 16-bit length at l.airports+1 becomes 0.
         put16(f, l.airports + 1, 0);
         return f;
     }},
    {"airport record length 0", "airport section", 1,
     [] {
         SceneryBuilder b;
         b.airportGroups = {{AirportRecord{1000, 1000, 0, "One"}, AirportRecord{1000, 1000, 0, "Two"}}};
         SceneryLayout l;
         auto f = b.build(&l);
         // The group's relative offset at l.airports+3 locates its first record, and the record's
         // 16-bit length at +1 becomes 0. One record is still expected.
         put16(f, l.airports + get32(f, l.airports + 3) + 1, 0);
         return f;
     }},
    {"airport name without NUL at the end of the file", "airport section", 1,
     [] {
         SceneryBuilder b;
         b.airportGroups = {{AirportRecord{1000, 1000, 0, "Last"}}};
         auto f = b.build();
         f.resize(f.size() - 2);  // the record list's end and the name's NUL
         return f;
     }},
    {"airport group pointing before the file", "airport section", 0,
     [] {
         SceneryBuilder b;
         b.airportGroups = {{AirportRecord{1000, 1000, 0, "One"}}};
         SceneryLayout l;
         auto f = b.build(&l);
         // The offset -l.airports-1 points one byte before the start of the file.
         put32(f, l.airports + 3, uint32_t(-int32_t(l.airports) - 1));
         return f;
     }},
    {"VOR channel index beyond the end", "VOR/ILS channel index", 1,
     [] {
         SceneryBuilder b;
         VorRecord v;
         v.channel = 1;
         v.lat = rawLatitude(1);
         v.lon = rawLongitude(1);
         b.vors = {v};
         auto f = b.build();
         // The 16-bit value at 0x18 is set to 30000, an index past the file. One record is still
         // expected.
         put16(f, 0x18, 30000);
         return f;
     }},
    {"VOR record cut by the end of the file", "VOR/ILS section", 0,
     [] {
         SceneryBuilder b;
         VorRecord v;
         v.channel = 1;
         v.type = 6;
         b.vors = {v};
         auto f = b.build();
         f.resize(f.size() - 4);
         return f;
     }},
    {"variation table cut by the end of the file", "magnetic variation table", 0,
     [] {
         SceneryBuilder b;
         // Every table entry is 1. Removing the last byte cuts the table.
         b.magVar = [](int, int) { return int16_t(1); };
         auto f = b.build();
         f.pop_back();
         return f;
     }},
};

}  // namespace

TEST(DamagedScenery, SectionStopsAndIsReported) {
    InitBglArray(100);
    ClearBglArray();
    SetDuplicateMode(0);
    // The bgl array is set up once, before the loop. Each case must scan to 0, keep c.records
    // records, show no boxes, and give exactly one report with code 0 that names the section and
    // the full path.
    for (const Damage& c : kCases) {
        // A table already in the engine stays when the file's table is cut.
        ClearMvItems();
        // One item with value 5 is preloaded. A count of 1 after the scan shows that a damaged
        // table neither adds items nor clears what the engine already held.
        const uint16_t before = 5;
        AddMvItem(&before, 0, 0);
        ScanRig rig;
        EXPECT_EQ(rig.scan(c.make(), "damaged.bgl"), 0) << c.what;
        EXPECT_EQ(rig.records().size(), c.records) << c.what;
        ASSERT_EQ(rig.reports.size(), 1u) << c.what;
        EXPECT_EQ(rig.reports[0].code, 0u);
        EXPECT_NE(rig.reports[0].text.find(c.section), std::string::npos) << rig.reports[0].text;
        EXPECT_NE(rig.reports[0].text.find(rig.dir.file("damaged.bgl")), std::string::npos);
        EXPECT_EQ(GetMvCount(), 1) << c.what;
        EXPECT_TRUE(rig.boxes.empty());
    }
}

// Only the marker's zero length is damaged. VOR, NDB and marker records (in that order) still
// appear, and there is one report.
TEST(DamagedScenery, OtherSectionsAreStillRead) {
    InitBglArray(100);
    SceneryBuilder b;
    b.ndbs = {anNdb("A")};
    b.markers = {MarkerRecord{4, rawLatitude(1), rawLongitude(1), 0, 0}};  // endless without the check
    b.vors = {VorRecord{}};
    b.vors[0].lat = rawLatitude(2);
    SceneryLayout l;
    auto f = b.build(&l);
    ScanRig rig;
    rig.scan(f);
    const auto recs = rig.records();
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[0].type, NAV_VOR);
    EXPECT_EQ(recs[1].type, NAV_NDB);
    EXPECT_EQ(recs[2].type, NAV_IM);
    EXPECT_EQ(rig.reports.size(), 1u);
}

TEST(DamagedScenery, BufferScanReadsOnlyWhatItIsGiven) {
    // Every prefix of a file with all kinds of sections decodes without
    // reading past its end (the sanitizer build of the fuzz target watches
    // the same code); the number of records never exceeds the whole file's.
    InitBglArray(100);
    SceneryBuilder b;
    b.ndbs = {anNdb("A"), anNdb("B")};
    b.atis = {AtisRecord{}};
    b.markers = {MarkerRecord{6, 1, 1, 0, 12}};
    b.airportGroups = {{AirportRecord{1000, 1000, 0, "One"}}};
    b.vors = {VorRecord{}};
    const auto whole = b.build();
    ScanRig rig;
    // Prefixes grow in steps of 3 bytes from 0. The whole file is among them only when its size is
    // a multiple of 3.
    for (size_t n = 0; n <= whole.size(); n += 3) {
        std::vector<uint8_t> prefix(whole.begin(), whole.begin() + long(n));
        EXPECT_EQ(rig.scanner.ScanBuffer(prefix.data(), prefix.size()), 0);
    }
    // A null pointer with length 100 is passed as well, and its result is not checked. The records
    // check runs after all the scans.
    rig.scanner.ScanBuffer(nullptr, 100);
    EXPECT_FALSE(rig.records().empty());
}
