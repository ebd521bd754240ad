/*
 * Tests how a plan is written to and read from disk through PlanSave and PlanRead. Each check
 * compares the saved bytes with files built by hand with plainFile and listRecord. Every test
 * starts from a freshly created plan with the variation entries cleared, and frees the plan
 * afterwards. fill adds numbered items made by item, and planItems reads the whole plan back for
 * byte comparison. The cases cover the round trip in the second layout, list records stored after
 * the items, in-place conversion of the first layout, damaged files, the 800-item cap and list
 * outputs that cannot be written.
 */
#include "filelimit.h"
#include "navengine.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <unistd.h>

namespace {

using krvtest::TempDir;

// Builds the same item for the same n, leaving Speed at 0 from zero-initialisation. For example, n
// = 3 gives a VOR at 41.5, -3.75 with Alt 3000, Id "P3", GroundSpeed 303 and LegDist 37.5.
PlanItem item(int n) {
    PlanItem p{};
    p.Type = n % 2 ? NAV_VOR : NAV_NDB;
    p.Lat = 40 + n * 0.5;
    p.Lon = -3 - n * 0.25;
    p.Alt = 1000 * n;
    std::snprintf(p.Id, sizeof p.Id, "P%d", n % 1000);
    std::snprintf(p.Name, sizeof p.Name, "POINT %d", n);
    p.GroundSpeed = 300 + n;
    p.LegDist = 12.5 * n;
    return p;
}

// Plain plan files written byte by byte. LAYOUT 135040 writes the 8-byte
// header, others the 28-byte one; without END the true end of the items is
// stored.
std::vector<uint8_t> plainFile(int32_t layout, const std::vector<PlanItem>& items,
                               const std::vector<uint8_t>& tail = {},
                               std::optional<int32_t> storedEnd = std::nullopt) {
    const int32_t header = layout == 135040 ? 8 : 28;
    // With no stored end given, the true end is used: for three items after the 28-byte header
    // that is 28 + 3 * sizeof(PlanItem).
    const int32_t end = storedEnd.value_or(header + int32_t(items.size() * sizeof(PlanItem)));
    std::vector<uint8_t> out(size_t(header), 0);
    std::memcpy(out.data(), &layout, 4);
    std::memcpy(out.data() + 4, &end, 4);
    // Only the 28-byte header gets this 1 at byte 8, and its other bytes stay zero, so PlanSave's
    // output must match that exactly.
    if (header == 28) out[8] = 1;
    for (const PlanItem& p : items) {
        // Items are copied as raw bytes, padding included, which is why sameBytes and the file
        // comparisons only work on items taken from the same source bytes.
        const auto* b = reinterpret_cast<const uint8_t*>(&p);
        out.insert(out.end(), b, b + sizeof p);
    }
    // Anything after the items, such as list records or junk, goes after the stored end, where
    // PlanRead looks for list records.
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

// A list record is the byte 1, the name's bytes and a terminating 0, so "a.bgl" becomes 01 'a' '.'
// 'b' 'g' 'l' 00.
std::vector<uint8_t> listRecord(const std::string& name) {
    std::vector<uint8_t> r{1};
    r.insert(r.end(), name.begin(), name.end());
    r.push_back(0);
    return r;
}

std::vector<PlanItem> planItems() {
    std::vector<PlanItem> out(static_cast<size_t>(PlanGetCount()));
    for (size_t i = 0; i < out.size(); ++i) PlanGetItem(&out[i], int(i));
    return out;
}

// memcmp also compares padding, so two items that are equal field by field can still differ here.
bool sameBytes(const PlanItem& a, const PlanItem& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class PlanFile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(PlanCreate(), nullptr);
        ClearMvItems();
    }
    void TearDown() override { PlanFree(); }

    static void fill(int n) {
        for (int i = 0; i < n; ++i) {
            PlanItem p = item(i);
            // A failed ASSERT inside this void helper only leaves fill; the test goes on running.
            ASSERT_EQ(PlanAddItem(&p), 1);
        }
    }
    TempDir dir;
};

TEST_F(PlanFile, SaveWritesTheSecondLayoutAndReadsBack) {
    fill(3);
    PlanItem flown = item(3);
    flown.Speed = 250;  // a speed of its own survives
    PlanAddItem(&flown);
    const auto saved = planItems();
    const std::string path = dir.file("plan.bin");
    ASSERT_EQ(PlanSave(path.c_str(), nullptr), 1);

    const auto bytes = krvtest::readFile(path);
    // The expected bytes come from the items read back from the plan, so whatever PlanAddItem
    // stored is what must appear in the file.
    std::vector<uint8_t> expected = plainFile(135041, saved);
    EXPECT_EQ(bytes, expected);

    PlanClear();
    ASSERT_EQ(PlanRead(path.c_str(), nullptr), 1);
    const auto read = planItems();
    ASSERT_EQ(read.size(), 4u);
    // Items 0 to 2 were stored with Speed 0, so they come back with their ground speed, while item
    // 3 must match byte for byte.
    for (size_t i = 0; i < 3; ++i) {
        PlanItem want = saved[i];
        want.Speed = want.GroundSpeed;  // a stored speed of 0 takes the ground speed
        EXPECT_TRUE(sameBytes(read[i], want)) << i;
    }
    EXPECT_TRUE(sameBytes(read[3], saved[3]));
}

TEST_F(PlanFile, EmptyPlanSavesAHeaderOnly) {
    const std::string path = dir.file("empty.bin");
    ASSERT_EQ(PlanSave(path.c_str(), nullptr), 1);
    EXPECT_EQ(krvtest::readFile(path), plainFile(135041, {}));
    ASSERT_EQ(PlanRead(path.c_str(), nullptr), 1);
    EXPECT_EQ(PlanGetCount(), 0);
}

TEST_F(PlanFile, FileListGoesIntoThePlanAndComesBackOut) {
    // The space in "b b.bgl" checks that a whole line is taken as one path.
    const std::string a = dir.file("a.bgl"), b = dir.file("b b.bgl");
    krvtest::writeText(a, "x");
    krvtest::writeText(b, "y");
    // Missing files, blank lines and folders are left out; CR LF lines count.
    krvtest::writeText(dir.file("list.txt"), a + "\n" + dir.file("missing.bgl") + "\n\n" +
                                                 dir.path().string() + "\n" + b + "\r\n");
    fill(2);
    const std::string path = dir.file("plan.bin");
    ASSERT_EQ(PlanSave(path.c_str(), dir.file("list.txt").c_str()), 1);
    auto list = listRecord(a);
    auto second = listRecord(b);
    list.insert(list.end(), second.begin(), second.end());
    // Only the two existing files become records, in the order of the list file.
    EXPECT_EQ(krvtest::readFile(path), plainFile(135041, planItems(), list));

    ASSERT_EQ(PlanRead(path.c_str(), dir.file("out.txt").c_str()), 1);
    EXPECT_EQ(PlanGetCount(), 2);
    // The output has one path per line, ending in LF, even where the list line ended in CR LF.
    EXPECT_EQ(krvtest::readText(dir.file("out.txt")), a + "\n" + b + "\n");
}

TEST_F(PlanFile, ListRecordsAmongJunkAndUnfinishedOnes) {
    // Junk bytes 7, 0, 9 and the stray 2 before the second record are skipped, and a trailing
    // "\x01third" with no terminating 0 is dropped, so only two names are written out.
    std::vector<uint8_t> tail{7, 0, 9};
    auto r = listRecord("first.bgl");
    tail.insert(tail.end(), r.begin(), r.end());
    tail.push_back(2);
    r = listRecord("second.bgl");
    tail.insert(tail.end(), r.begin(), r.end());
    const std::string unfinished = "\x01third";
    tail.insert(tail.end(), unfinished.begin(), unfinished.end());
    krvtest::writeFile(dir.file("p.bin"), plainFile(135041, {item(1)}, tail));
    ASSERT_EQ(PlanRead(dir.file("p.bin").c_str(), dir.file("out.txt").c_str()), 1);
    EXPECT_EQ(krvtest::readText(dir.file("out.txt")), "first.bgl\nsecond.bgl\n");
}

TEST_F(PlanFile, SaveFailuresAreReported) {
    fill(2);
    // The list cannot be read: nothing is written.
    const std::string path = dir.file("plan.bin");
    // An unreadable list makes PlanSave return 0 before the plan file is even created.
    EXPECT_EQ(PlanSave(path.c_str(), dir.file("nolist.txt").c_str()), 0);
    EXPECT_FALSE(krvtest::fs::exists(path));
    EXPECT_EQ(PlanSave(dir.file("no/such/folder/plan.bin").c_str(), nullptr), 0);
    // Writes to /dev/full fail, so a failed write is caught as well as a failed open; the check
    // runs only where that device exists.
    if (krvtest::fs::exists("/dev/full")) {
        EXPECT_EQ(PlanSave("/dev/full", nullptr), 0);
    }
}

TEST_F(PlanFile, FirstLayoutIsConvertedInPlace) {
    std::vector<PlanItem> items{item(0), item(1), item(2)};
    items[1].Speed = 180;  // the first layout's speeds are not kept
    const auto tail = listRecord("scenery.bgl");
    const std::string path = dir.file("old.bin");
    krvtest::writeFile(path, plainFile(135040, items, tail));

    ASSERT_EQ(PlanRead(path.c_str(), dir.file("out.txt").c_str()), 1);
    auto read = planItems();
    ASSERT_EQ(read.size(), 3u);
    // After conversion every item's Speed is its GroundSpeed, whatever the first layout held.
    for (auto& p : items) p.Speed = p.GroundSpeed;
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(+read[i].Speed, +read[i].GroundSpeed);
        EXPECT_TRUE(sameBytes(read[i], items[i])) << i;
    }
    // The file now holds the second layout, its list kept.
    EXPECT_EQ(krvtest::readFile(path), plainFile(135041, items, tail));
    EXPECT_EQ(krvtest::readText(dir.file("out.txt")), "scenery.bgl\n");
    PlanClear();
    // Reading the rewritten file again proves that the second layout it now holds is accepted.
    ASSERT_EQ(PlanRead(path.c_str(), nullptr), 1);
    EXPECT_EQ(PlanGetCount(), 3);
}

TEST_F(PlanFile, FirstLayoutThatCannotBeRewrittenStillLoads) {
    const auto bytes = plainFile(135040, {item(0), item(1)});
    const std::string path = dir.file("old.bin");
    krvtest::writeFile(path, bytes);
    // The disk is full (a file size limit makes every new file stop after
    // a few bytes), so the rewrite fails half-way.
    const krvtest::LimitedRun run = krvtest::RunWithFileSizeLimit(64, [&](std::string& text) {
        const int read = PlanRead(path.c_str(), nullptr);
        text = std::to_string(read) + " " + std::to_string(PlanGetCount());
        return 0;
    });
    // "1 2" means PlanRead returned 1 and loaded both items although the rewrite could not finish.
    EXPECT_EQ(run.text, "1 2");
    // The old file is left byte for byte as it was, and the directory holds nothing but old.bin,
    // so no partly written file remains.
    EXPECT_EQ(krvtest::readFile(path), bytes);
    EXPECT_EQ(std::distance(krvtest::fs::directory_iterator(dir.path()), {}), 1);
}

TEST_F(PlanFile, DamagedAndForeignFiles) {
    const std::vector<PlanItem> three{item(0), item(1), item(2)};
    const auto whole = plainFile(135041, three);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int result;
        int count;
    } cases[] = {
        {"last item cut short", {whole.begin(), whole.end() - 10}, 1, 2},
        {"end offset past the file", plainFile(135041, three, {}, 1000000), 1, 3},
        {"end offset inside the header", plainFile(135041, three, {}, 3), 1, 0},
        {"negative end offset", plainFile(135041, three, {}, -6), 1, 0},
        {"end offset inside an item", plainFile(135041, three, {}, 28 + 197 + 100), 1, 1},
        {"header cut short", {whole.begin(), whole.begin() + 20}, 0, 0},
        {"first layout header cut short", {0x80, 0x0F, 0x02, 0x00, 1}, 0, 0},
        {"foreign signature", plainFile(135042, three), 0, 0},
        {"three bytes", {0x81, 0x0F, 0x02}, 0, 0},
        {"empty", {}, 0, 0},
    };
    for (const auto& c : cases) {
        // Starting each case with four items shows that PlanRead replaces the plan: every failing
        // case ends with a count of 0.
        fill(4);  // whatever was there goes
        krvtest::writeFile(dir.file("p.bin"), c.bytes);
        EXPECT_EQ(PlanRead(dir.file("p.bin").c_str(), nullptr), c.result) << c.what;
        EXPECT_EQ(PlanGetCount(), c.count) << c.what;
        PlanClear();
    }
    fill(1);
    // A file that cannot be opened also empties the plan that was there before.
    EXPECT_EQ(PlanRead(dir.file("missing.bin").c_str(), nullptr), 0);
    EXPECT_EQ(PlanGetCount(), 0);
}

TEST_F(PlanFile, ReadTakesAtMost800Items) {
    // The file holds 805 copies; PlanRead keeps the first 800 and still reports success.
    std::vector<PlanItem> many(805, item(1));
    krvtest::writeFile(dir.file("big.bin"), plainFile(135041, many));
    EXPECT_EQ(PlanRead(dir.file("big.bin").c_str(), nullptr), 1);
    EXPECT_EQ(PlanGetCount(), 800);
}

TEST_F(PlanFile, ListOutputThatCannotBeCreated) {
    krvtest::writeFile(dir.file("p.bin"), plainFile(135041, {item(1)}));
    // A list output that cannot be created gives 2, unlike the 0 returned when the plan itself
    // cannot be read.
    EXPECT_EQ(PlanRead(dir.file("p.bin").c_str(), dir.file("no/folder/out.txt").c_str()), 2);
    if (krvtest::fs::exists("/dev/full")) {
        krvtest::writeFile(dir.file("q.bin"), plainFile(135041, {item(1)}, listRecord("x.bgl")));
        EXPECT_EQ(PlanRead(dir.file("q.bin").c_str(), "/dev/full"), 2);
    }
}

}  // namespace
