// Saving and inserting procedure files through the commands' rules: what is
// refused before the plan changes, and saving whole or not at all.
#include "sidstar.h"

#include "cachegen.h"
#include "navitems.h"
#include "packedcopy.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Collects each plan item's Type, read through copyOf, in plan order, so one assertion can check
// the whole shape of the plan.
std::vector<int> planTypes() {
    std::vector<int> t;
    for (int i = 0; i < PlanGetCount(); ++i) {
        PlanItem p;
        PlanGetItem(&p, i);
        t.push_back(copyOf(p.Type));
    }
    return t;
}

class ProcedureFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The static initializer runs once per test program: the nav item array and the plan are
        // set up on the first SetUp only. Every test after that starts from an emptied plan.
        static const bool ready = [] {
            InitBglArray(16);
            PlanCreate();
            return true;
        }();
        (void)ready;
        PlanClear();
    }
    void TearDown() override { PlanClear(); }
    void plan(const std::vector<PlanItem>& items) {
        PlanClear();
        // ASSERT_EQ inside this void helper ends only the helper when an add fails; the test
        // itself goes on with a partial plan.
        for (const PlanItem& p : items) ASSERT_EQ(PlanAddItem(&p), 1);
    }
    void twoAirports() {
        plan({krvtest::planItem(NAV_APT, "KAAA", 47, -122), krvtest::planItem(NAV_APT, "KBBB", 48, -123)});
    }
    // A procedure file of KIND holding one fix, written byte by byte.
    std::string procedureFile(const char* name, int kind) {
        // Byte 6 of the header holds the kind and bytes 8 to 11 the record count. The record type
        // is 17 for a SID file and 22 for a STAR file, and these come back in the plan as
        // NAV_SID_FIX and NAV_STAR_FIX.
        auto bytes = krvtest::cacheHeader();
        bytes[6] = uint8_t(kind);
        const int32_t count = 1;
        std::memcpy(&bytes[8], &count, 4);
        krvtest::appendRecord(bytes, {kind == 1 ? 17 : 22, krvtest::rawLat(47.5), krvtest::rawLon(-122.5), 0, 0,
                                      "FX", "FIX"});
        const std::string path = dir.file(name);
        krvtest::writeFile(path, bytes);
        return path;
    }
    krvtest::TempDir dir;
};

TEST_F(ProcedureFiles, InsertRefusesBeforeThePlanChanges) {
    const std::string sid = procedureFile("a.SID", 1), star = procedureFile("a.STA", 2);
    // 200 bytes of text cover a whole 128-byte header, so the file is read and then refused as no
    // Sid/Star file. The 100-byte file ends inside the header and gives a read error instead.
    krvtest::writeText(dir.file("text.SID"), std::string(200, 'x'));
    krvtest::writeText(dir.file("short.SID"), std::string(100, 'x'));
    auto db = krvtest::cacheHeader();  // a database: kind byte 0
    krvtest::writeFile(dir.file("db.SID"), db);
    const struct {
        const char* what;
        std::string file;
        int kind;
        std::string message;
    } cases[] = {
        {"a STAR file through Insert Sid", star, sidstar::KindSid, "This file holds a STAR, not a SID: " + star},
        {"a SID file through Insert Star", sid, sidstar::KindStar, "This file holds a SID, not a STAR: " + sid},
        {"no procedure file", dir.file("text.SID"), sidstar::KindSid,
         "This is not a Sid/Star file: " + dir.file("text.SID")},
        {"a database", dir.file("db.SID"), sidstar::KindSid, "This is not a Sid/Star file: " + dir.file("db.SID")},
        {"shorter than a header", dir.file("short.SID"), sidstar::KindSid, "Read error on " + dir.file("short.SID")},
        {"missing", dir.file("missing.SID"), sidstar::KindSid, "Could not open " + dir.file("missing.SID")},
    };
    // Each case starts from the two airports. The plan must still be exactly those two after the
    // refusal, which shows the message comes before anything is inserted or removed.
    for (const auto& c : cases) {
        twoAirports();
        EXPECT_EQ(sidstar::InsertProcedure(c.file, c.kind), c.message) << c.what;
        EXPECT_EQ(planTypes(), (std::vector<int>{NAV_APT, NAV_APT})) << c.what;
    }

    // A plan that holds a procedure of the kind refuses a second one.
    twoAirports();
    // The SID goes in behind the departure and the STAR in front of the destination, giving APT,
    // SID FIX, STAR FIX, APT.
    ASSERT_EQ(sidstar::InsertProcedure(sid, sidstar::KindSid), "");
    ASSERT_EQ(sidstar::InsertProcedure(star, sidstar::KindStar), "");
    EXPECT_EQ(planTypes(), (std::vector<int>{NAV_APT, NAV_SID_FIX, NAV_STAR_FIX, NAV_APT}));
    EXPECT_EQ(sidstar::InsertProcedure(sid, sidstar::KindSid),
              "This flight plan has a SID already. Please clear existing SID first");
    EXPECT_EQ(sidstar::InsertProcedure(star, sidstar::KindStar),
              "This flight plan has a STAR already. Please clear existing STAR first");
    // Both refusals leave the plan at its four items.
    EXPECT_EQ(PlanGetCount(), 4);
}

TEST_F(ProcedureFiles, FileKindsOfBothLayouts) {
    EXPECT_EQ(sidstar::ProcedureFileKind(procedureFile("a.SID", 1)), 1);
    EXPECT_EQ(sidstar::ProcedureFileKind(procedureFile("a.STA", 2)), 2);
    // A file of the other layout: 104 zero bytes, the signature in the first four bytes and the
    // kind at byte 64.
    std::vector<uint8_t> old(104, 0);
    const uint32_t signature = 0x0089831F;
    std::memcpy(old.data(), &signature, 4);
    old[64] = 2;
    krvtest::writeFile(dir.file("old.STA"), old);
    EXPECT_EQ(sidstar::ProcedureFileKind(dir.file("old.STA")), 2);
    old.resize(70);  // ends before its kind byte
    krvtest::writeFile(dir.file("cut.STA"), old);
    // A cut file and a missing one both report kind 0, as a file that is no procedure does.
    EXPECT_EQ(sidstar::ProcedureFileKind(dir.file("cut.STA")), 0);
    EXPECT_EQ(sidstar::ProcedureFileKind(dir.file("missing.SID")), 0);
}

TEST_F(ProcedureFiles, SavingReplacesTheFileWholeOrNotAtAll) {
    plan({krvtest::planItem(NAV_APT, "KAAA", 47, -122), krvtest::planItem(NAV_VOR, "VOR", 47.1, -122.1),
          krvtest::planItem(NAV_FIX, "FIX", 47.2, -122.2), krvtest::planItem(NAV_APT, "KBBB", 48, -123)});
    const std::string path = dir.file("dep.SID");
    // The target already holds 1000 bytes of text, so the exact size checked below shows the file
    // was replaced and not written into.
    krvtest::writeText(path, std::string(1000, 'o'));
    ASSERT_EQ(sidstar::SaveProcedure(path, sidstar::KindSid, "runway 16"), 0);
    const auto bytes = krvtest::readFile(path);
    // Of the four plan items, only the VOR and the FIX item are stored; the airports are not. That
    // gives a 128-byte header plus 2 records of 80 bytes, 288 bytes in all.
    ASSERT_EQ(bytes.size(), 128u + 2 * 80u);
    EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[24]), "runway 16");
    // Only dep.SID is in the folder after the save, so no side file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator{}),
              1);

    // A missing parent folder gives the errno value ENOENT, and the folder is not made.
    EXPECT_EQ(sidstar::SaveProcedure(dir.file("missing/x.SID"), sidstar::KindSid, ""), ENOENT);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing"));
    // A comment longer than the header's room is cut to 59 characters.
    ASSERT_EQ(sidstar::SaveProcedure(path, sidstar::KindStar, std::string(80, 'c')), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&krvtest::readFile(path)[24])), std::string(59, 'c'));
}

}  // namespace
