/*
 * Owns the malloc'd block of int32 navaid indices behind NavIndexList. Moves hand the block over
 * and leave the source empty, and Clear and the destructor free it. When the count reaches the
 * capacity, Add calls grow, which enlarges the block by realloc to the size NextCapacity gives.
 */
#include "navindexlist.h"

#include <climits>
#include <cstdlib>
#include <utility>

NavIndexList::~NavIndexList() { std::free(items_); }

NavIndexList::NavIndexList(NavIndexList&& other) noexcept
    : items_(std::exchange(other.items_, nullptr)),
      count_(std::exchange(other.count_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

NavIndexList& NavIndexList::operator=(NavIndexList&& other) noexcept {
    if (this != &other) {
        std::free(items_);
        items_ = std::exchange(other.items_, nullptr);
        count_ = std::exchange(other.count_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

void NavIndexList::Clear() {
    std::free(items_);
    items_ = nullptr;
    count_ = capacity_ = 0;
}

// From 0 the steps run 4, 8, 12, then 28, 44, 60, 76, then 95, 118 and so on; near INT_MAX the
// result stops at INT_MAX.
int NavIndexList::NextCapacity(int capacity) {
    if (capacity > 64) return capacity > INT_MAX - capacity / 4 ? INT_MAX : capacity + capacity / 4;
    if (capacity >= 9) return capacity + 16;
    return capacity + 4;
}

bool NavIndexList::grow() {
    const int next = NextCapacity(capacity_);
    // At INT_MAX there is no larger capacity, so Add fails and the list keeps its block and
    // entries.
    if (next <= capacity_) return false;
    // Large blocks are moved by the system's page tables, not copied.
    auto* block = static_cast<int32_t*>(std::realloc(items_, size_t(next) * sizeof(int32_t)));
    if (!block) return false;
    items_ = block;
    capacity_ = next;
    return true;
}
