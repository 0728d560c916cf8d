// The browser platform's elapsed-time clock and frame count, as the page asks for them: real
// time since glutInit, or the headless platform's fixed clock (frame k, counted from 1, reads
// k steps, before and during that frame). The page may pause the loop, step it a frame at a
// time, change its speed and move its stop frame while it runs.
//
// The effects advance per frame, so a speed is frames per animation frame: ×1/4 draws at one
// animation frame in four, ×2 draws two at each. On the real clock the elapsed time runs at the
// same speed, so that each frame still sees about one animation frame's time; time spent paused
// does not count. On the fixed clock a frame is always one step: only the frame rate changes.
// A step while paused draws one frame and moves the clock one fixed step (the page's, or
// kRealTimeStepMs on the real clock), so a stepped frame k on the fixed clock is frame k.
#pragma once

#include <optional>

namespace web {

class FrameClock {
 public:
  static constexpr double kRealTimeStepMs = 16;
  // The speeds the loop accepts; anything else is brought into this range.
  static constexpr double kSlowest = 1.0 / 64;
  static constexpr double kFastest = 4;

  // ms_per_frame: none for real time. start_ms: the real time at glutInit.
  FrameClock(std::optional<double> ms_per_frame, double start_ms);

  // Whole milliseconds since glutInit at the real time now_ms (the same clock as start_ms), as
  // glutGet(GLUT_ELAPSED_TIME) reads them before the wrap to an int; during a frame, that
  // frame's reading.
  long long ElapsedMs(double now_ms) const;

  // The page's controls, read at every animation frame.
  void SetPaused(bool paused, double now_ms);
  void SetSpeed(double speed, double now_ms);
  // The last frame to draw, none for no end; it may move either way at any time.
  void SetStopAtFrame(std::optional<int> frame) { stop_at_ = frame; }

  bool Paused() const { return paused_; }
  double Speed() const { return speed_; }
  // Whether the frame count has reached the stop frame.
  bool Finished() const { return stop_at_ && frames_shown_ >= *stop_at_; }
  // Whether the loop draws nothing of itself: paused, or at the stop frame.
  bool Holding() const { return paused_ || Finished(); }

  // At an animation frame: how many frames the speed asks for (none while holding, never past
  // the stop frame). A slower speed's share of a frame is kept for the next animation frame.
  int FramesDue();
  // Starts frame `index` (from 0) of the `count` due at the animation frame at now_ms: on the
  // real clock their readings are spread evenly since the last frame's.
  void BeginFrame(double now_ms, int index, int count);
  // Starts a step: one frame while paused, the clock one fixed step on. False, and nothing
  // changes, unless paused and short of the stop frame.
  bool BeginStep();

  // A frame has been drawn and shown.
  void FrameShown();
  int FramesShown() const { return frames_shown_; }

 private:
  // The real clock's reading at now_ms, in fractional milliseconds.
  double RealReading(double now_ms) const;
  // The real clock restarts its count from its reading at now_ms (a pause or speed change).
  void Rebase(double now_ms);

  std::optional<double> ms_per_frame_;
  std::optional<int> stop_at_;
  bool paused_ = false;
  double speed_ = 1;
  double frame_share_ = 0;  // the part of a frame a slower speed has gathered
  int frames_shown_ = 0;
  // The real clock: it read base_reading_ at the real time base_ms_ and runs at speed_ unless
  // paused; last_reading_ is the last frame's reading, frame_reading_ the current frame's.
  double base_ms_;
  double base_reading_ = 0;
  double last_reading_ = 0;
  std::optional<double> frame_reading_;
};

}  // namespace web
