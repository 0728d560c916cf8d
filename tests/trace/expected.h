// Small helpers for working out expected values in tests.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>

// The inverse of an odd multiplier modulo 2^32: Newton's iteration x(2 - ax) doubles the
// correct low bits each time, from 3 correct bits to more than 32 in 5 steps.
constexpr std::uint32_t InverseModulo2To32(std::uint32_t odd) {
  std::uint32_t inverse = odd;
  for (int n = 0; n < 5; ++n) inverse *= 2u - odd * inverse;
  return inverse;
}

// The C standard's example generator, written out again so that tests know which directions
// and sizes the programs draw: next = next * 1103515245 + 12345 (mod 2^32), result
// (next / 65536) % 32768. It starts from the programs' state at load, 1, or from any state.
class ExampleRand {
 public:
  static constexpr std::uint32_t kMultiplier = 1103515245u;
  static constexpr std::uint32_t kIncrement = 12345u;

  explicit ExampleRand(std::uint32_t state = 1) : state_(state) {}

  int operator()() {
    state_ = Step(state_);
    return static_cast<int>((state_ / 65536u) % 32768u);
  }

  void Skip(int draws) {
    for (int n = 0; n < draws; ++n) (*this)();
  }

  // One step of the state.
  static constexpr std::uint32_t Step(std::uint32_t state) { return state * kMultiplier + kIncrement; }

  // The state from which one step leads to `state`: the step undone with the multiplier's
  // inverse modulo 2^32.
  static constexpr std::uint32_t StateBefore(std::uint32_t state) { return (state - kIncrement) * kInverse; }

  // A state whose next draw is `draw` (0..32767): the one a step before draw * 65536.
  static constexpr std::uint32_t StateBeforeDraw(int draw) {
    return StateBefore(static_cast<std::uint32_t>(draw) * 65536u);
  }

 private:
  static constexpr std::uint32_t kInverse = InverseModulo2To32(kMultiplier);
  static_assert(kMultiplier * kInverse == 1u, "the inverse undoes the multiplier");

  std::uint32_t state_;
};

// A value rounded to a 32-bit float, as the programs store it.
inline float F(double value) { return static_cast<float>(value); }

// A test name made from a case's description: "drawn at the cut" gives "drawn_at_the_cut".
inline std::string CaseName(std::string what) {
  for (char& ch : what) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return what;
}

// Names each case of a parameterised test after its `what`.
struct NameFromWhat {
  template <typename Case>
  std::string operator()(const testing::TestParamInfo<Case>& info) const {
    return CaseName(info.param.what);
  }
};
