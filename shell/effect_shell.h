// The window, fixed GL state, projection and frame loop that every effect shares, and the one
// table of programs with their settings.
#pragma once

#include <cstddef>

// The order of main's calls and the form of Reshape.
enum class StartupPattern { Release, NoClear, Scene };

// The fixed GL state that InitGL sets.
enum class GlPreset { AdditiveSprites, Additive, Plain, AdditiveLines, BlendedLines, Blended, SmoothPoints };

// What Draw clears at the start of a frame.
enum class FrameClear { ColourAndDepth, Nothing };

// A row of the table; the fields that a row leaves out keep the defaults given here.
struct ShellSettings {
  const char* program;  // executable name
  const char* title;    // window title
  const char* summary;  // one line on what the effect shows
  int width, height;    // initial window size
  int x, y;             // initial window position
  unsigned display_mode;
  StartupPattern pattern;
  double field_of_view, near_plane, far_plane;  // gluPerspective, degrees and distances
  GlPreset preset;
  bool smooth_shading = false;  // extras, set after the preset in this order;
  float point_size = 0;         // 0 means not set
  float line_width = 0;         // 0 means not set
  FrameClear clear = FrameClear::ColourAndDepth;
  // The frame, on a clock of 16 ms a frame, that shows what the effect is: the gallery's still
  // and the frame the browser tests compare with Mesa's.
  int still_frame = 120;
};

// Every program of the collection, in the order people meet them.
extern const ShellSettings kShellSettings[];
extern const std::size_t kShellSettingsCount;

// The row of the named program; a name missing from the table is a build fault and aborts.
const ShellSettings& ShellSettingsFor(const char* program);

// What a program plugs into the shell.
struct EffectFunctions {
  void (*start_up)();  // the program's own start-up work, or nullptr
  void (*init_gl)();
  void (*reshape)(int width, int height);
  void (*draw)();
};

// main's body: opens the window, runs the start-up work, sets the GL state, registers the
// callbacks and enters the GLUT main loop, in the order of the settings' start-up pattern.
int RunEffect(const ShellSettings& settings, int* argc, char** argv, const EffectFunctions& effect);

// InitGL's body: the clear values, the preset's calls, then the extras.
void ApplyGlState(const ShellSettings& settings);

// Reshape's body: viewport and perspective, then the pattern's modelview set-up. For a height
// of 0 the aspect ratio takes a height of 1, so that it stays finite.
void ApplyProjection(const ShellSettings& settings, int width, int height);

// The common end of every Draw: show the frame and ask for the next one at once.
void EndFrame();
