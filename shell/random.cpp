#include "random.h"

#include <cstdint>

namespace {
// The platform's own rand() returns 31 bits, so the standard's example is written out here.
std::uint32_t next_state = 1;
}  // namespace

int Rand() {
  next_state = next_state * 1103515245u + 12345u;
  return static_cast<int>((next_state / 65536u) % 32768u);
}

void SeedRand(unsigned seed) { next_state = seed; }
