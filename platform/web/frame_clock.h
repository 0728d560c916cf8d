// The browser platform's elapsed-time clock and frame count, as the page asks for them: real
// time since glutInit, or the headless platform's fixed clock (frame k, counted from 1, reads
// k steps, before and during that frame), and an optional last frame after which the loop stops.
#pragma once

#include <optional>

namespace web {

class FrameClock {
 public:
  // ms_per_frame: none for real time. stop_after: the last frame to draw, none for no end.
  FrameClock(std::optional<double> ms_per_frame, std::optional<int> stop_after, double start_ms);

  // Whole milliseconds since glutInit at the real time now_ms (the same clock as start_ms), as
  // glutGet(GLUT_ELAPSED_TIME) reads them before the wrap to an int.
  long long ElapsedMs(double now_ms) const;

  // A frame has been drawn and shown.
  void FrameShown() { ++frames_shown_; }
  int FramesShown() const { return frames_shown_; }
  // Whether no more frames are to be drawn.
  bool Finished() const { return stop_after_ && frames_shown_ >= *stop_after_; }

 private:
  std::optional<double> ms_per_frame_;
  std::optional<int> stop_after_;
  double start_ms_;
  int frames_shown_ = 0;
};

}  // namespace web
