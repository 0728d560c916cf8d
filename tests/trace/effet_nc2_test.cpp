// effet_nc2 on the trace platform: one shaded ray a frame from the curve to the origin, the
// phase kept as a float, no random draw, Reshape, and the kept picture around the effect.

#include <GL/glut.h>
#include <gtest/gtest.h>

#include "expected.h"
#include "noclear_cases.h"
#include "noclear_trace.h"
#include "program.h"
#include "shell/random.h"
#include "trace/trace.h"

namespace {

using noclear_test::Curve;
using noclear_test::EffectCalls;

// One frame's own calls: the ray from the curve at phase phi, in orange, to the origin.
trace::Calls RayFrame(double phi) { return noclear_test::ShadedLineFrame(Curve(phi), {0, 0}); }

// One bright ray a frame, nothing drawn from the generator.
const NoClearProgram kRow{"effet_nc2", 1.0f, 0.056, 0, true, 800, 600,
                          [](float phase, ExampleRand&) { return RayFrame(phase); }};

INSTANTIATE_TEST_SUITE_P(EffetNc2, NoClearCurves, testing::Values(kRow));
INSTANTIATE_TEST_SUITE_P(EffetNc2, NoClearKeptPicture, testing::Values(kRow));

using EffetNc2 = NoClearProgramTest<kRow>;

TEST_F(EffetNc2, FirstRayRunsStraightDownFromTheTopThenOneStepOn) {
  const trace::Run run = Start(2);
  ASSERT_EQ(run.frames.size(), 2u);
  EXPECT_EQ(EffectCalls(run.frames[0]), RayFrame(0.0));
  EXPECT_EQ(trace::Vertices(run.frames[0]),
            (std::vector<trace::Vertex>{{0, 5, 0, {1, 0.5f, 0.3f}}, {0, 0, 0, {0, 0, 0}}}));
  EXPECT_EQ(EffectCalls(run.frames[1]), RayFrame(double(F(0.056))));
}

}  // namespace
