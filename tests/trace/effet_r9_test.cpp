// effet_r9 on the trace platform: 5000 turning streaks, each its own pair of vertices, with a
// new random line width every frame.

#include "streak_cases.h"
#include "streak_width_cases.h"

namespace {

const StreakProgram kRow{"effet_r9", 5000, 25, 0.5f, 200, GL_LINES, false, true};

INSTANTIATE_TEST_SUITE_P(EffetR9, Streaks, testing::Values(kRow));
INSTANTIATE_TEST_SUITE_P(EffetR9, StreakBounds,
                         testing::Combine(testing::Values(kRow), testing::ValuesIn(kStreakBoundCases)), BoundName);

}  // namespace
