#include "frame_clock.h"

#include <cmath>

namespace web {

FrameClock::FrameClock(std::optional<double> ms_per_frame, std::optional<int> stop_after, double start_ms)
    : ms_per_frame_(ms_per_frame), stop_after_(stop_after), start_ms_(start_ms) {}

long long FrameClock::ElapsedMs(double now_ms) const {
  const double elapsed = ms_per_frame_ ? (frames_shown_ + 1) * *ms_per_frame_ : now_ms - start_ms_;
  return static_cast<long long>(std::floor(elapsed));  // whole milliseconds, as GLUT counts them
}

}  // namespace web
