#include "navengine.h"
#include <gtest/gtest.h>
TEST(Navdb, Placeholder) { EXPECT_EQ(InitBglArray(8), 1); }
