// ovni on the trace platform: the scene start-up, the 21 passes of eight strings from the y axis
// to the x and z axes, shaded from the frame's rainbow colour to black, and the camera.

#include <GL/glut.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expected.h"
#include "program.h"
#include "scene_expected.h"
#include "trace/trace.h"

extern float a;
extern float arc_en_ciel;

namespace {

constexpr int kVerticesPerPass = 16;
constexpr int kVerticesPerFrame = 21 * kVerticesPerPass;
const trace::Colour kBlack{0, 0, 0};

class Ovni : public testing::Test {
 protected:
  void SetUp() override {
    trace::Reset();
    a = 0;
    arc_en_ciel = 0;
  }

};

// The frame's strings in their own terms: in each plane, a string from (0, s) to the far
// point of each side and one from there back to (0, −s), the left or −z side first.
std::vector<trace::Vertex> ExpectedFrame(const trace::Colour& rainbow) {
  std::vector<trace::Vertex> vertices;
  for (int pass = 0; pass <= 20; ++pass) {
    const float s = 0.5f * pass;
    for (bool z_axis : {false, true}) {
      for (float far : {s - 10, 10 - s}) {
        const trace::Vertex top{0, s, 0, rainbow};
        const trace::Vertex bottom{0, -s, 0, rainbow};
        const trace::Vertex out = z_axis ? trace::Vertex{0, 0, far, kBlack} : trace::Vertex{far, 0, 0, kBlack};
        vertices.insert(vertices.end(), {top, out, out, bottom});
      }
    }
  }
  return vertices;
}

TEST_F(Ovni, StartsWithTheScenePattern) { scene::ExpectScenePattern(StartProgram({0})); }

TEST_F(Ovni, FrameIsOneBatchOfLinesWithAColourBeforeEveryVertex) {
  StartProgram({0});
  const trace::Calls frame = trace::Frame();
  scene::ExpectFrameHead(frame, 0.001f);
  std::vector<std::string> expected{"glClear", "glMatrixMode", "glLoadIdentity", "gluLookAt", "glBegin"};
  for (int i = 0; i < kVerticesPerFrame; ++i) expected.insert(expected.end(), {"glColor3f", "glVertex3f"});
  expected.insert(expected.end(), {"glEnd", "glutSwapBuffers", "glutPostRedisplay"});
  EXPECT_EQ(trace::Names(frame), expected);
  EXPECT_EQ(frame[4], (trace::Call{"glBegin", {GL_LINES}}));
}

TEST_F(Ovni, FrameDrawsTwentyOnePassesOfEightStrings) {
  StartProgram({0});
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  const std::vector<trace::Vertex> expected = ExpectedFrame(scene::Rainbow(0.5f));
  ASSERT_EQ(vertices.size(), std::size_t(kVerticesPerFrame));
  ASSERT_EQ(expected.size(), vertices.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(vertices[i], expected[i]) << i;
}

struct PassCase {
  const char* what;
  int pass;
  std::vector<trace::Vertex> vertices;  // R marks the rainbow colour, worked in later
};

void PrintTo(const PassCase& c, std::ostream* out) { *out << c.what; }

class OvniPass : public Ovni, public testing::WithParamInterface<PassCase> {};

TEST_P(OvniPass, StringsByHand) {
  const PassCase& c = GetParam();
  StartProgram({0});
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  ASSERT_EQ(vertices.size(), std::size_t(kVerticesPerFrame));
  const trace::Colour rainbow = scene::Rainbow(0.5f);
  for (int i = 0; i < kVerticesPerPass; ++i) {
    trace::Vertex expected = c.vertices[i];
    if (expected.colour.r < 0) expected.colour = rainbow;
    EXPECT_EQ(vertices[c.pass * kVerticesPerPass + i], expected) << "vertex " << i;
  }
}

const trace::Colour R{-1, -1, -1};  // stands for the frame's rainbow colour
const trace::Colour K{0, 0, 0};

INSTANTIATE_TEST_SUITE_P(
    Edges, OvniPass,
    testing::Values(
        // s = 0: the x and z axes out to distance 10, rainbow at the origin; −s is a negative zero.
        PassCase{"s_0_draws_the_x_and_z_axes", 0,
                 {{0, 0, 0, R}, {-10, 0, 0, K}, {-10, 0, 0, K}, {0, -0.0f, 0, R},
                  {0, 0, 0, R}, {10, 0, 0, K}, {10, 0, 0, K}, {0, -0.0f, 0, R},
                  {0, 0, 0, R}, {0, 0, -10, K}, {0, 0, -10, K}, {0, -0.0f, 0, R},
                  {0, 0, 0, R}, {0, 0, 10, K}, {0, 0, 10, K}, {0, -0.0f, 0, R}}},
        // s = 4.5: the far points at 5.5 on either side.
        PassCase{"s_4_5_reaches_5_5_out", 9,
                 {{0, 4.5f, 0, R}, {-5.5f, 0, 0, K}, {-5.5f, 0, 0, K}, {0, -4.5f, 0, R},
                  {0, 4.5f, 0, R}, {5.5f, 0, 0, K}, {5.5f, 0, 0, K}, {0, -4.5f, 0, R},
                  {0, 4.5f, 0, R}, {0, 0, -5.5f, K}, {0, 0, -5.5f, K}, {0, -4.5f, 0, R},
                  {0, 4.5f, 0, R}, {0, 0, 5.5f, K}, {0, 0, 5.5f, K}, {0, -4.5f, 0, R}}},
        // s = 10: every string collapses onto the y axis, from (0, ±10, 0) to the origin.
        PassCase{"s_10_collapses_onto_the_y_axis", 20,
                 {{0, 10, 0, R}, {0, 0, 0, K}, {0, 0, 0, K}, {0, -10, 0, R},
                  {0, 10, 0, R}, {0, 0, 0, K}, {0, 0, 0, K}, {0, -10, 0, R},
                  {0, 10, 0, R}, {0, 0, 0, K}, {0, 0, 0, K}, {0, -10, 0, R},
                  {0, 10, 0, R}, {0, 0, 0, K}, {0, 0, 0, K}, {0, -10, 0, R}}}),
    [](const testing::TestParamInfo<PassCase>& info) { return std::string(info.param.what); });

TEST_F(Ovni, RainbowMovesOnHalfAStepAFrameAndHoldsWithinIt) {
  StartProgram({0});
  for (int f = 1; f <= 3; ++f) {
    const trace::Calls frame = trace::Frame();
    const trace::Colour rainbow = scene::Rainbow(0.5f * f);
    EXPECT_EQ(arc_en_ciel, 0.5f * f);
    const std::vector<trace::Vertex> vertices = trace::Vertices(frame);
    ASSERT_EQ(vertices.size(), std::size_t(kVerticesPerFrame));
    for (std::size_t i = 0; i < vertices.size(); ++i) {
      // The ends on the y axis are the first and last of each string pair.
      const bool on_y_axis = i % 4 == 0 || i % 4 == 3;
      EXPECT_EQ(vertices[i].colour, on_y_axis ? rainbow : kBlack) << "frame " << f << ", vertex " << i;
    }
  }
  trace::SetRecording(false);
  for (int f = 4; f <= 1000; ++f) trace::Frame();
  trace::SetRecording(true);
  EXPECT_EQ(arc_en_ciel, 500.0f);
  EXPECT_EQ(trace::Vertices(trace::Frame())[0].colour, scene::Rainbow(500.5f));
}

TEST_F(Ovni, CameraRecedesByAThousandthAFrameInSinglePrecision) {
  StartProgram({0});
  ASSERT_NE(scene::CameraAfter(100, 0.001), F(100 * 0.001));
  scene::ExpectCameraDrift(a, 300, 0.001);
}

}  // namespace
