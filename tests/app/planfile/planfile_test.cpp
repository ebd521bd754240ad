// The plan file: writing, reading, conversion of plain plans, damaged files.
#include "planfile.h"

#include "plancipher.h"
#include "planlz.h"
#include "settings.h"
#include "settingskey.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <csignal>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<uint8_t>;

// ---- fixtures ------------------------------------------------------------

AircraftSpec makeCraft(const char* name, int cruiseSpeed, uint8_t type) {
    // Fields are derived from cruiseSpeed and type so two crafts differ in many places; the memset
    // first zeroes every byte, fields or not, which sameCraft's byte comparison relies on.
    AircraftSpec a;
    std::memset(&a, 0, sizeof a);
    a.InUse = 1;
    a.CraftFlags = type == 1 ? 3 : 0;
    a.Cost = 450;
    a.ClimbRate = 500 + cruiseSpeed;
    a.ClimbFuel = 20;
    a.ClimbSpeed = cruiseSpeed / 2;
    a.MaxAltitude = 10000 + 100 * cruiseSpeed;
    a.CruiseFuel = 14;
    a.CruiseSpeed = cruiseSpeed;
    a.DescentSpeed = 90;
    a.DescentFuel = 9;
    a.DescentRate = 500;
    a.Reliability = 95;
    std::snprintf(a.CraftName, sizeof a.CraftName, "%s", name);
    a.CraftType = type;
    a.V1Speed = 70;
    a.VrSpeed = 80;
    a.V2Speed = 90;
    return a;
}

// Compares the records byte by byte, so every byte, not only the named fields, must survive a
// round trip.
bool sameCraft(const AircraftSpec& a, const AircraftSpec& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Stands in for the aircraft library.
struct FakeAircraft final : AircraftExchange {
    // When false, activeAircraft reports no aircraft and leaves its argument untouched.
    bool has = true;
    AircraftSpec active = makeCraft("Cessna Skylane 182 RG", 140, 3);
    // Counts the records the reader made active; tests use it to tell whether a plan's aircraft
    // was applied.
    int setCalls = 0;
    bool activeAircraft(AircraftSpec& spec) override {
        if (has) spec = active;
        return has;
    }
    // Taking a record makes the fake report it from then on, so a test can compare it with the
    // aircraft the file was written with.
    void setActiveAircraft(const AircraftSpec& spec) override {
        active = spec;
        has = true;
        ++setCalls;
    }
};

// Collects what receive is handed; a plain function pointer carries no state, so a global holds
// it, cleared by SetUp and readWith.
std::vector<PlanItem> g_received;
// Returns 1, the value PlanAddItem gives for an accepted item.
int KRV_STDCALL receive(const PlanItem* item) {
    g_received.push_back(*item);
    return 1;
}

std::vector<std::string> namesOf(const std::vector<PlanItem>& items) {
    std::vector<std::string> names;
    for (const PlanItem& i : items) names.emplace_back(i.Name);
    return names;
}

PlanItem makeItem(int type, const char* id, const char* name, double lat, double lon, double alt,
                  double freq) {
    // Zeroing first leaves Reserved and every field not set below at 0, which the round trip test
    // expects back.
    PlanItem p;
    std::memset(&p, 0, sizeof p);
    p.Type = type;
    std::snprintf(p.Id, sizeof p.Id, "%s", id);
    std::snprintf(p.Name, sizeof p.Name, "%s", name);
    p.Lat = lat;
    p.Lon = lon;
    p.Alt = alt;
    p.Freq = freq;
    return p;
}

// Seattle to Portland with a SID, climb, en-route fix, descent and a STAR,
// leg values as the plan computation leaves them.
std::vector<PlanItem> realisticPlan() {
    // Item types, frequencies (1234.5 on type 21 among them) and altitudes vary so the packing of
    // each kind is exercised.
    std::vector<PlanItem> plan = {
        makeItem(4, "KSEA", "Seattle-Tacoma Intl", 47.449889, -122.311778, 433, 0),
        makeItem(15, "SEA", "Seattle", 47.435278, -122.309611, 3000, 116.8),
        makeItem(3, "BTG", "Battle Ground", 45.815, -122.531167, 6000, 116.6),
        makeItem(11, "TOC", "Top of climb", 47.1, -122.4, 10000, 0),
        makeItem(9, "PAE", "Paine", 46.8, -122.45, 10000, 0),
        makeItem(1, "OLM", "Olympia", 46.971, -122.902, 10000, 344.5),
        makeItem(12, "BOD", "Beginning of descent", 46.1, -122.6, 10000, 0),
        makeItem(21, "LA", "Lake Oswego NDB", 45.3887, -122.7433, 4000, 1234.5),
        makeItem(2, "IPDX", "Portland ILS 10R", 45.5887, -122.6033, 31, 111.3),
        makeItem(4, "KPDX", "Portland Intl", 45.588722, -122.5975, 31, 0),
    };
    // Leg values grow with the index so a shifted or swapped item shows: for k = 2, Course is
    // 194.6, LegDist 15.7 and TotalDist 20.6 + 2.7 = 23.3; odd items get Speed 140, even ones keep
    // 0.
    for (size_t i = 0; i < plan.size(); ++i) {
        PlanItem& p = plan[i];
        const double k = double(i);
        p.MagDev = 340.25 + k;
        p.Course = std::fmod(97.3 * k, 360.0);
        p.Range = 40.5 + k;
        p.WindSpeed = 12.25 + k;
        p.WindDir = 250.0 + k;
        p.MagCourse = std::fmod(181.7 + 13.1 * k, 360.0);
        p.LegDist = 10.3 + 2.7 * k;
        p.TotalDist = 10.3 * k + 1.35 * k * (k - 1);
        p.LegTime = 4.4 + k;
        p.TotalTime = 4.6 * k;
        p.LegFuel = 1.6 + k;
        p.TotalFuel = 2.5 * k;
        p.Heading = std::fmod(175.1 + 13.1 * k, 360.0);
        p.GroundSpeed = 131.4 + k;
        p.Speed = i % 2 ? 140.0 : 0.0;
    }
    return plan;
}

// Empties the plan and adds each item, failing the test at the first one PlanAddItem refuses.
void loadPlan(const std::vector<PlanItem>& items) {
    PlanClear();
    for (const PlanItem& item : items) ASSERT_EQ(PlanAddItem(&item), 1);
}

std::vector<PlanItem> storedPlan() {
    std::vector<PlanItem> items(static_cast<size_t>(PlanGetCount()));
    for (size_t i = 0; i < items.size(); ++i) PlanGetItem(&items[i], int(i));
    return items;
}

// Reads four bytes at any offset through memcpy in the host's byte order, so header and index
// fields need no alignment.
int32_t i32(const Bytes& b, size_t at) {
    int32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
void setI32(Bytes& b, size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); }

// Where index entry K lies.
size_t entryAt(const Bytes& file, size_t k) { return size_t(i32(file, 40)) + 12 * k; }

// Smallest gap between two bearings: 359 and 1 give 2, not 358, so a bearing that wraps to 0 on
// the way back still matches 360.
double angleGap(double a, double b) {
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

class PlanFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlanClear();
        g_received.clear();
    }
    void TearDown() override { PlanClear(); }

    // Items go to receive instead of the plan, so the test sees in g_received exactly what the
    // reader delivered.
    int readWith(FakeAircraft& aircraft) {
        g_received.clear();
        return ReadPlanFile(path.c_str(), receive, &aircraft);
    }
    // Writes the three-item plan A, B, C with the fake aircraft.
    Bytes writeThreeItems() {
        // Three items with ids of different lengths and distinct names, so a lost or damaged item
        // is identified by name.
        loadPlan({makeItem(3, "AAA", "Alpha", 10, 20, 1000, 113.9),
                  makeItem(1, "BB", "Bravo", 11, 21, 2000, 344.5),
                  makeItem(9, "CCCCC", "Charlie", 12, 22, 3000, 0)});
        EXPECT_EQ(WritePlanFile(path.c_str(), PlanGetItem, &craft), 0);
        return krvtest::readFile(path);
    }

    krvtest::TempDir dir;
    std::string path = dir.file("ROUTE.PLN");
    FakeAircraft craft;
};

// ---- writing and reading ---------------------------------------------------

TEST_F(PlanFileTest, ZeroItemPlanRestoresTheAircraft) {
    ASSERT_EQ(WritePlanFile(path.c_str(), PlanGetItem, &craft), 0);
    const Bytes file = krvtest::readFile(path);
    ASSERT_GE(file.size(), 128u);
    // The header opens with the signature's length, 14, followed by its 14 characters.
    EXPECT_EQ(file[0], 14);
    EXPECT_EQ(std::string(file.begin() + 1, file.begin() + 15), "Korvane V3 FPF");
    // Offset 36 holds the format number 10000, 44 the item count, 48 the aircraft blob's offset,
    // which equals the 128-byte header size, and 52 the blob's length.
    EXPECT_EQ(i32(file, 36), 10000);
    EXPECT_EQ(i32(file, 44), 0);
    EXPECT_EQ(i32(file, 48), 128);
    // Header, aircraft blob and an empty index.
    EXPECT_EQ(size_t(i32(file, 40)), file.size());
    EXPECT_EQ(size_t(128 + i32(file, 52)), file.size());
    // Bytes 60 to 127 of the header are written as zeros.
    EXPECT_EQ(Bytes(file.begin() + 60, file.begin() + 128), Bytes(68, 0));

    FakeAircraft other;
    other.active = makeCraft("Boeing 737-400", 430, 1);
    const PlanItem leftover = makeItem(4, "KBFI", "Boeing Field", 47.5, -122.3, 21, 0);
    PlanAddItem(&leftover);
    // Reading empties the plan first, so the leftover item is gone, and makes the file's aircraft
    // active with one setActiveAircraft call even though the plan holds no items.
    EXPECT_EQ(ReadPlanFile(path.c_str(), PlanAddItem, &other), 0);
    EXPECT_EQ(PlanGetCount(), 0);
    EXPECT_EQ(other.setCalls, 1);
    EXPECT_TRUE(sameCraft(other.active, craft.active));
}

// Without an active aircraft a zero record is stored; opening such a plan
// keeps the aircraft that is active rather than making an empty one active.
TEST_F(PlanFileTest, APlanWithoutAircraftKeepsTheActiveOne) {
    craft.has = false;
    ASSERT_EQ(WritePlanFile(path.c_str(), PlanGetItem, &craft), 0);
    const Bytes file = krvtest::readFile(path);
    std::vector<uint8_t> record;
    // The aircraft blob at 128 expands to the 149-byte record; with a limit of exactly 149 a
    // longer record would fail.
    ASSERT_TRUE(planlz::Decompress(file.data() + 128, size_t(i32(file, 52)), record, 149));
    EXPECT_EQ(record, Bytes(149, 0));
    FakeAircraft reader;
    ASSERT_EQ(readWith(reader), 0);
    EXPECT_EQ(reader.setCalls, 0);
}

TEST_F(PlanFileTest, RealisticPlanRoundTrips) {
    const std::vector<PlanItem> plan = realisticPlan();
    loadPlan(plan);
    // Taken from the plan after loading, so the comparison covers what the plan stores rather than
    // what was handed in.
    const std::vector<PlanItem> before = storedPlan();
    ASSERT_EQ(WritePlanFile(path.c_str(), PlanGetItem, &craft), 0);
    FakeAircraft reader;
    ASSERT_EQ(ReadPlanFile(path.c_str(), PlanAddItem, &reader), 0);
    EXPECT_TRUE(sameCraft(reader.active, craft.active));

    const std::vector<PlanItem> after = storedPlan();
    ASSERT_EQ(after.size(), before.size());
    // The stored steps: latitude in units of 90 / 5000875 degree, longitude 360 / 2^24, angles 360
    // / 65535, altitude, range, wind speed and distances 1/2048, speeds 1/1024. Each value may
    // move by half a step, angles measured the short way round.
    const double latStep = 90.0 / 5000875.0, lonStep = 360.0 / 16777216.0;
    const double angleStep = 360.0 / 65535.0, fine = 1 / 2048.0, speed = 1 / 1024.0;
    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(before[i].Name);
        const PlanItem& a = before[i];
        const PlanItem& b = after[i];
        EXPECT_EQ(+b.Type, +a.Type);
        EXPECT_STREQ(b.Id, a.Id);
        EXPECT_STREQ(b.Name, a.Name);
        EXPECT_NEAR(+b.Freq, +a.Freq, 1e-9);
        EXPECT_NEAR(+b.Lat, +a.Lat, latStep / 2);
        EXPECT_NEAR(+b.Lon, +a.Lon, lonStep / 2);
        // Copied out by value: the packed fields are not aligned.
        const double scaled[][2] = {{a.Alt, b.Alt}, {a.Range, b.Range}, {a.WindSpeed, b.WindSpeed},
                                    {a.LegDist, b.LegDist}, {a.TotalDist, b.TotalDist}};
        for (const auto& v : scaled) EXPECT_NEAR(v[1], v[0], fine / 2);
        const double angles[][2] = {{a.MagDev, b.MagDev}, {a.Course, b.Course}, {a.WindDir, b.WindDir},
                                    {a.MagCourse, b.MagCourse}, {a.Heading, b.Heading}};
        for (const auto& v : angles) EXPECT_LE(angleGap(v[0], v[1]), angleStep / 2);
        // Times and fuel come back as whole numbers rounded to nearest, halves to even in the
        // default rounding mode, while TotalTime is expected as 0 rather than its rounded value.
        EXPECT_EQ(+b.LegTime, std::nearbyint(+a.LegTime));
        EXPECT_EQ(+b.LegFuel, std::nearbyint(+a.LegFuel));
        EXPECT_EQ(+b.TotalFuel, std::nearbyint(+a.TotalFuel));
        EXPECT_EQ(+b.TotalTime, 0.0);
        EXPECT_NEAR(+b.GroundSpeed, +a.GroundSpeed, speed / 2);
        EXPECT_NEAR(+b.Speed, +a.Speed, speed / 2);
        EXPECT_EQ(Bytes(b.Reserved, b.Reserved + 4), Bytes(4, 0));
    }
}

// Every item blob is 129 bytes: the kStored flag and the 128 packed bytes enciphered with the key
// from DefaultPlanFileKeys. Its index entry holds, in order, the checksum of all 129 bytes from
// checksumStart, the length and the offset.
TEST_F(PlanFileTest, ItemBlobsAreTheStoredFormOfTheEncipheredRecord) {
    const std::vector<PlanItem> plan = realisticPlan();
    loadPlan(plan);
    ASSERT_EQ(WritePlanFile(path.c_str(), PlanGetItem, &craft), 0);
    const Bytes file = krvtest::readFile(path);
    const PlanFileKeys keys = DefaultPlanFileKeys();
    const plancipher::Cipher cipher(keys.key.data());
    ASSERT_EQ(i32(file, 44), int32_t(plan.size()));
    size_t next = 128 + size_t(i32(file, 52));
    for (size_t k = 0; k < plan.size(); ++k) {
        SCOPED_TRACE(k);
        const size_t e = entryAt(file, k);
        const int32_t length = i32(file, e + 4);
        const size_t offset = size_t(i32(file, e + 8));
        EXPECT_EQ(length, 129);
        EXPECT_EQ(offset, next);  // the blobs follow one another
        ASSERT_LE(offset + 129, file.size());
        EXPECT_EQ(file[offset], planlz::kStored);
        EXPECT_EQ(uint32_t(i32(file, e)),
                  plancipher::Checksum(keys.checksumStart, file.data() + offset, 129));
        uint8_t expected[kPackedPlanItemSize];
        PlanItem item;
        PlanGetItem(&item, int(k));
        PackPlanItem(item, expected);
        Bytes body(file.begin() + ptrdiff_t(offset) + 1, file.begin() + ptrdiff_t(offset) + 129);
        // The blob must differ from the packed bytes before deciphering, so a writer that skipped
        // the cipher would fail here.
        EXPECT_NE(body, Bytes(expected, expected + 128));
        cipher.decipher(body.data(), body.size());
        EXPECT_EQ(body, Bytes(expected, expected + 128));
        next = offset + 129;
    }
    // The index follows the last blob and closes the file.
    EXPECT_EQ(size_t(i32(file, 40)), next);
    EXPECT_EQ(file.size(), next + 12 * plan.size());
}

// PackPlanItem's layout: Type, Freq, Lat, Lon and Alt as 32-bit words at 0 to 16, the id at 20 (8
// bytes) and the name at 28 (32 bytes), then fixed-point words and 16-bit angles up to byte 111
// and 16 zero bytes to 127.
TEST(PlanItemPacking, FieldsLieWhereTheFormatPutsThem) {
    PlanItem p = makeItem(3, "SEA", "Seattle", 47.5, -122.25, 3000.5, 116.8);
    p.MagDev = 20;
    p.Course = 90;
    p.Range = 130.25;
    p.WindSpeed = 15.5;
    p.WindDir = 180;
    p.MagCourse = 45;
    p.LegDist = 12.75;
    p.TotalDist = 100.5;
    p.LegTime = 7.6;
    p.TotalTime = 33.4;
    p.LegFuel = 3.5;  // halves go to even
    p.TotalFuel = 20.2;
    p.Heading = 270;
    p.GroundSpeed = 142.5;
    p.Speed = 150.25;
    uint8_t out[kPackedPlanItemSize];
    // Filled with 0xCC so any byte PackPlanItem leaves unwritten, gaps included, would fail the
    // zero checks below.
    std::memset(out, 0xCC, sizeof out);
    PackPlanItem(p, out);
    const Bytes b(out, out + sizeof out);
    // Reads a 16-bit little-endian field as an unsigned value.
    auto u16 = [&](size_t at) { return int32_t(uint16_t(b[at] | b[at + 1] << 8)); };
    // Angles map 0 to 360 onto 0 to 65535: 90 degrees gives 16383.75, rounded to 16384.
    auto angle = [](double deg) { return int32_t(std::nearbyint(deg * 65535.0 / 360.0)); };
    struct Field {
        const char* name;
        int32_t got, want;
    };
    // Worked values: Alt 3000.5 is 3000 * 2048 + 1024; Range 130.25 adds 512; LegTime 7.6 rounds
    // to 8 and TotalFuel 20.2 to 20; Speed 150.25 in 1/1024 is 150 * 1024 + 256.
    const Field fields[] = {
        {"Type", i32(b, 0), 3},
        {"Freq", i32(b, 4), 0x01168000},
        {"Lat", i32(b, 8), int32_t(std::nearbyint(47.5 * 5000875.0 / 90.0))},
        {"Lon", i32(b, 12), int32_t(std::nearbyint(-122.25 * 16777216.0 / 360.0))},
        {"Alt", i32(b, 16), 3000 * 2048 + 1024},
        {"MagDev", u16(60), angle(20)},
        {"Course", u16(62), angle(90)},
        {"Range", i32(b, 64), 130 * 2048 + 512},
        {"WindSpeed", i32(b, 68), 15 * 2048 + 1024},
        {"WindDir", u16(72), angle(180)},
        {"MagCourse", u16(74), angle(45)},
        {"LegDist", i32(b, 76), 12 * 2048 + 1536},
        {"TotalDist", i32(b, 80), 100 * 2048 + 1024},
        {"LegTime", i32(b, 84), 8},
        {"TotalTime", i32(b, 88), 33},
        {"LegFuel", i32(b, 92), 4},
        {"TotalFuel", i32(b, 96), 20},
        {"Heading", u16(100), angle(270)},
        {"GroundSpeed", i32(b, 104), 142 * 1024 + 512},
        {"Speed", i32(b, 108), 150 * 1024 + 256},
    };
    for (const Field& f : fields) EXPECT_EQ(f.got, f.want) << f.name;
    EXPECT_EQ(Bytes(b.begin() + 20, b.begin() + 28), (Bytes{'S', 'E', 'A', 0, 0, 0, 0, 0}));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[28])), "Seattle");
    EXPECT_EQ(b[28 + 31], 0);
    // The two bytes between Heading and GroundSpeed, and the last 16 bytes, are zero.
    EXPECT_EQ(Bytes(b.begin() + 102, b.begin() + 104), Bytes(2, 0));
    EXPECT_EQ(Bytes(b.begin() + 112, b.end()), Bytes(16, 0));
}

// Each decimal digit of a frequency becomes one hex digit. Types 1, 16 and 21 keep one decimal
// place from the bottom, so 344.5 packs as 0x3445; the others keep two decimals in a fixed place,
// so 113.9 packs as 0x01139000. Types 4 and 8 store their value as a plain integer.
TEST(PlanItemPacking, FrequenciesComeBackForEveryRadioType) {
    struct Case {
        int type;
        double freq;
        int32_t packed;
    };
    const Case cases[] = {
        {1, 344.5, 0x00003445},  {1, 1234.5, 0x00012345}, {3, 113.9, 0x01139000},
        {2, 108.15, 0x01081500}, {10, 121.45, 0x01214500}, {15, 116.8, 0x01168000},
        {20, 117.95, 0x01179500}, {16, 362.0, 0x00003620}, {21, 391.5, 0x00003915},
        {4, 0, 0}, {8, 2, 2},  // airports, runways (surface code) as plain integers
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.freq);
        uint8_t out[kPackedPlanItemSize];
        PackPlanItem(makeItem(c.type, "X", "X", 1, 1, 0, c.freq), out);
        EXPECT_EQ(i32(Bytes(out, out + 8), 4), c.packed);
        EXPECT_NEAR(+UnpackPlanItem(out).Freq, c.freq, 1e-9);
    }
}

// Texts filling their packed fields with no zero come out as 5 id and 30 name characters.
TEST(PlanItemPacking, TextsAlwaysEndInsideTheirFields) {
    uint8_t packed[kPackedPlanItemSize] = {};
    std::memset(packed + 20, 'I', 8);
    std::memset(packed + 28, 'N', 32);
    const PlanItem item = UnpackPlanItem(packed);
    EXPECT_EQ(std::string(item.Id), "IIIII");
    EXPECT_EQ(std::string(item.Name), std::string(30, 'N'));
}

// MS-DOS layout: date in the high 16 bits, time in the low; seconds in 2-second units (30 gives
// 15), months counted from 1 (tm_mon 2 gives 3) and years from 1980.
TEST(PlanFileDate, PacksAsMsDosDateAndTime) {
    std::tm t{};
    t.tm_year = 2001 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 15;
    t.tm_hour = 17;
    t.tm_min = 59;
    t.tm_sec = 30;
    const uint32_t v = PackDosDateTime(t);
    EXPECT_EQ(v & 31, 15u);
    EXPECT_EQ(v >> 5 & 63, 59u);
    EXPECT_EQ(v >> 11 & 31, 17u);
    EXPECT_EQ(v >> 16 & 31, 15u);
    EXPECT_EQ(v >> 21 & 15, 3u);
    EXPECT_EQ(v >> 25, 21u);
}

// Unpacks the stamp as PackDosDateTime packs it and compares local times; 4 seconds allow for the
// 2-second resolution and the time the write takes.
TEST_F(PlanFileTest, HeaderCarriesTheTimeOfWriting) {
    const std::time_t before = std::time(nullptr);
    ASSERT_EQ(WritePlanFile(path.c_str(), PlanGetItem, &craft), 0);
    const uint32_t v = uint32_t(i32(krvtest::readFile(path), 32));
    std::tm t{};
    t.tm_sec = int(v & 31) * 2;
    t.tm_min = int(v >> 5 & 63);
    t.tm_hour = int(v >> 11 & 31);
    t.tm_mday = int(v >> 16 & 31);
    t.tm_mon = int(v >> 21 & 15) - 1;
    t.tm_year = int(v >> 25) + 80;
    t.tm_isdst = -1;
    EXPECT_LE(std::fabs(std::difftime(std::mktime(&t), before)), 4.0);
}

// ---- damaged files ---------------------------------------------------------

TEST_F(PlanFileTest, OneChangedByteDropsExactlyThatItem) {
    // Flipping one bit 60 bytes into an item blob breaks its checksum: only that item is dropped,
    // and the aircraft is still applied.
    const Bytes good = writeThreeItems();
    const std::vector<std::string> all = {"Alpha", "Bravo", "Charlie"};
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        Bytes file = good;
        file[size_t(i32(file, entryAt(file, k) + 8)) + 60] ^= 0x20;
        krvtest::writeFile(path, file);
        FakeAircraft reader;
        reader.active = makeCraft("Piper Cub", 70, 3);
        ASSERT_EQ(readWith(reader), 0);
        std::vector<std::string> expected = all;
        expected.erase(expected.begin() + ptrdiff_t(k));
        EXPECT_EQ(namesOf(g_received), expected);
        EXPECT_TRUE(sameCraft(reader.active, craft.active));
    }
    // A changed byte of the aircraft blob keeps the aircraft as it was.
    Bytes file = good;
    file[128 + 3] ^= 0x01;
    krvtest::writeFile(path, file);
    FakeAircraft reader;
    ASSERT_EQ(readWith(reader), 0);
    EXPECT_EQ(reader.setCalls, 0);
    EXPECT_EQ(namesOf(g_received), all);
}

TEST_F(PlanFileTest, DamagedFilesAreReadItemByItem) {
    const Bytes good = writeThreeItems();
    const int32_t size = int32_t(good.size());
    const size_t e1 = entryAt(good, 1);
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        int result;
        std::vector<std::string> names;
        bool aircraft;
    };
    const std::vector<std::string> all = {"Alpha", "Bravo", "Charlie"}, ends = {"Alpha", "Charlie"};
    // Faults in one blob's length or offset, or a blob that does not expand to exactly 128 bytes,
    // cost that item only; a bad aircraft blob costs only the aircraft. A count beyond the index
    // reads the entries the file holds, and a cut entry is dropped. A negative count or an index
    // outside the file reads no items yet returns 0 and applies the aircraft. Header faults return
    // kNotAPlanFile and leave the aircraft alone.
    const Case cases[] = {
        {"aircraft blob over 256 bytes", [](Bytes& b) { setI32(b, 52, 300); }, 0, all, false},
        {"aircraft blob beyond the file", [&](Bytes& b) { setI32(b, 48, size + 1); }, 0, all, false},
        {"aircraft blob at a negative offset", [](Bytes& b) { setI32(b, 48, -64); }, 0, all, false},
        {"item blob over 256 bytes", [&](Bytes& b) { setI32(b, e1 + 4, 300); }, 0, ends, true},
        {"item blob of no bytes", [&](Bytes& b) { setI32(b, e1 + 4, 0); }, 0, ends, true},
        {"item blob beyond the file", [&](Bytes& b) { setI32(b, e1 + 8, size + 100); }, 0, ends, true},
        {"item blob at a negative offset", [&](Bytes& b) { setI32(b, e1 + 8, -1); }, 0, ends, true},
        {"item blob running past the end", [&](Bytes& b) { setI32(b, e1 + 8, size - 10); }, 0, ends,
         true},
        {"item blob expanding to 127 bytes",
         [&](Bytes& b) {
             // A sound stored blob one byte short of a packed item.
             const size_t at = size_t(i32(b, e1 + 8));
             // With a fresh checksum over 128 bytes the blob passes the checksum, so only its
             // expanded size can refuse it.
             setI32(b, e1 + 4, 128);
             setI32(b, e1, int32_t(plancipher::Checksum(DefaultPlanFileKeys().checksumStart,
                                                        b.data() + at, 128)));
         },
         0, ends, true},
        {"count far too large", [](Bytes& b) { setI32(b, 44, INT32_MAX); }, 0, all, true},
        {"count negative", [](Bytes& b) { setI32(b, 44, -3); }, 0, {}, true},
        {"index beyond the file", [&](Bytes& b) { setI32(b, 40, size + 12); }, 0, {}, true},
        {"index at a negative offset", [](Bytes& b) { setI32(b, 40, -12); }, 0, {}, true},
        {"last index entry cut short", [](Bytes& b) { b.resize(b.size() - 6); }, 0, {"Alpha", "Bravo"},
         true},
        {"shorter than the header", [](Bytes& b) { b.resize(127); }, kNotAPlanFile, {}, false},
        {"another signature", [](Bytes& b) { b[9] = '2'; }, kNotAPlanFile, {}, false},
        {"another signature length", [](Bytes& b) { b[0] = 13; }, kNotAPlanFile, {}, false},
        {"another version", [](Bytes& b) { setI32(b, 36, 9999); }, kNotAPlanFile, {}, false},
        {"empty file", [](Bytes& b) { b.clear(); }, kNotAPlanFile, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = good;
        c.damage(file);
        krvtest::writeFile(path, file);
        const PlanItem leftover = makeItem(4, "KBFI", "Boeing Field", 47.5, -122.3, 21, 0);
        PlanAddItem(&leftover);
        FakeAircraft reader;
        EXPECT_EQ(readWith(reader), c.result);
        EXPECT_EQ(PlanGetCount(), 0);  // the plan is cleared in every case
        EXPECT_EQ(namesOf(g_received), c.names);
        EXPECT_EQ(reader.setCalls, c.aircraft ? 1 : 0);
    }
    // A file that cannot be opened gives kPlanFileUnreadable, a code apart from kNotAPlanFile.
    EXPECT_EQ(ReadPlanFile(dir.file("MISSING.PLN").c_str(), receive, &craft), kPlanFileUnreadable);
}

// A foreign file is refused on its header: the reader does not go on to read
// the rest. The file here is a pipe fed with a foreign header followed by far
// more bytes than a pipe holds; the feeder can deliver them all only when the
// reader reads everything.
TEST_F(PlanFileTest, AForeignFileIsRefusedOnItsHeaderAlone) {
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << std::strerror(errno);
    // 4 MiB, far beyond what a pipe buffers, so the feeder blocks until the reader drains it.
    Bytes foreign(4 << 20, 'x');
    foreign[0] = 14;
    std::memcpy(foreign.data() + 1, "Korvane V2 FPF", 14);
    // Ignoring SIGPIPE makes the feeder's write after the reader closes fail with EPIPE instead of
    // ending the test process.
    const auto oldPipeHandler = std::signal(SIGPIPE, SIG_IGN);
    bool deliveredAll = false;
    std::thread feeder([&] {
        // Opening a FIFO for writing waits until the reader opens it.
        const int fd = ::open(path.c_str(), O_WRONLY);
        if (fd < 0) return;
        size_t put = 0;
        while (put < foreign.size()) {
            const ssize_t n = ::write(fd, foreign.data() + put, foreign.size() - put);
            if (n < 0 && errno == EINTR) continue;
            // Any error, EPIPE after the reader closed included, ends the feeding short.
            if (n <= 0) break;
            put += size_t(n);
        }
        deliveredAll = put == foreign.size();
        ::close(fd);
    });
    FakeAircraft reader;
    const int result = readWith(reader);
    // Joined before the checks so deliveredAll is final and the thread never outlives the locals
    // it captures.
    feeder.join();
    std::signal(SIGPIPE, oldPipeHandler);
    EXPECT_EQ(result, kNotAPlanFile);
    EXPECT_FALSE(deliveredAll) << "the whole file was read";
    EXPECT_EQ(reader.setCalls, 0);
}

// A copy of some bytes that ends right before an inaccessible page, so that
// reading one byte too far stops the program, whoever reads it.
class GuardedBytes {
public:
    // Rounds the size up to whole pages, adds one page made inaccessible, and puts the copy so its
    // last byte sits right before it: 100 bytes with 4096-byte pages give room 4096 and data at
    // base + 3996. An empty copy points at the guard page itself.
    explicit GuardedBytes(const Bytes& bytes) {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        const size_t room = (bytes.size() + page - 1) / page * page;
        length_ = room + page;
        void* map = mmap(nullptr, length_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map == MAP_FAILED) throw std::runtime_error("mmap failed");
        base_ = static_cast<uint8_t*>(map);
        mprotect(base_ + room, page, PROT_NONE);
        data_ = base_ + room - bytes.size();
        if (!bytes.empty()) std::memcpy(data_, bytes.data(), bytes.size());
    }
    // Unmaps both the data pages and the guard page.
    ~GuardedBytes() { munmap(base_, length_); }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;
    const uint8_t* data() const { return data_; }

private:
    uint8_t* base_ = nullptr;
    uint8_t* data_ = nullptr;
    size_t length_ = 0;
};

// Random damage anywhere in a file never makes the reader look outside the
// bytes it was given.
TEST_F(PlanFileTest, RandomDamageNeverReadsPastTheEnd) {
    const Bytes good = writeThreeItems();
    const PlanFileKeys keys = DefaultPlanFileKeys();
    // A fixed seed makes each run damage the same 3000 files.
    std::mt19937 rng(135041);
    for (int round = 0; round < 3000; ++round) {
        Bytes file = good;
        const int changes = 1 + int(rng() % 6);
        // The emptiness check guards the modulo by the file's size below.
        for (int c = 0; c < changes && !file.empty(); ++c) {
            switch (rng() % 4) {
            case 0: file[rng() % file.size()] = uint8_t(rng()); break;
            case 1:  // a header or index number replaced
                if (file.size() >= 4) {
                    // Half the time one of the seven header words at 32 to 56 is replaced,
                    // otherwise any four bytes inside the file.
                    const size_t at = rng() % 2 ? 32 + 4 * (rng() % 7) : rng() % (file.size() - 3);
                    if (at + 4 <= file.size()) setI32(file, at, int32_t(rng()));
                }
                break;
            case 2: file.resize(rng() % (file.size() + 1)); break;
            default: {  // an index field set to a small, often plausible number
                // Offsets come from the undamaged file, so they hit index fields even when the
                // count or index offset was changed; values range from -50 to 549.
                const size_t at = entryAt(good, rng() % 3) + 4 * (rng() % 3);
                if (at + 4 <= file.size()) setI32(file, at, int32_t(rng() % 600) - 50);
            }
            }
        }
        // Decoding from the guarded copy, so a read even one byte past the file ends the test
        // process.
        const GuardedBytes exact(file);
        PlanFileContents contents;
        if (DecodePlanFile(exact.data(), file.size(), keys, contents)) {
            // Index entries take 12 bytes each, so more items than size / 12 would mean entries
            // read from outside the file.
            ASSERT_LE(contents.items.size(), file.size() / 12);
        }
    }
}

// ---- plain plans -------------------------------------------------------------

Bytes plainFile(int32_t layout, const std::vector<PlanItem>& items) {
    // Builds a plain plan: the layout value and a size word of header plus 197 per item, for
    // layout 135041 a 1 and four zeros more (28 bytes in all, against 8), then each PlanItem
    // copied as it lies in memory.
    Bytes b;
    auto put = [&](int32_t v) {
        b.resize(b.size() + 4);
        setI32(b, b.size() - 4, v);
    };
    const int32_t header = layout == 135040 ? 8 : 28;
    put(layout);
    put(header + int32_t(197 * items.size()));
    if (layout == 135041) {
        put(1);
        for (int i = 0; i < 4; ++i) put(0);
    }
    for (const PlanItem& item : items) {
        const auto* p = reinterpret_cast<const uint8_t*>(&item);
        b.insert(b.end(), p, p + sizeof item);
    }
    return b;
}

std::vector<PlanItem> plainItems() {
    std::vector<PlanItem> items = {makeItem(4, "KSEA", "Seattle", 47.45, -122.31, 433, 0),
                                   makeItem(3, "BTG", "Battle Ground", 45.8, -122.5, 6000, 116.6),
                                   makeItem(4, "KPDX", "Portland", 45.59, -122.6, 31, 0)};
    // Ground speed 150 everywhere and Speed 200 on the middle item tell which of the two the
    // reader took as Speed.
    for (PlanItem& p : items) p.GroundSpeed = 150;
    items[1].Speed = 200;
    return items;
}

TEST_F(PlanFileTest, PlainPlansAreConvertedInPlace) {
    struct Case {
        int32_t layout;
        std::vector<double> speeds;  // the first layout always takes the ground speed
    };
    const Case cases[] = {{135040, {150, 150, 150}}, {135041, {150, 200, 150}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        // Reading a plain plan delivers its items and rewrites the file in place in the current
        // format.
        krvtest::writeFile(path, plainFile(c.layout, plainItems()));
        FakeAircraft reader;
        ASSERT_EQ(readWith(reader), 0);
        ASSERT_EQ(namesOf(g_received), (std::vector<std::string>{"Seattle", "Battle Ground", "Portland"}));
        for (size_t i = 0; i < 3; ++i) EXPECT_EQ(+g_received[i].Speed, c.speeds[i]);
        EXPECT_NEAR(+g_received[1].Freq, 116.6, 1e-9);

        const Bytes file = krvtest::readFile(path);
        ASSERT_GE(file.size(), 128u);
        EXPECT_EQ(std::string(file.begin() + 1, file.begin() + 15), "Korvane V3 FPF");
        EXPECT_EQ(i32(file, 36), 10000);
        EXPECT_EQ(i32(file, 44), 3);
        // The file now carries the aircraft that was active at conversion.
        EXPECT_EQ(reader.setCalls, 1);
        EXPECT_TRUE(sameCraft(reader.active, craft.active));
        // Exactly one directory entry shows no temporary or backup file is left beside the plan.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    }
}

// A file that starts like a plain plan but ends inside its header holds no
// items: it opens as an empty plan and is rewritten in this format.
TEST_F(PlanFileTest, PlainPlansShorterThanTheirHeaderOpenEmptyAndAreConverted) {
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // Cut inside the 28-byte header of the second layout and the 8-byte header of the first, down
    // to its 4-byte layout value alone.
    Bytes second = plainFile(135041, {});
    second.resize(20);
    Bytes first = plainFile(135040, {});
    first.resize(6);
    const Case cases[] = {{"first layout, signature only", Bytes(first.begin(), first.begin() + 4)},
                          {"first layout, 6 bytes", first},
                          {"second layout, 20 bytes", second}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        krvtest::writeFile(path, c.bytes);
        const PlanItem leftover = makeItem(4, "KBFI", "Boeing Field", 47.5, -122.3, 21, 0);
        PlanAddItem(&leftover);
        FakeAircraft reader;
        // Such files count as read: no items are delivered and the plan stays empty.
        ASSERT_EQ(readWith(reader), kPlanFileRead);
        EXPECT_TRUE(g_received.empty());
        EXPECT_EQ(PlanGetCount(), 0);

        const Bytes file = krvtest::readFile(path);
        ASSERT_GE(file.size(), 128u);
        EXPECT_EQ(std::string(file.begin() + 1, file.begin() + 15), "Korvane V3 FPF");
        EXPECT_EQ(i32(file, 36), 10000);
        EXPECT_EQ(i32(file, 44), 0);
        EXPECT_EQ(reader.setCalls, 1);
        EXPECT_TRUE(sameCraft(reader.active, craft.active));
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    }
}

// ---- settings ----------------------------------------------------------------

struct SettingsValueGuard {
    // Runs at the end of the test even when an assertion stops it early, so later tests see the
    // default key and starting value again.
    ~SettingsValueGuard() {
        krv::Settings::Instance().deleteValue(krv::SettingsKey, kPlanFileKeyValue);
        krv::Settings::Instance().deleteValue(krv::SettingsKey, kPlanFileChecksumValue);
    }
};

TEST_F(PlanFileTest, KeyAndChecksumStartComeFromTheSettings) {
    SettingsValueGuard guard;
    krv::Settings& settings = krv::Settings::Instance();
    EXPECT_EQ(PlanFileKeysFromSettings().key, DefaultPlanFileKeys().key);
    EXPECT_EQ(PlanFileKeysFromSettings().checksumStart, DefaultPlanFileKeys().checksumStart);
    writeThreeItems();
    const std::vector<std::string> all = {"Alpha", "Bravo", "Charlie"};

    // Another starting value: no checksum agrees, nothing is read.
    ASSERT_TRUE(settings.writeInt(krv::SettingsKey, kPlanFileChecksumValue, 12345));
    FakeAircraft reader;
    ASSERT_EQ(readWith(reader), 0);
    EXPECT_TRUE(g_received.empty());
    EXPECT_EQ(reader.setCalls, 0);
    ASSERT_TRUE(settings.deleteValue(krv::SettingsKey, kPlanFileChecksumValue));

    // Another key: the blobs are sound but decipher to something else.
    Bytes otherKey(32, 0x5A);
    ASSERT_TRUE(settings.writeBinary(krv::SettingsKey, kPlanFileKeyValue, otherKey));
    ASSERT_EQ(readWith(reader), 0);
    // The checksums cover the enciphered bytes, so all three blobs pass and arrive, but their
    // texts decipher to other bytes.
    ASSERT_EQ(g_received.size(), 3u);
    EXPECT_NE(namesOf(g_received), all);

    // Written and read with the configured values, the plan comes back.
    ASSERT_TRUE(settings.writeInt(krv::SettingsKey, kPlanFileChecksumValue, -7));
    writeThreeItems();
    ASSERT_EQ(readWith(reader), 0);
    EXPECT_EQ(namesOf(g_received), all);

    // A key of the wrong length counts as absent.
    ASSERT_TRUE(settings.writeBinary(krv::SettingsKey, kPlanFileKeyValue, Bytes(31, 1)));
    EXPECT_EQ(PlanFileKeysFromSettings().key, DefaultPlanFileKeys().key);
}

// ---- write failures ----------------------------------------------------------

// Files may not grow past LIMIT bytes while it lives: writes beyond fail as on
// a full disk.
class FileSizeLimit {
public:
    // Lowers only the soft limit; with SIGXFSZ ignored, a write beyond it fails with EFBIG instead
    // of ending the process.
    explicit FileSizeLimit(rlim_t limit) {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit r = old_;
        r.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

// Capping files at the old file's size makes writing the larger realistic plan fail with EFBIG
// while the file keeps its old bytes and no temporary file remains. A missing directory gives
// ENOENT and is not created.
TEST_F(PlanFileTest, AFailedWriteIsReportedAndKeepsTheOldFile) {
    const Bytes good = writeThreeItems();
    loadPlan(realisticPlan());
    {
        FileSizeLimit limit(good.size());
        EXPECT_EQ(WritePlanFile(path.c_str(), PlanGetItem, &craft), EFBIG);
    }
    EXPECT_EQ(krvtest::readFile(path), good);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    const std::string nowhere = dir.file("missing/ROUTE.PLN");
    EXPECT_EQ(WritePlanFile(nowhere.c_str(), PlanGetItem, &craft), ENOENT);
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
}

// Writing through a symbolic link keeps the link and replaces the file it names; reading through
// the link then yields every item.
TEST_F(PlanFileTest, WritingThroughALinkReplacesTheFileItNames) {
    const std::string link = dir.file("LINK.PLN");
    krvtest::writeFile(path, {1, 2, 3});
    std::filesystem::create_symlink(path, link);
    loadPlan(realisticPlan());
    ASSERT_EQ(WritePlanFile(link.c_str(), PlanGetItem, &craft), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    ASSERT_EQ(readWith(craft), 0);
    EXPECT_EQ(g_received.size(), realisticPlan().size());
}

TEST_F(PlanFileTest, APlainPlanThatCannotBeConvertedIsStillRead) {
    const Bytes plain = plainFile(135040, plainItems());
    krvtest::writeFile(path, plain);
    FakeAircraft reader;
    {
        // With files capped at 100 bytes the conversion cannot be written, yet the items still
        // arrive, all with the first layout's ground speed, and the plain file stays as it was.
        FileSizeLimit limit(100);
        ASSERT_EQ(readWith(reader), 0);
    }
    EXPECT_EQ(namesOf(g_received), (std::vector<std::string>{"Seattle", "Battle Ground", "Portland"}));
    for (const PlanItem& item : g_received) EXPECT_EQ(+item.Speed, 150);
    EXPECT_EQ(krvtest::readFile(path), plain);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

}  // namespace
