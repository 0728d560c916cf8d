// effet_nc1 on the trace platform: the dots of the first frames, their colour and random
// size, the phase kept as a float, Reshape, and the kept picture's calls around the effect's.

#include <GL/glut.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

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

class EffetNc1 : public testing::Test {
 protected:
  void SetUp() override {
    trace::Reset();
    SeedRand(1);
    brightness = -1;  // main must set both
    curve_phase = -1;
  }

  trace::Run Start(int frames) { return trace::RunProgram(effet_main, frames, {"effet_nc1"}); }

  // One frame's own calls: the dot at phase phi with the given point size.
  static trace::Calls DotFrame(double phi, float size) {
    const noclear_test::CurveXY p = Curve(phi);
    return {{"glPushMatrix", {}},
            {"glPointSize", {size}},
            {"glBegin", {GL_POINTS}},
            {"glColor3f", {0.2f, F(0.5 * double(0.2f)), F(0.3 * double(0.2f))}},
            {"glVertex3f", {p.x, p.y, 0.0f}},
            {"glEnd", {}},
            {"glPopMatrix", {}},
            {"glutSwapBuffers", {}},
            {"glutPostRedisplay", {}}};
  }
};

TEST_F(EffetNc1, MainSetsTheGlobalsInTheNoClearOrder) {
  const trace::Run run = Start(0);
  EXPECT_EQ(brightness, 0.2f);
  EXPECT_EQ(curve_phase, 0.0f);
  noclear_test::ExpectNoClearStartUpOrder(run.start_up);
}

TEST_F(EffetNc1, FirstTwoFramesDrawTheTopOfTheCurveThenThePointOneStepOn) {
  const trace::Run run = Start(2);
  ASSERT_EQ(run.frames.size(), 2u);
  ExampleRand rand;
  const float first_size = F(rand() * 0.0001);
  const float second_size = F(rand() * 0.0001);
  EXPECT_EQ(EffectCalls(run.frames[0]), DotFrame(0.0, first_size));
  EXPECT_EQ(EffectCalls(run.frames[1]), DotFrame(double(F(0.056)), second_size));
  const trace::Vertex first = trace::Vertices(run.frames[0]).at(0);
  EXPECT_EQ(first, (trace::Vertex{0, 5, 0, {0.2f, 0.1f, F(0.3 * double(0.2f))}}));
  EXPECT_EQ(curve_phase, F(double(F(0.056)) + 0.056));
}

TEST_F(EffetNc1, PointSizeIsANewDrawEveryFrame) {
  Start(0);
  ExampleRand rand;
  for (int frame = 0; frame < 40; ++frame) {
    const trace::Calls sizes = trace::Named(trace::Frame(), "glPointSize");
    ASSERT_EQ(sizes.size(), 1u);
    const int k = rand();
    EXPECT_EQ(sizes[0], (trace::Call{"glPointSize", {F(k * 0.0001)}})) << "frame " << frame << ", draw " << k;
  }
}

// The generator's state whose next draw is 0: next = 0 after one step, so the state is
// (0 - 12345) / 1103515245 modulo 2^32.
std::uint32_t StateBeforeADrawOfZero() {
  const std::uint32_t a = 1103515245u;
  std::uint32_t inverse = a;  // Newton's iteration doubles the correct low bits each time
  for (int n = 0; n < 5; ++n) inverse *= 2u - a * inverse;
  return (0u - 12345u) * inverse;
}

TEST_F(EffetNc1, DrawOfZeroAsksGlForPointSizeZero) {
  Start(0);
  const std::uint32_t state = StateBeforeADrawOfZero();
  ASSERT_EQ(state * 1103515245u + 12345u, 0u);
  SeedRand(state);
  const trace::Calls own = EffectCalls(trace::Frame());
  EXPECT_EQ(own, DotFrame(0.0, 0.0f)) << "the size goes to GL as it is, with nothing else in its place";
  // The state after the draw of zero is 0: the next draw is (12345 / 65536) % 32768 = 0 again,
  // and the one after that starts the sequence from 12345.
  EXPECT_EQ(trace::Named(trace::Frame(), "glPointSize")[0].f(0), 0.0f);
  const std::uint32_t after = 12345u * 1103515245u + 12345u;
  EXPECT_EQ(trace::Named(trace::Frame(), "glPointSize")[0].f(0), F(int((after / 65536u) % 32768u) * 0.0001));
}

TEST_F(EffetNc1, PhaseIsStoredAsAFloatEveryFrameForOneThousandFrames) {
  const int frames = 1000;
  // Kept in double the phase would drift from the float sum: the test can tell them apart.
  ASSERT_NE(PhaseAfter(frames, 0.056), F(frames * 0.056));
  Start(0);
  for (int frame = 0; frame < frames; ++frame) {
    const double phi = double(PhaseAfter(frame, 0.056));
    const std::vector<trace::Vertex> dot = trace::Vertices(trace::Frame());
    ASSERT_EQ(dot.size(), 1u);
    const noclear_test::CurveXY p = Curve(phi);
    ASSERT_EQ(dot[0], (trace::Vertex{p.x, p.y, 0, {0.2f, 0.1f, F(0.3 * double(0.2f))}})) << "frame " << frame;
  }
  EXPECT_EQ(curve_phase, PhaseAfter(frames, 0.056));
}

TEST_F(EffetNc1, ReshapeResetsTheTranslationAndTheNextFrameDrawsUnderIt) {
  Start(1);
  EXPECT_EQ(trace::Reshape(640, 360), noclear_test::ExpectedReshape(640, 360));
  ExampleRand rand;
  rand();
  const trace::Calls own = EffectCalls(trace::Frame(), 640, 360);
  EXPECT_EQ(own, DotFrame(double(F(0.056)), F(rand() * 0.0001)));
  EXPECT_EQ(trace::Count(own, "glClear"), 0u) << "still nothing is cleared after a resize";
}

// The kept picture follows the viewport's size, and never holds more than its array does.
struct WindowCase {
  const char* what;
  int width, height;
  int kept_rows;  // worked out by hand from the 3840 × 2160 limit
};

void PrintTo(const WindowCase& c, std::ostream* out) { *out << c.what << ' ' << c.width << 'x' << c.height; }

class EffetNc1Window : public EffetNc1, public testing::WithParamInterface<WindowCase> {};

TEST_P(EffetNc1Window, PictureIsKeptWholeOrByWholeRowsAndTheDotIsUntouched) {
  const WindowCase& c = GetParam();
  EXPECT_EQ(noclear_test::KeptRows(c.width, c.height), c.kept_rows);
  Start(0);
  trace::Reshape(c.width, c.height);
  ExampleRand rand;
  for (int frame = 0; frame < 2; ++frame) {
    const trace::Calls calls = trace::Frame();
    EXPECT_EQ(EffectCalls(calls, c.width, c.height), DotFrame(double(PhaseAfter(frame, 0.056)), F(rand() * 0.0001)));
    const trace::Calls drawn = trace::Named(calls, "glDrawPixels");
    int drawn_rows = 0;
    for (const trace::Call& band : drawn) drawn_rows += int(band.i(1));
    EXPECT_EQ(drawn_rows, c.kept_rows);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, EffetNc1Window,
    testing::Values(WindowCase{"opening size", 300, 300, 300}, WindowCase{"wide", 1920, 1080, 1080},
                    WindowCase{"largest kept whole", 3840, 2160, 2160},
                    WindowCase{"tall, same area", 2160, 3840, 3840},
                    WindowCase{"larger than the array: 8294400 / 4000 rows", 4000, 4000, 2073},
                    WindowCase{"a row wider than the array", 9000000, 2, 0},
                    WindowCase{"no height", 300, 0, 0}),
    NameFromWhat());

}  // namespace
