// effet_nc3 on the trace platform: one stroke a frame from the curve a fifth of the way in,
// its inner end worked out in double, the phase kept as a float, Reshape, and the kept
// picture around the effect.

#include <GL/glut.h>
#include <gtest/gtest.h>

#include <cmath>

#include "expected.h"
#include "noclear_cases.h"
#include "noclear_trace.h"
#include "program.h"
#include "shell/random.h"
#include "trace/trace.h"

namespace {

using noclear_test::Curve;
using noclear_test::EffectCalls;

// The stroke's inner end: a fifth of the way in, in double from the float coordinate. Kept out
// of line: inlined where both ends are built, g++ 12 -O2 vectorises the pair and works from the
// curve's double values instead of the floats (an SLP miscompile), one ulp off at frame 3.
[[gnu::noinline]] float Inner(float coordinate) { return F(double(coordinate) - 0.2 * double(coordinate)); }

// One frame's own calls: the stroke from the curve at phase phi a fifth of the way in.
trace::Calls StrokeFrame(double phi) {
  const noclear_test::CurveXY p = Curve(phi);
  return noclear_test::ShadedLineFrame(p, {Inner(p.x), Inner(p.y)});
}

// One bright stroke a frame, nothing drawn from the generator.
const NoClearProgram kRow{"effet_nc3", 1.0f, 0.056, 0, true, 200, 500,
                          [](float phase, ExampleRand&) { return StrokeFrame(phase); }};

INSTANTIATE_TEST_SUITE_P(EffetNc3, NoClearCurves, testing::Values(kRow));
INSTANTIATE_TEST_SUITE_P(EffetNc3, NoClearKeptPicture, testing::Values(kRow));

using EffetNc3 = NoClearProgramTest<kRow>;

TEST_F(EffetNc3, FirstStrokeRunsFromTheTopDownToFourThenOneStepOn) {
  const trace::Run run = Start(2);
  ASSERT_EQ(run.frames.size(), 2u);
  EXPECT_EQ(trace::Vertices(run.frames[0]),
            (std::vector<trace::Vertex>{{0, 5, 0, {1, 0.5f, 0.3f}}, {0, 4, 0, {0, 0, 0}}}));
  EXPECT_EQ(EffectCalls(run.frames[0]), StrokeFrame(0.0));
  EXPECT_EQ(EffectCalls(run.frames[1]), StrokeFrame(double(F(0.056))));
  // About a fifth of (1.39707, 4.64975) in from it.
  const std::vector<trace::Vertex> second = trace::Vertices(run.frames[1]);
  EXPECT_NEAR(second[1].x, 0.8 * 1.39707, 1e-5);
  EXPECT_NEAR(second[1].y, 0.8 * 4.64975, 1e-5);
}

TEST_F(EffetNc3, EveryStrokeIsAFifthOfItsPointsDistanceForOneThousandFrames) {
  // The calls themselves are compared with the formulas frame by frame in NoClearCurves.
  Start(0);
  for (int frame = 0; frame < 1000; ++frame) {
    const std::vector<trace::Vertex> stroke = trace::Vertices(EffectCalls(trace::Frame()));
    ASSERT_EQ(stroke.size(), 2u) << "frame " << frame;
    const double distance = std::hypot(stroke[0].x, stroke[0].y);
    ASSERT_NEAR(std::hypot(stroke[0].x - stroke[1].x, stroke[0].y - stroke[1].y), 0.2 * distance, 1e-5)
        << "frame " << frame;
  }
}

}  // namespace
