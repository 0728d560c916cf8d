// effet_r2 on the trace platform: the squares of effet_r1 fading ten times slower, so that the
// cut below y = -20 takes many of them first.

#include "burst_cases.h"

extern double angle;

namespace {

const BurstProgram kRow{"effet_r2", 200, 0.005, -20, 50, 1, GL_QUADS, 0, 1.4f, &angle};

INSTANTIATE_TEST_SUITE_P(EffetR2, Bursts, testing::Values(kRow));
INSTANTIATE_TEST_SUITE_P(EffetR2, SquareBursts, testing::Values(kRow));
INSTANTIATE_TEST_SUITE_P(EffetR2, SquareSizeEachFrame, testing::Values(kRow));
INSTANTIATE_TEST_SUITE_P(EffetR2, BurstBounds,
                         testing::Combine(testing::Values(kRow), testing::ValuesIn(kBurstBoundCases)),
                         BurstBoundName);

}  // namespace
