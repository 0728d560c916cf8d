// The program under measurement started on the trace platform, for the benchmarks of its own work.
#pragma once

#include "program_under_bench.h"
#include "trace/trace.h"

namespace bench {

// Runs the program's main and its warm-up frames and leaves recording off, so every GL call
// returns at once.
inline void StartProgramWarm() {
  trace::SetClock({kMsPerFrame}, kMsPerFrame);
  trace::RunProgram(effet_main, 0, {kProgramUnderBench});
  trace::SetRecording(false);
  for (int frame = 0; frame < kWarmUpFrames; ++frame) Draw();
}

}  // namespace bench
