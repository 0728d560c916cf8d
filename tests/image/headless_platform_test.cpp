// The headless platform itself, driven in-process as a tiny GLUT program: its options, clock,
// reshape, depth buffer, buffer swap and PNG frames.
#include <GL/glut.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "back_buffer_age.h"
#include "headless/headless.h"
#include "headless/png_file.h"
#include "image_support.h"

namespace {

using headless::Options;
using headless::ParseOptions;
using headless::SwapMode;

// Holds an argv as GLUT sees it: writable strings and a null at the end.
struct CommandLine {
  explicit CommandLine(std::vector<std::string> words) : words(std::move(words)) {
    for (auto& word : this->words) pointers.push_back(word.data());
    pointers.push_back(nullptr);
    argc = static_cast<int>(this->words.size());
  }
  std::vector<std::string> Remaining() const { return {pointers.begin(), pointers.begin() + argc}; }

  std::vector<std::string> words;
  std::vector<char*> pointers;
  int argc = 0;
};

TEST(HeadlessOptions, ReadsEverySettingAndLeavesTheRestOfArgv) {
  CommandLine line({"prog", "-frames", "120", "keep", "-ms-per-frame", "20", "-first-ms", "40", "-size", "64x48",
                    "-swap", "copy", "-png-every", "10", "-out", "dir", "-resize-at", "60:200x100", "-display", ":1",
                    "-resize-at", "70:8x9", "-sync", "last"});
  const auto parsed = ParseOptions(&line.argc, line.pointers.data());
  ASSERT_EQ(parsed.error, "");
  const Options& options = parsed.options;
  EXPECT_EQ(options.frames, 120);
  EXPECT_EQ(options.ms_per_frame, 20);
  EXPECT_EQ(options.first_ms, 40);
  ASSERT_TRUE(options.size);
  EXPECT_EQ(options.size->width, 64);
  EXPECT_EQ(options.size->height, 48);
  EXPECT_EQ(options.swap, SwapMode::Copy);
  EXPECT_EQ(options.png_every, 10);
  EXPECT_EQ(options.out_dir, "dir");
  ASSERT_EQ(options.resizes.size(), 2u);
  EXPECT_EQ(options.resizes[0].before_frame, 60);
  EXPECT_EQ(options.resizes[0].size.width, 200);
  EXPECT_EQ(options.resizes[0].size.height, 100);
  EXPECT_EQ(options.resizes[1].before_frame, 70);
  EXPECT_EQ(line.Remaining(), (std::vector<std::string>{"prog", "keep", "last"}));
  EXPECT_EQ(line.pointers[line.argc], nullptr);
}

TEST(HeadlessOptions, HelpAsksForTheUsageWhereverItStands) {
  for (const char* help : {"-help", "--help", "-h"}) {
    CommandLine line({"prog", "-frames", "3", help, "-no-such-option"});
    const auto parsed = ParseOptions(&line.argc, line.pointers.data());
    EXPECT_TRUE(parsed.help) << help;
    EXPECT_EQ(parsed.error, "") << help;
  }
  // Every option the parser takes is in the usage.
  const std::string usage = headless::Usage("prog");
  EXPECT_EQ(usage.rfind("usage: prog [OPTION...]\n", 0), 0u);
  for (const char* option : {"-frames", "-ms-per-frame", "-first-ms", "-size", "-geometry", "-swap ", "-swap-at",
                             "-no-buffer-age", "-png-every", "-no-png", "-out", "-resize-at", "-help"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
}

TEST(HeadlessOptions, DefaultsExchangeTheBuffersAndWriteTheLastFrame) {
  CommandLine line({"prog"});
  const auto parsed = ParseOptions(&line.argc, line.pointers.data());
  EXPECT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.options.swap, SwapMode::Exchange);
  EXPECT_EQ(parsed.options.png_every, 0);
  EXPECT_TRUE(parsed.options.write_png);
  EXPECT_FALSE(parsed.options.size);
  EXPECT_FALSE(parsed.options.first_ms);
  EXPECT_EQ(line.argc, 1);
}

TEST(HeadlessOptions, NoPngTakesNoValue) {
  CommandLine line({"prog", "-no-png", "keep", "-frames", "3"});
  const auto parsed = ParseOptions(&line.argc, line.pointers.data());
  ASSERT_EQ(parsed.error, "");
  EXPECT_FALSE(parsed.options.write_png);
  EXPECT_EQ(parsed.options.frames, 3);
  EXPECT_EQ(line.Remaining(), (std::vector<std::string>{"prog", "keep"}));
}

TEST(HeadlessOptions, SwapChangesAreKeptInOrderAndBufferAgeCanBeWithheld) {
  CommandLine line({"prog", "-swap-at", "40:exchange", "-no-buffer-age", "-swap-at", "7:copy", "keep"});
  const auto parsed = ParseOptions(&line.argc, line.pointers.data());
  ASSERT_EQ(parsed.error, "");
  ASSERT_EQ(parsed.options.swap_changes.size(), 2u);
  EXPECT_EQ(parsed.options.swap_changes[0].from_frame, 40);
  EXPECT_EQ(parsed.options.swap_changes[0].swap, SwapMode::Exchange);
  EXPECT_EQ(parsed.options.swap_changes[1].from_frame, 7);
  EXPECT_EQ(parsed.options.swap_changes[1].swap, SwapMode::Copy);
  EXPECT_FALSE(parsed.options.tells_buffer_age);
  EXPECT_EQ(line.Remaining(), (std::vector<std::string>{"prog", "keep"}));
}

TEST(HeadlessOptions, GeometryGivesTheSizeAndIgnoresThePosition) {
  CommandLine line({"prog", "-geometry", "640x480+10+20"});
  const auto parsed = ParseOptions(&line.argc, line.pointers.data());
  ASSERT_EQ(parsed.error, "");
  ASSERT_TRUE(parsed.options.size);
  EXPECT_EQ(parsed.options.size->width, 640);
  EXPECT_EQ(parsed.options.size->height, 480);
}

// GLUT's own X11 options, and whether each takes a value.
TEST(HeadlessGlutOptions, KnowsGlutsOwnOptions) {
  for (const char* name : {"-display", "-geometry"}) EXPECT_EQ(headless::GlutOptionTakesValue(name), true) << name;
  for (const char* name : {"-iconic", "-direct", "-indirect", "-sync", "-gldebug"}) {
    EXPECT_EQ(headless::GlutOptionTakesValue(name), false) << name;
  }
  for (const char* name : {"-frames", "--display", "display", "-Display", ""}) {
    EXPECT_EQ(headless::GlutOptionTakesValue(name), std::nullopt) << name;
  }
}

struct SizeText {
  const char* text;
  std::optional<headless::Size> size;       // read as a size
  std::optional<headless::Size> geometry;  // read as a geometry
};

class HeadlessSizes : public testing::TestWithParam<SizeText> {};

TEST_P(HeadlessSizes, ReadsWidthAndHeight) {
  EXPECT_EQ(headless::ParseSize(GetParam().text, 8192), GetParam().size) << GetParam().text;
  EXPECT_EQ(headless::ParseGeometrySize(GetParam().text, 8192), GetParam().geometry) << GetParam().text;
}

using headless::Size;
INSTANTIATE_TEST_SUITE_P(
    Texts, HeadlessSizes,
    testing::Values(SizeText{"640x480", Size{640, 480}, Size{640, 480}},
                    SizeText{"640x480+10+20", std::nullopt, Size{640, 480}},
                    SizeText{"64x48-0-0", std::nullopt, Size{64, 48}},
                    SizeText{"1x8192", Size{1, 8192}, Size{1, 8192}},
                    SizeText{"0x10", std::nullopt, std::nullopt}, SizeText{"10x8193", std::nullopt, std::nullopt},
                    SizeText{"640", std::nullopt, std::nullopt}, SizeText{"x480", std::nullopt, std::nullopt},
                    SizeText{"640x", std::nullopt, std::nullopt}, SizeText{" 64x48", std::nullopt, std::nullopt},
                    SizeText{"+10+20", std::nullopt, std::nullopt}));

struct BadOption {
  std::vector<std::string> words;
  std::string message;
};
void PrintTo(const BadOption& bad, std::ostream* out) {
  for (const auto& word : bad.words) *out << word << " ";
}

class HeadlessBadOption : public testing::TestWithParam<BadOption> {};

TEST_P(HeadlessBadOption, IsNamedAndArgvIsLeftAlone) {
  std::vector<std::string> words = {"prog"};
  words.insert(words.end(), GetParam().words.begin(), GetParam().words.end());
  CommandLine line(words);
  const auto parsed = ParseOptions(&line.argc, line.pointers.data());
  EXPECT_EQ(parsed.error, GetParam().message);
  EXPECT_EQ(line.Remaining(), words);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HeadlessBadOption,
    testing::Values(BadOption{{"-bogus"}, "unknown option '-bogus'"},
                    BadOption{{"-frames", "10", "-fps", "3"}, "unknown option '-fps'"},
                    BadOption{{"-frames"}, "option '-frames' needs a value"},
                    BadOption{{"-frames", "0"}, "bad value '0' for option '-frames'"},
                    BadOption{{"-frames", "12x"}, "bad value '12x' for option '-frames'"},
                    BadOption{{"-ms-per-frame", "-5"}, "bad value '-5' for option '-ms-per-frame'"},
                    BadOption{{"-size", "640"}, "bad value '640' for option '-size'"},
                    BadOption{{"-size", "0x10"}, "bad value '0x10' for option '-size'"},
                    BadOption{{"-size", "64x48+0+0"}, "bad value '64x48+0+0' for option '-size'"},
                    BadOption{{"-swap", "flip"}, "bad value 'flip' for option '-swap'"},
                    BadOption{{"-png-every", "0"}, "bad value '0' for option '-png-every'"},
                    BadOption{{"-resize-at", "60"}, "bad value '60' for option '-resize-at'"},
                    BadOption{{"-resize-at", "0:10x10"}, "bad value '0:10x10' for option '-resize-at'"},
                    BadOption{{"-display"}, "option '-display' needs a value"},
                    BadOption{{"-swap-at", "exchange"}, "bad value 'exchange' for option '-swap-at'"},
                    BadOption{{"-swap-at", "0:copy"}, "bad value '0:copy' for option '-swap-at'"},
                    BadOption{{"-swap-at", "5:flip"}, "bad value '5:flip' for option '-swap-at'"}));

// A tiny GLUT program: its callbacks note what they see, frame by frame.
struct Seen {
  std::vector<std::string> events;     // "reshape WxH" and "draw"
  std::vector<int> clock;              // glutGet(GLUT_ELAPSED_TIME) in each frame
  std::vector<GLubyte> back_at_start;  // the red of the back buffer's centre when each frame starts
  std::vector<int> age_at_start;       // what BackBufferAge() answers when each frame starts
  std::vector<std::string> viewport_at_start;  // "WxH" of GL's viewport when each frame starts
  int depth_bits = -1;
  int frame = 0;
  bool announce_frames = false;  // say "drawn" on stderr, for a test that runs in a child process
};
Seen seen;

void NoteReshape(int width, int height) {
  seen.events.push_back("reshape " + std::to_string(width) + "x" + std::to_string(height));
  glViewport(0, 0, width, height);
}

// Frame k reads what the back buffer holds, then clears it to red k*40 and shows it.
void DrawNumberedFrame() {
  seen.events.push_back("draw");
  if (seen.announce_frames) std::fprintf(stderr, "drawn\n");
  seen.clock.push_back(glutGet(GLUT_ELAPSED_TIME));
  GLubyte pixel[4] = {};
  glReadPixels(glutGet(GLUT_WINDOW_WIDTH) / 2, glutGet(GLUT_WINDOW_HEIGHT) / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  seen.back_at_start.push_back(pixel[0]);
  seen.age_at_start.push_back(BackBufferAge());
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  seen.viewport_at_start.push_back(std::to_string(viewport[2]) + "x" + std::to_string(viewport[3]));
  glGetIntegerv(GL_DEPTH_BITS, &seen.depth_bits);
  ++seen.frame;
  glClearColor(seen.frame * 40 / 255.0f, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glutSwapBuffers();
  glutPostRedisplay();
}

void RunTinyProgram(std::vector<std::string> options, unsigned mode = GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH,
                    bool announce_frames = false, void (*reshape)(int, int) = NoteReshape) {
  seen = Seen{};
  seen.announce_frames = announce_frames;
  options.insert(options.begin(), "tiny");
  CommandLine line(options);
  glutInit(&line.argc, line.pointers.data());
  glutInitWindowSize(40, 30);
  glutInitDisplayMode(mode);
  glutCreateWindow("tiny");
  glutReshapeFunc(reshape);
  glutDisplayFunc(DrawNumberedFrame);
  glutMainLoop();
}

class HeadlessRun : public testing::Test {
 protected:
  image::TemporaryDirectory out;
  std::string out_dir() const { return out.path().string(); }
};

TEST_F(HeadlessRun, ClockReadsTheFirstReadingThenStepsOncePerFrame) {
  RunTinyProgram({"-frames", "4", "-first-ms", "40", "-ms-per-frame", "16", "-out", out_dir()});
  EXPECT_EQ(seen.clock, (std::vector<int>{40, 56, 72, 88}));
}

TEST_F(HeadlessRun, FirstReadingDefaultsToOneStep) {
  RunTinyProgram({"-frames", "2", "-ms-per-frame", "25", "-out", out_dir()});
  EXPECT_EQ(seen.clock, (std::vector<int>{25, 50}));
}

// GLUT's clock is an int of milliseconds. Past 2^31 it wraps as a 32-bit count: each reading is
// the true time modulo 2^32 taken as an int, and the step between readings, subtracted as FrameDelta
// does (unsigned), stays one step.
TEST_F(HeadlessRun, ClockWrapsPastTwoToTheThirtyFirstAndKeepsItsStep) {
  constexpr std::int64_t kFirst = std::int64_t{1} << 30;
  constexpr std::int64_t kStep = std::int64_t{1} << 20;
  constexpr int kFrames = 2500;  // the clock reaches 2^30 + 2499 * 2^20, past 2^31 and below 2^32
  RunTinyProgram({"-frames", std::to_string(kFrames), "-first-ms", std::to_string(kFirst), "-ms-per-frame",
                  std::to_string(kStep), "-no-png", "-out", out_dir()});
  ASSERT_EQ(seen.clock.size(), static_cast<std::size_t>(kFrames));
  for (int k = 0; k < kFrames; ++k) {
    std::int64_t expected = (kFirst + k * kStep) % (std::int64_t{1} << 32);
    if (expected >= (std::int64_t{1} << 31)) expected -= std::int64_t{1} << 32;
    ASSERT_EQ(seen.clock[k], expected) << "frame " << k + 1;
  }
  EXPECT_EQ(seen.clock[1024], -(std::int64_t{1} << 31));  // 2^30 + 1024 * 2^20 = 2^31
  for (int k = 1; k < kFrames; ++k) {
    ASSERT_EQ(static_cast<std::uint32_t>(seen.clock[k]) - static_cast<std::uint32_t>(seen.clock[k - 1]), kStep);
  }
}

TEST_F(HeadlessRun, ReshapesOnceBeforeTheFirstFrameAndAgainOnAResize) {
  RunTinyProgram({"-frames", "3", "-resize-at", "3:20x10", "-out", out_dir()});
  EXPECT_EQ(seen.events, (std::vector<std::string>{"reshape 40x30", "draw", "draw", "reshape 20x10", "draw"}));
  EXPECT_EQ(image::ReadPng(image::FramePath(out.path(), 3)).width, 20);
}

// With no Reshape of the program's, GLUT's own sets the viewport to the whole window, as
// freeglut does, also after a resize.
TEST_F(HeadlessRun, WithoutAReshapeTheViewportFollowsTheWindow) {
  RunTinyProgram({"-frames", "3", "-resize-at", "3:20x10", "-out", out_dir()}, GLUT_RGB | GLUT_DOUBLE, false, nullptr);
  EXPECT_EQ(seen.viewport_at_start, (std::vector<std::string>{"40x30", "40x30", "20x10"}));
}

TEST_F(HeadlessRun, SizeOptionOverridesTheProgramsSize) {
  RunTinyProgram({"-frames", "1", "-size", "16x12", "-out", out_dir()});
  EXPECT_EQ(seen.events.front(), "reshape 16x12");
  const image::Image frame = image::ReadPng(image::FramePath(out.path(), 1));
  EXPECT_EQ(frame.width, 16);
  EXPECT_EQ(frame.height, 12);
}

TEST_F(HeadlessRun, DepthBufferOnlyWhereTheModeAsksForOne) {
  RunTinyProgram({"-frames", "1", "-out", out_dir()});
  EXPECT_GT(seen.depth_bits, 0);
  RunTinyProgram({"-frames", "1", "-out", out_dir()}, GLUT_RGB | GLUT_DOUBLE);
  EXPECT_EQ(seen.depth_bits, 0);
}

// Frame k clears to red 40k, so the red at the start of a frame tells which frame left it there.
TEST_F(HeadlessRun, CopySwapLeavesTheFrameJustShownInTheBackBuffer) {
  RunTinyProgram({"-frames", "4", "-swap", "copy", "-out", out_dir()});
  EXPECT_EQ(seen.back_at_start, (std::vector<GLubyte>{0, 40, 80, 120}));
}

TEST_F(HeadlessRun, ExchangeSwapLeavesTheFrameBeforeInTheBackBuffer) {
  RunTinyProgram({"-frames", "4", "-swap", "exchange", "-out", out_dir()});
  EXPECT_EQ(seen.back_at_start, (std::vector<GLubyte>{0, 0, 40, 80}));
}

// The swap of frame F and later ones follows -swap-at; the age says which frame the back buffer
// holds, counted as GLX_EXT_buffer_age counts: the red it shows is 40 times (frame - age).
struct SwapChangeCase {
  const char* what;
  std::vector<std::string> options;
  std::vector<GLubyte> back_at_start;
  std::vector<int> age_at_start;
};
void PrintTo(const SwapChangeCase& c, std::ostream* out) { *out << c.what; }

class HeadlessSwapChange : public HeadlessRun, public testing::WithParamInterface<SwapChangeCase> {};

TEST_P(HeadlessSwapChange, BackBufferAndItsAgeFollowTheSwapOfEachFrame) {
  std::vector<std::string> options = GetParam().options;
  options.insert(options.end(), {"-frames", "6", "-no-png", "-out", out_dir()});
  RunTinyProgram(options);
  EXPECT_EQ(seen.back_at_start, GetParam().back_at_start);
  EXPECT_EQ(seen.age_at_start, GetParam().age_at_start);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HeadlessSwapChange,
    testing::Values(
        SwapChangeCase{"copy", {"-swap", "copy"}, {0, 40, 80, 120, 160, 200}, {0, 1, 1, 1, 1, 1}},
        // The first exchange leaves the buffer no frame was drawn in: an age of 0.
        SwapChangeCase{"exchange", {"-swap", "exchange"}, {0, 0, 40, 80, 120, 160}, {0, 0, 2, 2, 2, 2}},
        SwapChangeCase{"copy, exchange from frame 3", {"-swap", "copy", "-swap-at", "3:exchange"},
                       {0, 40, 80, 80, 120, 160}, {0, 1, 1, 2, 2, 2}},
        SwapChangeCase{"exchange, copy from frame 3, exchange again from frame 5",
                       {"-swap", "exchange", "-swap-at", "3:copy", "-swap-at", "5:exchange"},
                       {0, 0, 40, 120, 160, 160}, {0, 0, 2, 1, 1, 2}},
        SwapChangeCase{"copy without an age", {"-swap", "copy", "-no-buffer-age"}, {0, 40, 80, 120, 160, 200},
                       {0, 0, 0, 0, 0, 0}}),
    [](const testing::TestParamInfo<SwapChangeCase>& info) {
      std::string name;
      for (const char c : std::string(info.param.what)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST_F(HeadlessRun, AResizeLeavesABufferOfUnknownAge) {
  RunTinyProgram({"-frames", "4", "-swap", "copy", "-resize-at", "3:20x10", "-no-png", "-out", out_dir()});
  EXPECT_EQ(seen.age_at_start, (std::vector<int>{0, 1, 0, 1}));
}

TEST_F(HeadlessRun, PngsShowTheFrontBufferOfTheFramesAskedFor) {
  for (const std::string swap : {"copy", "exchange"}) {
    RunTinyProgram({"-frames", "5", "-png-every", "2", "-swap", swap, "-out", out_dir()});
    EXPECT_FALSE(std::filesystem::exists(image::FramePath(out.path(), 1)));
    EXPECT_FALSE(std::filesystem::exists(image::FramePath(out.path(), 5)));
    for (int frame : {2, 4}) {
      const image::Image picture = image::ReadPng(image::FramePath(out.path(), frame));
      ASSERT_EQ(picture.width, 40) << swap << " frame " << frame;
      EXPECT_EQ(picture.At(20, 15).r, frame * 40) << swap << " frame " << frame;
    }
  }
}

TEST_F(HeadlessRun, WithoutPngEveryOnlyTheLastFrameIsWritten) {
  RunTinyProgram({"-frames", "3", "-out", out_dir()});
  EXPECT_FALSE(std::filesystem::exists(image::FramePath(out.path(), 2)));
  EXPECT_EQ(image::ReadPng(image::FramePath(out.path(), 3)).At(0, 0).r, 120);
}

TEST_F(HeadlessRun, NoPngWritesNoFrame) {
  RunTinyProgram({"-frames", "3", "-png-every", "1", "-no-png", "-out", out_dir()});
  EXPECT_EQ(seen.frame, 3);
  EXPECT_TRUE(std::filesystem::is_empty(out.path()));
}

// Frames drawn after the loop has returned carry on its clock and its buffers.
TEST_F(HeadlessRun, MoreFramesCarryOnWhereTheLoopStopped) {
  RunTinyProgram({"-frames", "2", "-first-ms", "40", "-ms-per-frame", "16", "-swap", "copy", "-no-png",
                  "-out", out_dir()});
  headless::RunMoreFrames(2);
  EXPECT_EQ(seen.clock, (std::vector<int>{40, 56, 72, 88}));
  EXPECT_EQ(seen.back_at_start, (std::vector<GLubyte>{0, 40, 80, 120}));
  EXPECT_TRUE(std::filesystem::is_empty(out.path()));
}

TEST_F(HeadlessRun, AResizeAfterTheLoopReshapesBeforeTheNextFrame) {
  RunTinyProgram({"-frames", "1", "-no-png", "-out", out_dir()});
  headless::ResizeWindow({20, 10});
  headless::RunMoreFrames(1);
  EXPECT_EQ(seen.events, (std::vector<std::string>{"reshape 40x30", "draw", "reshape 20x10", "draw"}));
  EXPECT_EQ(glutGet(GLUT_WINDOW_WIDTH), 20);
  EXPECT_EQ(glutGet(GLUT_WINDOW_HEIGHT), 10);
}

// The top row of the PNG is the top of the window: a program that paints only the lower half
// (GL's origin is the bottom-left corner) leaves a dark top row.
void DrawLowerHalf() {
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT) / 2);
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  glutSwapBuffers();
}

TEST_F(HeadlessRun, PngTopRowIsTheTopOfTheWindow) {
  CommandLine line({"tiny", "-frames", "1", "-out", out_dir()});
  glutInit(&line.argc, line.pointers.data());
  glutInitWindowSize(8, 8);
  glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE);
  glutCreateWindow("tiny");
  glutDisplayFunc(DrawLowerHalf);
  glutMainLoop();
  const image::Image picture = image::ReadPng(image::FramePath(out.path(), 1));
  ASSERT_EQ(picture.height, 8);
  EXPECT_EQ(picture.At(4, 0).g, 0);
  EXPECT_EQ(picture.At(4, 7).g, 255);
}

// A folder the program cannot write in is found before the first frame is drawn, with the
// system's reason. Root may write anywhere, so the child that runs the program drops to nobody.
// The child is started afresh and runs this body again: it finds the folder the test made by name.
TEST(HeadlessOutput, AnUnwritableFolderStopsTheRunBeforeTheFirstFrame) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  constexpr const char* kFolderVariable = "EFFETS_TEST_READ_ONLY_FOLDER";
  std::optional<image::TemporaryDirectory> made;
  if (!std::getenv(kFolderVariable)) {
    made.emplace();
    const std::filesystem::path read_only = made->path() / "read-only";
    std::filesystem::create_directory(read_only);
    std::filesystem::permissions(made->path(), std::filesystem::perms(0755));
    std::filesystem::permissions(read_only, std::filesystem::perms(0555));
    setenv(kFolderVariable, read_only.c_str(), 1);
  }
  const std::string read_only = std::getenv(kFolderVariable);
  EXPECT_EXIT(
      {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) std::exit(100);
        RunTinyProgram({"-frames", "3", "-out", read_only}, GLUT_RGB | GLUT_DOUBLE, true);
      },
      testing::ExitedWithCode(2),
      testing::AllOf(testing::HasSubstr("tiny: cannot write in " + read_only + ": Permission denied"),
                     testing::Not(testing::HasSubstr("drawn"))));
  if (made) unsetenv(kFolderVariable);
}

// The names in a folder, sorted.
std::vector<std::string> NamesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A frame replaces whatever has its name: a link to a file elsewhere is replaced, never written
// through, and the file it named is left as it was. No temporary file is left behind.
TEST_F(HeadlessRun, AFrameReplacesALinkOfItsNameAndLeavesItsTargetAlone) {
  image::TemporaryDirectory elsewhere;
  const std::filesystem::path outside = elsewhere.path() / "notes.txt";
  std::ofstream(outside) << "mine\n";
  const std::filesystem::path frame = image::FramePath(out.path(), 1);
  std::filesystem::create_symlink(outside, frame);
  RunTinyProgram({"-frames", "1", "-out", out_dir()});
  std::ifstream kept(outside);
  const std::string text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "mine\n");
  ASSERT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(frame)));
  EXPECT_EQ(image::ReadPng(frame).width, 40);
  EXPECT_EQ(NamesIn(out.path()), (std::vector<std::string>{"frame-00001.png"}));
  EXPECT_EQ(NamesIn(elsewhere.path()), (std::vector<std::string>{"notes.txt"}));
}

// A FIFO named like a frame is replaced without waiting for a reader. The run happens in a child
// (this test again, told by the variable which folder to draw into), so that a run that blocks is
// ended at a ceiling only a hung program reaches instead of hanging the suite.
TEST(HeadlessOutput, AFifoNamedLikeAFrameIsReplacedWithoutBlocking) {
  constexpr const char* kFolderVariable = "EFFETS_TEST_FIFO_FOLDER";
  if (const char* folder = std::getenv(kFolderVariable)) {
    RunTinyProgram({"-frames", "1", "-out", folder});
    return;
  }
  image::TemporaryDirectory out;
  const std::filesystem::path frame = image::FramePath(out.path(), 1);
  ASSERT_EQ(mkfifo(frame.c_str(), 0644), 0);
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  const std::string self = std::filesystem::read_symlink("/proc/self/exe");
  const image::CommandResult run =
      image::RunCommand(std::string(kFolderVariable) + "='" + out.path().string() + "' timeout 120 '" + self +
                        "' --gtest_filter=" + test->test_suite_name() + "." + test->name());
  EXPECT_EQ(run.status, 0) << "124: still waiting on the FIFO after 120 s\n" << run.output;
  ASSERT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(frame)));  // reading a FIFO would wait
  EXPECT_EQ(image::ReadPng(frame).width, 40);
  EXPECT_EQ(NamesIn(out.path()), (std::vector<std::string>{"frame-00001.png"}));
}

// A write that fails names the system's reason, here a full disk (/dev/full behind a link), and
// leaves no file (the link is removed, /dev/full is not).
TEST(HeadlessPng, AFullDiskIsNamed) {
  image::TemporaryDirectory folder;
  const std::filesystem::path frame = folder.path() / "frame-00001.png";
  std::filesystem::create_symlink("/dev/full", frame);
  constexpr int kSide = 128;  // noise that does not compress, more than the C library buffers
  std::vector<std::uint8_t> pixels(kSide * kSide * 4);
  std::mt19937 noise(1);
  for (auto& byte : pixels) byte = static_cast<std::uint8_t>(noise());
  EXPECT_EQ(headless::WriteRgbPng(frame.string(), pixels, kSide, kSide),
            "cannot write " + frame.string() + ": No space left on device");
  EXPECT_FALSE(std::filesystem::is_symlink(frame));
  EXPECT_TRUE(std::filesystem::exists("/dev/full"));
}

}  // namespace
