// How the soak judges memory from resident sizes sampled over the whole run (a sample a round:
// the least read over it, since memory rises and falls within every frame).
//
// A program in its window must stay flat over the second half: a leak keeps growing, while a
// driver's caches and pools fill in the first minutes and then stay. At the end its resident
// memory may stand 2 % above its half-way figure (at least 1 MiB, what a page or two of a
// driver's pools comes to) and no more.
//
// A saver runs for hours unwatched, so what counts is how much it holds: above a ceiling at the
// end, it fails. Its growth over a soak of minutes is no verdict: a cache that fills in steps
// (effets-r5 alone rose 5 MiB in its first ten minutes, then 6 MiB at once) looks like a slow
// leak there, while anything that keeps growing passes the ceiling in a long enough soak.
//
// Each figure is the middle one of three samples in a row, so that one odd round decides
// nothing, while a leak, which does not go back, shows in all three.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

namespace soak {

// Resident memory in KiB at the points of the run that the verdict rests on.
struct MemoryFigures {
  long settled = 0;  // the first sample
  long halfway = 0;  // the middle of the samples just before, at and just after half-way
  long highest = 0;  // the most from half-way on, for the report
  long end = 0;      // the middle of the last three samples
};

// The middle value of the samples [first, first + 3) that lie in the run.
inline long MiddleOfThree(const std::vector<long>& samples, std::size_t first) {
  std::vector<long> three(samples.begin() + long(std::min(first, samples.size())),
                          samples.begin() + long(std::min(first + 3, samples.size())));
  std::sort(three.begin(), three.end());
  return three.empty() ? 0 : three[(three.size() - 1) / 2];
}

// `samples` in the order taken; `halfway` is the index of the first one taken in the second
// half (past the end of a run that never got there: the last sample stands for it).
inline MemoryFigures Figures(const std::vector<long>& samples, std::size_t halfway) {
  MemoryFigures figures;
  if (samples.empty()) return figures;
  halfway = std::min(halfway, samples.size() - 1);
  figures.settled = samples.front();
  figures.halfway = MiddleOfThree(samples, halfway == 0 ? 0 : halfway - 1);
  figures.highest = *std::max_element(samples.begin() + long(halfway), samples.end());
  figures.end = MiddleOfThree(samples, samples.size() < 3 ? 0 : samples.size() - 3);
  return figures;
}

struct MemoryRule {
  // How far the end may stand above half-way; none: growth is not judged.
  std::optional<long> growth_percent;
  long least_growth_kib = 0;
  // The most it may hold at the end; none: no ceiling.
  std::optional<long> ceiling_kib;
};

inline MemoryRule ProgramRule() {
  MemoryRule rule;
  rule.growth_percent = 2;
  rule.least_growth_kib = 1024;
  return rule;
}

// A saver needs its GL driver and its picture's few buffers, nothing that grows with time. Here
// the 24 end a soak at 91-120 MiB: Mesa's llvmpipe, its LLVM and threads, is about 83 MiB
// whatever the window's size, and a 1280x1024 picture's buffers (5 MiB each) the 8-22 MiB
// beyond. A 3840x2160 screen's would take some 120 MiB more, which still fits; beyond a quarter
// of a gigabyte, a hack left running for hours on an idle machine holds memory that its user's
// own programs will want back.
inline constexpr long kSaverCeilingMiB = 256;

inline MemoryRule SaverRule(long ceiling_mib = kSaverCeilingMiB) {
  MemoryRule rule;
  rule.ceiling_kib = ceiling_mib * 1024;
  return rule;
}

// What the second half may add to the half-way figure.
inline long AllowedGrowthKiB(const MemoryRule& rule, long halfway_kib) {
  return std::max(rule.least_growth_kib, halfway_kib * rule.growth_percent.value_or(0) / 100);
}

enum class MemoryVerdict { kOk, kAboveCeiling, kGrew };

inline MemoryVerdict Judge(const MemoryFigures& figures, const MemoryRule& rule) {
  if (rule.ceiling_kib && figures.end > *rule.ceiling_kib) return MemoryVerdict::kAboveCeiling;
  if (rule.growth_percent && figures.end - figures.halfway > AllowedGrowthKiB(rule, figures.halfway)) {
    return MemoryVerdict::kGrew;
  }
  return MemoryVerdict::kOk;
}

}  // namespace soak
