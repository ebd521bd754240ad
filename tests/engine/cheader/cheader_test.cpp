/*
 * Checks from C++ the record sizes and an offset as the C compiler sees them, and a C call into
 * the engine.
 */
#include <gtest/gtest.h>

extern "C" int c_record_sizes(int which);
extern "C" int c_count_after_add(void);

TEST(CHeader, RecordSizesSeenFromC) {
    EXPECT_EQ(c_record_sizes(0), 103);
    EXPECT_EQ(c_record_sizes(1), 197);
    EXPECT_EQ(c_record_sizes(2), 149);
    EXPECT_EQ(c_record_sizes(3), 1668);
    EXPECT_EQ(c_record_sizes(4), 185);
    EXPECT_EQ(c_count_after_add(), 1);
}
