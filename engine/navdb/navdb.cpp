// The navaid database: the main array of BglItem records and one index list
// per navaid type. One database per process, used from the UI thread only.
#include "navengine.h"
#include "navdb/navdb_internal.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <vector>

namespace {

constexpr int kMainLimit = 2048000;  // accepted while count <= limit
constexpr int kSubLimit = 512000;
constexpr int kSubInitial = 1000;
constexpr int kSubLists = 14;

struct MainArray {
    BglItem* items = nullptr;
    int count = 0;
    int capacity = 0;
};

struct SubList {
    int32_t* items = nullptr;
    int count = 0;
    int capacity = 0;
};

MainArray g_main;
SubList g_sub[kSubLists + 1];  // 1-based by type code
int g_duplicateMode = 0;
// Changes whenever records may have moved or changed (not on appends), so
// that indexes over the positions know when to rebuild.
unsigned g_generation = 1;

// The capacity after one growth step: a quarter more above 64, 4 more up to
// 8, 16 more otherwise.
int grownCapacity(int capacity) {
    return capacity + (capacity > 64 ? capacity / 4 : (capacity <= 8 ? 4 : 16));
}

// Large blocks are walked record by record on every paint and load; huge
// pages spare most of their page faults and TLB misses.
void adviseHuge(void* block, size_t bytes) {
#ifdef MADV_HUGEPAGE
    constexpr size_t kHuge = size_t(2) << 20;
    if (bytes < 2 * kHuge) return;
    auto start = (reinterpret_cast<uintptr_t>(block) + kHuge - 1) & ~(kHuge - 1);
    auto end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(kHuge - 1);
    if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#endif
}

// Reallocates BLOCK to NEXT elements. On failure the block and capacity are
// left as they were.
template <typename T>
bool resize(T*& block, int& capacity, int next) {
    void* p = std::realloc(block, size_t(next) * sizeof(T));
    if (!p) return false;
    block = static_cast<T*>(p);
    capacity = next;
    adviseHuge(p, size_t(next) * sizeof(T));
    return true;
}

// Grows BLOCK (COUNT == CAPACITY) by one step of the growth rule.
template <typename T>
bool grow(T*& block, int& capacity) {
    return resize(block, capacity, grownCapacity(capacity));
}

// Makes room for NEEDED elements in one reallocation, ending at the capacity
// that growing one step at a time would reach.
template <typename T>
bool reserve(T*& block, int& capacity, int needed) {
    if (needed <= capacity) return true;
    int next = capacity;
    while (next < needed) next = grownCapacity(next);
    return resize(block, capacity, next);
}

bool validSubType(int type) { return type >= 1 && type <= kSubLists; }

bool appendIndex(SubList& list, int mainIndex) {
    if (list.count > kSubLimit) return false;
    if (list.count == list.capacity && !grow(list.items, list.capacity)) return false;
    list.items[list.count++] = mainIndex;
    return true;
}

// Name as the duplicate test compares it: at most 31 characters, trailing
// characters with codes 32 or below removed, lower case.
void trimLower(const char* src, char out[32]) {
    std::memset(out, 0, 32);
    if (src) std::strncpy(out, src, 31);
    int n = int(std::strlen(out));
    while (n > 0 && static_cast<unsigned char>(out[n - 1]) <= 32) out[--n] = '\0';
    for (int i = 0; i < n; ++i) out[i] = char(std::tolower(static_cast<unsigned char>(out[i])));
}

int compareText(const char* a, const char* b, size_t width) {
    for (size_t i = 0; i < width; ++i) {
        unsigned char ca = static_cast<unsigned char>(a[i]);
        unsigned char cb = static_cast<unsigned char>(b[i]);
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
    }
    return 0;
}

// The airports of the main array in cells of a quarter degree, for
// DuplicateAirport: positions less than 0.2 degree apart in latitude and in
// longitude lie in the same or neighbouring cells (x4 is exact in binary
// floating point), so a test looks at nine cells instead of the whole array
// and finds exactly what the walk through the array finds. The airports are
// kept by latitude row, each row ordered by longitude cell (a row's three
// cells are one range); airports appended since are kept aside until there
// are enough of them to sort in. Rebuilt when records may have changed.
// Airports off the map (beyond 90 or 180 degrees, or not finite) are kept
// aside too and always compared.
class AirportCells {
public:
    template <class Visit> bool any(double lat, double lon, Visit visit) {
        refresh();
        for (int i : outside_)
            if (visit(i)) return true;
        for (size_t k = sorted_; k < entries_.size(); ++k)
            if (visit(entries_[k].index)) return true;
        if (!(std::fabs(lat) <= 91 && std::fabs(lon) <= 181)) return false;  // no airport of the rows is near
        const int la = cell(lat), lo = cell(lon);
        for (int row = la - 1; row <= la + 1; ++row) {
            if (row < -kRows || row > kRows) continue;
            const auto first = rows_.begin() + rowStart_[size_t(row + kRows)];
            const auto last = rows_.begin() + rowStart_[size_t(row + kRows) + 1];
            auto it = std::lower_bound(first, last, lo - 1, [](const Entry& e, int v) { return e.lon < v; });
            for (; it != last && it->lon <= lo + 1; ++it)
                if (visit(it->index)) return true;
        }
        return false;
    }

private:
    struct Entry {
        int lat, lon;  // cells
        int index;
    };
    static constexpr int kRows = 361;  // latitude cells -361..361
    static constexpr size_t kRecentLimit = 64;
    // floor(DEGREES x 4) for |DEGREES| up to 181.
    static int cell(double degrees) {
        const double x = degrees * 4;
        const int t = int(x);
        return double(t) > x ? t - 1 : t;
    }

    void refresh() {
        if (generation_ != g_generation || count_ > g_main.count) {
            entries_.clear();
            outside_.clear();
            rows_.clear();
            rowStart_.assign(rowStart_.size(), 0);
            sorted_ = 0;
            count_ = 0;
            generation_ = g_generation;
        }
        for (; count_ < g_main.count; ++count_) {
            const BglItem& r = g_main.items[count_];
            if (r.Type != NAV_APT) continue;
            if (std::fabs(r.Lat) <= 90 && std::fabs(r.Lon) <= 180)
                entries_.push_back({cell(r.Lat), cell(r.Lon), count_});
            else
                outside_.push_back(count_);
        }
        const size_t recent = entries_.size() - sorted_;
        if (recent > kRecentLimit && recent * 16 > sorted_) sortIn();
    }

    // Every entry into its row (a counting sort), each row by longitude.
    void sortIn() {
        rowStart_.assign(2 * kRows + 2, 0);
        for (const Entry& e : entries_) ++rowStart_[size_t(e.lat + kRows) + 1];
        for (size_t r = 1; r < rowStart_.size(); ++r) rowStart_[r] += rowStart_[r - 1];
        rows_.resize(entries_.size());
        std::vector<uint32_t> next(rowStart_.begin(), rowStart_.end() - 1);
        for (const Entry& e : entries_) rows_[next[size_t(e.lat + kRows)]++] = e;
        for (size_t r = 0; r + 1 < rowStart_.size(); ++r)
            std::sort(rows_.begin() + rowStart_[r], rows_.begin() + rowStart_[r + 1],
                      [](const Entry& a, const Entry& b) { return a.lon < b.lon; });
        sorted_ = entries_.size();
    }

    unsigned generation_ = 0;
    int count_ = 0;
    std::vector<Entry> entries_;   // every airport on the map; from sorted_ on not in the rows yet
    size_t sorted_ = 0;
    std::vector<Entry> rows_;      // the first sorted_ entries by row and longitude
    std::vector<uint32_t> rowStart_ = std::vector<uint32_t>(2 * kRows + 2, 0);
    std::vector<int> outside_;
};

AirportCells g_airportCells;

}  // namespace

namespace navdb {

const BglItem* items() { return g_main.items; }
int count() { return g_main.count; }
int capacity() { return g_main.capacity; }
unsigned generation() { return g_generation; }
int subCapacity(int type) { return validSubType(type) ? g_sub[type].capacity : 0; }

void reserve(int needed) {
    if (needed > kMainLimit + 1) needed = kMainLimit + 1;
    if (g_main.items) ::reserve(g_main.items, g_main.capacity, needed);
}

}  // namespace navdb

extern "C" {

KRV_API int KRV_STDCALL InitBglArray(int capacity) {
    ++g_generation;
    if (capacity < 1) capacity = 1;
    std::free(g_main.items);
    g_main.items = static_cast<BglItem*>(std::calloc(size_t(capacity), sizeof(BglItem)));
    g_main.count = 0;
    g_main.capacity = g_main.items ? capacity : 0;
    return g_main.items ? 1 : 0;
}

KRV_API void KRV_STDCALL FreeBglArray(void) {
    ++g_generation;
    std::free(g_main.items);
    g_main = MainArray{};
}

KRV_API int KRV_STDCALL ClearBglArray(void) {
    ++g_generation;
    if (g_main.items && g_main.count > 0)
        std::memset(g_main.items, 0, size_t(g_main.count) * sizeof(BglItem));
    g_main.count = 0;
    return 0;
}

KRV_API int KRV_STDCALL AddBglItem(const BglItem* item) {
    if (g_main.count > kMainLimit) return 0;
    if (g_main.count == g_main.capacity && !grow(g_main.items, g_main.capacity))
        return g_main.count;
    if (item->Type <= 0 || std::fabs(item->Lat) > 90.0 || std::fabs(item->Lon) > 180.0)
        return g_main.count;
    std::memcpy(&g_main.items[g_main.count], item, sizeof(BglItem));
    return ++g_main.count;
}

KRV_API void KRV_STDCALL GetBglItem(BglItem* out, int index) {
    std::memcpy(out, &g_main.items[index], sizeof(BglItem));
}

KRV_API void KRV_STDCALL SetBglItem(const BglItem* item, int index) {
    ++g_generation;
    std::memcpy(&g_main.items[index], item, sizeof(BglItem));
}

KRV_API int KRV_STDCALL GetBglItemsCount(void) { return g_main.count; }

KRV_API BglItem* KRV_STDCALL GetNavDatabasePtr(void) { return g_main.items; }

KRV_API uint32_t KRV_STDCALL GetNavDatabaseGeneration(void) { return g_generation; }

KRV_API int KRV_STDCALL IndexOfBglItem(const void*, int, int) { return 0; }

KRV_API void KRV_STDCALL InitSubArray(void) {
    for (int t = 1; t <= kSubLists; ++t) {
        std::free(g_sub[t].items);
        g_sub[t].items = static_cast<int32_t*>(std::calloc(kSubInitial, sizeof(int32_t)));
        g_sub[t].count = 0;
        g_sub[t].capacity = g_sub[t].items ? kSubInitial : 0;
    }
}

KRV_API void KRV_STDCALL FreeSubArray(void) {
    for (int t = 1; t <= kSubLists; ++t) {
        std::free(g_sub[t].items);
        g_sub[t] = SubList{};
    }
}

KRV_API int KRV_STDCALL ClearSubArray(int) {
    for (int t = 1; t <= kSubLists; ++t) g_sub[t].count = 0;
    return 0;
}

KRV_API int KRV_STDCALL GetSubArrayCount(int type) {
    return validSubType(type) ? g_sub[type].count : 0;
}

KRV_API void KRV_STDCALL GetSubArray(int type, int position, BglItem* out) {
    std::memcpy(out, &g_main.items[g_sub[type].items[position]], sizeof(BglItem));
}

KRV_API void KRV_STDCALL SetSubArray(int type, int position, const BglItem* item) {
    ++g_generation;
    std::memcpy(&g_main.items[g_sub[type].items[position]], item, sizeof(BglItem));
}

KRV_API int KRV_STDCALL AddSubArray(int type, int mainIndex) {
    if (!validSubType(type)) return 0;
    appendIndex(g_sub[type], mainIndex);
    return g_sub[type].count;
}

KRV_API int32_t* KRV_STDCALL GetSubDatabasePtr(int type) {
    return validSubType(type) ? g_sub[type].items : nullptr;
}

KRV_API int KRV_STDCALL MainArrayToSubArrays(void) {
    const BglItem* items = g_main.items;
    for (int i = 0; i < g_main.count; ++i) {
        int t = items[i].Type;
        if (validSubType(t)) appendIndex(g_sub[t], i);
    }
    return g_main.count;
}

KRV_API int KRV_STDCALL SetDuplicateMode(int mode) {
    if (mode != 0 && mode != 1) return 0;
    g_duplicateMode = mode;
    return mode;
}

KRV_API int KRV_STDCALL GetDuplicateMode(void) { return g_duplicateMode; }

KRV_API int KRV_STDCALL DuplicateAirport(const char* name, double lat, double lon) {
    char wanted[32];
    trimLower(name, wanted);
    const bool found = g_airportCells.any(lat, lon, [&](int i) {
        const BglItem& r = g_main.items[i];
        if (!(std::fabs(r.Lat - lat) < 0.2 && std::fabs(r.Lon - lon) < 0.2)) return false;
        if (navdb::distanceMetres(lat, lon, r.Lat, r.Lon) < 4000.0) return true;
        char have[32];
        trimLower(r.Name, have);
        return std::strcmp(have, wanted) == 0;
    });
    return found ? 1 : 0;
}

KRV_API int KRV_STDCALL DuplicateEntry(const char*, double, double) { return -1; }

KRV_API int KRV_STDCALL CmpByName(const BglItem* a, const BglItem* b) {
    return compareText(a->Name, b->Name, sizeof(a->Name));
}

KRV_API int KRV_STDCALL CmpById(const BglItem* a, const BglItem* b) {
    return compareText(a->Id, b->Id, sizeof(a->Id));
}

KRV_API int KRV_STDCALL CmpByNav(const BglItem* a, const BglItem* b) {
    return a->Type - b->Type;
}

}  // extern "C"
