// The headless platform: GLUT answered over OSMesa, so that a program's unchanged source renders
// with real Mesa into memory and leaves PNG frames instead of a window.
//
// Link a program with this library (CMake target effets_headless) in place of freeglut and libGL;
// the build makes `P_headless` for every program P. Its settings are GLUT-style options, which
// glutInit reads and removes from argv:
//
//   -frames N             frames to draw before glutMainLoop returns (default 60)
//   -ms-per-frame MS      the elapsed-time clock's step per frame (default 16)
//   -first-ms MS          the clock's reading during the first frame (default: one step)
//   -size WxH             the window size, instead of the program's own; -geometry WxH[+X+Y] too
//   -swap copy|exchange   what glutSwapBuffers leaves in the back buffer: the frame just shown
//                         (copy) or the one before it, as page-flipping hardware does (exchange,
//                         the default)
//   -swap-at F:copy|exchange  the swap of frame F and later ones copies or exchanges; repeatable,
//                         so a run can change from one to the other and back
//   -no-buffer-age        BackBufferAge() answers 0 (cannot say), as Mesa under Xvfb does;
//                         otherwise it answers from the swaps so far: 1 after a copy, 2 after an
//                         exchange that left the frame before the last one, 0 before any swap,
//                         after an exchange that left a buffer never drawn, and after a resize
//   -png-every K          write frames K, 2K, 3K ... (default: the last frame only)
//   -no-png               write no frames at all (for timing frames)
//   -out DIR              where the frames go, as DIR/frame-00001.png ... (default: the current
//                         folder; created if missing). Each is written to a new hidden file in
//                         DIR and renamed into place, so whatever had its name (a link, a FIFO)
//                         is replaced, never written through
//   -resize-at F:WxH      resize the window to WxH just before frame F, calling Reshape; repeatable
//   -help                 print these options and exit (--help and -h too)
//
// The clock reads -first-ms until the first frame ends, then moves on by one step per frame. GLUT's
// own -display, -iconic, -direct, -indirect, -sync and -gldebug are accepted and mean nothing here.
// Any other option starting with '-', or a bad value, ends the process with a one-line message
// naming it and status 2, before anything is written.
//
// A PNG shows what the window shows after that frame's swap: the front buffer, top row first.
// A resize keeps what still fits of both buffers at the bottom-left corner; the rest is black.
// GL sees a single buffer (the back buffer), so glReadBuffer(GL_FRONT) reads the back buffer.
//
// Timing frames (bench/): run the program with -no-png and a warm-up of -frames N; once its
// glutMainLoop has returned, each headless::RunMoreFrames(K) draws K more frames as the loop
// does, the clock stepping on, and returns when they are finished; headless::ResizeWindow
// changes the size in between.
//
// Driving it from a test: run `build/bin/P_headless -frames 6 -png-every 1 -out DIR` and read
// DIR/frame-00001.png ... DIR/frame-00006.png (tests/image/image_support.h reads them). A test may also
// link this library and call the GLUT functions itself: every glutInit starts afresh.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "glut_core/glut_core.h"

namespace headless {

enum class SwapMode { Copy, Exchange };

using Size = glut_core::Size;

struct Resize {
  int before_frame = 0;  // 1-based
  Size size;
};

struct SwapChange {
  int from_frame = 0;  // 1-based
  SwapMode swap = SwapMode::Exchange;
};

struct Options {
  int frames = 60;
  int ms_per_frame = 16;
  std::optional<int> first_ms;  // none: one step
  std::optional<Size> size;     // none: the size the program asks for
  SwapMode swap = SwapMode::Exchange;
  std::vector<SwapChange> swap_changes;
  bool tells_buffer_age = true;
  int png_every = 0;            // 0: the last frame only
  bool write_png = true;
  std::string out_dir = ".";
  std::vector<Resize> resizes;
};

// Reads the options above from argv and removes them, as glutInit does with GLUT's own; on a bad
// or unknown option, returns the one-line message instead and leaves argv alone.
struct ParseResult {
  Options options;
  std::string error;  // empty on success
  bool help = false;  // -help was given: print Usage and do nothing else
};
ParseResult ParseOptions(int* argc, char** argv);

// The options, for -help: "usage: PROGRAM [OPTION...]" and a line or two on each.
std::string Usage(const std::string& program);

// GLUT's own command-line options (X11): whether `name` is one and, if it is, whether a value
// follows it. -geometry is one; -display another.
std::optional<bool> GlutOptionTakesValue(std::string_view name);

// "WxH" with both sides in 1..largest_side; a geometry (X11's "WxH+X+Y") may also place the
// window, which is read past.
std::optional<Size> ParseSize(std::string_view text, int largest_side);
std::optional<Size> ParseGeometrySize(std::string_view text, int largest_side);

// After glutMainLoop has returned: draws `frames` more frames as the loop does (resizes and PNGs
// aside), the clock stepping on from where the loop left it; returns when GL has finished them.
void RunMoreFrames(int frames);

// Resizes the window as -resize-at does, calling Reshape; the next frame draws at the new size.
void ResizeWindow(Size size);

}  // namespace headless
