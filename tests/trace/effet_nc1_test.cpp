// effet_nc1 on the trace platform: the dots of the first frames, their colour and random
// size, the phase kept as a float, Reshape, and the kept picture's calls around the effect's.

#include <GL/glut.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "expected.h"
#include "noclear_cases.h"
#include "noclear_trace.h"
#include "program.h"
#include "shell/random.h"
#include "trace/trace.h"

namespace {

using noclear_test::Curve;
using noclear_test::EffectCalls;
using noclear_test::PhaseAfter;

// One frame's own calls: the dot at phase phi with the given point size.
trace::Calls DotFrame(double phi, float size) {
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

// A dim orange dot a frame, its size a new draw times 0.0001.
const NoClearProgram kRow{"effet_nc1", 0.2f, 0.056, 1, true, 640, 360,
                          [](float phase, ExampleRand& rand) { return DotFrame(phase, F(rand() * 0.0001)); }};

INSTANTIATE_TEST_SUITE_P(EffetNc1, NoClearCurves, testing::Values(kRow));
INSTANTIATE_TEST_SUITE_P(EffetNc1, NoClearKeptPicture, testing::Values(kRow));

using EffetNc1 = NoClearProgramTest<kRow>;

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

TEST_F(EffetNc1, DrawOfZeroAsksGlForPointSizeZero) {
  Start(0);
  const std::uint32_t state = ExampleRand::StateBeforeDraw(0);
  ASSERT_EQ(ExampleRand::Step(state), 0u);
  SeedRand(state);
  const trace::Calls own = EffectCalls(trace::Frame());
  EXPECT_EQ(own, DotFrame(0.0, 0.0f)) << "the size goes to GL as it is, with nothing else in its place";
  // The state after the draw of zero is 0: the next draw is (12345 / 65536) % 32768 = 0 again,
  // and the one after that starts the sequence from 12345.
  EXPECT_EQ(trace::Named(trace::Frame(), "glPointSize")[0].f(0), 0.0f);
  ExampleRand from_12345(12345u);
  EXPECT_EQ(trace::Named(trace::Frame(), "glPointSize")[0].f(0), F(from_12345() * 0.0001));
}

// The kept picture follows the viewport's size, whatever its shape or area, memory allowing.
struct WindowCase {
  const char* what;
  int width, height;
  int kept_rows;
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
                    WindowCase{"3840 x 2160", 3840, 2160, 2160},
                    WindowCase{"tall, same area", 2160, 3840, 3840},
                    WindowCase{"larger than 3840 x 2160", 4000, 4000, 4000},
                    WindowCase{"a row wider than 3840 x 2160 pixels", 9000000, 2, 2},
                    WindowCase{"no height", 300, 0, 0}),
    NameFromWhat());

}  // namespace
