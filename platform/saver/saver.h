// The saver platform: GLUT answered over GLX in a window the program did not create, so that a
// program's unchanged source runs as a screensaver hack (xscreensaver and the like start a hack
// with the window it must draw into).
//
// Link a program with this library (CMake target effets_saver) in place of freeglut; the build
// makes the saver form of every program, `effets-r1` for effet_r1, `effets-nc1` for effet_nc1,
// `effets-pointeur` for pointeur. glutInit reads these options and removes them from argv (one
// dash or two, as screensaver hacks accept them):
//
//   -window-id ID   draw into the window ID: decimal, or hexadecimal after 0x
//   -root           draw into the window named by $XSCREENSAVER_WINDOW, or else the window
//                   manager's virtual root (__SWM_VROOT), or else the root window
//   -delay US       the least time a frame takes, in microseconds (default
//                   kDefaultDelayMicroseconds: 60 frames a second; 0: as fast as it can)
//   -fps            show the frame rate in the bottom-left corner
//   -display NAME   the X display to use (default: $DISPLAY)
//   -help           print the usage and exit
//   -install, -mono, -visual ID   accepted and ignored, as the host may pass them
//
// GLUT's -geometry, the size and place of a window the program makes, is refused as any other
// option a saver cannot honour: its window is the host's (the off-screen platform, which makes its
// own, takes -geometry's size).
//
// With both -window-id and -root (as xscreensaver's settings start a preview), -window-id wins.
// With neither, the window named by $XSCREENSAVER_WINDOW. A bad or unknown option, a window that
// does not exist or no window at all ends the process with one line naming the fault and
// status 2; a display that cannot be opened, or a window whose visual cannot show OpenGL, with
// one line and status 1.
//
// The window is the host's: its size, position and title stay as they are (glutInitWindowSize,
// glutInitWindowPosition and the title do nothing). The GL context is made for the window's
// own visual, so double buffering and the depth buffer the program asks for are there where
// that visual has them. Reshape is called before the first frame and whenever the host resizes
// the window; Draw runs whenever a redisplay is pending, as in GLUT, but no sooner than the
// frame's deadline (-delay after the last one's; the swap waits for the display as well where
// GLX lets it), and not at all while the window is unmapped or fully covered.
//
// The window's destruction ends the process with status 0. SIGTERM, SIGINT or SIGHUP end it by
// that same signal, as a shell does, so that the host sees a hack it stopped as stopped. Either
// way the frame in progress is finished, the context and connection released and the window
// left as it is.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace saver {

// 60 frames a second. The savers' manual pages and descriptions (packaging/) read it from here.
inline constexpr long kDefaultDelayMicroseconds = 16667;
// Ten seconds: a longer frame is taken as a mistake.
inline constexpr long kLongestDelayMicroseconds = 10000000;

struct Options {
  std::optional<unsigned long> window_id;
  bool root = false;
  std::string display;  // empty: $DISPLAY
  long delay_microseconds = kDefaultDelayMicroseconds;
  bool show_frame_rate = false;
  bool help = false;
};

// Reads the options above from argv and removes them, as glutInit does with GLUT's own; on a bad
// or unknown option, returns the one-line message instead.
struct ParseResult {
  Options options;
  std::string error;  // empty on success
};
ParseResult ParseOptions(int* argc, char** argv);

// A window id as hacks are given one: decimal digits, or 0x and hexadecimal digits; nothing
// for anything else, and for an id beyond X's 29 bits.
std::optional<unsigned long> ParseWindowId(std::string_view text);

// The usage line, for -help and for messages.
std::string Usage(const std::string& program);

}  // namespace saver
