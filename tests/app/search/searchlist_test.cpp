// The search window's lists without widgets: the index list's growth, the
// map filter and the query, row texts, the search through the rows and the
// shell sort.
#include "searchfixture.h"
#include "search/navindexlist.h"
#include "search/searchlist.h"

#include <algorithm>
#include <numeric>
#include <random>
#include <set>

namespace {

using namespace searchtest;

// Copies the entries so that gtest can compare and print them.
std::vector<int32_t> items(const NavIndexList& list) { return {list.Items().begin(), list.Items().end()}; }

// ---- the index list -------------------------------------------------------------

TEST(NavIndexList, CapacityGrowsByTheRule) {
    // The rule: a capacity up to 8 grows by 4, from 9 to 64 by 16, and above 64 by a quarter,
    // rounded down (65 gives 65 + 16 = 81).
    const std::pair<int, int> steps[] = {{0, 4},   {4, 8},   {8, 12},  {9, 25},       {12, 28},
                                         {60, 76}, {64, 80}, {65, 81}, {80, 100}, {20000, 25000}};
    for (const auto& [from, to] : steps) EXPECT_EQ(NavIndexList::NextCapacity(from), to) << from;
}

TEST(NavIndexList, KeepsEveryEntryWhileGrowingStepByStep) {
    NavIndexList list;
    std::vector<int> capacities{list.Capacity()};
    for (int i = 0; i < 5000; ++i) {
        // The multiples of 7 make each entry distinguishable, so a lost or shifted entry after a
        // reallocation is caught.
        ASSERT_TRUE(list.Add(i * 7));
        if (list.Capacity() != capacities.back()) capacities.push_back(list.Capacity());
    }
    ASSERT_EQ(list.Count(), 5000);
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(list[i], i * 7) << i;
    // One step of the rule at a time: 4, 8, 12, 28, 44, 60, 76, 95, ...
    for (size_t k = 1; k < capacities.size(); ++k)
        EXPECT_EQ(capacities[k], NavIndexList::NextCapacity(capacities[k - 1])) << k;
    EXPECT_EQ((std::vector<int>(capacities.begin(), capacities.begin() + 8)),
              (std::vector<int>{0, 4, 8, 12, 28, 44, 60, 76}));
    // Clear frees the storage as well, so the capacity goes back to 0.
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
}

// ---- the map filter -------------------------------------------------------------

class MapFilterTest : public EngineTest {};

MapFilter everyType(double north, double south, double east, double west) {
    MapFilter f;
    // Bounds in degrees; every type switch is on.
    f.North = north, f.South = south, f.East = east, f.West = west;
    f.Shown.fill(true);
    return f;
}

TEST_F(MapFilterTest, ListsWhatTheMapShowsInArrayOrder) {
    struct Case {
        BglItem record;
        bool listed;
        const char* why;
    } cases[] = {
        {rec(NAV_VOR, "SEA", "SEATTLE", 47.0, -122.0), true, "inside"},
        {rec(NAV_VOR, "NOR", "NORTH EDGE", 48.0, -122.0), true, "on the north bound"},
        {rec(NAV_NDB, "SOU", "SOUTH EDGE", 46.0, -121.0), true, "on the south and east bounds"},
        {rec(NAV_APT, "WES", "WEST EDGE", 47.5, -123.0), true, "on the west bound"},
        {rec(NAV_VOR, "OUT", "NORTH", 48.0001, -122.0), false, "north of the map"},
        {rec(NAV_VOR, "OUE", "EAST", 47.0, -120.9999), false, "east of the map"},
        {rec(NAV_RWY, "16L", "RUNWAY", 47.0, -122.0), false, "a runway"},
        {rec(NAV_VOR, "X", "ONE CHARACTER", 47.0, -122.0), false, "a one-character ident"},
        {rec(NAV_VOR, " AB", "BLANK FIRST", 47.0, -122.0), false, "an ident starting with a blank"},
        {rec(NAV_VOR, "\tAB", "CONTROL FIRST", 47.0, -122.0), false, "an ident starting with a control code"},
        {rec(NAV_FIX, "ALDER", "ALDER", 47.2, -122.2), true, "a fix"},
        {rec(NAV_JRT, "J5", "SEGMENT", 47.2, -122.2), true, "a jet route segment"},
    };
    std::vector<BglItem> records;
    for (const Case& c : cases) records.push_back(c.record);
    const std::vector<int> at = load(records);

    // The bounds are inclusive on all four sides. A runway is never listed, and an ident needs at
    // least two characters, the first of them above a blank.
    const MapFilter filter = everyType(48, 46, -121, -123);
    NavIndexList list;
    ASSERT_TRUE(FillFromMap(list, filter));
    std::vector<int32_t> expected;
    for (size_t k = 0; k < std::size(cases); ++k) {
        // The single-record test must agree with what FillFromMap lists.
        EXPECT_EQ(PassesMapFilter(cases[k].record, filter), cases[k].listed) << cases[k].why;
        if (cases[k].listed) expected.push_back(at[k]);
    }
    EXPECT_EQ(items(list), expected);
}

TEST_F(MapFilterTest, EachTypeHasItsOwnSwitch) {
    const int types[] = {NAV_NDB, NAV_ILS, NAV_VOR, NAV_APT, NAV_IM,   NAV_MM,
                         NAV_OM,  NAV_FIX, NAV_ATIS, NAV_JRT, NAV_VAWY, NAV_RWY};
    std::vector<BglItem> records;
    for (int t : types) records.push_back(rec(t, "AB", "NAME", 10, 10));
    const std::vector<int> at = load(records);
    for (size_t k = 0; k < std::size(types); ++k) {
        MapFilter only = everyType(90, -90, 180, -180);
        only.Shown.fill(false);
        // Shown is indexed by the type number.
        only.Shown[size_t(types[k])] = true;
        NavIndexList list;
        ASSERT_TRUE(FillFromMap(list, only));
        const std::vector<int32_t> expected =
            types[k] == NAV_RWY ? std::vector<int32_t>{} : std::vector<int32_t>{at[k]};
        EXPECT_EQ(items(list), expected) << "type " << types[k];
    }
    // Every switch off: nothing to list.
    MapFilter none = everyType(90, -90, 180, -180);
    none.Shown.fill(false);
    NavIndexList list;
    ASSERT_TRUE(FillFromMap(list, none));
    EXPECT_EQ(list.Count(), 0);
}

// ---- the query ------------------------------------------------------------------

TEST_F(MapFilterTest, QueryFindsIdentsAndNamesButNoRunway) {
    const std::vector<int> at = load({
        rec(NAV_APT, "KSEA", "SEATTLE TACOMA INTL", 47.45, -122.31),
        rec(NAV_RWY, "KSE", "RUNWAY KSE", 47.45, -122.31),
        rec(NAV_VOR, "SEA", "Kseal", 47.43, -122.30, 116.8),
        rec(NAV_NDB, "ABC", "NOWHERE", 10, 10, 350),
        rec(NAV_ATIS, "KSEA", "KSEA ATIS", 47.45, -122.31, 118.0),
    });
    NavIndexList list;
    // Idents and names match regardless of case ("Kseal" is found through its name), and the
    // runway is left out although its ident matches.
    ASSERT_TRUE(FillFromQuery(list, "kse", false));
    EXPECT_EQ(items(list), (std::vector<int32_t>{at[0], at[2], at[4]}));
    // "&Query" leaves the ATIS stations out too.
    ASSERT_TRUE(FillFromQuery(list, "kse", true));
    EXPECT_EQ(items(list), (std::vector<int32_t>{at[0], at[2]}));
    ASSERT_TRUE(FillFromQuery(list, "tacoma", true));
    EXPECT_EQ(items(list), (std::vector<int32_t>{at[0]}));
    // No match still succeeds, with an empty list.
    ASSERT_TRUE(FillFromQuery(list, "nothing like it", false));
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(MapFilterTest, FindWalksOnFromAPosition) {
    const std::vector<int> at = load({
        rec(NAV_VOR, "AAA", "FIRST SEA", 1, 1),
        rec(NAV_VOR, "BBB", "NOTHING", 2, 2),
        rec(NAV_NDB, "SEA", "BY IDENT", 3, 3),
        rec(NAV_FIX, "CCC", "sEaSide", 4, 4),
    });
    NavIndexList list;
    for (int i : at) list.Add(i);
    // FindInList returns the first position from START whose ident or name contains the text
    // regardless of case. From 1, BBB fails and SEA at position 2 matches. A start at or past the
    // end gives -1.
    EXPECT_EQ(FindInList(list, 0, "sea"), 0);
    EXPECT_EQ(FindInList(list, 1, "sea"), 2);
    EXPECT_EQ(FindInList(list, 3, "sea"), 3);
    EXPECT_EQ(FindInList(list, 4, "sea"), -1);
    EXPECT_EQ(FindInList(list, 0, "zzz"), -1);
    EXPECT_EQ(FindInList(list, 99, "sea"), -1);
}

// ---- row texts ------------------------------------------------------------------

TEST(RowTexts, TitleCaseStartsWordsAfterBlanksAndMarks) {
    // A word starts after a blank or one of ! " ' , . : ; ?. A hyphen, a parenthesis or a leading
    // digit does not start a word, so "123ABC" gives "123abc".
    const std::pair<const char*, const char*> cases[] = {
        {"SEATTLE TACOMA INTL", "Seattle Tacoma Intl"},
        {"seattle-tacoma", "Seattle-tacoma"},
        {"O'HARE", "O'Hare"},
        {"ST.LOUIS", "St.Louis"},
        {"a!b\"c'd,e.f:g;h?i", "A!B\"C'D,E.F:G;H?I"},
        {"MC  DONALD", "Mc  Donald"},
        {"123ABC 4TH", "123abc 4th"},
        {"(PAREN) X", "(paren) X"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(TitleCase(in), out) << in;
}

TEST_F(MapFilterTest, RowIsTheUpperCasedIdentAndTheNameInTitleCase) {
    const BglItem b = rec(NAV_APT, "ksea", "SEATTLE TACOMA INTL", 47.45, -122.31);
    EXPECT_EQ(RowText(b), "KSEA @ Seattle Tacoma Intl");
    // Record bytes above 127 are Latin-1 letters, shown as they are.
    const BglItem latin = rec(NAV_APT, "LFPG", "\xC9TAMPES", 48.4, 2.1);
    // The output is UTF-8, so the single record byte becomes two. The byte counts as the word's
    // first letter, so the rest of the word is lower-cased.
    EXPECT_EQ(RowText(latin), "LFPG @ \xC3\x89tampes");
    // Fields without their NUL end at the field's width.
    BglItem full = rec(NAV_VOR, "ABCDE", "X", 1, 1);
    // No NUL is left in either field, so the text has to stop at the field's width.
    std::memset(full.Id, 'Q', sizeof full.Id);
    std::memset(full.Name, 'N', sizeof full.Name);
    // The expected text implies an ident field of six bytes and a name field of 31.
    EXPECT_EQ(RowText(full), "QQQQQQ @ N" + std::string(30, 'n'));
}

// ---- the sort -------------------------------------------------------------------

class SortTest : public EngineTest {
protected:
    // Names and idents with shared long prefixes, 16-character texts, bytes
    // above 127 and empty texts, so that every part of the keys is used.
    std::vector<BglItem> randomRecords(int n, uint32_t seed, bool distinctTexts) {
        std::mt19937 rng(seed);
        const std::string prefixes[] = {"", "SAN ", "SAINT LOUIS LAMBERT ", "ABCDEFGHIJKLMNOP", "\xC9", "Z"};
        std::set<std::string> names, ids;
        std::vector<BglItem> out;
        while (int(out.size()) < n) {
            std::string name = prefixes[rng() % std::size(prefixes)];
            const int len = int(rng() % 14);
            // With distinct texts, letters A to Z are used; otherwise only A and B, so that many
            // names and idents repeat.
            for (int k = 0; k < len; ++k) name += char(distinctTexts ? 'A' + rng() % 26 : 'A' + rng() % 2);
            name.resize(std::min<size_t>(name.size(), 30));
            std::string id;
            const int idLen = int(rng() % 6);
            // The range 0 to Z also takes in the punctuation between the digits and the letters.
            for (int k = 0; k < idLen; ++k) id += char(distinctTexts ? '0' + rng() % 43 : 'A' + rng() % 2);
            // With distinct texts, a candidate whose name or ident is already taken is dropped, so
            // an empty name or ident occurs at most once.
            if (distinctTexts && (!names.insert(name).second || !ids.insert(id).second)) continue;
            // A random type from 1 to 14 and a random position.
            BglItem b = rec(int(1 + rng() % 14), "", "", double(rng() % 180) - 90, double(rng() % 360) - 180);
            std::memcpy(b.Id, id.data(), id.size());
            std::memcpy(b.Name, name.data(), name.size());
            // Bytes after the NUL must not count.
            if (name.size() + 1 < sizeof b.Name) b.Name[name.size() + 1] = char(rng() % 256);
            out.push_back(b);
        }
        return out;
    }
    static std::vector<int32_t> listOf(const std::vector<int>& at, uint32_t seed) {
        std::vector<int32_t> list(at.begin(), at.end());
        // A shuffle seeded by the caller gives an unsorted but reproducible start.
        std::shuffle(list.begin(), list.end(), std::mt19937(seed));
        return list;
    }
};

using EngineCmp = int (*)(const BglItem*, const BglItem*);
// Each sort method is paired with the engine comparator it must reproduce.
const std::pair<SortMethod, EngineCmp> kComparators[] = {
    {SortMethod::Name, CmpByName}, {SortMethod::Id, CmpById}, {SortMethod::Kind, CmpByNav}};

// With all texts distinct and one record per type, no two entries compare equal, so the sorted
// order is unique and must equal stable_sort's.
TEST_F(SortTest, EqualsAStableSortWhereTheComparatorIsTotal) {
    const std::vector<int> texts = load(randomRecords(3000, 7, true));
    // One record of every type: CmpByNav tells them all apart.
    std::vector<BglItem> kinds;
    for (int t = 14; t >= 1; --t) kinds.push_back(rec(t, "K", "KIND", 0, 0));
    const std::vector<int> kindAt = load(kinds);
    const BglItem* db = GetNavDatabasePtr();
    for (const auto& [method, cmp] : kComparators) {
        SCOPED_TRACE(int(method));
        // The sizes cover the empty list, one entry, small lists and the whole set; sizes larger
        // than the source are skipped (Kind has only 14 records).
        for (const int n : {0, 1, 2, 3, 4, 13, 14, 40, 3000}) {
            const std::vector<int>& source = method == SortMethod::Kind ? kindAt : texts;
            if (n > int(source.size())) continue;
            std::vector<int32_t> list = listOf(std::vector<int>(source.begin(), source.begin() + n), n);
            std::vector<int32_t> reference = list;
            std::stable_sort(reference.begin(), reference.end(),
                             [&](int32_t a, int32_t b) { return cmp(db + a, db + b) < 0; });
            SortIndexList(list.data(), int(list.size()), method);
            EXPECT_EQ(list, reference) << n << " entries";
        }
    }
}

// With equal texts the shell sort's order of equal entries is its own; the
// keys must give exactly the moves the engine's comparator gives.
TEST_F(SortTest, GivesTheShellSortOfTheEngineComparatorWithEqualTexts) {
    const std::vector<int> at = load(randomRecords(2500, 11, false));
    const BglItem* db = GetNavDatabasePtr();
    for (const auto& [method, cmp] : kComparators) {
        SCOPED_TRACE(int(method));
        std::vector<int32_t> list = listOf(at, 5);
        std::vector<int32_t> plain = list;
        // The reference is the shell sort driven by the engine comparator, swapping when the left
        // entry compares greater.
        ShellSortIndices(plain.data(), int(plain.size()),
                         [&](int32_t a, int32_t b) { return cmp(db + a, db + b) > 0; });
        SortIndexList(list.data(), int(list.size()), method);
        EXPECT_EQ(list, plain);
        std::vector<int32_t> sorted = at;
        std::sort(sorted.begin(), sorted.end());
        std::vector<int32_t> same = list;
        std::sort(same.begin(), same.end());
        // Both sorted copies must be equal, so no entry was lost or duplicated.
        EXPECT_EQ(same, sorted);  // a permutation of the list
        // A strict "less" means no adjacent pair may be out of order; equal neighbours are
        // allowed.
        EXPECT_TRUE(std::is_sorted(list.begin(), list.end(),
                                   [&](int32_t a, int32_t b) { return cmp(db + a, db + b) < 0; }));
    }
}

}  // namespace
