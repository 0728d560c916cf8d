// effet_r1 on the trace platform: a turning burst of growing squares, fading by 0.05 times the
// age every frame and cut below y = -20.

#include "burst_cases.h"

extern double angle;

namespace {

const BurstProgram kRow{"effet_r1", 200, 0.05, -20, 50, 1, GL_QUADS, 0, 0.1f, &angle};

INSTANTIATE_TEST_SUITE_P(EffetR1, Bursts, testing::Values(kRow));
INSTANTIATE_TEST_SUITE_P(EffetR1, SquareBursts, testing::Values(kRow));
// Only the first frame's size is pinned here: whether a later frame starts afresh or keeps the
// last size of the frame before is left open for this program.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(SquareSizeEachFrame);
INSTANTIATE_TEST_SUITE_P(EffetR1, BurstBounds,
                         testing::Combine(testing::Values(kRow), testing::ValuesIn(kBurstBoundCases)),
                         BurstBoundName);

}  // namespace
