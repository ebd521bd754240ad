/*
 * Tests SID and STAR procedure files. SaveAsSidStar writes the plan's inner items into a file of a
 * given kind. InsertSidStar reads a file back into the current plan, and HasSid, HasStar, ClearSid
 * and ClearStar inspect or remove what was inserted. Other cases cover refused and damaged files
 * and the in-place conversion of an older record layout. SetUp makes a navaid array of 10 and an
 * empty plan; route builds a plan of two type-4 ends with a VOR, an NDB and a fix between them.
 */
#include "navengine.h"
#include "cachegen.h"
#include "navitems.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include "packedcopy.h"

namespace {

PlanItem item(int type, const char* id, double lat, double lon) { return krvtest::planItem(type, id, lat, lon); }

std::vector<int> types() {
    std::vector<int> t;
    for (int i = 0; i < PlanGetCount(); ++i) {
        PlanItem p;
        PlanGetItem(&p, i);
        t.push_back(p.Type);
    }
    return t;
}

class Procedures : public ::testing::Test {
protected:
    void SetUp() override {
        InitBglArray(10);
        PlanCreate();
        PlanClear();
    }
    void TearDown() override { PlanFree(); }
    void plan(std::vector<PlanItem> items) {
        PlanClear();
        for (auto& p : items) PlanAddItem(&p);
    }
    void route() {
        // The three inner items carry distinct values so each field can be checked after the save
        // and reinsert round trip.
        PlanItem vor = item(3, "VOR", 47.1, -122.1), ndb = item(1, "NDB", 47.2, -122.2), fix = item(9, "FIX", 47.3, -122.3);
        vor.Freq = 113.90;
        vor.MagDev = -15;
        vor.Speed = 180;
        vor.Range = 130;
        vor.Alt = 5000;
        ndb.Freq = 344.5;
        fix.Range = 40;
        plan({item(4, "KAAA", 47, -122), vor, ndb, fix, item(4, "KBBB", 48, -123)});
    }
    krvtest::TempDir dir;
};

TEST_F(Procedures, SaveAndInsertSidAndStar) {
    route();
    ASSERT_EQ(SaveAsSidStar(dir.file("a.SID").c_str(), 1, "my departure"), 1);
    ASSERT_EQ(SaveAsSidStar(dir.file("a.STA").c_str(), 2, nullptr), 1);
    auto sid = krvtest::readFile(dir.file("a.SID"));
    // The file is a 128-byte header plus one 80-byte record per inner item; the two type-4 ends
    // are not saved, which leaves 3 records.
    ASSERT_EQ(sid.size(), 128u + 3 * 80u);
    EXPECT_EQ(sid[6], 1);
    int32_t count, t0, t1, t2;
    // Byte 6 holds the kind (1 for SID, 2 for STAR), the record count is at offset 8, and each
    // record starts with its type.
    std::memcpy(&count, &sid[8], 4);
    std::memcpy(&t0, &sid[128], 4);
    std::memcpy(&t1, &sid[208], 4);
    std::memcpy(&t2, &sid[288], 4);
    EXPECT_EQ(count, 3);
    // As a SID, types 3, 1 and 9 are saved as 15, 16 and 17; as a STAR the first becomes 20.
    EXPECT_EQ(std::vector<int>({t0, t1, t2}), std::vector<int>({15, 16, 17}));
    int32_t fixRange;
    std::memcpy(&fixRange, &sid[288 + 60], 4);
    // The fix was given Range 40, yet its saved range at record offset 60 is 0.
    EXPECT_EQ(fixRange, 0);
    auto star = krvtest::readFile(dir.file("a.STA"));
    EXPECT_EQ(star[6], 2);
    std::memcpy(&t0, &star[128], 4);
    EXPECT_EQ(t0, 20);

    plan({item(4, "KAAA", 47, -122), item(4, "KBBB", 48, -123)});
    ASSERT_EQ(InsertSidStar(dir.file("a.SID").c_str()), 1);
    EXPECT_EQ(types(), std::vector<int>({4, 15, 16, 17, 4}));
    PlanItem vor, ndb;
    PlanGetItem(&vor, 1);
    PlanGetItem(&ndb, 2);
    EXPECT_NEAR(vor.Freq, 113.90, 1e-9);
    EXPECT_NEAR(ndb.Freq, 344.5, 1e-9);
    EXPECT_EQ(copyOf(vor.Speed), 180);
    // The MagDev of -15 comes back as 345, and the latitude only to within 2e-5.
    EXPECT_EQ(copyOf(vor.MagDev), 345);
    EXPECT_EQ(copyOf(vor.Alt), 5000);
    EXPECT_EQ(copyOf(vor.Range), 130);
    EXPECT_STREQ(vor.Id, "VOR");
    EXPECT_NEAR(vor.Lat, 47.1, 2e-5);
    EXPECT_EQ(HasSid(), 1);
    EXPECT_EQ(HasStar(), 0);

    ASSERT_EQ(InsertSidStar(dir.file("a.STA").c_str()), 1);
    // The STAR goes in just before the last item, after the SID that was already there.
    EXPECT_EQ(types(), std::vector<int>({4, 15, 16, 17, 20, 21, 22, 4}));
    EXPECT_EQ(HasSidStar(), 1);
    ClearSid();
    EXPECT_EQ(types(), std::vector<int>({4, 20, 21, 22, 4}));
    ClearStar();
    EXPECT_EQ(types(), std::vector<int>({4, 4}));
    EXPECT_EQ(HasSidStar(), 0);

    // An empty plan takes the procedure at 0.
    PlanClear();
    // With no end items, the STAR's items make up the whole plan.
    ASSERT_EQ(InsertSidStar(dir.file("a.STA").c_str()), 1);
    EXPECT_EQ(types(), std::vector<int>({20, 21, 22}));
}

TEST_F(Procedures, RefusedFiles) {
    plan({item(4, "KAAA", 47, -122), item(4, "KBBB", 48, -123)});
    EXPECT_EQ(InsertSidStar(dir.file("missing.SID").c_str()), 0);
    krvtest::writeText(dir.file("short.SID"), std::string(100, 'x'));
    // Result codes: 0 for a missing file, 3 for one shorter than the header, 4 for a database
    // cache (kind byte 0) or a file with a changed first byte. The plan keeps its 2 items in every
    // case.
    EXPECT_EQ(InsertSidStar(dir.file("short.SID").c_str()), 3);
    auto cache = krvtest::cacheHeader();  // kind byte 0: a database, no procedure
    krvtest::writeFile(dir.file("db.SID"), cache);
    EXPECT_EQ(InsertSidStar(dir.file("db.SID").c_str()), 4);
    cache[0] ^= 0xFF;
    cache[6] = 1;
    krvtest::writeFile(dir.file("foreign.SID"), cache);
    EXPECT_EQ(InsertSidStar(dir.file("foreign.SID").c_str()), 4);
    EXPECT_EQ(PlanGetCount(), 2);
    // A header that counts more records than the file holds.
    auto lying = krvtest::cacheHeader();
    lying[6] = 2;
    const int32_t many = 0x7FFFFFFF;
    std::memcpy(&lying[8], &many, 4);
    krvtest::appendRecord(lying, {21, krvtest::rawLat(47.5), krvtest::rawLon(-122.5), 0, 0x3445, "AB", "ABBEY"});
    krvtest::writeFile(dir.file("lying.STA"), lying);
    // The header claims 0x7FFFFFFF records, but only the one record present is inserted.
    EXPECT_EQ(InsertSidStar(dir.file("lying.STA").c_str()), 1);
    EXPECT_EQ(types(), std::vector<int>({4, 21, 4}));
    EXPECT_EQ(SaveAsSidStar((dir.file("nofolder") + "/x.SID").c_str(), 1, ""), 0);
}

TEST_F(Procedures, OldLayoutIsConvertedInPlace) {
    // The old layout has a 104-byte header, with its signature at 0, the kind at byte 64 and the
    // count at 68, followed by 73-byte records.
    std::vector<uint8_t> old(104, 0);
    const uint32_t sig = 0x0089831F;
    std::memcpy(old.data(), &sig, 4);
    old[64] = 1;
    const int32_t count = 2;
    std::memcpy(&old[68], &count, 4);
    // Each record holds the type at 0, the id at 4 and 10, the frequency at 41, latitude and
    // longitude at 45 and 49, the altitude at 53 and the speed at 65.
    auto rec = [&](int32_t type, const char* id, double lat, double lon, uint32_t freq, int32_t speed) {
        std::vector<uint8_t> r(73, 0);
        std::memcpy(&r[0], &type, 4);
        std::memcpy(&r[4], id, std::strlen(id));
        std::memcpy(&r[10], id, std::strlen(id));
        std::memcpy(&r[41], &freq, 4);
        // Degrees are scaled by 40007000 / 360 and truncated, so 47.25 becomes 5250918. The later
        // 1e-4 tolerance covers that truncation.
        const int32_t la = int32_t(lat * 40007000.0 / 360.0), lo = int32_t(lon * 40007000.0 / 360.0);
        std::memcpy(&r[45], &la, 4);
        std::memcpy(&r[49], &lo, 4);
        const int32_t alt = 3000;
        std::memcpy(&r[53], &alt, 4);
        std::memcpy(&r[65], &speed, 4);
        old.insert(old.end(), r.begin(), r.end());
    };
    rec(15, "OLDV", 47.25, -122.5, 0x01139000, 200);
    rec(16, "OLDN", 47.5, -122.75, 0x00003445, 0);
    krvtest::writeFile(dir.file("old.SID"), old);
    plan({item(4, "KAAA", 47, -122), item(4, "KBBB", 48, -123)});
    ASSERT_EQ(InsertSidStar(dir.file("old.SID").c_str()), 1);
    EXPECT_EQ(types(), std::vector<int>({4, 15, 16, 4}));
    PlanItem v;
    PlanGetItem(&v, 1);
    EXPECT_STREQ(v.Id, "OLDV");
    EXPECT_NEAR(v.Lat, 47.25, 1e-4);
    EXPECT_NEAR(v.Lon, -122.5, 1e-4);
    EXPECT_NEAR(v.Freq, 113.90, 1e-9);
    EXPECT_EQ(copyOf(v.Speed), 200);
    EXPECT_EQ(copyOf(v.Alt), 3000);
    auto now = krvtest::readFile(dir.file("old.SID"));
    // After reading, the file has been rewritten in the new layout: 128 + 2 * 80 bytes, header
    // bytes 4 and 5 set to 2 and 6, and the kind still 1.
    ASSERT_EQ(now.size(), 128u + 2 * 80u);
    EXPECT_EQ(now[4], 2);
    EXPECT_EQ(now[5], 6);
    EXPECT_EQ(now[6], 1);
}

}  // namespace
