// exotic on the trace platform: the scene start-up, the two quads of every step with their
// corners and colours, the degenerate and the rhombus steps, and the drifting camera.

#include <GL/glut.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "expected.h"
#include "program.h"
#include "scene_expected.h"
#include "trace/trace.h"

// Checks one program through the GL calls it makes. Each test calls StartProgram first, most then
// take the calls of a frame from trace::Frame, and trace::Vertices reduces those to coloured
// vertices in drawing order. Step and TwiceArea pick quads out of that flat list by position, so
// the index arithmetic holds only while the order stays pass, step, vertex. The global declared
// here belongs to the program and is shared by all tests, which is why the fixture sets it back.
extern float a;

namespace {

// Both ends count: 10 / 0.5 + 1 = 21.
constexpr int kStepsPerPass = 21;  // t = −10, −9.5, …, 0
constexpr int kVerticesPerStep = 8;
// Passes n = 0 to 10 make 11, so a frame has 11 · 21 · 8 = 1848 vertices.
constexpr int kVerticesPerFrame = 11 * kStepsPerPass * kVerticesPerStep;

const trace::Colour kAqua{0, 1, 0.9f};
const trace::Colour kPaleAqua{0.5f, 1, 0.9f};
const trace::Colour kLime{0.7f, 1, 0.2f};

class Exotic : public testing::Test {
 protected:
  void SetUp() override {
    trace::Reset();
    // A global keeps its value from one test to the next in the same process, so the camera checks
    // need it back at zero before the program starts.
    a = 0;
  }


  // The eight vertices of the step of pass n at t = −10 + 0.5 · i.
  static std::vector<trace::Vertex> Step(const std::vector<trace::Vertex>& frame, int n, int i) {
    // Pass 4, step 10 starts at vertex (4 · 21 + 10) · 8 = 752. Nothing checks the range: n must
    // be 0 to 10, i 0 to 20, and the frame complete.
    const auto first = frame.begin() + (n * kStepsPerPass + i) * kVerticesPerStep;
    return {first, first + kVerticesPerStep};
  }
};

// Twice the signed area of a quad, by the shoelace formula.
double TwiceArea(const std::vector<trace::Vertex>& v, int first) {
  double sum = 0;
  for (int j = 0; j < 4; ++j) {
    const trace::Vertex& p = v[first + j];
    // The modulo closes the outline, joining the fourth corner back to the first.
    const trace::Vertex& q = v[first + (j + 1) % 4];
    sum += double(p.x) * q.y - double(q.x) * p.y;
  }
  // The sign follows the winding, and the parts of a self-crossing quad can cancel: (0, 1), (1,
  // 0), (-1, 0), (0, -1) also sums to 0. Zero therefore does not by itself mean that the corners
  // lie on one line.
  return sum;
}

TEST_F(Exotic, StartsWithTheScenePattern) { scene::ExpectScenePattern(StartProgram({0})); }

TEST_F(Exotic, FrameIsOneBatchOfQuadsWithThreeColourChangesAStep) {
  StartProgram({0});
  const trace::Calls frame = trace::Frame();
  scene::ExpectFrameHead(frame, 0.005f);
  std::vector<std::string> expected{"glClear", "glMatrixMode", "glLoadIdentity", "gluLookAt", "glBegin"};
  // The colour changes do not line up with the quads: vertex 4 closes the first quad already in
  // pale aqua, and vertex 5 opens the second with no colour call, keeping the current one.
  for (int step = 0; step < 11 * kStepsPerPass; ++step) {
    // Aqua before vertex 1, pale aqua before vertex 4, lime before vertex 7.
    expected.insert(expected.end(), {"glColor3f", "glVertex3f", "glVertex3f", "glVertex3f",  //
                                     "glColor3f", "glVertex3f", "glVertex3f", "glVertex3f",  //
                                     "glColor3f", "glVertex3f", "glVertex3f"});
  }
  expected.insert(expected.end(), {"glEnd", "glutSwapBuffers", "glutPostRedisplay"});
  EXPECT_EQ(trace::Names(frame), expected);
  EXPECT_EQ(frame[4], (trace::Call{"glBegin", {GL_QUADS}}));
  const trace::Calls colours = trace::Named(frame, "glColor3f");
  for (std::size_t c = 0; c < colours.size(); c += 3) {
    ASSERT_EQ(colours[c], (trace::Call{"glColor3f", {0.0f, 1.0f, 0.9f}})) << c;
    ASSERT_EQ(colours[c + 1], (trace::Call{"glColor3f", {0.5f, 1.0f, 0.9f}})) << c;
    ASSERT_EQ(colours[c + 2], (trace::Call{"glColor3f", {0.7f, 1.0f, 0.2f}})) << c;
  }
}

// u is written out by hand as k · (t + 10), so the expected corners do not repeat the program's
// arithmetic. For n = 4, i = 10: t = -5 and u = 0.4 · 5 = 2.
struct StepCase {
  int n, i;  // pass and step: k = 0.1 n, t = −10 + 0.5 i
  float t, u;
};

// GoogleTest finds this overload by argument type; without it a failing case would be printed as
// raw bytes.
void PrintTo(const StepCase& c, std::ostream* out) { *out << "n " << c.n << ", t " << c.t << ", u " << c.u; }

class ExoticStep : public Exotic, public testing::WithParamInterface<StepCase> {};

TEST_P(ExoticStep, CornersAndColoursByHand) {
  const StepCase& c = GetParam();
  StartProgram({0});
  const std::vector<trace::Vertex> step = Step(trace::Vertices(trace::Frame()), c.n, c.i);
  const float t = c.t, u = c.u;
  const std::vector<trace::Vertex> expected{
      {t, u, 0, kAqua},       {u, t, 0, kAqua},       {-u, t, 0, kAqua},  {t, -u, 0, kPaleAqua},
      {-t, u, 0, kPaleAqua},  {u, -t, 0, kPaleAqua},  {-t, -u, 0, kLime}, {-u, -t, 0, kLime}};
  EXPECT_EQ(step, expected);
}

INSTANTIATE_TEST_SUITE_P(Steps, ExoticStep,
                         testing::Values(StepCase{4, 10, -5, 2},       // 0.4 · 5
                                         StepCase{10, 15, -2.5f, 7.5f},  // 1 · 7.5
                                         StepCase{3, 1, -9.5f, 0.15f},   // 0.3 · 0.5
                                         StepCase{7, 14, -3, 4.9f}));    // 0.7 · 7

// Every step in the mirror form of pointeur's lines, with t′ = −t: the coordinates agree in
// value (the form only decides the sign of a zero).
TEST_F(Exotic, SecondQuadIsTheFirstMirroredAsPointeursLinesFromPlusTen) {
  StartProgram({0});
  const std::vector<trace::Vertex> frame = trace::Vertices(trace::Frame());
  // Stops the test here on a wrong count, since the loops below index the whole frame.
  ASSERT_EQ(frame.size(), std::size_t(kVerticesPerFrame));
  for (int n = 0; n <= 10; ++n) {
    const double k = 0.1 * n;
    for (int i = 0; i < kStepsPerPass; ++i) {
      const float t = -10 + 0.5f * i;
      const float tp = -t;
      const float u = F(k * (t + 10));
      // At n = 4, t = -5: u = 2 and t′ = 5, and -0.4 · (5 - 10) gives the same 2.
      const std::vector<std::pair<float, float>> expected{
          {t, u}, {u, t}, {-u, t}, {t, -u},
          {tp, F(-k * (tp - 10))}, {F(-k * (tp - 10)), tp}, {tp, F(k * (tp - 10))}, {F(k * (tp - 10)), tp}};
      const std::vector<trace::Vertex> step = Step(frame, n, i);
      for (int j = 0; j < kVerticesPerStep; ++j) {
        // Compared with == on the numbers, under which -0 equals 0; a textual or bitwise
        // comparison would fail on the mirrored zeros.
        EXPECT_TRUE(step[j].x == expected[j].first && step[j].y == expected[j].second && step[j].z == 0)
            << "n " << n << ", t " << t << ", vertex " << j + 1 << ": " << step[j];
      }
    }
  }
}

TEST_F(Exotic, PassZeroAndTheFirstStepOfEveryPassHaveNoArea) {
  StartProgram({0});
  const std::vector<trace::Vertex> frame = trace::Vertices(trace::Frame());
  for (int n = 0; n <= 10; ++n) {
    for (int i = 0; i < kStepsPerPass; ++i) {
      // Keeps only the steps where u = 0, because either k or t + 10 is zero.
      if (n != 0 && i != 0) continue;
      const int first = (n * kStepsPerPass + i) * kVerticesPerStep;
      // Exact zero is a fair demand: with u = 0 the terms are t², 0, -t² and 0, which cancel
      // without rounding.
      EXPECT_EQ(TwiceArea(frame, first), 0.0) << "n " << n << ", step " << i << ", first quad";
      EXPECT_EQ(TwiceArea(frame, first + 4), 0.0) << "n " << n << ", step " << i << ", second quad";
    }
  }
  // Beside them, a step with both u and t away from zero has area: n = 4, t = −5.
  EXPECT_NE(TwiceArea(frame, (4 * kStepsPerPass + 10) * kVerticesPerStep), 0.0);
}

TEST_F(Exotic, LastStepOfEveryPassIsTheRhombusTwice) {
  StartProgram({0});
  const std::vector<trace::Vertex> frame = trace::Vertices(trace::Frame());
  // Sorting drops the drawing order, which differs: the first quad goes (0, r), (r, 0), (-r, 0),
  // (0, -r), the second (0, r), (r, 0), (0, -r), (-r, 0).
  const auto corners = [](const std::vector<trace::Vertex>& v, int from) {
    std::vector<std::pair<float, float>> c;
    for (int j = from; j < from + 4; ++j) c.emplace_back(v[j].x + 0.0f, v[j].y + 0.0f);  // +0 folds −0 into 0
    std::sort(c.begin(), c.end());
    return c;
  };
  // Starts at 1 because pass 0 has u = 0 and shrinks to a point at t = 0.
  for (int n = 1; n <= 10; ++n) {
    // At t = 0, u = 10 k, which is n itself in single precision.
    const float r = float(n);
    std::vector<std::pair<float, float>> rhombus{{-r, 0}, {0, -r}, {0, r}, {r, 0}};
    std::sort(rhombus.begin(), rhombus.end());
    const std::vector<trace::Vertex> step = Step(frame, n, kStepsPerPass - 1);
    EXPECT_EQ(corners(step, 0), rhombus) << "n " << n << ", first quad";
    EXPECT_EQ(corners(step, 4), rhombus) << "n " << n << ", second quad";
  }
}

TEST_F(Exotic, FigureIsTheSameEveryFrame) {
  StartProgram({0});
  const std::vector<trace::Vertex> first = trace::Vertices(trace::Frame());
  // The middle frame is thrown away, so the first is compared with the third, colours included.
  trace::Frame();
  EXPECT_EQ(trace::Vertices(trace::Frame()), first);
}

TEST_F(Exotic, CameraRecedesByHalfAHundredthAFrameInSinglePrecision) {
  StartProgram({0});
  // Guards the test itself: if repeated steps and a single multiplication gave the same number,
  // the drift check could not tell them apart.
  ASSERT_NE(scene::CameraAfter(100, 0.005), F(100 * 0.005));
  scene::ExpectCameraDrift(a, 300, 0.005);
}

}  // namespace
