// The program a frame benchmark is linked with, and the clock every frame benchmark runs it on,
// so that its own work and its whole frame are measured on the same frames.
#pragma once

// The program under measurement: its name, its main (renamed by the build) and its frame.
extern const char* const kProgramUnderBench;
int effet_main(int argc, char** argv);
void Draw();

namespace bench {

constexpr int kMsPerFrame = 16;
// Nearly five seconds of the effect's clock: every pool has respawned and is cycling as it
// always will.
constexpr int kWarmUpFrames = 300;

}  // namespace bench
