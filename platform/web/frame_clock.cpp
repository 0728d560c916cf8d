#include "frame_clock.h"

#include <cmath>

namespace web {

FrameClock::FrameClock(std::optional<double> ms_per_frame, std::optional<int> stop_after, double start_ms)
    : ms_per_frame_(ms_per_frame), stop_after_(stop_after), start_ms_(start_ms) {}

int FrameClock::ElapsedMs(double now_ms) const {
  const double elapsed = ms_per_frame_ ? (frames_shown_ + 1) * *ms_per_frame_ : now_ms - start_ms_;
  // Whole milliseconds, as GLUT counts them; the 32-bit count wraps as the programs expect.
  return static_cast<int>(static_cast<unsigned>(static_cast<long long>(std::floor(elapsed))));
}

}  // namespace web
