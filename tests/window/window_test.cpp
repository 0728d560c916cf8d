// The real programs, as people meet them: real freeglut and Mesa in windows on a private X
// server. Each test starts its own Xvfb and stops it, and every program it started, at its end.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "built_programs.h"
#include "startup_table.h"
#include "x_session.h"

namespace {

using namespace x_session;

std::vector<std::string> BuiltPrograms() { return {std::begin(kBuiltPrograms), std::end(kBuiltPrograms)}; }

class RealWindow : public testing::TestWithParam<std::string> {
 protected:
  const ExpectedRow& row = ExpectedRowFor(GetParam());
  XServer x;

  std::unique_ptr<Process> Launch(const std::vector<std::string>& args = {}) {
    return std::make_unique<Process>(std::string(EFFETS_BIN_DIR) + "/" + GetParam(), args, x.name());
  }

  // Waits for the program's window to be shown.
  Window Open(Process& program) {
    const std::optional<Window> window = FindWindow(x.display(), row.title);
    if (!window) {
      ADD_FAILURE() << "no window \"" << row.title << "\" appeared in " << kHungAfter.count()
                    << " s; the program " << Describe(program);
    }
    return window.value_or(0);
  }

  std::optional<Picture> WaitForDrawing(Window window) {
    return WaitForPicture(x.display(), window, [](const Picture& p) { return p.LitPixels() > 0; });
  }
};

TEST_P(RealWindow, OpensItsWindowWithItsTitleSizeAndPosition) {
  auto program = Launch();
  const Window window = Open(*program);
  ASSERT_NE(window, 0u);
  const Rect rect = Geometry(x.display(), window);
  EXPECT_EQ(rect.width, row.width);
  EXPECT_EQ(rect.height, row.height);
  EXPECT_EQ(rect.x, row.x);
  EXPECT_EQ(rect.y, row.y);
}

TEST_P(RealWindow, DrawsAndThePictureMoves) {
  auto program = Launch();
  const Window window = Open(*program);
  ASSERT_NE(window, 0u);
  const std::optional<Picture> first = WaitForDrawing(window);
  ASSERT_TRUE(first) << "the window stayed black for " << kHungAfter.count() << " s";
  EXPECT_TRUE(WaitForNewFrame(x.display(), window, *first)) << "the picture did not change for " << kHungAfter.count() << " s";
}

TEST_P(RealWindow, KeepsRunningAndDrawingThroughResizes) {
  auto program = Launch();
  const Window window = Open(*program);
  ASSERT_NE(window, 0u);
  const struct {
    int width, height;
  } shapes[] = {{800, 200}, {200, 600}, {1, 1}, {row.width, row.height}};
  for (const auto& shape : shapes) {
    Resize(x.display(), window, shape.width, shape.height);
    ASSERT_TRUE(program->Running()) << "ended after a resize to " << shape.width << "x" << shape.height
                                    << "; the program " << Describe(*program);
    const Rect rect = Geometry(x.display(), window);
    EXPECT_EQ(rect.width, shape.width);
    EXPECT_EQ(rect.height, shape.height);
    if (shape.width > 1) {
      EXPECT_TRUE(WaitForDrawing(window)) << "black after a resize to " << shape.width << "x" << shape.height
                                          << "; the program " << Describe(*program);
      EXPECT_TRUE(WaitForFramesAfterResize(x.display(), window))
          << "stopped drawing after a resize to " << shape.width << "x" << shape.height << "; the program "
          << Describe(*program);
    }
  }
}

// The curves and string figures lie well inside the view (the particles fly beyond its edges);
// in a wide window they must keep their proportions, and so stay in its middle half, instead of
// being stretched across it.
class BoundedFigureWindow : public RealWindow {};

std::vector<std::string> BoundedFigurePrograms() {
  std::vector<std::string> programs;
  for (const std::string& program : BuiltPrograms()) {
    if (ExpectedRowFor(program).family != Family::Release) programs.push_back(program);
  }
  return programs;
}

TEST_P(BoundedFigureWindow, AWideWindowWidensTheViewInsteadOfStretchingThePicture) {
  auto program = Launch();
  const Window window = Open(*program);
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(WaitForDrawing(window)) << "the window stayed black";
  Resize(x.display(), window, 800, 200);
  std::optional<Picture> shown = WaitForFramesAfterResize(x.display(), window);
  // Every frame drawn at the new size, not just one: a stretched frame anywhere fails.
  int lit_frames = 0;
  for (int frame = 0; frame < 10 && shown; ++frame) {
    if (shown->LitPixels() > 0) {
      ++lit_frames;
      EXPECT_GE(shown->FirstLitColumn(), 200) << "frame " << frame << " after the resize";
      EXPECT_LE(shown->LastLitColumn(), 600) << "frame " << frame << " after the resize";
    }
    shown = WaitForNewFrame(x.display(), window, *shown);
  }
  ASSERT_TRUE(shown) << "stopped drawing in the wide window";
  EXPECT_GT(lit_frames, 0) << "nothing drawn in the wide window";
}

// The no-clear programs read their picture back from the window's buffer at the start of a
// frame. A window shrunk after a frame was shown and before the next one begins (before the
// program has seen the new size) must not make those reads reach outside the smaller buffer:
// Mesa clips a read to the size it knew and only then takes up the buffer's new size. The moment
// is short, so the window is grown, shown a frame at that size, and shrunk to one pixel many
// times over.
class NoClearWindow : public RealWindow {};

std::vector<std::string> NoClearPrograms() {
  std::vector<std::string> programs;
  for (const std::string& program : BuiltPrograms()) {
    if (ExpectedRowFor(program).family == Family::NoClear) programs.push_back(program);
  }
  return programs;
}

TEST_P(NoClearWindow, SurvivesBeingShrunkBetweenFramesAgainAndAgain) {
  constexpr int kShrinks = 150;
  auto program = Launch();
  const Window window = Open(*program);
  ASSERT_NE(window, 0u);
  std::optional<Picture> shown = WaitForDrawing(window);
  ASSERT_TRUE(shown) << "the window stayed black";
  for (int shrink = 0; shrink < kShrinks; ++shrink) {
    Resize(x.display(), window, 800, 600);
    shown = WaitForNewFrame(x.display(), window, Screenshot(x.display(), window));
    ASSERT_TRUE(shown) << "no frame drawn at 800x600 before shrink " << shrink << "; the program " << Describe(*program);
    Resize(x.display(), window, 1, 1);
    ASSERT_TRUE(program->Running()) << "ended at shrink " << shrink << "; the program " << Describe(*program);
  }
  Resize(x.display(), window, row.width, row.height);
  EXPECT_TRUE(WaitForFramesAfterResize(x.display(), window)) << "stopped drawing; the program " << Describe(*program);
}

TEST_P(RealWindow, EndsAtOnceWithStatusZeroWhenTheWindowManagerClosesIt) {
  auto program = Launch();
  const Window window = Open(*program);
  ASSERT_NE(window, 0u);
  RequestClose(x.display(), window);
  const std::optional<Exit> exit = program->WaitForExit();
  ASSERT_TRUE(exit) << "still running " << kHungAfter.count() << " s after the close request";
  EXPECT_TRUE(exit->exited) << "killed by signal " << exit->signal;
  EXPECT_EQ(exit->status, 0);
}

// The programs allocate nothing after start-up (the trace tests count it), so what the resident
// memory shows here is the driver's, and the driver's settles by a few megabytes while frames
// speed up or slow down with the machine's load. A new point size with every point is a state
// change that llvmpipe records in its scene with a block of memory of its own: effet_r5 and
// pointeur change it with every point, so their scenes fill many times a frame, and each time
// llvmpipe's drawing threads fall behind it keeps another scene (docs/profiles.md), by up to tens
// of megabytes in the frames sampled. effet_nc1 changes it with every dot, thousands of frames a
// second: its scenes settle in about a second, by about 13 MB.
long AllowedGrowthKiB(const std::string& program) {
  const bool new_point_size_every_point = program == "effet_r5" || program == "pointeur";
  if (new_point_size_every_point) return 128 * 1024;
  return program == "effet_nc1" ? 32 * 1024 : 8 * 1024;
}

// Measured in frames, not seconds, so that a loaded machine only makes the test slower.
TEST_P(RealWindow, ResidentMemoryStaysFlatOnceItHasDrawnAWhile) {
  auto program = Launch();
  const Window window = Open(*program);
  ASSERT_NE(window, 0u);
  std::optional<Picture> shown = WaitForDrawing(window);
  ASSERT_TRUE(shown) << "the window stayed black";
  constexpr int kSettlingFrames = 30, kSampledFrames = 60;
  for (int frame = 0; frame < kSettlingFrames && shown; ++frame) shown = WaitForNewFrame(x.display(), window, *shown);
  ASSERT_TRUE(shown) << "stopped drawing; the program " << Describe(*program);
  const long settled = program->ResidentKiB();
  long highest = settled;
  for (int frame = 0; frame < kSampledFrames && shown; ++frame) {
    shown = WaitForNewFrame(x.display(), window, *shown);
    highest = std::max(highest, program->ResidentKiB());
  }
  ASSERT_TRUE(shown && program->Running()) << "stopped drawing; the program " << Describe(*program);
  EXPECT_LE(highest - settled, AllowedGrowthKiB(GetParam())) << "grew from " << settled << " KiB to " << highest << " KiB";
}

struct BadOption {
  const char* what;
  std::vector<std::string> args;
  const char* message;  // part of GLUT's own message
};

TEST_P(RealWindow, BadGlutOptionsEndWithGlutsMessageAndAFailureStatus) {
  const BadOption options[] = {
      {"a display that does not exist", {"-display", ":4321"}, "failed to open display ':4321'"},
      {"-geometry without its value", {"-geometry"}, "-geometry parameter must be followed by window geometry"},
  };
  for (const BadOption& option : options) {
    auto program = Launch(option.args);
    const std::optional<Exit> exit = program->WaitForExit();
    ASSERT_TRUE(exit) << option.what << ": still running";
    EXPECT_TRUE(exit->exited) << option.what << ": killed by signal " << exit->signal;
    EXPECT_NE(exit->status, 0) << option.what;
    const std::string errors = program->Stderr();
    EXPECT_NE(errors.find("freeglut"), std::string::npos) << option.what << ": " << errors;
    EXPECT_NE(errors.find(option.message), std::string::npos) << option.what << ": " << errors;
  }
}

std::string ProgramName(const testing::TestParamInfo<std::string>& info) { return info.param; }

INSTANTIATE_TEST_SUITE_P(EveryProgram, RealWindow, testing::ValuesIn(BuiltPrograms()), ProgramName);
INSTANTIATE_TEST_SUITE_P(EveryFigure, BoundedFigureWindow, testing::ValuesIn(BoundedFigurePrograms()), ProgramName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(BoundedFigureWindow);
INSTANTIATE_TEST_SUITE_P(EveryNoClearProgram, NoClearWindow, testing::ValuesIn(NoClearPrograms()), ProgramName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(NoClearWindow);

}  // namespace
