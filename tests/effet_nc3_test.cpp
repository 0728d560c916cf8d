// effet_nc3 on the trace platform: one stroke a frame from the curve a fifth of the way in,
// its inner end worked out in double, the phase kept as a float, Reshape, and the kept
// picture around the effect.

#include <GL/glut.h>
#include <gtest/gtest.h>

#include <cmath>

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

// The stroke's inner end: a fifth of the way in, in double from the float coordinate.
float Inner(float coordinate) { return F(double(coordinate) - 0.2 * double(coordinate)); }

class EffetNc3 : public testing::Test {
 protected:
  void SetUp() override {
    trace::Reset();
    SeedRand(1);
    brightness = -1;  // main must set both
    curve_phase = -1;
  }

  trace::Run Start(int frames) { return trace::RunProgram(effet_main, frames, {"effet_nc3"}); }

  static trace::Calls StrokeFrame(double phi) {
    const noclear_test::CurveXY p = Curve(phi);
    return {{"glPushMatrix", {}},
            {"glBegin", {GL_LINES}},
            {"glColor3f", {1.0f, 0.5f, F(0.3 * 1.0)}},
            {"glVertex3f", {p.x, p.y, 0.0f}},
            {"glColor3f", {0.0f, 0.0f, 0.0f}},
            {"glVertex3f", {Inner(p.x), Inner(p.y), 0.0f}},
            {"glEnd", {}},
            {"glPopMatrix", {}},
            {"glutSwapBuffers", {}},
            {"glutPostRedisplay", {}}};
  }
};

TEST_F(EffetNc3, MainSetsTheGlobalsInTheNoClearOrder) {
  const trace::Run run = Start(0);
  EXPECT_EQ(brightness, 1.0f);
  EXPECT_EQ(curve_phase, 0.0f);
  noclear_test::ExpectNoClearStartUpOrder(run.start_up);
}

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
  const int frames = 1000;
  ASSERT_NE(PhaseAfter(frames, 0.056), F(frames * 0.056));
  Start(0);
  for (int frame = 0; frame < frames; ++frame) {
    const trace::Calls own = EffectCalls(trace::Frame());
    ASSERT_EQ(own, StrokeFrame(double(PhaseAfter(frame, 0.056)))) << "frame " << frame;
    const std::vector<trace::Vertex> stroke = trace::Vertices(own);
    const double distance = std::hypot(stroke[0].x, stroke[0].y);
    ASSERT_NEAR(std::hypot(stroke[0].x - stroke[1].x, stroke[0].y - stroke[1].y), 0.2 * distance, 1e-5);
  }
  EXPECT_EQ(curve_phase, PhaseAfter(frames, 0.056));
}

TEST_F(EffetNc3, DrawsNothingFromTheGenerator) {
  Start(5);
  ExampleRand rand;
  EXPECT_EQ(Rand(), rand());
}

TEST_F(EffetNc3, ReshapeResetsTheTranslationAndTheNextFrameDrawsUnderIt) {
  Start(1);
  EXPECT_EQ(trace::Reshape(200, 500), noclear_test::ExpectedReshape(200, 500));
  EXPECT_EQ(EffectCalls(trace::Frame(), 200, 500), StrokeFrame(double(F(0.056))));
}

}  // namespace
