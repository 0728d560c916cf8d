// effet_nc4 on the trace platform: the cleared frame with its one shaded segment, the tail's
// phase left in double, the phase step of 0.02 kept as a float, and Reshape. It keeps no
// picture: every frame is compared whole.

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
using noclear_test::PhaseAfter;

// One whole frame: the head at the float phase, the tail 0.28 behind it in double.
trace::Calls SegmentFrame(float phase) {
  trace::Calls frame{{"glClear", {GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT}}};
  const trace::Calls line = noclear_test::ShadedLineFrame(Curve(double(phase)), Curve(double(phase) - 0.28));
  frame.insert(frame.end(), line.begin(), line.end());
  return frame;
}

// One segment a frame in a cleared window, nothing drawn from the generator; no picture kept.
const NoClearProgram kRow{"effet_nc4", 1.0f, 0.02, 0, false, 1024, 256,
                          [](float phase, ExampleRand&) { return SegmentFrame(phase); }};

INSTANTIATE_TEST_SUITE_P(EffetNc4, NoClearCurves, testing::Values(kRow));
// It clears every frame: there is no picture to keep.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(NoClearKeptPicture);

using EffetNc4 = NoClearProgramTest<kRow>;

TEST_F(EffetNc4, FirstSegmentRunsFromTheTopBackToItsTailThenOneStepOn) {
  const trace::Run run = Start(2);
  ASSERT_EQ(run.frames.size(), 2u);
  EXPECT_EQ(run.frames[0], SegmentFrame(0.0f));
  EXPECT_EQ(run.frames[1], SegmentFrame(F(0.02)));
  const std::vector<trace::Vertex> first = trace::Vertices(run.frames[0]);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0], (trace::Vertex{0, 5, 0, {1, 0.5f, 0.3f}}));
  // x = 12.5·sin(−0.56) = −6.63983, y = 5·cos 0.84 + 5·sin 0.28 = 4.71909.
  EXPECT_NEAR(first[1].x, -6.63983, 1e-5);
  EXPECT_NEAR(first[1].y, 4.71909, 1e-5);
  EXPECT_EQ(first[1].colour, (trace::Colour{0, 0, 0}));
}

TEST_F(EffetNc4, TailPhaseIsNotRoundedToAFloat) {
  // The first frame whose tail would move if its phase were rounded to a float.
  int frame = 0;
  while (frame < 5000) {
    const double tail_phase = double(PhaseAfter(frame, 0.02)) - 0.28;
    const noclear_test::CurveXY exact = Curve(tail_phase);
    const noclear_test::CurveXY rounded = Curve(double(F(tail_phase)));
    if (exact.x != rounded.x || exact.y != rounded.y) break;
    ++frame;
  }
  ASSERT_LT(frame, 5000);
  Start(0);
  for (int n = 0; n < frame; ++n) trace::Frame();
  EXPECT_EQ(trace::Frame(), SegmentFrame(PhaseAfter(frame, 0.02))) << "frame " << frame;
}

}  // namespace
