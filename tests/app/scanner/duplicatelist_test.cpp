// The indexed duplicate tests answer exactly what a walk through the whole
// list (or the whole navaid array) answers: each is compared with such a walk,
// written here from the rules, over dense random keys that crowd the cell
// borders.
#include "bglscan.h"

#include "navengine.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>
#include "packedcopy.h"

namespace {

// Reference rule for NDB and VOR keys. A key matches an earlier key when Lat differs by less than
// 10000, Lon by less than 13000 and Freq is equal. Differences are taken in 64 bits, so no int32
// subtraction can overflow. Only keys that match nothing are appended, so the list keeps first
// occurrences in arrival order. A NaN frequency equals nothing and is never a duplicate, while
// -0.0 equals 0.0.
bool plainNavaidDuplicate(std::vector<NavaidKey>& list, const NavaidKey& key) {
    for (const NavaidKey& e : list)
        if (std::llabs(int64_t(e.Lat) - key.Lat) < 10000 && std::llabs(int64_t(e.Lon) - key.Lon) < 13000 &&
            e.Freq == key.Freq)
            return true;
    list.push_back(key);
    return false;
}

// Runway rule: the same position window, headings less than 3 apart and the first eight bytes of
// Ident equal. For example, heading 92 against 90 matches but 93 does not.
bool plainRunwayDuplicate(std::vector<RunwayKey>& list, const RunwayKey& key) {
    for (const RunwayKey& e : list)
        if (std::llabs(int64_t(e.Lat) - key.Lat) < 10000 && std::llabs(int64_t(e.Lon) - key.Lon) < 13000 &&
            std::llabs(int64_t(e.Heading) - key.Heading) < 3 && std::strncmp(e.Ident, key.Ident, 8) == 0)
            return true;
    list.push_back(key);
    return false;
}

// Name key of the reference walk: at most 31 bytes, with trailing bytes up to 32 (blank and
// control codes) dropped, then lowercased. So "alpha  " and "ALPHA" give the same key.
std::string trimLower(const char* s) {
    std::string t(s, strnlen(s, 31));
    while (!t.empty() && static_cast<unsigned char>(t.back()) <= 32) t.pop_back();
    for (char& c : t) c = char(std::tolower(static_cast<unsigned char>(c)));
    return t;
}

// The airport test of the navaid database, walking the whole array.
int plainDuplicateAirport(const char* name, double lat, double lon) {
    const BglItem* items = GetNavDatabasePtr();
    for (int i = 0; i < GetBglItemsCount(); ++i) {
        const BglItem& r = items[i];
        // The 0.2 degree box uses plain differences, so a record across the date line (179.9
        // against -179.9, 359.8 apart) is never a candidate. A NaN query fails every comparison
        // and finds nothing.
        if (r.Type != NAV_APT || !(std::fabs(r.Lat - lat) < 0.2 && std::fabs(r.Lon - lon) < 0.2)) continue;
        // Inside the box, a record matches by GetDist below 4000 or by an equal trimmed,
        // lowercased name. The first match answers 1.
        if (GetDist(lat, lon, r.Lat, r.Lon) < 4000.0 || trimLower(r.Name) == trimLower(name)) return 1;
    }
    return 0;
}

}  // namespace

TEST(DuplicateIndex, NavaidListsAnswerAsTheWalk) {
    // A fixed seed replays the same 20000 keys on each run, so a failing key number can be
    // reproduced.
    std::mt19937 rng(7);
    // Positions around 0 and around cell borders, a few frequencies, -0 and NaN.
    std::uniform_int_distribution<int32_t> lat(-40000, 40000), lon(-52000, 52000), pick(0, 9);
    const double freqs[] = {110.0, 110.05, 0.0, -0.0, 344.5, std::numeric_limits<double>::quiet_NaN()};
    TBglScanObject s;
    std::vector<NavaidKey> plain;
    int duplicates = 0;
    for (int i = 0; i < 20000; ++i) {
        // pick yields 0 to 9, so % 6 makes the first four frequencies twice as likely as the last
        // two.
        NavaidKey k{lat(rng), lon(rng), freqs[pick(rng) % 6]};
        // Integer division truncates toward zero: 23456 becomes 20000 or 19999, and -23456 becomes
        // -20000 or -20001. The key lands on a multiple of 10000 or one below it.
        if (pick(rng) == 0) k.Lat = 10000 * (k.Lat / 10000) - (pick(rng) & 1);  // on a border
        const bool want = plainNavaidDuplicate(plain, k);
        // The indexed list must give the walk's answer for every key in turn; i names the first
        // key where the two part.
        ASSERT_EQ(s.AddIfNotDuplicate(s.VorList(), NAV_VOR, k), want) << i;
        duplicates += want;
    }
    // Guards the key mix itself: with few duplicates the comparison would prove little.
    EXPECT_GT(duplicates, 1000);
    // Besides the answers, the stored keys must equal the walk's list in count and order.
    ASSERT_EQ(s.VorList().size(), plain.size());
    for (size_t i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(s.VorList().keys()[i].Lat, copyOf(plain[i].Lat));
        EXPECT_EQ(s.VorList().keys()[i].Lon, copyOf(plain[i].Lon));
    }
}

TEST(DuplicateIndex, RunwayListAnswersAsTheWalk) {
    std::mt19937 rng(11);
    std::uniform_int_distribution<int32_t> lat(-30000, 30000), lon(-39000, 39000), heading(0, 12), pick(0, 3);
    const char* idents[] = {"9L", "9R", "27", "1234567"};
    TBglScanObject s;
    std::vector<RunwayKey> plain;
    int duplicates = 0;
    for (int i = 0; i < 20000; ++i) {
        RunwayKey k{heading(rng), lat(rng), lon(rng), {}};
        std::strcpy(k.Ident, idents[pick(rng)]);
        const bool want = plainRunwayDuplicate(plain, k);
        ASSERT_EQ(s.AddRunwayIfNotDuplicate(k), want) << i;
        duplicates += want;
    }
    EXPECT_GT(duplicates, 1000);
    EXPECT_EQ(s.RunwayList().size(), plain.size());
}

TEST(DuplicateIndex, AirportTestAnswersAsTheWalk) {
    // Leaves an empty navaid database before the records are added.
    InitBglArray(100);
    ClearBglArray();
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> lat(40.0, 50.0), lon(170.0, 190.0);
    std::uniform_int_distribution<int> pick(0, 4);
    const char* names[] = {"ALPHA", "alpha  ", "BRAVO", "Charlie", ""};
    auto add = [&](int type) {
        BglItem b{};
        b.Type = int16_t(type);
        b.Lat = lat(rng);
        // fmod maps 170..190 onto 170..180 and -180..-170. For example, 190 gives fmod(370, 360) -
        // 180 = -170.
        b.Lon = std::fmod(lon(rng) + 180, 360) - 180;  // both sides of the date line
        std::strcpy(b.Name, names[pick(rng)]);
        AddBglItem(&b);
    };
    // Two of every three records are airports; the VORs must be passed over by the airport test.
    for (int i = 0; i < 3000; ++i) add(i % 3 ? NAV_APT : NAV_VOR);
    auto compare = [&](int queries) {
        int found = 0;
        for (int i = 0; i < queries; ++i) {
            const double qlat = lat(rng), qlon = std::fmod(lon(rng) + 180, 360) - 180;
            const char* name = names[pick(rng)];
            const int want = plainDuplicateAirport(name, qlat, qlon);
            ASSERT_EQ(DuplicateAirport(name, qlat, qlon), want) << i;
            found += want;
        }
        // Both answers must occur, or the comparison would exercise only one branch of the filter.
        EXPECT_GT(found, 0);
        EXPECT_LT(found, queries);
    };
    compare(3000);
    // Appended records are seen (a few, and many); changed and removed ones too.
    for (int i = 0; i < 10; ++i) add(NAV_APT);
    compare(1000);
    for (int i = 0; i < 500; ++i) add(NAV_APT);
    compare(1000);
    BglItem moved;
    // The first 1000 records move 0.5 degrees north and change type in place through SetBglItem.
    // The index must follow, so even records that turn into NDBs stop counting and odd ones count
    // at their new position.
    for (int i = 0; i < 1000; ++i) {
        GetBglItem(&moved, i);
        moved.Lat += 0.5;
        moved.Type = i % 2 ? NAV_APT : NAV_NDB;
        SetBglItem(&moved, i);
    }
    compare(1000);
    // The edges of the map, from inside and from beyond.
    const double edges[][2] = {{90, 180}, {-90, -180}, {90, -180}, {-89.9, 179.9}, {0, 180}};
    // Records 0 to 4 become airports named EDGE at the corners and edges of the coordinate range.
    for (int i = 0; i < 5; ++i) {
        GetBglItem(&moved, i);
        moved.Type = NAV_APT;
        moved.Lat = edges[i][0];
        moved.Lon = edges[i][1];
        std::strcpy(moved.Name, "EDGE");
        SetBglItem(&moved, i);
    }
    for (const auto& e : edges) {
        // Offsets up to 0.25 put queries past 90 and 180, outside the map.
        for (double dLat : {-0.19, 0.0, 0.15, 0.25}) {
            for (double dLon : {-0.19, 0.0, 0.15, 0.25}) {
                const double qlat = e[0] + dLat, qlon = e[1] + dLon;
                for (const char* name : {"x", "EDGE"})
                    EXPECT_EQ(DuplicateAirport(name, qlat, qlon), plainDuplicateAirport(name, qlat, qlon))
                        << qlat << " " << qlon;
            }
        }
    }
    // Record 0 lies at (90, 180). The query is 0.15 and 0.1 away, inside the box, and "edge"
    // equals "EDGE" once lowercased.
    EXPECT_EQ(DuplicateAirport("edge", 90.15, 180.1), 1);
    // Positions no cell can hold are compared all the same.
    BglItem far{};
    far.Type = NAV_APT;
    far.Lat = 45.0;
    far.Lon = 2e7;
    std::strcpy(far.Name, "FAR");
    AddBglItem(&far);  // refused: longitude beyond 180
    // SetBglItem takes what AddBglItem refused: record 0 gets longitude 100 and record 1 longitude
    // 2e7, both named FAR.
    far.Lon = 100;
    SetBglItem(&far, 0);
    far.Lon = 2e7;
    SetBglItem(&far, 1);
    // The query lies 0.1 past record 1's longitude of 2e7, inside the box, and the names agree.
    EXPECT_EQ(DuplicateAirport("FAR", 45.0, 2e7 + 0.1), 1);
    // NaN fails the box comparison, so the answer is 0.
    EXPECT_EQ(DuplicateAirport("FAR", 45.0, std::numeric_limits<double>::quiet_NaN()), 0);
    // Record 0 at (45, 100) is 0.1 away in both directions, with the same name.
    EXPECT_EQ(DuplicateAirport("FAR", 45.1, 100.1), 1);
    ClearBglArray();
    // After ClearBglArray the index must answer nothing from the cleared records.
    EXPECT_EQ(DuplicateAirport("FAR", 45.1, 100.1), 0);

    // A new database in place of an indexed one: nothing of the old stays.
    for (int i = 0; i < 200; ++i) add(NAV_APT);
    compare(200);
    std::vector<BglItem> old(3);
    for (int i = 0; i < 3; ++i) GetBglItem(&old[size_t(i)], i);
    ClearBglArray();
    for (BglItem& b : old) {
        b.Type = NAV_VOR;
        AddBglItem(&b);
    }
    // Only VORs remain, so a 1 here could only come from index entries of the cleared airports.
    for (const BglItem& b : old) EXPECT_EQ(DuplicateAirport(b.Name, b.Lat, b.Lon), 0);
}
