// What the string-figure scenes' tests expect, worked out in the tests' own terms: the scene
// start-up pattern, the drifting camera, the rainbow of a phase and the positions of the
// dotted figure that pointeur and disco share.
#pragma once

#include <GL/glut.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "expected.h"
#include "program.h"
#include "startup_table.h"
#include "trace/trace.h"

namespace scene {

// The scene start-up pattern and Reshape of the program under test, as its row of the start-up
// table gives them: the callbacks registered before the GL state is set, and the projection
// matrix left selected by Reshape, since Draw picks the modelview matrix itself.
inline void ExpectScenePattern(const trace::Run& run) {
  const ExpectedRow& row = ExpectedRowFor(kProgramUnderTest);
  ASSERT_EQ(row.family, Family::Scene);
  EXPECT_EQ(run.start_up, ExpectedStartUp(row));
  EXPECT_EQ(run.reshape, ExpectedReshape(row, row.width, row.height));
}

// The eye's a after the given frames, each adding the double step to the single-precision a.
inline float CameraAfter(int frames, double step) {
  float a = 0;
  for (int f = 0; f < frames; ++f) a = F(double(a) + step);
  return a;
}

inline trace::Call LookAt(float a) {
  return {"gluLookAt", {double(a), double(a), 8.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0}};
}

// Every frame begins the same way: clear, select the modelview matrix, place the camera.
inline void ExpectFrameHead(const trace::Calls& frame, float a) {
  ASSERT_GE(frame.size(), 4u);
  EXPECT_EQ(frame[0], (trace::Call{"glClear", {GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT}}));
  EXPECT_EQ(frame[1], (trace::Call{"glMatrixMode", {GL_MODELVIEW}}));
  EXPECT_EQ(frame[2], (trace::Call{"glLoadIdentity", {}}));
  EXPECT_EQ(frame[3], LookAt(a));
}

// Runs frames after the program has started, checking the camera's `a` after every one; the
// first three and the last are recorded and their gluLookAt checked, the ones between run
// unrecorded to stay quick.
inline void ExpectCameraDrift(const float& a, int frames, double step) {
  for (int f = 1; f <= frames; ++f) {
    const bool look = f <= 3 || f == frames;
    trace::SetRecording(look);
    const trace::Calls calls = trace::Frame();
    if (look) {
      const trace::Calls eyes = trace::Named(calls, "gluLookAt");
      ASSERT_EQ(eyes.size(), 1u) << "frame " << f;
      EXPECT_EQ(eyes[0], LookAt(CameraAfter(f, step))) << "frame " << f;
    }
    ASSERT_EQ(a, CameraAfter(f, step)) << "frame " << f;
  }
  trace::SetRecording(true);
}

// The rainbow of a phase: the single-precision quotients widened for cos and sin.
inline trace::Colour Rainbow(float p) {
  return {F(std::cos(double(p / 20.0f))), F(std::sin(double(p / 25.0f))), F(1 - 0.5 * std::cos(double(p / 17.0f)))};
}

struct Position {
  float x, y;
};

// One line of the dotted figure, as a direction of travel and a side: t runs from `start`
// towards 0 in steps of 0.1, the other coordinate is side · k · (t − start).
struct Line {
  float start;
  double side;
  bool t_is_y;
};

inline const Line kLines[8] = {
    {-10, +1, false}, {-10, -1, false}, {+10, +1, false}, {+10, -1, false},
    {-10, +1, true},  {-10, -1, true},  {+10, +1, true},  {+10, -1, true},
};

constexpr int kPointsPerLine = 100;
constexpr int kPointsPerFrame = 11 * 8 * kPointsPerLine;

// The t values of a line: the double step added to the single-precision t, stored back,
// until t has crossed 0.
inline std::vector<float> LineSteps(float start) {
  const double step = start < 0 ? 0.1 : -0.1;
  std::vector<float> ts;
  for (float t = start; start < 0 ? t <= 0 : t >= 0; t = F(t + step)) ts.push_back(t);
  return ts;
}

// The points of line `line` (0 to 7) of pass n, in drawing order.
inline std::vector<Position> LinePositions(int n, int line) {
  const double k = 0.1 * double(float(n));
  const Line& l = kLines[line];
  std::vector<Position> positions;
  for (float t : LineSteps(l.start)) {
    const float along = t - l.start;  // t + 10 or t − 10, in single precision
    const float other = F(l.side * k * along);
    positions.push_back(l.t_is_y ? Position{other, t} : Position{t, other});
  }
  return positions;
}

// The whole figure: eleven passes of eight lines.
inline std::vector<Position> FigurePositions() {
  std::vector<Position> positions;
  for (int n = 0; n <= 10; ++n) {
    for (int line = 0; line < 8; ++line) {
      const std::vector<Position> some = LinePositions(n, line);
      positions.insert(positions.end(), some.begin(), some.end());
    }
  }
  return positions;
}

// Same place, bit for bit, in the plane z = 0.
inline bool At(const trace::Vertex& v, const Position& p) {
  const trace::Vertex expected{p.x, p.y, 0, v.colour};
  return v == expected;
}

}  // namespace scene
