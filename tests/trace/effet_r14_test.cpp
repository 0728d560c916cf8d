// effet_r14 on the trace platform: 1000 wind-blown points in one batch, reborn below -10 or right
// of 10.

#include "wind_cases.h"

namespace {

const WindProgram kRow{"effet_r14", 1000, GL_POINTS, 10};

INSTANTIATE_TEST_SUITE_P(EffetR14, Wind, testing::Values(kRow));
INSTANTIATE_TEST_SUITE_P(EffetR14, WindBounds,
                         testing::Combine(testing::Values(kRow), testing::ValuesIn(wind::BoundCases(kRow.limit))),
                         BoundName);

}  // namespace
