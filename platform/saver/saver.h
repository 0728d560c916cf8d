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
//   -root           draw into the window named by $XSCREENSAVER_WINDOW, or else the root window
//   -display NAME   the X display to use (default: $DISPLAY)
//   -help           print the usage and exit
//
// With neither -window-id nor -root, the window named by $XSCREENSAVER_WINDOW. A bad or unknown
// option, a window that does not exist or no window at all ends the process with one line
// naming the fault and status 2; a display that cannot be opened, or a window whose visual
// cannot show OpenGL, with one line and status 1.
//
// The window is the host's: its size, position and title stay as they are (glutInitWindowSize,
// glutInitWindowPosition and the title do nothing). The GL context is made for the window's
// own visual, so double buffering and the depth buffer the program asks for are there where
// that visual has them. Reshape is called before the first frame and whenever the host resizes
// the window; Draw runs whenever a redisplay is pending, as in GLUT. SIGTERM, SIGINT or the
// window's destruction end the process with status 0 after the frame in progress; it releases
// its context and connection and leaves the window as it is.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace saver {

struct Options {
  std::optional<unsigned long> window_id;
  bool root = false;
  std::string display;  // empty: $DISPLAY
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
