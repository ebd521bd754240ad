// The scanner's duplicate lists, indexed.
//
// A key is a duplicate of a stored key when their raw latitudes differ by
// less than 10000, their raw longitudes by less than 13000 and their other
// parts match (KEY::Matches decides, exactly as a walk through the whole list
// would). The answer does not depend on the order of the stored keys, so the
// list keeps them in cells of 10000 x 13000 raw units, one set of cells per
// exact discriminator (the frequency, or the runway ident): a new key is
// compared only with the keys of the same discriminator in its own cell and
// the eight around it, which hold every key that can match. A build over
// many files thus stays linear in the number of navaids.
#pragma once
#include <cstdint>
#include <cstring>
#include <unordered_map>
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
            return false;
        }
        const int64_t cLat = cellOf(key.Lat, kLatSpan), cLon = cellOf(key.Lon, kLonSpan);
        for (int64_t dLat = -1; dLat <= 1; ++dLat) {
            for (int64_t dLon = -1; dLon <= 1; ++dLon) {
                const auto it = cells_.find(Cell{cLat + dLat, cLon + dLon, disc});
                if (it == cells_.end()) continue;
                for (uint32_t i : it->second)
                    if (keys_[i].Matches(key)) return true;
            }
        }
        cells_[Cell{cLat, cLon, disc}].push_back(uint32_t(keys_.size()));
        keys_.push_back(key);
        return false;
    }

    void clear() {
        keys_.clear();
        cells_.clear();
    }
    size_t size() const { return keys_.size(); }
    bool empty() const { return keys_.empty(); }
    // The stored keys in the order they were stored.
    const std::vector<Key>& keys() const { return keys_; }

private:
    struct Cell {
        int64_t lat, lon;
        uint64_t disc;
        bool operator==(const Cell&) const = default;
    };
    struct CellHash {
        size_t operator()(const Cell& c) const {
            uint64_t h = uint64_t(c.lat) * 0x9E3779B97F4A7C15ull;
            h ^= uint64_t(c.lon) + 0x7F4A7C159E3779B9ull + (h << 6) + (h >> 2);
            h ^= c.disc + 0x94D049BB133111EBull + (h << 6) + (h >> 2);
            return size_t(h ^ (h >> 31));
        }
    };

    // Floor division: keys closer than SPAN lie in the same or neighbouring cells.
    static int64_t cellOf(int64_t v, int64_t span) { return v >= 0 ? v / span : -((-v + span - 1) / span); }

    std::vector<Key> keys_;
    std::unordered_map<Cell, std::vector<uint32_t>, CellHash> cells_;
};
