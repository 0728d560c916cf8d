// Small helpers for working out expected values in tests.
#pragma once

#include <cstdint>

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
