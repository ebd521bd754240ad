// Reading dBase tables, deletion marks and pack, against tables made by the
// writer and by hand.
#include "dbftable.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

using krv::dbf::Date;
using krv::dbf::Field;
using krv::dbf::Table;

const std::vector<Field> kFields = {{"FLAG", 'L', 1, 0}, {"NAME", 'C', 8, 0}, {"VALUE", 'N', 6, 0}};
constexpr Date kDate{2003, 7, 21};

// A table written by hand: version byte 0x83 and a reserved byte set (as
// other writers leave them), fields ID (C 3) and N (N 4), the records given
// as their raw bytes, header count COUNT.
std::vector<uint8_t> handMadeTable(const std::vector<std::string>& records, uint32_t count) {
    std::vector<uint8_t> t(32 + 2 * 32 + 1, 0);
    t[0] = 0x83;
    t[1] = 99, t[2] = 12, t[3] = 31;
    std::memcpy(&t[4], &count, 4);
    t[8] = uint8_t(t.size()), t[9] = 0;
    t[10] = 8, t[11] = 0;  // 1 + 3 + 4
    t[29] = 0x57;          // language driver byte
    std::memcpy(&t[32], "ID", 2);
    t[32 + 11] = 'C', t[32 + 16] = 3;
    std::memcpy(&t[64], "N", 1);
    t[64 + 11] = 'N', t[64 + 16] = 4;
    t[96] = 0x0D;
    for (const std::string& r : records) t.insert(t.end(), r.begin(), r.end());
    t.push_back(0x1A);
    return t;
}

Table parsed(const std::vector<uint8_t>& bytes) {
    Table t;
    std::string why;
    EXPECT_TRUE(t.parse(bytes.data(), bytes.size(), &why)) << why;
    return t;
}

TEST(DbfTable, ReadsWhatTheWriterWroteAndWritesTheSameBytes) {
    krvtest::TempDir dir;
    krv::dbf::Writer w;
    ASSERT_TRUE(w.create(dir.file("w.dbf"), kFields, 2, kDate));
    ASSERT_TRUE(w.append({"T", "ALPHA", "12"}));
    ASSERT_TRUE(w.append({"", "BRAVO ONE", "-345"}));
    ASSERT_TRUE(w.finish());
    const std::vector<uint8_t> written = krvtest::readFile(dir.file("w.dbf"));

    Table t;
    ASSERT_TRUE(t.load(dir.file("w.dbf")));
    ASSERT_EQ(t.fields().size(), 3u);
    EXPECT_EQ(t.fields()[1].name, "NAME");
    EXPECT_EQ(t.fields()[1].type, 'C');
    EXPECT_EQ(t.fields()[2].length, 6);
    EXPECT_EQ(t.fieldIndex("value"), 2);
    EXPECT_EQ(t.fieldIndex("MISSING"), -1);
    ASSERT_EQ(t.recordCount(), 2u);
    EXPECT_EQ(t.text(0, 0), "T");
    EXPECT_EQ(t.text(0, 1), "ALPHA");
    EXPECT_EQ(t.raw(0, 1), "ALPHA   ");
    EXPECT_EQ(t.text(1, 1), "BRAVO ON");  // cut to its field
    EXPECT_EQ(t.raw(1, 2), "  -345");
    EXPECT_EQ(t.text(1, 2), "-345");
    EXPECT_FALSE(t.deleted(0) || t.deleted(1));
    EXPECT_EQ(t.raw(2, 0), "");  // no such record
    EXPECT_EQ(t.bytes(kDate), written);

    // A new table filled by append gives the writer's bytes too.
    Table made(kFields);
    made.append({"T", "ALPHA", "12"});
    made.append({"", "BRAVO ONE", "-345"});
    EXPECT_EQ(made.bytes(kDate), written);
}

TEST(DbfTable, DeletionMarksAndPack) {
    krvtest::TempDir dir;
    const std::string path = dir.file("p.dbf");
    Table t(kFields);
    for (const char* name : {"A", "B", "C", "D"}) t.append({"", name, "1"});
    t.setDeleted(1);
    t.setDeleted(3);
    t.setDeleted(3, false);  // undone
    t.setDeleted(9);         // no such record: nothing
    ASSERT_TRUE(t.save(path, kDate));

    Table back;
    ASSERT_TRUE(back.load(path));
    ASSERT_EQ(back.recordCount(), 4u);
    EXPECT_TRUE(back.deleted(1));
    EXPECT_FALSE(back.deleted(3));
    const size_t headerLength = 32 + 3 * 32 + 1, recordLength = 16;
    EXPECT_EQ(krvtest::readFile(path)[headerLength + recordLength], '*');  // record 1's flag

    EXPECT_EQ(back.pack(), 1u);
    ASSERT_TRUE(back.save(path, kDate));
    Table packed;
    ASSERT_TRUE(packed.load(path));
    ASSERT_EQ(packed.recordCount(), 3u);
    for (size_t r = 0; r < 3; ++r) {
        EXPECT_FALSE(packed.deleted(r));
        EXPECT_EQ(packed.text(r, 1), std::string(1, "ACD"[r]));
    }
    EXPECT_EQ(krvtest::readFile(path).size(), headerLength + 3 * recordLength + 1);
    EXPECT_EQ(packed.pack(), 0u);
}

TEST(DbfTable, KeepsOtherWritersHeaderBytes) {
    const std::vector<uint8_t> fixed = handMadeTable({" AB    7", "*XYZ1234"}, 2);
    Table t = parsed(fixed);
    ASSERT_EQ(t.recordCount(), 2u);
    EXPECT_EQ(t.text(0, 0), "AB");
    EXPECT_EQ(t.text(0, 1), "7");
    EXPECT_TRUE(t.deleted(1));
    EXPECT_EQ(t.text(1, 1), "1234");
    // Written back: only the date and the count change.
    std::vector<uint8_t> expected = fixed;
    expected[1] = 103, expected[2] = 7, expected[3] = 21;
    EXPECT_EQ(t.bytes(kDate), expected);
    t.pack();
    const std::vector<uint8_t> after = t.bytes(kDate);
    EXPECT_EQ(after[0], 0x83);
    EXPECT_EQ(after[29], 0x57);
    EXPECT_EQ(after[4], 1);
}

TEST(DbfTable, RecordCountAndTruncatedData) {
    // The header's count rules; records the data does not hold whole are not
    // read; a count below the data leaves the rest unread.
    const std::vector<std::string> recs = {" AAA   1", " BBB   2", " CCC   3"};
    struct Case {
        uint32_t count;
        size_t cut;  // bytes taken off the end (the end mark first)
        size_t expected;
    } cases[] = {{3, 0, 3}, {3, 1, 3}, {3, 2, 2}, {3, 9, 2}, {3, 10, 1}, {2, 0, 2}, {0, 0, 0}, {900, 0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "count " << c.count << " cut " << c.cut);
        std::vector<uint8_t> f = handMadeTable(recs, c.count);
        f.resize(f.size() - c.cut);
        EXPECT_EQ(parsed(f).recordCount(), c.expected);
    }
}

TEST(DbfTable, RefusesWhatIsNoTable) {
    const std::vector<uint8_t> good = handMadeTable({" AAA   1"}, 1);
    auto with = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> f = good;
        f[at] = value;
        return f;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"short header", std::vector<uint8_t>(good.begin(), good.begin() + 31)},
        {"header length beyond the file", with(9, 0x40)},
        {"header length below one descriptor", with(8, 32)},
        {"no end of descriptors", with(96, 0x20)},
        {"record length not the fields'", with(10, 9)},
        {"no fields", [&] {
             std::vector<uint8_t> f = good;
             f[32] = 0x0D;
             return f;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Table t;
        std::string why;
        EXPECT_FALSE(t.parse(c.bytes.data(), c.bytes.size(), &why));
        EXPECT_FALSE(why.empty());
        EXPECT_EQ(t.recordCount(), 0u);
        EXPECT_TRUE(t.bytes(kDate).empty());
    }
    // Every cut of a good table either reads or is refused, never more.
    for (size_t n = 0; n <= good.size(); ++n) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + n);
        Table t;
        if (t.parse(cut.data(), cut.size())) {
            EXPECT_LE(t.recordCount(), 1u);
        }
    }
}

TEST(DbfTable, FileErrors) {
    krvtest::TempDir dir;
    Table t;
    EXPECT_FALSE(t.load(dir.file("missing.dbf")));
    EXPECT_EQ(t.error(), ENOENT);
    krvtest::writeText(dir.file("junk.dbf"), "this is not a table at all, just text");
    EXPECT_FALSE(t.load(dir.file("junk.dbf")));
    EXPECT_EQ(t.error(), EBADMSG);
    EXPECT_FALSE(t.why().empty());

    Table made(kFields);
    EXPECT_FALSE(made.save(dir.file("no/such/folder.dbf")));
    EXPECT_EQ(made.error(), ENOENT);
    EXPECT_FALSE(Table().save(dir.file("nothing.dbf")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("nothing.dbf")));
}

}  // namespace
