// effet_r4 on the trace platform: a still burst of 500 points, fading by 0.02 times the age and
// cut below y = -10.

#include "burst_cases.h"

namespace {

// No turn: the program has no angle.
const BurstProgram kRow{"effet_r4", 500, 0.02, -10, 30, 0, GL_POINTS, 0, 0.4f, nullptr};

INSTANTIATE_TEST_SUITE_P(EffetR4, Bursts, testing::Values(kRow));
INSTANTIATE_TEST_SUITE_P(EffetR4, BurstBounds,
                         testing::Combine(testing::Values(kRow), testing::ValuesIn(kBurstBoundCases)),
                         BurstBoundName);
// Points have no size.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(SquareBursts);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(SquareSizeEachFrame);

}  // namespace
