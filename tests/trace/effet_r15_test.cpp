// effet_r15 on the trace platform: 100 wind-blown particles joined into one line loop, reborn
// below -20 or right of 20.

#include "wind_cases.h"

namespace {

const WindProgram kRow{"effet_r15", 100, GL_LINE_LOOP, 20};

INSTANTIATE_TEST_SUITE_P(EffetR15, Wind, testing::Values(kRow));
INSTANTIATE_TEST_SUITE_P(EffetR15, WindBounds,
                         testing::Combine(testing::Values(kRow), testing::ValuesIn(wind::BoundCases(kRow.limit))),
                         BoundName);

}  // namespace
