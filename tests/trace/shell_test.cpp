// The shell on the trace platform: start-up patterns and GL presets for every row, the
// projection on resize, the frame clock, the rainbow colours and the generator.

#include <GL/glut.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <set>
#include <string>

#include "built_programs.h"
#include "expected.h"
#include "saver_name.h"
#include "shell/effect_shell.h"
#include "shell/particle.h"
#include "shell/rainbow.h"
#include "shell/random.h"
#include "startup_table.h"

namespace {

const ShellSettings* running_settings = nullptr;

void MarkStartUp() { trace::Mark("start-up work"); }
void InitGlForRow() { ApplyGlState(*running_settings); }
void ReshapeForRow(int width, int height) { ApplyProjection(*running_settings, width, height); }
void DrawNothing() {}

int RunRow(int argc, char** argv) {
  return RunEffect(*running_settings, &argc, argv, {MarkStartUp, InitGlForRow, ReshapeForRow, DrawNothing});
}

class ShellRow : public testing::TestWithParam<ExpectedRow> {
 protected:
  void SetUp() override {
    trace::Reset();
    running_settings = &ShellSettingsFor(GetParam().program.c_str());
  }
};

std::string RowName(const testing::TestParamInfo<ExpectedRow>& info) { return info.param.program; }

TEST_P(ShellRow, StartsUpInItsPatternsOrderWithItsSettings) {
  const ExpectedRow& row = GetParam();
  // The scenes have no start-up work of their own, so the shell does not run one for them.
  const bool has_start_up_work = row.family != Family::Scene;
  const trace::Run run = trace::RunProgram(RunRow, 0);
  EXPECT_EQ(run.start_up, ExpectedStartUp(row, has_start_up_work ? "start-up work" : nullptr));
}

TEST_P(ShellRow, FirstReshapeUsesTheWindowSize) {
  const ExpectedRow& row = GetParam();
  const trace::Run run = trace::RunProgram(RunRow, 0);
  EXPECT_EQ(run.reshape, ExpectedReshape(row, row.width, row.height));
}

TEST_P(ShellRow, ClearColumnMatches) {
  const bool clears = running_settings->clear == FrameClear::ColourAndDepth;
  EXPECT_EQ(clears, GetParam().clears);
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, ShellRow, testing::ValuesIn(ExpectedRows()), RowName);

TEST(ShellTable, HoldsEveryProgramOnce) {
  std::set<std::string> names;
  for (std::size_t n = 0; n < kShellSettingsCount; ++n) names.insert(kShellSettings[n].program);
  EXPECT_EQ(names.size(), kShellSettingsCount);
  EXPECT_EQ(kShellSettingsCount, ExpectedRows().size());
  for (const ExpectedRow& row : ExpectedRows()) EXPECT_EQ(names.count(row.program), 1u) << row.program;
}

// The table is the list of programs and the build makes one per source file: the two agree, so
// no program is half-added.
TEST(ShellTable, NamesExactlyTheProgramsTheBuildMakes) {
  std::set<std::string> in_table;
  for (std::size_t n = 0; n < kShellSettingsCount; ++n) in_table.insert(kShellSettings[n].program);
  const std::set<std::string> built(std::begin(kBuiltPrograms), std::end(kBuiltPrograms));
  EXPECT_EQ(built, in_table);
}

// The gallery's stills and the browser checks draw each program up to the frame its row names
// (effets_list --still-frames): a frame it draws, never none.
TEST(ShellTable, NamesAStillFrameForEveryProgram) {
  for (std::size_t n = 0; n < kShellSettingsCount; ++n) {
    EXPECT_GE(kShellSettings[n].still_frame, 1) << kShellSettings[n].program;
  }
}

// Every program has a saver form, named as hacks are and apart from the programs: "effets-" and
// the program's name without "effet_".
TEST(SaverNames, GiveEachProgramItsOwnHackName) {
  EXPECT_EQ(SaverName("effet_r1"), "effets-r1");
  EXPECT_EQ(SaverName("effet_r16"), "effets-r16");
  EXPECT_EQ(SaverName("effet_nc4"), "effets-nc4");
  EXPECT_EQ(SaverName("pointeur"), "effets-pointeur");
  EXPECT_EQ(SaverName("effets-r1"), "");  // not a program
  std::set<std::string> savers;
  for (std::size_t n = 0; n < kShellSettingsCount; ++n) {
    const std::string saver = SaverName(kShellSettings[n].program);
    EXPECT_FALSE(saver.empty()) << kShellSettings[n].program;
    savers.insert(saver);
  }
  EXPECT_EQ(savers.size(), kShellSettingsCount);
}

// The start-up table that the tests hold each program to names the same programs, once each.
TEST(StartUpTable, NamesExactlyTheProgramsTheBuildMakes) {
  std::set<std::string> in_table;
  for (const ExpectedRow& row : ExpectedRows()) EXPECT_TRUE(in_table.insert(row.program).second) << row.program;
  const std::set<std::string> built(std::begin(kBuiltPrograms), std::end(kBuiltPrograms));
  EXPECT_EQ(built, in_table);
}

struct ReshapeCase {
  const char* program;
  int width, height;
};

class Reshape : public testing::TestWithParam<ReshapeCase> {};

TEST_P(Reshape, KeepsViewportOnWindowAndAspectAtWidthOverHeight) {
  const ReshapeCase& shape = GetParam();
  trace::Reset();
  running_settings = &ShellSettingsFor(shape.program);
  trace::RunProgram(RunRow, 0);
  EXPECT_EQ(trace::Reshape(shape.width, shape.height),
            ExpectedReshape(ExpectedRowFor(shape.program), shape.width, shape.height));
}

INSTANTIATE_TEST_SUITE_P(EachPattern, Reshape,
                         testing::Values(ReshapeCase{"effet_r9", 640, 480}, ReshapeCase{"effet_r9", 300, 0},
                                         ReshapeCase{"effet_nc2", 200, 700}, ReshapeCase{"effet_nc2", 1, 0},
                                         ReshapeCase{"ovni", 1920, 1080}, ReshapeCase{"ovni", 500, 0}));

TEST(ReshapeHeightZero, UsesAHeightOfOneForTheAspectOnly) {
  trace::Reset();
  running_settings = &ShellSettingsFor("effet_r1");
  trace::RunProgram(RunRow, 0);
  const trace::Calls calls = trace::Reshape(300, 0);
  const trace::Calls perspective = trace::Named(calls, "gluPerspective");
  ASSERT_EQ(perspective.size(), 1u);
  EXPECT_EQ(perspective[0].d(1), 300.0);
  EXPECT_TRUE(std::isfinite(perspective[0].d(1)));
  EXPECT_EQ(trace::Named(calls, "glViewport")[0], (trace::Call{"glViewport", {0, 0, 300, 0}}));
}

class FrameDeltaClock : public testing::Test {
 protected:
  void SetUp() override {
    trace::Reset();
    ResetFrameClock();
  }
};

TEST_F(FrameDeltaClock, FirstCallReturnsTheTimeSinceGlutStarted) {
  trace::SetClock({1234, 1300}, 0);
  EXPECT_EQ(FrameDelta(), 1234);
  EXPECT_EQ(FrameDelta(), 66) << "the next call counts from the first reading";
}

TEST_F(FrameDeltaClock, ResetCountsFromZeroAgain) {
  trace::SetClock({500, 700}, 0);
  FrameDelta();
  ResetFrameClock();
  EXPECT_EQ(FrameDelta(), 700);
}

TEST_F(FrameDeltaClock, SteadyStepsAndTheSameMillisecond) {
  trace::SetClock({500, 516, 533, 533, 549}, 0);
  EXPECT_EQ(FrameDelta(), 500);
  EXPECT_EQ(FrameDelta(), 16);
  EXPECT_EQ(FrameDelta(), 17);
  EXPECT_EQ(FrameDelta(), 0);
  EXPECT_EQ(FrameDelta(), 16);
}

TEST_F(FrameDeltaClock, WrappedClockGivesTheTrueSmallStep) {
  trace::SetClock({INT_MAX - 5, INT_MIN + 10}, 0);
  FrameDelta();
  EXPECT_EQ(FrameDelta(), 16);  // 6 steps up to INT_MAX, one to wrap, 10 more
}

TEST_F(FrameDeltaClock, ReadsTheElapsedTimeOncePerCall) {
  trace::SetClock({100}, 10);
  trace::RunProgram([](int, char**) { return 0; }, 0);
  EXPECT_EQ(FrameDelta(), 100);
  EXPECT_EQ(FrameDelta(), 10);
  EXPECT_EQ(FrameDelta(), 10) << "each call read the clock once, so the last reading kept was 110";
}

// Values worked out from the formulas with a calculator; the tolerance is about one float ulp.
struct ColourCase {
  float phase;
  Rgb division;
  Rgb multiply;
};

class Rainbow : public testing::TestWithParam<ColourCase> {};

TEST_P(Rainbow, BothVariantsMatchTheirFormulas) {
  const ColourCase& c = GetParam();
  const Rgb division = RainbowColor(c.phase);
  const Rgb multiply = RainbowColorMultiply(c.phase);
  EXPECT_NEAR(division.r, c.division.r, 1.5e-7);
  EXPECT_NEAR(division.g, c.division.g, 1.5e-7);
  EXPECT_NEAR(division.b, c.division.b, 1.5e-7);
  EXPECT_NEAR(multiply.r, c.multiply.r, 1.5e-7);
  EXPECT_NEAR(multiply.g, c.multiply.g, 1.5e-7);
  EXPECT_NEAR(multiply.b, c.multiply.b, 1.5e-7);
}

INSTANTIATE_TEST_SUITE_P(
    Phases, Rainbow,
    testing::Values(
        ColourCase{0.0f, {1, 0, 0.5f}, {1, 0, 0.5f}},
        // cos(0.5), sin(0.4); the blues 1 - cos(10/17)/2 and 1 - cos(0.588)/2.
        ColourCase{10.0f, {0.87758256f, 0.38941834f, 0.58403941f}, {0.87758256f, 0.38941834f, 0.58397413f}},
        // cos(50), sin(40). The division blue takes 1000/17 in single precision, 58.823528,
        // which moves it by four ulps from the double quotient's 1.3236609; the multiply blue
        // has drifted to 1 - cos(58.8)/2.
        ColourCase{1000.0f, {0.96496603f, 0.74511316f, 1.32366041f}, {0.96496603f, 0.74511316f, 1.31460482f}}));

TEST(RainbowExact, PhaseZeroIsExactlyRedWithHalfBlue) {
  const Rgb division = RainbowColor(0.0f);
  const Rgb multiply = RainbowColorMultiply(0.0f);
  EXPECT_EQ(division.r, 1.0f);
  EXPECT_EQ(division.g, 0.0f);
  EXPECT_EQ(division.b, 0.5f);
  EXPECT_EQ(multiply.r, 1.0f);
  EXPECT_EQ(multiply.g, 0.0f);
  EXPECT_EQ(multiply.b, 0.5f);
}

TEST(Generator, FirstValuesAreThoseOfTheStandardsExample) {
  SeedRand(1);
  // next = next * 1103515245 + 12345 (mod 2^32), result (next / 65536) % 32768, from next = 1.
  const int expected[] = {16838, 5758, 10113, 17515, 31051, 5627, 23010, 7419, 16212, 4086};
  for (int value : expected) EXPECT_EQ(Rand(), value);
}

TEST(Generator, StaysWithinFifteenBitsAndReachesBothEnds) {
  SeedRand(1);
  int lowest = INT_MAX;
  int highest = INT_MIN;
  for (int n = 0; n < 200000; ++n) {
    const int value = Rand();
    lowest = std::min(lowest, value);
    highest = std::max(highest, value);
  }
  EXPECT_EQ(lowest, 0);
  EXPECT_EQ(highest, 32767);
}

// The tests' own copy of the generator follows the programs' one, and its inverse undoes a
// step: the tests that seed for a chosen draw rely on both.
TEST(Generator, TestsOwnCopyDrawsWhatTheProgramsDraw) {
  for (const std::uint32_t seed : {1u, 0u, 12345u, 0x80000000u, 0xffffffffu}) {
    SeedRand(seed);
    ExampleRand rand(seed);
    for (int n = 0; n < 1000; ++n) ASSERT_EQ(Rand(), rand()) << "seed " << seed << ", draw " << n;
  }
}

TEST(Generator, TestsInverseUndoesOneStepOfTheForwardGenerator) {
  for (const std::uint32_t state : {0u, 1u, 2u, 12345u, 1103515245u, 0x7fffffffu, 0x80000000u, 0xffffffffu}) {
    EXPECT_EQ(ExampleRand::Step(ExampleRand::StateBefore(state)), state) << state;
    EXPECT_EQ(ExampleRand::StateBefore(ExampleRand::Step(state)), state) << state;
  }
  // Walking the sequence from 1 forward, then back again, returns to 1.
  std::uint32_t state = 1;
  for (int n = 0; n < 1000; ++n) state = ExampleRand::Step(state);
  for (int n = 0; n < 1000; ++n) state = ExampleRand::StateBefore(state);
  EXPECT_EQ(state, 1u);
}

TEST(Generator, SeedingForADrawGivesThatDraw) {
  for (const int draw : {0, 1, 16838, 32766, 32767}) {
    SeedRand(ExampleRand::StateBeforeDraw(draw));
    EXPECT_EQ(Rand(), draw);
  }
}

TEST(Generator, ReseedingRestartsTheSequence) {
  SeedRand(1);
  const int first = Rand();
  Rand();
  SeedRand(1);
  EXPECT_EQ(Rand(), first);
}

}  // namespace
