// The scanner's duplicate lists, indexed.
//
// A key is a duplicate of a stored key when their raw latitudes differ by
// less than 10000, their raw longitudes by less than 13000 and their other
// parts match (KEY::Matches decides, exactly as a walk through the whole list
// would). The answer does not depend on the order of the stored keys, so the
// list keeps them in cells of 20000 x 26000 raw units (twice the spans), one
// set of cells per exact discriminator (the frequency, or the runway ident):
// every key that can match a new key lies in its own cell or in the
// neighbour on the side of the cell's half it falls in, along each axis, so
// four cells are looked at. A build over many files thus stays linear in the
// number of navaids.
//
// The cells live in one open-addressing table; the keys of a cell are chained
// through their positions in the list.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

template <class Key> class DuplicateList {
public:
    static constexpr int64_t kLatSpan = 10000, kLonSpan = 13000;

    // True when a stored key is a duplicate of KEY (nothing is stored then);
    // otherwise KEY is stored and false comes back.
    bool TestAndAdd(const Key& key) {
        uint64_t disc;
        if (!key.Discriminator(disc)) {  // matches nothing (NaN frequency)
            keys_.push_back(key);
            next_.push_back(kNone);
            return false;
        }
        const int64_t cLat = cellOf(key.Lat, 2 * kLatSpan), cLon = cellOf(key.Lon, 2 * kLonSpan);
        if (!slots_.empty()) {
            // The neighbour below when the key lies in the lower half of its
            // cell, else the one above.
            const int64_t nLat = int64_t(key.Lat) - cLat * 2 * kLatSpan < kLatSpan ? -1 : 1;
            const int64_t nLon = int64_t(key.Lon) - cLon * 2 * kLonSpan < kLonSpan ? -1 : 1;
            for (const int64_t dLat : {int64_t(0), nLat}) {
                for (const int64_t dLon : {int64_t(0), nLon}) {
                    const Slot& slot = slots_[find(Cell{cLat + dLat, cLon + dLon, disc})];
                    if (!slot.used) continue;
                    for (uint32_t i = slot.head; i != kNone; i = next_[i])
                        if (keys_[i].Matches(key)) return true;
                }
            }
        }
        if ((cells_ + 1) * 2 > slots_.size()) grow();
        Slot& slot = slots_[find(Cell{cLat, cLon, disc})];
        if (!slot.used) {
            slot = Slot{Cell{cLat, cLon, disc}, kNone, true};
            ++cells_;
        }
        next_.push_back(slot.head);
        slot.head = uint32_t(keys_.size());
        keys_.push_back(key);
        return false;
    }

    void clear() {
        keys_.clear();
        next_.clear();
        slots_.clear();
        cells_ = 0;
    }
    size_t size() const { return keys_.size(); }
    bool empty() const { return keys_.empty(); }
    // The stored keys in the order they were stored.
    const std::vector<Key>& keys() const { return keys_; }

private:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    struct Cell {
        int64_t lat, lon;
        uint64_t disc;
        bool operator==(const Cell&) const = default;
    };
    struct Slot {
        Cell cell{};
        uint32_t head = kNone;  // the newest key of the cell
        bool used = false;
    };

    static uint64_t hash(const Cell& c) {
        uint64_t h = uint64_t(c.lat) * 0x9E3779B97F4A7C15ull ^ uint64_t(c.lon) * 0xC2B2AE3D27D4EB4Full ^
                     c.disc * 0x165667B19E3779F9ull;
        h ^= h >> 29;
        h *= 0xBF58476D1CE4E5B9ull;
        return h ^ (h >> 32);
    }
    // The slot of CELL, or the free slot where it would go.
    size_t find(const Cell& c) const {
        const size_t mask = slots_.size() - 1;
        for (size_t i = size_t(hash(c)) & mask;; i = (i + 1) & mask)
            if (!slots_[i].used || slots_[i].cell == c) return i;
    }
    void grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
        for (const Slot& s : old)
            if (s.used) slots_[find(s.cell)] = s;
    }

    // Floor division.
    static int64_t cellOf(int64_t v, int64_t span) { return v >= 0 ? v / span : -((-v + span - 1) / span); }

    std::vector<Key> keys_;
    std::vector<uint32_t> next_;  // the key stored before in the same cell
    std::vector<Slot> slots_;     // a power of two, at most half used
    size_t cells_ = 0;
};
