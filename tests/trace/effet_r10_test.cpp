// effet_r10 on the trace platform: the streaks of effet_r9 with twice the pull, the eye twice as
// close and ten times the turn.

#include "streak_cases.h"
#include "streak_width_cases.h"

namespace {

const StreakProgram kRow{"effet_r10", 5000, 50, 5.0f, 100, GL_LINES, false, true};

INSTANTIATE_TEST_SUITE_P(EffetR10, Streaks, testing::Values(kRow));
INSTANTIATE_TEST_SUITE_P(EffetR10, StreakBounds,
                         testing::Combine(testing::Values(kRow), testing::ValuesIn(kStreakBoundCases)), BoundName);

}  // namespace
