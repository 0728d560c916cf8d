// disco on the trace platform: the scene start-up, the 4,400 dashes of one GL_LINES batch, the
// phase that is never set back, its freeze at 2^23 and the drifting camera.

#include <GL/glut.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "expected.h"
#include "program.h"
#include "scene_expected.h"
#include "trace/trace.h"

extern float a;
extern float arc_en_ciel;

namespace {

using scene::kPointsPerFrame;
using scene::kPointsPerLine;

class Disco : public testing::Test {
 protected:
  void SetUp() override {
    trace::Reset();
    a = 0;
    arc_en_ciel = 0;
  }


  // Runs frames whose calls no test looks at.
  static void Skip(int frames) {
    trace::SetRecording(false);
    for (int f = 0; f < frames; ++f) trace::Frame();
    trace::SetRecording(true);
  }
};

// The phases of a frame's vertices: +0.1 in single precision at its start, then +0.5 before
// each vertex, every sum stored as a single-precision float.
std::vector<float> VertexPhases(float start) {
  std::vector<float> phases;
  float p = start + 0.1f;
  for (int i = 0; i < kPointsPerFrame; ++i) {
    p = F(double(p) + 0.5);
    phases.push_back(p);
  }
  return phases;
}

TEST_F(Disco, StartsWithTheScenePattern) { scene::ExpectScenePattern(StartProgram({0})); }

TEST_F(Disco, FrameIsOneBatchOfLinesWithAColourBeforeEveryVertex) {
  StartProgram({0});
  const trace::Calls frame = trace::Frame();
  scene::ExpectFrameHead(frame, 0.005f);
  std::vector<std::string> expected{"glClear", "glMatrixMode", "glLoadIdentity", "gluLookAt", "glBegin"};
  for (int i = 0; i < kPointsPerFrame; ++i) expected.insert(expected.end(), {"glColor3f", "glVertex3f"});
  expected.insert(expected.end(), {"glEnd", "glutSwapBuffers", "glutPostRedisplay"});
  EXPECT_EQ(trace::Names(frame), expected);
  EXPECT_EQ(frame[4], (trace::Call{"glBegin", {GL_LINES}}));
  EXPECT_EQ(trace::Count(frame, "glPointSize"), 0u);
}

TEST_F(Disco, VerticesFollowTheDottedFigure) {
  StartProgram({0});
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  const std::vector<scene::Position> figure = scene::FigurePositions();
  ASSERT_EQ(vertices.size(), figure.size());
  for (std::size_t i = 0; i < figure.size(); ++i) ASSERT_TRUE(scene::At(vertices[i], figure[i])) << i << ": " << vertices[i];
}

TEST_F(Disco, DashesPairNeighbouringPlacesOfOneLineAndNeverStraddleTwo) {
  StartProgram({0});
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  ASSERT_EQ(vertices.size(), std::size_t(kPointsPerFrame));
  for (int line = 0; line < 11 * 8; ++line) {
    const bool along_x = line % 8 < 4;
    const auto along = [&](int i) { return double(along_x ? vertices[i].x : vertices[i].y); };
    const int first = line * kPointsPerLine;
    // The first dash joins the outer corner at ±10 to ±9.9, the last ±0.2 to about ±0.1.
    EXPECT_EQ(std::abs(along(first)), 10.0) << "line " << line;
    EXPECT_NEAR(std::abs(along(first + 1)), 9.9, 1e-6) << "line " << line;
    EXPECT_NEAR(std::abs(along(first + kPointsPerLine - 2)), 0.2, 1e-5) << "line " << line;
    EXPECT_NEAR(std::abs(along(first + kPointsPerLine - 1)), 0.1, 1e-5) << "line " << line;
    // Each dash is 0.1 long in t, and the gap to the next dash is 0.1 as well.
    for (int i = first; i + 2 < first + kPointsPerLine; i += 2) {
      EXPECT_NEAR(std::abs(along(i + 1) - along(i)), 0.1, 1e-5) << "line " << line << ", dash at " << i - first;
      EXPECT_NEAR(std::abs(along(i + 2) - along(i + 1)), 0.1, 1e-5) << "line " << line << ", gap at " << i - first;
    }
  }
}

TEST_F(Disco, EveryVertexTakesHalfAStepOfPhaseAndFramesCarryOn) {
  StartProgram({0});
  float start = 0;
  for (int f = 1; f <= 3; ++f) {
    const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
    const std::vector<float> phases = VertexPhases(start);
    ASSERT_EQ(vertices.size(), phases.size());
    for (std::size_t i = 0; i < phases.size(); ++i) {
      ASSERT_EQ(vertices[i].colour, scene::Rainbow(phases[i])) << "frame " << f << ", vertex " << i;
    }
    EXPECT_EQ(arc_en_ciel, phases.back()) << "never set back";
    start = phases.back();
  }
}

TEST_F(Disco, FirstFrameRunsThroughThePhasesByHand) {
  StartProgram({0});
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  EXPECT_EQ(vertices[0].colour, scene::Rainbow(0.6f));
  EXPECT_EQ(vertices[1].colour, scene::Rainbow(1.1f));
  EXPECT_EQ(vertices[2].colour, scene::Rainbow(1.6f));
  EXPECT_EQ(vertices.back().colour, scene::Rainbow(4400.1f));
  EXPECT_EQ(arc_en_ciel, 4400.1f);
}

TEST_F(Disco, PhaseFreezesAtTwoToTheTwentyThirdFromFrame1908On) {
  const float frozen = 8388608.0f;  // 2^23: adding 0.5 ties, and the tie keeps the even value
  StartProgram({0});
  Skip(1906);
  float start = 0;
  for (int f = 1; f <= 1906; ++f) start = VertexPhases(start).back();
  ASSERT_LT(start, frozen);
  EXPECT_EQ(arc_en_ciel, start) << "after frame 1906";

  // Frame 1907 reaches 2^23 part of the way through and stays there.
  const std::vector<trace::Vertex> reaching = trace::Vertices(trace::Frame());
  const std::vector<float> phases = VertexPhases(start);
  ASSERT_EQ(reaching.size(), phases.size());
  for (std::size_t i = 0; i < phases.size(); ++i) ASSERT_EQ(reaching[i].colour, scene::Rainbow(phases[i])) << i;
  EXPECT_FALSE(reaching.front().colour == scene::Rainbow(frozen));
  EXPECT_EQ(reaching.back().colour, scene::Rainbow(frozen));
  EXPECT_EQ(arc_en_ciel, frozen);

  for (int f = 1908; f <= 1909; ++f) {
    const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
    ASSERT_EQ(vertices.size(), std::size_t(kPointsPerFrame));
    for (std::size_t i = 0; i < vertices.size(); ++i) {
      ASSERT_EQ(vertices[i].colour, scene::Rainbow(frozen)) << "frame " << f << ", vertex " << i;
    }
    EXPECT_EQ(arc_en_ciel, frozen);
  }
  // About (−0.88, −0.23, 1.38), which OpenGL clamps to pure blue.
  const trace::Colour blue = scene::Rainbow(frozen);
  EXPECT_NEAR(blue.r, -0.8836, 1e-3);
  EXPECT_NEAR(blue.g, -0.2240, 1e-3);
  EXPECT_NEAR(blue.b, 1.3776, 1e-3);
}

TEST_F(Disco, CameraRecedesByHalfAHundredthAFrameInSinglePrecision) {
  StartProgram({0});
  ASSERT_NE(scene::CameraAfter(100, 0.005), F(100 * 0.005));
  scene::ExpectCameraDrift(a, 100, 0.005);
}

}  // namespace
