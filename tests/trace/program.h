// The program under test: its main, renamed by the build, and its GLUT callbacks.
#pragma once

#include <utility>
#include <vector>

#include "trace/trace.h"

// The program's name, as its test binary was built for it.
extern const char* const kProgramUnderTest;

int effet_main(int argc, char** argv);
void Draw();
void Reshape(int width, int height);
void InitGL();

// Runs main on the trace platform up to its main loop (the pool filled, no frame yet), with the
// clock readings the frames will see.
inline trace::Run StartProgram(std::vector<int> readings, int step = 0) {
  trace::SetClock(std::move(readings), step);
  return trace::RunProgram(effet_main, 0, {kProgramUnderTest});
}
