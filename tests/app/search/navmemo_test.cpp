// What the search window shows of a navaid and the plan item it adds.
#include "searchfixture.h"
#include "search/navmemo.h"

namespace {

using namespace searchtest;

// Every record here stands at 47.5 N 122.25 W, where the variation table
// holds 15.47 degrees.
class MemoTest : public EngineTest {
protected:
    // Registers one magnetic variation table entry before any memo is built; each MagVar line
    // expected below depends on it, so the assert stops the tests if the add does not report one
    // item.
    void SetUp() override {
        EngineTest::SetUp();
        // Table value 62720: 62720 * 360 / 65536 = 344.53 degrees, read as
        // 15.47 (the table's sign is east negative).
        const uint16_t value = 62720;
        ASSERT_EQ(AddMvItem(&value, 48, 238), 1);
    }
    // Every record gets the same place, altitude 433 and range 25.4, so the shared lines read
    // "Alt: 433 ft" and "Range: 25 nm", the range shown without its fraction.
    static BglItem at(int type, const char* id, const char* name, double freq = 0) {
        BglItem b = rec(type, id, name, 47.5, -122.25, freq);
        b.Alt = 433;
        b.Range = 25.4;
        return b;
    }
};

using Lines = std::vector<std::string>;
// 47.5 degrees is 47 degrees 30 minutes and 122.25 is 122 degrees 15 minutes, written with
// hemisphere letters instead of signs.
const std::string kLat = "N47\u00b0 30' 0.00\"", kLon = "W122\u00b0 15' 0.00\"";

// The line order differs by type: ILS and VOR put Frequency before Alt while NDB puts it last, VOR
// ends with an empty line, ATIS keeps the name's case, and a runway gives no lines at all.
TEST_F(MemoTest, EachTypeHasItsLines) {
    BglItem jrt = at(NAV_JRT, "j5", "alder");
    jrt.Course = 48.0;   // end latitude
    jrt.Range = -121.5;  // end longitude
    // The Victor airway copy differs from the jet route only in type and ident, so both segment
    // cases check the same end-point handling; the 4-byte copy takes "v23" with its terminating
    // NUL.
    BglItem vawy = jrt;
    vawy.Type = NAV_VAWY;
    std::memcpy(vawy.Id, "v23", 4);
    const struct Case {
        BglItem record;
        Lines lines;
    } cases[] = {
        {at(NAV_NDB, "sea", "seattle", 362.5),
         {"Ndb SEATTLE", "Id: SEA", "Lat: " + kLat, "Lon: " + kLon, "Alt: 433 ft", "Range: 25 nm", "Frequency: 362.5",
          "MagVar: 15.47"}},
        {at(NAV_ILS, "isea", "ils 16r", 110.3),
         {"Ils ILS 16R", "Id: ISEA", "Lat: " + kLat, "Lon: " + kLon, "Frequency: 110.30", "Alt: 433 ft",
          "Range: 25 nm", "MagVar: 15.47"}},
        {at(NAV_VOR, "sea", "Seattle", 116.8),
         {"Vor SEATTLE", "Id: SEA", "Lat: " + kLat, "Lon: " + kLon, "Frequency: 116.80", "Alt: 433 ft",
          "Range: 25 nm", "MagVar: 15.47", ""}},
        {at(NAV_APT, "ksea", "Seattle Tacoma"),
         {"Airport SEATTLE TACOMA", "Id: KSEA", "Lat: " + kLat, "Lon: " + kLon, "Alt: 433 ft", "MagVar: 15.47"}},
        {at(NAV_IM, "im", "inner"), {"Inner Marker", "Lat: " + kLat, "Lon: " + kLon, "MagVar: 15.47"}},
        {at(NAV_MM, "mm", "middle"), {"Middle Marker", "Lat: " + kLat, "Lon: " + kLon, "MagVar: 15.47"}},
        {at(NAV_OM, "om", "outer"), {"Outer Marker", "Lat: " + kLat, "Lon: " + kLon, "MagVar: 15.47"}},
        {at(NAV_FIX, "alder", "alder"),
         {"Intersection ALDER", "Id: ALDER", "Lat: " + kLat, "Lon: " + kLon, "MagVar: 15.47"}},
        {at(NAV_ATIS, "atis", "Seattle atis", 118.0),
         {"Atis Radio", "Name: Seattle atis", "Lat: " + kLat, "Lon: " + kLon, "Frequency: 118.00", "MagVar: 15.47"}},
        {jrt,
         {"JRoute Segment J5", "Intersection: ALDER", "Start Lat: " + kLat, "Start Lon: " + kLon,
          "End Lat: N48\u00b0 00' 0.00\"", "End Lon: W121\u00b0 30' 0.00\""}},
        {vawy,
         {"Victor Airway Segment V23", "Intersection: ALDER", "Start Lat: " + kLat, "Start Lon: " + kLon,
          "End Lat: N48\u00b0 00' 0.00\"", "End Lon: W121\u00b0 30' 0.00\""}},
        {at(NAV_RWY, "16L", "runway"), {}},
    };
    // Lines are compared as whole vectors, so an extra, missing or reordered line fails the case.
    for (const Case& c : cases) EXPECT_EQ(MemoLines(c.record), c.lines) << "type " << copyOf(c.record.Type);
}

TEST_F(MemoTest, StatusPanes) {
    // A count of zero gives the empty text whatever the record number.
    EXPECT_EQ(RecordPaneText(1, 0), "0 items to display");
    EXPECT_EQ(RecordPaneText(1, 12), "Rec. 1 of 12");
    EXPECT_EQ(RecordPaneText(7, 12), "Rec. 7 of 12");
    // The pane rounds to two decimals: 47.4489 shows as 47.45 and -122.3094 as -122.31.
    const BglItem b = rec(NAV_APT, "KSEA", "Seattle Tacoma", 47.4489, -122.3094);
    EXPECT_EQ(SelectionPaneText(b), "KSEA @ Seattle Tacoma - 47.45 / -122.31");
}

// ---- the plan item ------------------------------------------------------------

TEST_F(MemoTest, PlanItemTakesTheNavaidsFieldsBySettings) {
    // By these cases, only VOR and NDB keep frequency and MagDev, the manual altitude replaces 433
    // for the NDB but not for the airport, and speed is 210 only when the manual speed is on, else
    // 0.
    struct Case {
        int type;
        bool manualAltitude, manualSpeed;
        double freq, magDev, alt, speed;
    } cases[] = {
        {NAV_VOR, false, false, 116.8, 17.5, 433, 0},
        {NAV_NDB, true, false, 362.5, 17.5, 9500, 0},
        {NAV_APT, true, true, 0, 0, 433, 210},
        {NAV_FIX, false, true, 0, 0, 433, 210},
    };
    PlanItemSettings s;
    s.manualAltitude_ft = 9500;
    s.manualSpeed_kt = 210;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Airports and fixes still carry 116.8 in the record, so their expected frequency of 0
        // shows that the plan item drops it.
        BglItem b = at(c.type, "ABCDE", "A NAME OF EXACTLY THIRTY CHARS", c.type == NAV_NDB ? 362.5 : 116.8);
        // The plan item's ident is expected as five characters, so the six-byte ident without a
        // terminator is cut rather than read past its end.
        std::memset(b.Id, 'I', sizeof b.Id);  // six characters, no NUL
        b.MagDev = 17.5;
        b.Course = 123.5;
        b.Range = 40;
        s.manualAltitude = c.manualAltitude;
        s.manualSpeed = c.manualSpeed;
        const PlanItem p = SearchPlanItem(b, s);
        EXPECT_EQ(copyOf(p.Type), c.type);
        EXPECT_EQ(std::string(p.Id), "IIIII");
        EXPECT_EQ(std::string(p.Name), "A NAME OF EXACTLY THIRTY CHARS");
        EXPECT_EQ(copyOf(p.Lat), 47.5);
        EXPECT_EQ(copyOf(p.Lon), -122.25);
        EXPECT_EQ(copyOf(p.Freq), c.freq);
        EXPECT_EQ(copyOf(p.MagDev), c.magDev);
        EXPECT_EQ(copyOf(p.Alt), c.alt);
        EXPECT_EQ(copyOf(p.Speed), c.speed);
        EXPECT_EQ(copyOf(p.Course), 123.5);
        EXPECT_EQ(copyOf(p.Range), 40.0);
        EXPECT_EQ(copyOf(p.WindSpeed), 0.0);
        EXPECT_EQ(copyOf(p.WindDir), 0.0);
        EXPECT_EQ(copyOf(p.LegDist), 0.0);
    }
    EXPECT_TRUE(CanBePlanItem(NAV_VOR));
    for (int t : {NAV_ILS, NAV_ATIS, NAV_IM, NAV_MM, NAV_OM, NAV_JRT, NAV_VAWY, NAV_RWY}) EXPECT_FALSE(CanBePlanItem(t));
}

TEST_F(MemoTest, ThePlanHoldsANavaidWithTheSameIdentAndName) {
    // The plan item's ident has a leading blank and lower case and its name has trailing blanks,
    // yet it matches "KSEA"/"SEATTLE" at another place; a longer name or another ident does not
    // match.
    PlanItem p = krvtest::planItem(NAV_APT, " ksea", 47.5, -122.25, 0, "Seattle  ");
    ASSERT_EQ(PlanAddItem(&p), 1);
    EXPECT_TRUE(PlanHoldsNavaid(rec(NAV_APT, "KSEA", "SEATTLE", 1, 1)));
    EXPECT_FALSE(PlanHoldsNavaid(rec(NAV_APT, "KSEA", "SEATTLE TACOMA", 47.5, -122.25)));
    EXPECT_FALSE(PlanHoldsNavaid(rec(NAV_APT, "KSEE", "SEATTLE", 47.5, -122.25)));
}

}  // namespace
