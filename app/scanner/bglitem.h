// Building the navaid items that the scanner's decoders write.
#pragma once
#include "navengine.h"

#include <cstring>
#include <string>

namespace bglitem {

constexpr double kFeetPerMetre = 3.2808;

// TEXT in a fixed field of N - 1 characters plus NUL (cut when longer).
template <size_t N> void SetText(char (&field)[N], const std::string& text) {
    const size_t n = text.size() < N - 1 ? text.size() : N - 1;
    std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, N - n);
}

// An item of TYPE with every other field 0.
inline BglItem Blank(int type) {
    BglItem item;
    std::memset(&item, 0, sizeof item);
    item.Type = int16_t(type);
    return item;
}

}  // namespace bglitem
