/*
 * Implements the compressed format of planlz.h. Compress walks the input once and at each position
 * picks a run of one byte, a back copy found through a hash of the next three bytes, or a literal,
 * handing each item to GroupWriter, which reserves and later fills the control word of every group
 * of 16 items. Decompress reverses this, checking each copy and run against what is already
 * written and against LIMIT.
 */
#include "planlz.h"

#include <array>

namespace planlz {

namespace {

constexpr size_t kGroupItems = 16;
constexpr size_t kMinRun = 16;
constexpr size_t kMaxRun = 4095;
constexpr size_t kMinCopy = 3;
constexpr size_t kMaxCopy = 18;
constexpr size_t kWindow = 4096;  // copies reach less than this far back
constexpr size_t kHashSize = 4096;
constexpr size_t kNoPosition = SIZE_MAX;

size_t hashOf(const uint8_t* p) {
    // Different triples can share a slot, so the position found there is only a candidate and is
    // compared byte by byte before use.
    const uint32_t mixed = ((uint32_t(p[0]) * 16 ^ p[1]) * 16 ^ p[2]) * 40543u;
    return (mixed >> 4) & (kHashSize - 1);
}

// Collects items under their control words.
class GroupWriter {
public:
    explicit GroupWriter(std::vector<uint8_t>& out) : out_(out) {}

    // Starts an item of the given kind; its bytes follow with put().
    void begin(bool special) {
        // The first item of a group reserves two bytes for its control word; finishGroup fills
        // them later, after that group's item bytes have been written.
        if (items_ == 0) {
            controlAt_ = out_.size();
            out_.push_back(0);
            out_.push_back(0);
        }
        // Each item's kind is shifted in from the right, so the group's first item ends up in the
        // highest bit.
        control_ = uint16_t(control_ << 1 | (special ? 1 : 0));
        if (++items_ == kGroupItems) finishGroup();
    }
    void put(uint8_t b) { out_.push_back(b); }
    // Writes the pending control word, its unused bits zero.
    void finish() {
        if (items_ > 0) finishGroup();
    }

private:
    void finishGroup() {
        // A short group is shifted left so its first item still sits in bit 15: three items 1, 0,
        // 1 give 0xA000, the unused bits zero.
        const uint16_t word = uint16_t(control_ << (kGroupItems - items_));
        out_[controlAt_] = uint8_t(word >> 8);
        out_[controlAt_ + 1] = uint8_t(word);
        control_ = 0;
        items_ = 0;
    }

    std::vector<uint8_t>& out_;
    size_t controlAt_ = 0;
    uint16_t control_ = 0;
    size_t items_ = 0;
};

std::vector<uint8_t> storedForm(const uint8_t* data, size_t size) {
    std::vector<uint8_t> out;
    out.reserve(size + 1);
    out.push_back(kStored);
    if (size > 0) out.insert(out.end(), data, data + size);
    return out;
}

}  // namespace

std::vector<uint8_t> Compress(const uint8_t* data, size_t size) {
    std::vector<uint8_t> out;
    out.reserve(size + 8);
    out.push_back(kPacked);
    GroupWriter groups(out);
    std::array<size_t, kHashSize> recent;
    recent.fill(kNoPosition);

    size_t pos = 0;
    // Packing stops as soon as the output has grown past the input; the stored form is returned
    // instead.
    while (pos < size && out.size() <= size) {
        const uint8_t value = data[pos];
        size_t run = 1;
        while (run < kMaxRun && pos + run < size && data[pos + run] == value) ++run;
        // Runs are tried first. A run of 20 equal bytes is written as 0, 0, 4 and the byte, the
        // length stored less 16, so at most 4079 goes into the two length bytes.
        if (run >= kMinRun) {
            const size_t extra = run - kMinRun;
            groups.begin(true);
            groups.put(0);
            groups.put(uint8_t(extra >> 8));
            groups.put(uint8_t(extra));
            groups.put(value);
            pos += run;
            continue;
        }
        if (pos + kMinCopy <= size) {
            const size_t slot = hashOf(data + pos);
            const size_t candidate = recent[slot];
            // Only positions where an item starts are recorded, and each slot keeps just its
            // latest position.
            recent[slot] = pos;
            // The window keeps the offset below 4096 so it fits the 12 bits spread over the two
            // copy bytes; a copy offset is never zero, which leaves zero free to mark a run.
            if (candidate != kNoPosition && pos - candidate < kWindow) {
                size_t length = 0;
                while (length < kMaxCopy && pos + length < size &&
                       data[candidate + length] == data[pos + length])
                    ++length;
                if (length >= kMinCopy) {
                    const size_t offset = pos - candidate;
                    groups.begin(true);
                    groups.put(uint8_t(offset >> 4));
                    // Example: offset 18 and length 8 give the bytes 0x01 and 0x25.
                    groups.put(uint8_t((offset & 15) << 4 | (length - kMinCopy)));
                    pos += length;
                    continue;
                }
            }
        }
        groups.begin(false);
        groups.put(value);
        ++pos;
    }
    groups.finish();
    // Packed output of at most SIZE bytes, flag included, is kept; anything longer falls back to
    // the stored form of SIZE + 1 bytes.
    if (pos < size || out.size() > size) return storedForm(data, size);
    return out;
}

bool Decompress(const uint8_t* data, size_t size, std::vector<uint8_t>& out, size_t limit) {
    out.clear();
    if (!data || size == 0) return false;
    if (data[0] == kStored) {
        // A stored form longer than LIMIT is refused whole, with OUT left empty.
        if (size - 1 > limit) return false;
        out.assign(data + 1, data + size);
        return true;
    }
    size_t i = 1;
    while (i + 2 <= size) {
        const unsigned control = unsigned(data[i]) << 8 | data[i + 1];
        i += 2;
        // Bits are tested from 0x8000 downwards, the order the writer filled them; the loop also
        // stops where the input ends.
        for (size_t item = 0; item < kGroupItems && i < size; ++item) {
            if (!(control & (0x8000u >> item))) {
                if (out.size() >= limit) return false;
                out.push_back(data[i++]);
                continue;
            }
            // A special item cut short by the end of the input ends decoding with the output so
            // far.
            if (i + 2 > size) return true;
            const size_t offset = size_t(data[i]) * 16 + (data[i + 1] >> 4);
            if (offset != 0) {
                const size_t length = (data[i + 1] & 15u) + kMinCopy;
                i += 2;
                if (offset > out.size()) return false;
                // Written as a subtraction so the check cannot overflow; every step keeps
                // out.size() at or below limit.
                if (length > limit - out.size()) return false;
                const size_t from = out.size() - offset;
                for (size_t k = 0; k < length; ++k) {
                    // Each byte is read before push_back, which may reallocate OUT; copying one
                    // byte at a time lets a copy overlap what it produces, so offset 1 with length
                    // 5 repeats the last byte five times.
                    const uint8_t b = out[from + k];
                    out.push_back(b);
                }
                continue;
            }
            if (i + 4 > size) return true;
            const size_t count = (size_t(data[i + 1]) << 8 | data[i + 2]) + kMinRun;
            const uint8_t value = data[i + 3];
            i += 4;
            if (count > limit - out.size()) return false;
            out.insert(out.end(), count, value);
        }
    }
    return true;
}

}  // namespace planlz
