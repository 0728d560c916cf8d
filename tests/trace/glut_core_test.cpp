// What every platform's GLUT shares, driven through the trace platform, which answers GLUT with
// it: the Reshape before the first frame, the default viewport, the loop's order, the clock's
// wrap and GLUT's own options.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "glut_core/glut_core.h"
#include "trace/trace.h"

namespace {

using trace::Call;

// A tiny program whose Draw posts the next frame only while it has drawn fewer than
// `frames_that_post`; it registers a Reshape only when asked.
struct Tiny {
  bool registers_reshape = true;
  bool asks_for_size = true;
  int frames_that_post = 1000;
  std::vector<std::string> events;
};
Tiny tiny;

void TinyReshape(int width, int height) {
  tiny.events.push_back("reshape " + std::to_string(width) + "x" + std::to_string(height));
}

void TinyDraw() {
  tiny.events.push_back("draw");
  const int drawn = static_cast<int>(std::count(tiny.events.begin(), tiny.events.end(), "draw"));
  if (drawn < tiny.frames_that_post) glutPostRedisplay();
}

int TinyMain(int argc, char** argv) {
  glutInit(&argc, argv);
  if (tiny.asks_for_size) glutInitWindowSize(64, 48);
  glutCreateWindow("tiny");
  glutDisplayFunc(TinyDraw);
  if (tiny.registers_reshape) glutReshapeFunc(TinyReshape);
  glutMainLoop();
  return 0;
}

trace::Run RunTiny(Tiny setup, int frames) {
  trace::Reset();
  tiny = std::move(setup);
  return trace::RunProgram(TinyMain, frames);
}

TEST(GlutLoop, ReshapesBeforeTheFirstFrameAtTheSizeAskedFor) {
  RunTiny({}, 2);
  EXPECT_EQ(tiny.events, (std::vector<std::string>{"reshape 64x48", "draw", "draw"}));
  EXPECT_EQ(glutGet(GLUT_WINDOW_WIDTH), 64);
  EXPECT_EQ(glutGet(GLUT_WINDOW_HEIGHT), 48);
}

// freeglut's own Reshape, in place while the program registers none, sets the viewport to the
// whole window; with GLUT's default size where the program asks for none.
TEST(GlutLoop, WithoutAReshapeTheViewportIsTheWholeWindow) {
  Tiny setup;
  setup.registers_reshape = false;
  setup.asks_for_size = false;
  const trace::Run run = RunTiny(setup, 1);
  EXPECT_EQ(run.reshape, (trace::Calls{Call{"glViewport", {0, 0, 300, 300}}}));
  EXPECT_EQ(run.frames.size(), 1u);
}

TEST(GlutLoop, AResizeReshapesAndPostsAFrame) {
  RunTiny({}, 1);
  glut_core::TheWindow().redisplay_pending = false;
  glut_core::FollowSize({64, 48});
  EXPECT_FALSE(glut_core::FramePending()) << "the same size is no resize";
  glut_core::FollowSize({20, 10});
  EXPECT_EQ(tiny.events.back(), "reshape 20x10");
  EXPECT_TRUE(glut_core::FramePending());
  EXPECT_EQ(glutGet(GLUT_WINDOW_WIDTH), 20);
}

// The pending mark is cleared before Draw runs, so the frame that posts the next one keeps the
// loop going, and the loop rests once a frame posts none.
TEST(GlutLoop, DrawsOnlyWhileEachFramePostsTheNext) {
  Tiny setup;
  setup.frames_that_post = 3;
  const trace::Run run = RunTiny(setup, 10);
  EXPECT_EQ(run.frames.size(), 3u);
  EXPECT_FALSE(glut_core::FramePending());
}

// GLUT_ELAPSED_TIME is milliseconds modulo 2^32, read as an int.
struct Reading {
  long long milliseconds;
  int expected;
};

class GlutClock : public testing::TestWithParam<Reading> {};

TEST_P(GlutClock, WrapsAsAThirtyTwoBitCount) {
  EXPECT_EQ(glut_core::ElapsedTimeReading(GetParam().milliseconds), GetParam().expected);
}

constexpr long long kTwoTo31 = 1LL << 31;
constexpr long long kTwoTo32 = 1LL << 32;
INSTANTIATE_TEST_SUITE_P(Readings, GlutClock,
                         testing::Values(Reading{0, 0}, Reading{16, 16}, Reading{kTwoTo31 - 1, INT_MAX},
                                         Reading{kTwoTo31, INT_MIN}, Reading{kTwoTo31 + 5, INT_MIN + 5},
                                         Reading{kTwoTo32 - 1, -1}, Reading{kTwoTo32, 0},
                                         Reading{kTwoTo32 + 16, 16}, Reading{3 * kTwoTo31, INT_MIN}));

TEST(GlutClock, GlutGetReadsThePlatformsClockWrapped) {
  trace::Reset();
  trace::SetClock({static_cast<int>(kTwoTo31 - 1), -7}, 0);
  EXPECT_EQ(glutGet(GLUT_ELAPSED_TIME), INT_MAX);
  EXPECT_EQ(glutGet(GLUT_ELAPSED_TIME), -7);
}

// GLUT's own X11 options, and whether each takes a value.
TEST(GlutOptions, KnowsGlutsOwnOptions) {
  for (const char* name : {"-display", "-geometry"}) EXPECT_EQ(glut_core::GlutOptionTakesValue(name), true) << name;
  for (const char* name : {"-iconic", "-direct", "-indirect", "-sync", "-gldebug"}) {
    EXPECT_EQ(glut_core::GlutOptionTakesValue(name), false) << name;
  }
  for (const char* name : {"-frames", "--display", "display", "-Display", ""}) {
    EXPECT_EQ(glut_core::GlutOptionTakesValue(name), std::nullopt) << name;
  }
}

struct SizeText {
  const char* text;
  std::optional<glut_core::Size> size;       // read as a size
  std::optional<glut_core::Size> geometry;  // read as a geometry
};

class GlutSizes : public testing::TestWithParam<SizeText> {};

TEST_P(GlutSizes, ReadsWidthAndHeight) {
  EXPECT_EQ(glut_core::ParseSize(GetParam().text, 8192), GetParam().size) << GetParam().text;
  EXPECT_EQ(glut_core::ParseGeometrySize(GetParam().text, 8192), GetParam().geometry) << GetParam().text;
}

using Size = glut_core::Size;
INSTANTIATE_TEST_SUITE_P(
    Texts, GlutSizes,
    testing::Values(SizeText{"640x480", Size{640, 480}, Size{640, 480}},
                    SizeText{"640x480+10+20", std::nullopt, Size{640, 480}},
                    SizeText{"64x48-0-0", std::nullopt, Size{64, 48}},
                    SizeText{"1x8192", Size{1, 8192}, Size{1, 8192}},
                    SizeText{"0x10", std::nullopt, std::nullopt}, SizeText{"10x8193", std::nullopt, std::nullopt},
                    SizeText{"640", std::nullopt, std::nullopt}, SizeText{"x480", std::nullopt, std::nullopt},
                    SizeText{"640x", std::nullopt, std::nullopt}, SizeText{" 64x48", std::nullopt, std::nullopt},
                    SizeText{"+10+20", std::nullopt, std::nullopt}));

}  // namespace
