// Small helpers for working out expected values in tests.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>

// The C standard's example generator, written out again so that tests know which directions
// and sizes the programs draw: next = next * 1103515245 + 12345, result (next / 65536) % 32768.
class ExampleRand {
 public:
  int operator()() {
    next_ = next_ * 1103515245u + 12345u;
    return static_cast<int>((next_ / 65536u) % 32768u);
  }

 private:
  std::uint32_t next_ = 1;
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
