#include "support/test_support.hpp"

using namespace qt;

TEST(Build, RecordIsFiveMachineWords) {
    EXPECT_EQ(sizeof(Z), 5 * sizeof(void*));
    EXPECT_EQ(LimbBits, static_cast<int>(sizeof(void*) * 8));
}
