// What every platform's GLUT shares, driven through the trace platform, which answers GLUT with
// it: the calls answered once for every platform, the Reshape before the first frame, the default
// viewport, the loop's order and the clock's wrap.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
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

// The trace's own frame and resize are GLUT's turn of the loop and GLUT's resize, as every
// platform runs them: a frame only while one is pending, its mark cleared before Draw; a resize
// without a Reshape registered sets the viewport to the whole window.
TEST(GlutLoop, TraceFrameDrawsOnlyWhatGlutWouldDraw) {
  Tiny setup;
  setup.frames_that_post = 2;
  const trace::Run run = RunTiny(setup, 1);
  ASSERT_EQ(run.frames, (std::vector<trace::Calls>{{Call{"glutPostRedisplay", {}}}})) << "the first frame posts";
  EXPECT_EQ(trace::Frame(), trace::Calls{}) << "the second frame, which posts none";
  EXPECT_FALSE(glut_core::FramePending());
  EXPECT_THROW(trace::Frame(), std::logic_error) << "no redisplay is pending";
  EXPECT_EQ(std::count(tiny.events.begin(), tiny.events.end(), "draw"), 2);
  glutPostRedisplay();
  EXPECT_EQ(trace::Frame(), trace::Calls{});
  EXPECT_EQ(std::count(tiny.events.begin(), tiny.events.end(), "draw"), 3);
}

TEST(GlutLoop, TraceResizeWithoutAReshapeSetsTheViewportToTheWindow) {
  Tiny setup;
  setup.registers_reshape = false;
  RunTiny(setup, 1);
  EXPECT_EQ(trace::Reshape(20, 10), (trace::Calls{Call{"glViewport", {0, 0, 20, 10}}}));
  EXPECT_TRUE(glut_core::FramePending());
  EXPECT_EQ(glutGet(GLUT_WINDOW_WIDTH), 20);
}

// The calls glut_calls.cpp answers for every platform are recorded by the trace as it hears them,
// with their arguments, in order with its own, and answered as the core answers them.
int AllCallsMain(int argc, char** argv) {
  glutInit(&argc, argv);
  glutInitWindowSize(64, 48);
  glutInitWindowPosition(5, 7);
  glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB | GLUT_DEPTH);
  glutCreateWindow("all");
  glutDisplayFunc(TinyDraw);
  glutReshapeFunc(TinyReshape);
  glutGet(GLUT_INIT_WINDOW_WIDTH);
  glutPostRedisplay();
  glutMainLoop();
  return 0;
}

TEST(GlutCalls, AreRecordedThenAnsweredByTheCore) {
  trace::Reset();
  tiny = {};
  const trace::Run run = trace::RunProgram(AllCallsMain, 0);
  Call create{"glutCreateWindow", {}};
  create.text = "all";
  EXPECT_EQ(run.start_up, (trace::Calls{Call{"glutInit", {1}}, Call{"glutInitWindowSize", {64, 48}},
                                        Call{"glutInitWindowPosition", {5, 7}},
                                        Call{"glutInitDisplayMode", {GLUT_DOUBLE | GLUT_RGB | GLUT_DEPTH}}, create,
                                        Call{"glutDisplayFunc", {}}, Call{"glutReshapeFunc", {}},
                                        Call{"glutGet", {GLUT_INIT_WINDOW_WIDTH}}, Call{"glutPostRedisplay", {}},
                                        Call{"glutMainLoop", {}}}));
  const glut_core::Window& window = glut_core::TheWindow();
  EXPECT_EQ(window.requested, (glut_core::Size{64, 48}));
  EXPECT_EQ(window.display_mode, unsigned(GLUT_DOUBLE | GLUT_RGB | GLUT_DEPTH));
  EXPECT_EQ(window.display, TinyDraw);
  EXPECT_EQ(window.reshape, TinyReshape);
  EXPECT_EQ(glutGet(GLUT_INIT_WINDOW_WIDTH), 64);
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

}  // namespace
