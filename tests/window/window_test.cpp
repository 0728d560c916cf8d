// The real programs, as people meet them: real freeglut and Mesa in windows on a private X
// server. Each test starts its own Xvfb and stops it, and every program it started, at its end.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "built_programs.h"
#include "startup_table.h"
#include "x_session.h"

namespace {

using namespace window_test;
using std::chrono::milliseconds;

std::vector<std::string> BuiltPrograms() { return {std::begin(kBuiltPrograms), std::end(kBuiltPrograms)}; }

class RealWindow : public testing::TestWithParam<std::string> {
 protected:
  const ExpectedRow& row = ExpectedRowFor(GetParam());
  XServer x;

  std::unique_ptr<Process> Launch(const std::vector<std::string>& args = {}) {
    return std::make_unique<Process>(std::string(EFFETS_BIN_DIR) + "/" + GetParam(), args, x.name());
  }

  // Starts the program and waits for its window to be shown.
  Window Open(Process& program) {
    const std::optional<Window> window = FindWindow(x.display(), row.title, milliseconds(5000));
    if (!window) ADD_FAILURE() << "no window \"" << row.title << "\" appeared; stderr: " << program.Stderr();
    return window.value_or(0);
  }

  // Screenshots until one satisfies the condition, up to the timeout.
  template <typename Condition>
  std::optional<Picture> WaitForPicture(Window window, milliseconds timeout, Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
      Picture picture = Screenshot(x.display(), window);
      if (condition(picture)) return picture;
      Sleep(milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
  }

  std::optional<Picture> WaitForDrawing(Window window) {
    return WaitForPicture(window, milliseconds(1000), [](const Picture& p) { return p.LitPixels() > 0; });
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

TEST_P(RealWindow, DrawsWithinASecondAndThePictureMoves) {
  auto program = Launch();
  const Window window = Open(*program);
  ASSERT_NE(window, 0u);
  const std::optional<Picture> first = WaitForDrawing(window);
  ASSERT_TRUE(first) << "the window stayed black for a second";
  const auto later = WaitForPicture(window, milliseconds(1000), [&](const Picture& p) { return !(p == *first); });
  EXPECT_TRUE(later) << "the picture did not change for a second";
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
                                    << "; stderr: " << program->Stderr();
    const Rect rect = Geometry(x.display(), window);
    EXPECT_EQ(rect.width, shape.width);
    EXPECT_EQ(rect.height, shape.height);
    if (shape.width > 1) {
      EXPECT_TRUE(WaitForDrawing(window)) << "black after a resize to " << shape.width << "x" << shape.height;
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
  Resize(x.display(), window, 800, 200);
  int first = 800, last = -1;
  for (int shot = 0; shot < 10; ++shot) {
    const Picture picture = Screenshot(x.display(), window);
    if (picture.LitPixels() > 0) {
      first = std::min(first, picture.FirstLitColumn());
      last = std::max(last, picture.LastLitColumn());
    }
    Sleep(milliseconds(50));
  }
  ASSERT_GE(last, 0) << "nothing drawn in the wide window";
  EXPECT_GE(first, 200);
  EXPECT_LE(last, 600);
}

TEST_P(RealWindow, EndsAtOnceWithStatusZeroWhenTheWindowManagerClosesIt) {
  auto program = Launch();
  const Window window = Open(*program);
  ASSERT_NE(window, 0u);
  RequestClose(x.display(), window);
  const std::optional<Exit> exit = program->WaitForExit(milliseconds(2000));
  ASSERT_TRUE(exit) << "still running two seconds after the close request";
  EXPECT_TRUE(exit->exited) << "killed by signal " << exit->signal;
  EXPECT_EQ(exit->status, 0);
}

// The programs allocate nothing after start-up (the trace tests count it), so what the resident
// memory shows here is the driver's, and the driver's settles by a few megabytes while frames
// speed up or slow down with the machine's load. Mesa also keeps a state object for every point
// size it is given: effet_r5 and pointeur give a random one of 32,768 sizes with every point, so
// their driver cache keeps filling for minutes, by up to tens of megabytes in the seconds sampled.
long AllowedGrowthKiB(const std::string& program) {
  const bool new_point_size_every_point = program == "effet_r5" || program == "pointeur";
  return new_point_size_every_point ? 128 * 1024 : 8 * 1024;
}

TEST_P(RealWindow, ResidentMemoryStaysFlatAfterTheFirstSecond) {
  auto program = Launch();
  ASSERT_NE(Open(*program), 0u);
  Sleep(milliseconds(1000));
  const long settled = program->ResidentKiB();
  long highest = settled;
  for (int sample = 0; sample < 12; ++sample) {
    Sleep(milliseconds(250));
    ASSERT_TRUE(program->Running()) << program->Stderr();
    highest = std::max(highest, program->ResidentKiB());
  }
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
    const std::optional<Exit> exit = program->WaitForExit(milliseconds(3000));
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

}  // namespace
