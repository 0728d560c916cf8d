// The page's clock and frame count (platform/web/frame_clock.h), natively: the fixed and real
// clocks, the stop frame, pause, step and speed. Times are the real clock's milliseconds, as
// emscripten_get_now reads them.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "frame_clock.h"

namespace {

using web::FrameClock;

constexpr std::optional<double> kRealTime = std::nullopt;

// One animation frame at now_ms: the frames due, each begun and shown; their readings.
std::vector<long long> AnimationFrame(FrameClock& clock, double now_ms) {
  std::vector<long long> readings;
  const int due = clock.FramesDue();
  for (int index = 0; index < due; ++index) {
    clock.BeginFrame(now_ms, index, due);
    readings.push_back(clock.ElapsedMs(now_ms));
    clock.FrameShown();
  }
  return readings;
}

// A step: its reading, or none when the clock refuses it.
std::optional<long long> Step(FrameClock& clock, double now_ms) {
  if (!clock.BeginStep()) return std::nullopt;
  const long long reading = clock.ElapsedMs(now_ms);
  clock.FrameShown();
  return reading;
}

TEST(WebClock, TheFixedClockReadsOneStepPerFrameFromTheFirst) {
  FrameClock clock(16.0, 1000.0);
  EXPECT_EQ(clock.ElapsedMs(5000.0), 16);  // frame 1, and before it
  EXPECT_EQ(AnimationFrame(clock, 9000.0), std::vector<long long>{16});
  EXPECT_EQ(clock.ElapsedMs(1000.0), 32);  // frame 2, whatever the real time
  for (int i = 0; i < 8; ++i) AnimationFrame(clock, 0.0);
  EXPECT_EQ(clock.ElapsedMs(0.0), 160);
  EXPECT_FALSE(clock.Finished());
}

TEST(WebClock, TheRealClockCountsWholeMillisecondsSinceGlutInit) {
  FrameClock clock(kRealTime, 1000.25);
  EXPECT_EQ(clock.ElapsedMs(1000.25), 0);
  EXPECT_EQ(clock.ElapsedMs(1017.0), 16);
  EXPECT_EQ(AnimationFrame(clock, 1050.5), std::vector<long long>{50});
  EXPECT_EQ(clock.ElapsedMs(3000.5), 2000);
}

TEST(WebClock, TheLoopHoldsAtTheStopFrameAndGoesOnWhenItMoves) {
  FrameClock clock(16.0, 0.0);
  clock.SetStopAtFrame(3);
  for (int frame = 1; frame <= 3; ++frame) {
    EXPECT_FALSE(clock.Finished()) << frame;
    EXPECT_EQ(AnimationFrame(clock, 0.0).size(), 1u) << frame;
  }
  EXPECT_TRUE(clock.Finished());
  EXPECT_TRUE(clock.Holding());
  EXPECT_EQ(AnimationFrame(clock, 0.0).size(), 0u);
  EXPECT_EQ(clock.FramesShown(), 3);
  clock.SetStopAtFrame(5);
  EXPECT_FALSE(clock.Holding());
  EXPECT_EQ(AnimationFrame(clock, 0.0), std::vector<long long>{64});  // frame 4 of the fixed clock
  EXPECT_EQ(AnimationFrame(clock, 0.0), std::vector<long long>{80});
  EXPECT_EQ(AnimationFrame(clock, 0.0).size(), 0u);
  clock.SetStopAtFrame(std::nullopt);
  EXPECT_EQ(AnimationFrame(clock, 0.0).size(), 1u);
  EXPECT_EQ(clock.FramesShown(), 6);
}

TEST(WebClock, TimeSpentPausedDoesNotCount) {
  FrameClock clock(kRealTime, 0.0);
  EXPECT_EQ(AnimationFrame(clock, 100.0), std::vector<long long>{100});
  clock.SetPaused(true, 150.0);
  EXPECT_TRUE(clock.Holding());
  EXPECT_EQ(AnimationFrame(clock, 600.0).size(), 0u);
  EXPECT_EQ(clock.ElapsedMs(1000.0), 150);
  clock.SetPaused(false, 1150.0);
  // 100 ms before the pause and 50 since the resume.
  EXPECT_EQ(AnimationFrame(clock, 1200.0), std::vector<long long>{200});
  EXPECT_EQ(clock.FramesShown(), 2);
}

TEST(WebClock, AStepIsOneFrameAndOneFixedStep) {
  struct Case {
    const char* name;
    std::optional<double> ms_per_frame;
    long long fifth_frame;  // the reading of frame 5, drawn at real time 100
    long long step;
  };
  for (const Case& c : {Case{"fixed clock", 16.0, 5 * 16, 16}, Case{"fixed clock of 40 ms", 40.0, 5 * 40, 40},
                        Case{"real clock", kRealTime, 100, 16}}) {
    FrameClock clock(c.ms_per_frame, 0.0);
    for (const double now : {20.0, 40.0, 60.0, 80.0}) AnimationFrame(clock, now);
    EXPECT_EQ(AnimationFrame(clock, 100.0), std::vector<long long>{c.fifth_frame}) << c.name;
    EXPECT_EQ(Step(clock, 100.0), std::nullopt) << c.name << ": a step needs a pause";
    clock.SetPaused(true, 100.0);
    EXPECT_EQ(Step(clock, 1000.0), c.fifth_frame + c.step) << c.name;
    EXPECT_EQ(Step(clock, 5000.0), c.fifth_frame + 2 * c.step) << c.name;
    EXPECT_EQ(clock.FramesShown(), 7) << c.name;
    // The steps are the clock's new start: it resumes from there, 10 ms later on the real clock.
    clock.SetPaused(false, 6000.0);
    const long long resumed = c.ms_per_frame ? c.fifth_frame + 3 * c.step : c.fifth_frame + 2 * c.step + 10;
    EXPECT_EQ(AnimationFrame(clock, 6010.0), std::vector<long long>{resumed}) << c.name;
  }
}

TEST(WebClock, NoStepPastTheStopFrame) {
  FrameClock clock(16.0, 0.0);
  clock.SetStopAtFrame(1);
  AnimationFrame(clock, 0.0);
  clock.SetPaused(true, 0.0);
  EXPECT_EQ(Step(clock, 0.0), std::nullopt);
  clock.SetStopAtFrame(2);
  EXPECT_EQ(Step(clock, 0.0), 32);
  EXPECT_EQ(clock.FramesShown(), 2);
}

// Over 16 animation frames 1/60 s apart, a speed draws 16 × speed frames; on the real clock
// the elapsed time runs at that speed, on the fixed clock each frame is still one step.
TEST(WebClock, ASpeedIsFramesPerAnimationFrameAndTheRealClockFollows) {
  constexpr double kAnimationFrameMs = 1000.0 / 60;
  for (const double speed : {1.0 / 8, 1.0 / 4, 1.0 / 2, 1.0, 2.0}) {
    FrameClock fixed(16.0, 0.0);
    FrameClock real(kRealTime, 0.0);
    fixed.SetSpeed(speed, 0.0);
    real.SetSpeed(speed, 0.0);
    std::vector<long long> fixed_readings;
    long long last_real = 0;
    for (int n = 1; n <= 16; ++n) {
      const double now = n * kAnimationFrameMs;
      for (long long reading : AnimationFrame(fixed, now)) fixed_readings.push_back(reading);
      const std::vector<long long> real_readings = AnimationFrame(real, now);
      if (!real_readings.empty()) last_real = real_readings.back();
    }
    const int frames = static_cast<int>(16 * speed);
    EXPECT_EQ(fixed.FramesShown(), frames) << speed;
    EXPECT_EQ(real.FramesShown(), frames) << speed;
    for (int k = 1; k <= frames; ++k) EXPECT_EQ(fixed_readings[k - 1], 16 * k) << speed;
    // The last frame falls on the 16th animation frame: 16/60 s of real time at that speed.
    EXPECT_EQ(last_real, static_cast<long long>(16 * kAnimationFrameMs * speed)) << speed;
  }
}

TEST(WebClock, TwoFramesInOneAnimationFrameReadTimesSpreadEvenly) {
  FrameClock clock(kRealTime, 0.0);
  EXPECT_EQ(AnimationFrame(clock, 100.0), std::vector<long long>{100});
  clock.SetSpeed(2, 100.0);
  // 16 ms of real time at ×2 is 32 ms of the effect's, in two frames of 16.
  EXPECT_EQ(AnimationFrame(clock, 116.0), (std::vector<long long>{116, 132}));
  EXPECT_EQ(AnimationFrame(clock, 132.0), (std::vector<long long>{148, 164}));
}

TEST(WebClock, ASpeedChangeKeepsTheTimeSoFar) {
  FrameClock clock(kRealTime, 0.0);
  clock.SetSpeed(0.5, 100.0);
  EXPECT_EQ(clock.ElapsedMs(300.0), 200);  // 100 at ×1, then 200 ms at ×1/2
  clock.SetSpeed(1, 300.0);
  EXPECT_EQ(clock.ElapsedMs(310.0), 210);
  clock.SetSpeed(0, 310.0);  // out of range: the slowest
  EXPECT_EQ(clock.Speed(), FrameClock::kSlowest);
}

}  // namespace
