#include "particle.h"

#include <GL/glut.h>

#include <cstdint>

namespace {
// The elapsed-time reading of FrameDelta's previous call, in milliseconds; 0 at load.
int previous = 0;
}  // namespace

int FrameDelta() {
  const int now = glutGet(GLUT_ELAPSED_TIME);
  // Subtracting as unsigned wraps instead of overflowing; the true step is always small.
  const int result = static_cast<int>(static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(previous));
  previous = now;
  return result;
}

void ResetFrameClock() { previous = 0; }
