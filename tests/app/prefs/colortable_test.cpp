// The colour combinations table: its fields, the swapped ILS/VOR fields,
// names, replacing and packing, and tables it must not touch.
#include "map/colortable.h"

#include "settings.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include "packedcopy.h"

namespace {

using krv::dbf::Field;
using krv::dbf::Table;

// The fields a colour table has, in order.
const std::vector<Field> kTableFields = [] {
    // Each record has a 1-wide logical ACTIVE, a 60-wide text NAME and 26 numeric fields 10 wide.
    // With the deletion flag that makes 1 + 1 + 60 + 260 = 322 bytes, the size the pack test
    // expects to lose.
    std::vector<Field> f = {{"ACTIVE", 'L', 1, 0}, {"NAME", 'C', 60, 0}};
    // The order matters: the first test compares the created file against this list position by
    // position.
    for (const char* n : {"MAPCOAST", "GRID", "ILS", "VOR", "APTZONE", "ATIS", "IM", "MM", "OM", "FIXES", "CENTERS",
                          "GRID_T", "VOR_T", "ILS_T", "ATIS_T", "CENTERS_T", "FIXES_T", "MAP_BACK", "NDB", "NDB_T",
                          "APT_T", "FPATH", "FPLAN_T", "EARTH", "JROUTE", "VAWY"})
        f.push_back({n, 'N', 10, 0});
    return f;
}();

// A set whose every colour differs: slot i holds 0x010101 * (i + 1).
ColorSet distinctColors() {
    ColorSet set;
    // ColorSlots holds a pointer to a member for each slot. Slot 0 gets 0x010101, slot 1 gets
    // 0x020202, and so on, so a value written to the wrong field shows up as a mismatch.
    for (size_t i = 0; i < ColorSlots.size(); ++i) set.*ColorSlots[i].member = TColor(0x010101 * (i + 1));
    return set;
}

// Looks the column up by name, so the checks do not depend on where a field sits in the record.
std::string fieldText(const Table& t, size_t record, const char* field) {
    return std::string(t.text(record, size_t(t.fieldIndex(field))));
}

// Each test gets its own temporary folder; the table file does not exist until a test opens it.
class ColorTableTest : public ::testing::Test {
protected:
    krvtest::TempDir dir;
    std::string path = dir.file("Colors.Dbf");
};

TEST_F(ColorTableTest, CreatedWithItsFieldsOnFirstUse) {
    ColorTable t;
    // Opening a missing file creates it. errorText is streamed so a failure says why.
    ASSERT_TRUE(t.open(path)) << t.errorText();
    EXPECT_TRUE(t.names().empty());
    Table file;
    ASSERT_TRUE(file.load(path));
    ASSERT_EQ(file.fields().size(), kTableFields.size());
    for (size_t i = 0; i < kTableFields.size(); ++i) {
        SCOPED_TRACE(kTableFields[i].name);
        EXPECT_EQ(file.fields()[i].name, kTableFields[i].name);
        EXPECT_EQ(file.fields()[i].type, kTableFields[i].type);
        EXPECT_EQ(file.fields()[i].length, kTableFields[i].length);
        EXPECT_EQ(file.fields()[i].decimals, 0);
    }
    EXPECT_EQ(file.recordCount(), 0u);
}

TEST_F(ColorTableTest, IlsFieldHoldsTheVorColourAndVorTheIls) {
    ColorTable t;
    ASSERT_TRUE(t.open(path));
    ColorSet set = distinctColors();
    // These two differ from every other slot, so swapping ILS and VOR is the only way the next
    // checks can pass.
    set.IlsColor = 0x445566;
    set.VorColor = 0x112233;
    ASSERT_TRUE(t.store("night", set));
    Table file;
    ASSERT_TRUE(file.load(path));
    ASSERT_EQ(file.recordCount(), 1u);
    // The name is kept in upper case.
    EXPECT_EQ(fieldText(file, 0, "NAME"), "NIGHT");
    EXPECT_EQ(fieldText(file, 0, "ILS"), std::to_string(0x112233));
    EXPECT_EQ(fieldText(file, 0, "VOR"), std::to_string(0x445566));
    // The others hold what their names say.
    EXPECT_EQ(fieldText(file, 0, "MAPCOAST"), std::to_string(set.MapColor));
    EXPECT_EQ(fieldText(file, 0, "ILS_T"), std::to_string(set.IlsTextColor));
    EXPECT_EQ(fieldText(file, 0, "VOR_T"), std::to_string(set.VorTextColor));
    EXPECT_EQ(fieldText(file, 0, "MAP_BACK"), std::to_string(set.MapBackGroundColor));
    EXPECT_EQ(fieldText(file, 0, "JROUTE"), std::to_string(set.JRoutesColor));
    EXPECT_EQ(fieldText(file, 0, "VAWY"), std::to_string(set.VawyColor));
    // Storing leaves the ACTIVE flag blank.
    EXPECT_EQ(fieldText(file, 0, "ACTIVE"), "");

    // Loading reads them back the same way, all 26.
    ColorSet back = DefaultColorSet;
    // The target starts from the defaults, so a slot that load skipped would make the byte
    // comparison fail.
    t.load(t.find("NIGHT"), back);
    EXPECT_EQ(std::memcmp(&back, &set, sizeof set), 0);

    // A table another program wrote in the same form.
    krv::dbf::Writer w;
    // Writes the file directly with the same field list, then appends one record and finishes it.
    ASSERT_TRUE(w.create(dir.file("other.dbf"), kTableFields, 1, krv::dbf::today()));
    // Indexes follow kTableFields: 0 ACTIVE, 1 NAME, 2 MAPCOAST, 3 GRID, 4 ILS, 5 VOR.
    std::vector<std::string> values(kTableFields.size(), "0");
    values[0] = "F";
    values[1] = "OTHER";
    values[4] = "1";  // ILS
    values[5] = "2";  // VOR
    ASSERT_TRUE(w.append(values));
    ASSERT_TRUE(w.finish());
    ColorTable other;
    ASSERT_TRUE(other.open(dir.file("other.dbf")));
    ColorSet loaded = DefaultColorSet;
    other.load(other.find("OTHER"), loaded);
    // The 1 stored under ILS arrives in VorColor, the swap working in the read direction too.
    EXPECT_EQ(copyOf(loaded.VorColor), 1);
    EXPECT_EQ(copyOf(loaded.IlsColor), 2);
    EXPECT_EQ(copyOf(loaded.MapColor), 0);
}

TEST_F(ColorTableTest, NamesAreStoredInUpperCaseAndFoundWhateverTheCase) {
    ColorTable t;
    ASSERT_TRUE(t.open(path));
    // Surrounding spaces are dropped and letters are upper-cased, including the Latin-1 ones (\xe9
    // becomes \xc9).
    ASSERT_TRUE(t.store("  Dusk \xe9t\xe9 ", DefaultColorSet));  // Latin-1 "été"
    const std::string longName(70, 'x');
    // A 70-character name is cut to the 60 that NAME holds.
    ASSERT_TRUE(t.store(longName, DefaultColorSet));
    EXPECT_EQ(t.names(), (std::vector<std::string>{"DUSK \xc9T\xc9", std::string(60, 'X')}));
    EXPECT_EQ(t.find("dusk \xe9t\xe9"), 0);
    EXPECT_EQ(t.find("DUSK \xc9T\xc9"), 0);
    // find cuts its argument the same way, so any name sharing the first 60 characters matches.
    EXPECT_EQ(t.find(longName + "yz"), 1);  // the same 60 characters
    // A prefix is no match; find gives -1 when nothing matches.
    EXPECT_EQ(t.find("DUSK"), -1);
    // Trimming takes the tab as well as spaces. The bytes \xff and \xf7 come through upper-casing
    // unchanged.
    EXPECT_EQ(ColorCombinationName("\t a\xff\xf7 "), "A\xff\xf7");
}

TEST_F(ColorTableTest, ReplacingMarksTheOldRecordAndPackRemovesIt) {
    ColorTable t;
    ASSERT_TRUE(t.open(path));
    ColorSet first = DefaultColorSet, second = DefaultColorSet;
    first.GridColor = 1;
    second.GridColor = 2;
    ASSERT_TRUE(t.store("A", first));
    ASSERT_TRUE(t.store("B", first));
    // The third argument is the index of the record being replaced. That record is marked deleted
    // and the new one appended, which is why the names come out as B then A, with three records
    // counted.
    ASSERT_TRUE(t.store("A", second, t.find("a")));
    EXPECT_EQ(t.names(), (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(t.table().recordCount(), 3u);
    EXPECT_TRUE(t.table().deleted(0));
    ColorSet loaded = DefaultColorSet;
    t.load(t.find("A"), loaded);
    EXPECT_EQ(copyOf(loaded.GridColor), 2);

    // Taken before the pack, so the shrink can be measured.
    const size_t before = krvtest::readFile(path).size();
    ASSERT_TRUE(t.pack());
    Table file;
    ASSERT_TRUE(file.load(path));
    ASSERT_EQ(file.recordCount(), 2u);
    EXPECT_FALSE(file.deleted(0) || file.deleted(1));
    EXPECT_EQ(fieldText(file, 0, "NAME"), "B");
    // 322 bytes: the deletion flag, ACTIVE, the 60-wide NAME and 26 numeric fields of 10.
    EXPECT_EQ(krvtest::readFile(path).size(), before - (1 + 1 + 60 + 26 * 10));  // one record less
}

TEST_F(ColorTableTest, ColoursOfEveryValueComeBackAndEmptyFieldsKeepTheLabel) {
    ColorTable t;
    ASSERT_TRUE(t.open(path));
    ColorSet odd = DefaultColorSet;
    odd.MapColor = TColor(0x80000005);  // a colour with the top bit set
    // Values outside the positive range must still survive the trip through 10-character numeric
    // text.
    odd.GridColor = -1;
    ASSERT_TRUE(t.store("odd", odd));
    ColorSet back = DefaultColorSet;
    t.load(t.find("ODD"), back);
    EXPECT_EQ(copyOf(back.MapColor), TColor(0x80000005));
    EXPECT_EQ(copyOf(back.GridColor), -1);

    // Blank, overflowed or foreign numbers leave their colours alone.
    Table file(kTableFields);
    std::vector<std::string> values(kTableFields.size(), "5");
    values[1] = "GAPS";
    values[2] = "";            // MAPCOAST blank
    values[3] = "99999999999"; // GRID overflowed: "**********"
    // A number with decimals is not taken as a colour.
    values[6] = "12.5";        // APTZONE
    file.append(values);
    ASSERT_TRUE(file.save(dir.file("gaps.dbf")));
    ColorTable gaps;
    ASSERT_TRUE(gaps.open(dir.file("gaps.dbf")));
    ColorSet loaded = DefaultColorSet;
    gaps.load(gaps.find("GAPS"), loaded);
    EXPECT_EQ(copyOf(loaded.MapColor), copyOf(DefaultColorSet.MapColor));
    EXPECT_EQ(copyOf(loaded.GridColor), copyOf(DefaultColorSet.GridColor));
    EXPECT_EQ(copyOf(loaded.AptZoneColor), copyOf(DefaultColorSet.AptZoneColor));
    // Fields left at "5" are read normally beside the rejected ones.
    EXPECT_EQ(copyOf(loaded.AtisColor), 5);
}

TEST_F(ColorTableTest, FilesThatAreNoColourTableAreLeftAlone) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Every field but the last, VAWY.
    Table noVawy([] {
        std::vector<Field> f = kTableFields;
        f.pop_back();
        return f;
    }());
    // A NAME field of type N instead of C.
    Table numericName({{"NAME", 'N', 10, 0}});
    const Case cases[] = {
        {"text", {'h', 'e', 'l', 'l', 'o'}},
        {"empty", {}},
        {"a table without VAWY", noVawy.bytes(krv::dbf::today())},
        {"a NAME that is no text", numericName.bytes(krv::dbf::today())},
    };
    // Each case writes its bytes to the table's path. open must refuse the file and leave it
    // exactly as written.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        krvtest::writeFile(path, c.bytes);
        ColorTable t;
        EXPECT_FALSE(t.open(path));
        EXPECT_FALSE(t.isOpen());
        EXPECT_NE(t.errorText().find(path), std::string::npos);
        // errorCode stays 0 when the content is rejected; it carries errno only when a file
        // operation fails, as the ENOENT case below shows.
        EXPECT_EQ(t.errorCode(), 0);
        // A table that did not open accepts no store.
        EXPECT_FALSE(t.store("X", DefaultColorSet));
        EXPECT_EQ(krvtest::readFile(path), c.bytes);
    }
    ColorTable missingFolder;
    // The folder is missing, so the file cannot be created and errno is ENOENT.
    EXPECT_FALSE(missingFolder.open(dir.file("none/Colors.Dbf")));
    EXPECT_EQ(missingFolder.errorCode(), ENOENT);
}

TEST_F(ColorTableTest, AFailedWriteKeepsWhatTheFileHolds) {
    const std::string sub = dir.file("sys");
    std::filesystem::create_directories(sub);
    ColorTable t;
    ASSERT_TRUE(t.open(sub + "/Colors.Dbf"));
    ASSERT_TRUE(t.store("KEPT", DefaultColorSet));
    // The folder goes after the table is open, so the next write fails underneath it.
    std::filesystem::remove_all(sub);
    EXPECT_FALSE(t.store("KEPT", DefaultColorSet, t.find("KEPT")));
    EXPECT_EQ(t.errorCode(), ENOENT);
    // The failed replace leaves the in-memory names and record count as they were; the old record
    // is not marked deleted.
    EXPECT_EQ(t.names(), std::vector<std::string>{"KEPT"});
    EXPECT_EQ(t.table().recordCount(), 1u);
    // Packing must rewrite the file, so it fails the same way.
    EXPECT_FALSE(t.pack());
}

}  // namespace
