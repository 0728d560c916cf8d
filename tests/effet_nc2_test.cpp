// effet_nc2 on the trace platform: one shaded ray a frame from the curve to the origin, the
// phase kept as a float, no random draw, Reshape, and the kept picture around the effect.

#include <GL/glut.h>
#include <gtest/gtest.h>

#include "expected.h"
#include "noclear_trace.h"
#include "program.h"
#include "shell/random.h"
#include "trace/trace.h"

extern float brightness;
extern float curve_phase;

namespace {

using noclear_test::Curve;
using noclear_test::EffectCalls;
using noclear_test::PhaseAfter;

class EffetNc2 : public testing::Test {
 protected:
  void SetUp() override {
    trace::Reset();
    SeedRand(1);
    brightness = -1;  // main must set both
    curve_phase = -1;
  }

  trace::Run Start(int frames) { return trace::RunProgram(effet_main, frames, {"effet_nc2"}); }

  // One frame's own calls: the ray from the curve at phase phi, in orange, to the origin.
  static trace::Calls RayFrame(double phi) {
    const noclear_test::CurveXY p = Curve(phi);
    return {{"glPushMatrix", {}},
            {"glBegin", {GL_LINES}},
            {"glColor3f", {1.0f, 0.5f, F(0.3 * 1.0)}},
            {"glVertex3f", {p.x, p.y, 0.0f}},
            {"glColor3f", {0.0f, 0.0f, 0.0f}},
            {"glVertex3f", {0.0f, 0.0f, 0.0f}},
            {"glEnd", {}},
            {"glPopMatrix", {}},
            {"glutSwapBuffers", {}},
            {"glutPostRedisplay", {}}};
  }
};

TEST_F(EffetNc2, MainSetsTheGlobalsInTheNoClearOrder) {
  const trace::Run run = Start(0);
  EXPECT_EQ(brightness, 1.0f);
  EXPECT_EQ(curve_phase, 0.0f);
  noclear_test::ExpectNoClearStartUpOrder(run.start_up);
}

TEST_F(EffetNc2, FirstRayRunsStraightDownFromTheTopThenOneStepOn) {
  const trace::Run run = Start(2);
  ASSERT_EQ(run.frames.size(), 2u);
  EXPECT_EQ(EffectCalls(run.frames[0]), RayFrame(0.0));
  EXPECT_EQ(trace::Vertices(run.frames[0]),
            (std::vector<trace::Vertex>{{0, 5, 0, {1, 0.5f, 0.3f}}, {0, 0, 0, {0, 0, 0}}}));
  EXPECT_EQ(EffectCalls(run.frames[1]), RayFrame(double(F(0.056))));
}

TEST_F(EffetNc2, DrawsNothingFromTheGeneratorAndSetsNoSize) {
  Start(5);
  ExampleRand rand;
  EXPECT_EQ(Rand(), rand()) << "the generator is where it started";
}

TEST_F(EffetNc2, PhaseIsStoredAsAFloatEveryFrameForOneThousandFrames) {
  const int frames = 1000;
  ASSERT_NE(PhaseAfter(frames, 0.056), F(frames * 0.056));
  Start(0);
  for (int frame = 0; frame < frames; ++frame) {
    ASSERT_EQ(EffectCalls(trace::Frame()), RayFrame(double(PhaseAfter(frame, 0.056)))) << "frame " << frame;
  }
  EXPECT_EQ(curve_phase, PhaseAfter(frames, 0.056));
}

TEST_F(EffetNc2, ReshapeResetsTheTranslationAndTheNextFrameDrawsUnderIt) {
  Start(1);
  EXPECT_EQ(trace::Reshape(800, 600), noclear_test::ExpectedReshape(800, 600));
  EXPECT_EQ(EffectCalls(trace::Frame(), 800, 600), RayFrame(double(F(0.056))));
}

}  // namespace
