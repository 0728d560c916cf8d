// The soak's memory rule on made-up runs: what a leak, a driver filling its caches, an odd
// sample and a saver too large look like in resident memory sampled over a run, in KiB.

#include "soak_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using soak::Figures;
using soak::Judge;
using soak::MemoryFigures;
using soak::MemoryVerdict;

constexpr long kMiB = 1024;

// Twenty samples, the first ten of the first half.
constexpr std::size_t kHalfway = 10;

MemoryFigures HalfwayAndEnd(long halfway, long end) {
  MemoryFigures figures;
  figures.settled = figures.halfway = halfway;
  figures.highest = std::max(halfway, end);
  figures.end = end;
  return figures;
}

TEST(SoakMemoryFigures, TakeTheMiddleOfThreeSamplesAtHalfWayAndAtTheEnd) {
  // Half-way is the fourth sample (index 3): the samples around it are 120, 300, 110.
  const MemoryFigures figures = Figures({100, 95, 120, 300, 110, 500, 104}, 3);
  EXPECT_EQ(figures.settled, 100);
  EXPECT_EQ(figures.halfway, 120);
  EXPECT_EQ(figures.highest, 500);
  EXPECT_EQ(figures.end, 110);  // of 110, 500, 104
}

TEST(SoakMemoryFigures, OfARunCutShortTheLastSamplesStandForHalfWay) {
  const MemoryFigures figures = Figures({5, 7, 6}, 10);
  EXPECT_EQ(figures.halfway, 6);  // of 7, 6
  EXPECT_EQ(figures.highest, 6);
  EXPECT_EQ(figures.end, 6);
  EXPECT_EQ(Figures({}, 0).end, 0);
}

// 100 MiB at half-way allows 2 MiB; 20 MiB would allow 0.4 MiB, so it gets the least, 1 MiB.
TEST(SoakMemoryRule, AllowsAProgramTwoPercentOfItsHalfWayFigureAndAtLeastOneMiB) {
  const soak::MemoryRule rule = soak::ProgramRule();
  EXPECT_EQ(soak::AllowedGrowthKiB(rule, 100 * kMiB), 2 * kMiB);
  EXPECT_EQ(soak::AllowedGrowthKiB(rule, 20 * kMiB), 1 * kMiB);

  EXPECT_EQ(Judge(HalfwayAndEnd(100 * kMiB, 102 * kMiB), rule), MemoryVerdict::kOk);
  EXPECT_EQ(Judge(HalfwayAndEnd(100 * kMiB, 102 * kMiB + 1), rule), MemoryVerdict::kGrew);
  EXPECT_EQ(Judge(HalfwayAndEnd(20 * kMiB, 21 * kMiB), rule), MemoryVerdict::kOk);
  EXPECT_EQ(Judge(HalfwayAndEnd(20 * kMiB, 21 * kMiB + 1), rule), MemoryVerdict::kGrew);
}

// A driver takes most of what it will ever hold in the first minutes: 90 MiB to 117 MiB over
// the first half, then 120 MiB give or take 300 KiB.
TEST(SoakMemoryRule, PassesAProgramThatGrewOnlyInTheFirstHalf) {
  std::vector<long> samples;
  for (int n = 0; n < 10; ++n) samples.push_back((90 + 3 * n) * kMiB);
  for (int n = 0; n < 10; ++n) samples.push_back(120 * kMiB + (n % 2 ? 300 : -300));
  EXPECT_EQ(Judge(Figures(samples, kHalfway), soak::ProgramRule()), MemoryVerdict::kOk);
}

// One sample 4 MiB up, another 4 MiB down: the last sample of the run, or the one at
// half-way, alone decides nothing.
TEST(SoakMemoryRule, PassesAProgramWithOneOddSample) {
  std::vector<long> high_at_the_end(20, 108 * kMiB);
  high_at_the_end[15] = high_at_the_end[19] = 112 * kMiB;
  EXPECT_EQ(Judge(Figures(high_at_the_end, kHalfway), soak::ProgramRule()), MemoryVerdict::kOk);

  std::vector<long> low_at_halfway(20, 108 * kMiB);
  low_at_halfway[kHalfway] = 104 * kMiB;
  EXPECT_EQ(Judge(Figures(low_at_halfway, kHalfway), soak::ProgramRule()), MemoryVerdict::kOk);
}

// A leak of 1 MiB a sample from 100 MiB: 110 MiB at half-way, 118 MiB at the end, 8 MiB over
// the second half where 2.2 MiB is allowed. A saver growing so is still far under its ceiling,
// and passes: a soak of minutes does not judge a saver's growth.
TEST(SoakMemoryRule, FailsAProgramThatKeepsGrowing) {
  std::vector<long> samples;
  for (int n = 0; n < 20; ++n) samples.push_back((100 + n) * kMiB);
  const MemoryFigures figures = Figures(samples, kHalfway);
  EXPECT_EQ(figures.halfway, 110 * kMiB);
  EXPECT_EQ(figures.end, 118 * kMiB);
  EXPECT_EQ(Judge(figures, soak::ProgramRule()), MemoryVerdict::kGrew);
  EXPECT_EQ(Judge(figures, soak::SaverRule()), MemoryVerdict::kOk);
}

// A saver fails on what it holds at the end, whether it still grows or not; a program has no
// ceiling.
TEST(SoakMemoryRule, FailsASaverThatEndsAboveTheCeiling) {
  const soak::MemoryRule saver = soak::SaverRule();
  ASSERT_EQ(saver.ceiling_kib, 256 * kMiB);
  const std::vector<long> large(20, 300 * kMiB);
  EXPECT_EQ(Judge(Figures(large, kHalfway), saver), MemoryVerdict::kAboveCeiling);
  EXPECT_EQ(Judge(Figures(large, kHalfway), soak::ProgramRule()), MemoryVerdict::kOk);

  std::vector<long> growing;
  for (int n = 0; n < 20; ++n) growing.push_back((200 + 10 * n) * kMiB);
  EXPECT_EQ(Judge(Figures(growing, kHalfway), saver), MemoryVerdict::kAboveCeiling);  // ends at 380 MiB
  EXPECT_EQ(Judge(Figures(growing, kHalfway), soak::SaverRule(1024)), MemoryVerdict::kOk);

  // Up to the ceiling itself, and by the end alone.
  EXPECT_EQ(Judge(HalfwayAndEnd(100 * kMiB, 256 * kMiB), saver), MemoryVerdict::kOk);
  EXPECT_EQ(Judge(HalfwayAndEnd(100 * kMiB, 256 * kMiB + 1), saver), MemoryVerdict::kAboveCeiling);
  EXPECT_EQ(Judge(HalfwayAndEnd(400 * kMiB, 200 * kMiB), saver), MemoryVerdict::kOk);
  std::vector<long> last_sample_above(20, 200 * kMiB);
  last_sample_above.back() = 300 * kMiB;
  EXPECT_EQ(Judge(Figures(last_sample_above, kHalfway), saver), MemoryVerdict::kOk);
}

}  // namespace
