// pointeur on the trace platform: the scene start-up, the 8,800 dots of a frame with their
// places, colours and sizes, the phase reset at the end of a frame and the drifting camera.

#include <GL/glut.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "expected.h"
#include "program.h"
#include "scene_expected.h"
#include "shell/random.h"
#include "trace/trace.h"

extern float a;
extern float arc_en_ciel;

namespace {

using scene::kPointsPerFrame;
using scene::kPointsPerLine;

class Pointeur : public testing::Test {
 protected:
  void SetUp() override {
    trace::Reset();
    SeedRand(1);
    a = 0;
    arc_en_ciel = 0;
  }

};

TEST_F(Pointeur, StartsWithTheScenePattern) { scene::ExpectScenePattern(StartProgram({0})); }

TEST_F(Pointeur, EveryDotIsItsOwnColouredSizedPoint) {
  StartProgram({0});
  const trace::Calls frame = trace::Frame();
  scene::ExpectFrameHead(frame, 0.005f);
  std::vector<std::string> expected{"glClear", "glMatrixMode", "glLoadIdentity", "gluLookAt"};
  for (int i = 0; i < kPointsPerFrame; ++i) {
    expected.insert(expected.end(), {"glColor3f", "glPointSize", "glBegin", "glVertex3f", "glEnd"});
  }
  expected.insert(expected.end(), {"glutSwapBuffers", "glutPostRedisplay"});
  EXPECT_EQ(trace::Names(frame), expected);
  for (const trace::Call& begin : trace::Named(frame, "glBegin")) ASSERT_EQ(begin.i(0), GL_POINTS);
}

TEST_F(Pointeur, FrameDrawsTheWholeFigureInOrder) {
  StartProgram({0});
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  const std::vector<scene::Position> figure = scene::FigurePositions();
  ASSERT_EQ(figure.size(), std::size_t(kPointsPerFrame));
  ASSERT_EQ(vertices.size(), figure.size());
  for (std::size_t i = 0; i < figure.size(); ++i) ASSERT_TRUE(scene::At(vertices[i], figure[i])) << i << ": " << vertices[i];
}

TEST_F(Pointeur, TheInnerCornersAreNeverDrawn) {
  StartProgram({0});
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  for (int n = 0; n <= 10; ++n) {
    const double k = 0.1 * n;
    for (int line = 0; line < 8; ++line) {
      const int first = (8 * n + line) * kPointsPerLine;
      for (int i = first; i < first + kPointsPerLine; ++i) {
        // The coordinate that runs along the line never reaches 0.
        const float t = line < 4 ? vertices[i].x : vertices[i].y;
        EXPECT_NE(t, 0.0f) << "n " << n << ", line " << line + 1 << ", point " << i - first;
      }
      const trace::Vertex& last = vertices[first + kPointsPerLine - 1];
      const double along = line < 4 ? last.x : last.y;
      const double across = line < 4 ? last.y : last.x;
      EXPECT_NEAR(std::abs(along), 0.1, 1e-5) << "n " << n << ", line " << line + 1;
      EXPECT_NEAR(std::abs(across), 9.9 * k, 1e-5) << "n " << n << ", line " << line + 1;
    }
  }
}

// One line of one pass: its first two points and its last, worked out by hand.
struct LineCase {
  int n, line;  // line 1 to 8
  scene::Position first, second, last;
};

void PrintTo(const LineCase& c, std::ostream* out) { *out << "n " << c.n << ", line " << c.line; }

class PointeurLine : public Pointeur, public testing::WithParamInterface<LineCase> {};

TEST_P(PointeurLine, HasOneHundredPointsFromTheOuterCorner) {
  const LineCase& c = GetParam();
  StartProgram({0});
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  const int first = (8 * c.n + c.line - 1) * kPointsPerLine;
  ASSERT_EQ(vertices.size(), std::size_t(kPointsPerFrame));
  EXPECT_TRUE(scene::At(vertices[first], c.first)) << vertices[first];
  EXPECT_FLOAT_EQ(vertices[first + 1].x, c.second.x) << vertices[first + 1];
  EXPECT_FLOAT_EQ(vertices[first + 1].y, c.second.y) << vertices[first + 1];
  EXPECT_NEAR(vertices[first + kPointsPerLine - 1].x, c.last.x, 1e-5);
  EXPECT_NEAR(vertices[first + kPointsPerLine - 1].y, c.last.y, 1e-5);
  const std::vector<scene::Position> line = scene::LinePositions(c.n, c.line - 1);
  ASSERT_EQ(line.size(), std::size_t(kPointsPerLine));
  for (int i = 0; i < kPointsPerLine; ++i) EXPECT_TRUE(scene::At(vertices[first + i], line[i])) << i;
}

// The single-precision t after one step: 10 − 0.1 stored as a float.
const float kNineNine = 9.8999996185302734375f;
// |t| after 99 steps from ±10: about 1.9e-6 short of 0.1, so the next step passes zero.
const float kLastT = 0.0999981f;

INSTANTIATE_TEST_SUITE_P(
    Passes, PointeurLine,
    testing::Values(
        // k = 0: the axes; y = ±0 · (t + 10) is a zero of the slope's sign.
        LineCase{0, 1, {-10, 0}, {-kNineNine, 0}, {-kLastT, 0}},
        LineCase{0, 2, {-10, -0.0f}, {-kNineNine, -0.0f}, {-kLastT, 0}},
        LineCase{0, 8, {-0.0f, 10}, {0, kNineNine}, {0, kLastT}},
        // k = 0.3, line 4: (t, −0.3 (t − 10)) from (10, 0) towards (0, 3).
        LineCase{3, 4, {10, -0.0f}, {kNineNine, 0.030000114f}, {kLastT, 2.97f}},
        // k = 0.7, line 6: (−0.7 (t + 10), t) from (0, −10) towards (−7, 0).
        LineCase{7, 6, {-0.0f, -10}, {-0.070000268f, -kNineNine}, {-6.93f, -kLastT}},
        // k = 1, line 1: (t, t + 10), the square's edge from (−10, 0) towards (0, 10).
        LineCase{10, 1, {-10, 0}, {-kNineNine, 0.10000038f}, {-kLastT, 9.9f}},
        // k = 1, line 7: (t − 10, t) from (0, 10) towards (−10, 0).
        LineCase{10, 7, {0, 10}, {-0.10000038f, kNineNine}, {-9.9f, kLastT}}));

// The phases of a frame's points: the frame's start plus 0.5, then +0.005 in single precision
// before each point.
std::vector<float> PointPhases(float start) {
  std::vector<float> phases;
  float p = F(double(start) + 0.5);
  for (int i = 0; i < kPointsPerFrame; ++i) {
    p = p + 0.005f;
    phases.push_back(p);
  }
  return phases;
}

TEST_F(Pointeur, EachPointTakesTheNextPhaseAndEachFrameStartsSixTenthsOn) {
  StartProgram({0});
  float start = 0;
  for (int f = 1; f <= 3; ++f) {
    const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
    const std::vector<float> phases = PointPhases(start);
    EXPECT_NEAR(phases.front(), 0.6 * (f - 1) + 0.505, 1e-5) << "frame " << f;
    EXPECT_NEAR(phases.back(), 0.6 * (f - 1) + 44.5, 0.01) << "frame " << f;
    ASSERT_EQ(vertices.size(), phases.size());
    for (std::size_t i = 0; i < phases.size(); ++i) {
      ASSERT_EQ(vertices[i].colour, scene::Rainbow(phases[i])) << "frame " << f << ", point " << i;
    }
    // Set back to the frame's start after its +0.5, plus 0.1.
    start = F(double(F(double(start) + 0.5)) + 0.1);
    EXPECT_EQ(arc_en_ciel, start) << "frame " << f;
  }
}

TEST_F(Pointeur, FirstPointsOfTheFirstFramesTakeTheirPhasesByHand) {
  StartProgram({0});
  EXPECT_EQ(trace::Vertices(trace::Frame())[0].colour, scene::Rainbow(0.505f));
  EXPECT_EQ(arc_en_ciel, 0.6f);
  EXPECT_EQ(trace::Vertices(trace::Frame())[0].colour, scene::Rainbow(1.105f));
}

TEST_F(Pointeur, EveryPointDrawsItsOwnSizeFromTheGenerator) {
  StartProgram({0});
  ExampleRand rand;
  for (int f = 1; f <= 2; ++f) {
    const trace::Calls sizes = trace::Named(trace::Frame(), "glPointSize");
    ASSERT_EQ(sizes.size(), std::size_t(kPointsPerFrame));
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      ASSERT_EQ(sizes[i], (trace::Call{"glPointSize", {F(rand() * 0.0001)}})) << "frame " << f << ", point " << i;
    }
  }
  EXPECT_EQ(Rand(), rand()) << "one draw per point, no more";
}

TEST_F(Pointeur, CameraRecedesByHalfAHundredthAFrameInSinglePrecision) {
  StartProgram({0});
  // Summed in single precision, a falls short of 100 · 0.005 after 100 frames.
  ASSERT_NE(scene::CameraAfter(100, 0.005), F(100 * 0.005));
  scene::ExpectCameraDrift(a, 100, 0.005);
}

}  // namespace
