#include "frame_clock.h"

#include <algorithm>
#include <cmath>

namespace web {

FrameClock::FrameClock(std::optional<double> ms_per_frame, double start_ms)
    : ms_per_frame_(ms_per_frame), base_ms_(start_ms) {}

double FrameClock::RealReading(double now_ms) const {
  return paused_ ? base_reading_ : base_reading_ + (now_ms - base_ms_) * speed_;
}

void FrameClock::Rebase(double now_ms) {
  base_reading_ = RealReading(now_ms);
  base_ms_ = now_ms;
}

long long FrameClock::ElapsedMs(double now_ms) const {
  double elapsed;
  if (ms_per_frame_) elapsed = (frames_shown_ + 1) * *ms_per_frame_;
  else elapsed = frame_reading_ ? *frame_reading_ : RealReading(now_ms);
  return static_cast<long long>(std::floor(elapsed));  // whole milliseconds, as GLUT counts them
}

void FrameClock::SetPaused(bool paused, double now_ms) {
  if (paused == paused_) return;
  Rebase(now_ms);
  paused_ = paused;
}

void FrameClock::SetSpeed(double speed, double now_ms) {
  speed = std::isfinite(speed) ? std::clamp(speed, kSlowest, kFastest) : 1;
  if (speed == speed_) return;
  Rebase(now_ms);
  speed_ = speed;
}

int FrameClock::FramesDue() {
  if (Holding()) return 0;
  frame_share_ += speed_;
  int due = static_cast<int>(std::floor(frame_share_));
  frame_share_ -= due;
  if (stop_at_) due = std::min(due, *stop_at_ - frames_shown_);
  return due;
}

void FrameClock::BeginFrame(double now_ms, int index, int count) {
  if (ms_per_frame_) return;  // a frame's reading follows from its number
  const double target = std::max(last_reading_, RealReading(now_ms));
  frame_reading_ = last_reading_ + (target - last_reading_) * (index + 1) / count;
}

bool FrameClock::BeginStep() {
  if (!paused_ || Finished()) return false;
  if (!ms_per_frame_) {
    base_reading_ += kRealTimeStepMs;
    frame_reading_ = base_reading_;
  }
  return true;
}

void FrameClock::FrameShown() {
  ++frames_shown_;
  if (frame_reading_) last_reading_ = *frame_reading_;
  frame_reading_.reset();
}

}  // namespace web
