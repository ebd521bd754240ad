// Helpers of the data converter tests.
#pragma once
#include "json.h"
#include "topology.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace mkdata {
// Readable failure messages for coastline points.
inline void PrintTo(const GeoPoint& p, std::ostream* os) { *os << "(" << p.lat << ", " << p.lon << ")"; }
}  // namespace mkdata

namespace datatest {
// TEXT as a JSON tree; a parse error fails the calling test.
inline mkdata::JsonValue parse(const std::string& text) {
    mkdata::JsonValue v;
    std::string error;
    EXPECT_TRUE(mkdata::parseJson(text.data(), text.size(), v, &error)) << text << ": " << error;
    return v;
}
}  // namespace datatest
