// The program a frame benchmark is linked with, started on the trace platform and run until its
// pool cycles as it always will.
#pragma once

#include "trace/trace.h"

// The program under measurement: its name, its main (renamed by the build) and its frame.
extern const char* const kProgramUnderBench;
int effet_main(int argc, char** argv);
void Draw();

namespace bench {

constexpr int kMsPerFrame = 16;
// Nearly five seconds of the effect's clock: every pool has respawned and is cycling.
constexpr int kWarmUpFrames = 300;

// Runs the program's main and its warm-up frames, the clock stepping kMsPerFrame a frame, and
// leaves recording off, so every GL call returns at once.
inline void StartProgramWarm() {
  trace::SetClock({kMsPerFrame}, kMsPerFrame);
  trace::RunProgram(effet_main, 0, {kProgramUnderBench});
  trace::SetRecording(false);
  for (int frame = 0; frame < kWarmUpFrames; ++frame) Draw();
}

}  // namespace bench
