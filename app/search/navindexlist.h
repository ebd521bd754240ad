// The search window's own list of navaids: int32 indices into the engine's
// navaid array, with a count and a capacity. When the list is full the
// capacity grows by a quarter above 64 entries, by 16 from 9 to 64 and by 4
// below 9.
#pragma once
#include <cstdint>
#include <span>

class NavIndexList {
public:
    NavIndexList() = default;
    ~NavIndexList();
    NavIndexList(const NavIndexList&) = delete;
    NavIndexList& operator=(const NavIndexList&) = delete;
    NavIndexList(NavIndexList&& other) noexcept;
    NavIndexList& operator=(NavIndexList&& other) noexcept;

    // Appends INDEX; false (nothing changed) when the block cannot grow.
    bool Add(int32_t index) {
        if (count_ == capacity_ && !grow()) return false;
        items_[count_++] = index;
        return true;
    }
    // Count 0; the block is released.
    void Clear();

    int Count() const { return count_; }
    int Capacity() const { return capacity_; }
    int32_t operator[](int position) const { return items_[position]; }
    int32_t* Data() { return items_; }
    const int32_t* Data() const { return items_; }
    std::span<const int32_t> Items() const { return {items_, size_t(count_)}; }

    // The capacity after one growth step from CAPACITY.
    static int NextCapacity(int capacity);

private:
    bool grow();

    int32_t* items_ = nullptr;
    int count_ = 0;
    int capacity_ = 0;
};
