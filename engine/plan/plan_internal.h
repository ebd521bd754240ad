// The plan store and its plain file layouts, as the rest of the engine sees them.
#pragma once
#include "navengine.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plan {

constexpr int kMaxItems = 800;
constexpr int kInitialCapacity = 20;

// The items in use and their number.
const PlanItem* items();
int count();
// Capacity of the store's block (0 after PlanClear and PlanFree).
int capacity();

// The two plain layouts: signature, end of the items, then (second layout
// only) 1 and four zeros; the items follow the header, and what lies between
// the end of the items and the end of the file is the file list.
constexpr int32_t kFirstLayout = 135040;
constexpr int32_t kSecondLayout = 135041;
constexpr size_t kFirstHeaderSize = 8;
constexpr size_t kSecondHeaderSize = 28;

struct PlainPlan {
    int32_t layout = 0;
    std::vector<PlanItem> items;  // Speed already filled in as the layout asks
    size_t listOffset = 0;        // where the file list starts, <= the data size
};

// Decodes a plain plan file held in DATA[0..SIZE). Whole items up to the
// stored end offset (bounded by SIZE) are taken; false when the data is
// neither layout or too short for its header.
bool decodePlain(const uint8_t* data, size_t size, PlainPlan& out);

// The bytes of a second-layout file holding ITEMS followed by LIST, which is
// copied as it stands.
std::vector<uint8_t> encodePlain(const PlanItem* items, size_t count,
                                 const std::vector<uint8_t>& list);

// Longest name of a file list record (the system's path limit).
constexpr size_t kMaxListName = 4095;

// The file list records of LIST[0..SIZE): byte 1, the text, byte 0. Other
// bytes between records are skipped; a record without its closing 0 or longer
// than kMaxListName is dropped.
std::vector<std::string> decodeFileList(const uint8_t* data, size_t size);

}  // namespace plan
