// The settings of every program as the collection documents them, written out independently of
// the shell's own table, and the calls they imply.
#pragma once

#include <string>
#include <vector>

#include "trace/trace.h"

enum class Family { Release, NoClear, Scene };

struct ExpectedRow {
  std::string program;
  std::string title;
  Family family;
  int width, height, x, y;
  unsigned display_mode;
  double fov, near_plane, far_plane;
  trace::Calls init_gl;  // everything InitGL calls, in order
  bool clears;           // whether Draw clears colour and depth
};

const std::vector<ExpectedRow>& ExpectedRows();
const ExpectedRow& ExpectedRowFor(const std::string& program);

// main's calls up to glutMainLoop. Where the program's own start-up work runs, the list holds
// a call named `start_up_marker`, if one is given.
trace::Calls ExpectedStartUp(const ExpectedRow& row, const char* start_up_marker = nullptr);

// Reshape's calls for a window of the given size.
trace::Calls ExpectedReshape(const ExpectedRow& row, int width, int height);
