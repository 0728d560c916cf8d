// What every platform's GLUT shares: the window a program asks for, the callbacks it registers,
// the Reshape before the first frame and after every resize, a turn of the main loop, the
// elapsed-time clock's wrap, and the reading of a whole number from a command line.
//
// A platform answers glutInit, glutCreateWindow, glutSwapBuffers and glutMainLoop with what is
// its own (X, OSMesa, the canvas, the recorder) and calls in here for the rest. The other GLUT
// calls the programs make (glutInitWindowSize, glutInitWindowPosition, glutInitDisplayMode,
// glutDisplayFunc, glutReshapeFunc, glutPostRedisplay, glutGet) are answered once, in
// glut_calls.cpp (library effets_glut_calls), for every platform; the trace platform listens to
// them (ListenToCalls) and records each before it is answered. A platform defines
// ElapsedMilliseconds, its clock.
//
// The order of a loop's turn is GLUT's: the window's new size, if it has one, is shown first
// (Reshape, which posts a redisplay), then Display runs if a redisplay is pending, the pending
// mark cleared before the call so that the frame may post the next one.
#pragma once

#include <GL/glut.h>

#include <charconv>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace glut_core {

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size& other) const { return width == other.width && height == other.height; }
  bool operator!=(const Size& other) const { return !(*this == other); }
};

// GLUT's defaults, before the program asks for anything.
inline constexpr Size kDefaultWindowSize{300, 300};
inline constexpr unsigned kDefaultDisplayMode = GLUT_RGB | GLUT_SINGLE;

struct Window {
  Size requested = kDefaultWindowSize;  // glutInitWindowSize
  unsigned display_mode = kDefaultDisplayMode;
  Size size;  // the size the window has, as the last Reshape gave it
  void (*display)() = nullptr;
  void (*reshape)(int, int) = nullptr;
  bool redisplay_pending = false;
};

// The program's one window; glutInit starts it afresh with Start.
Window& TheWindow();
void Start();

// The window is shown at this size, as when it first appears and whenever it is resized: the
// size kept, a redisplay posted and Reshape called; where the program registered none, GL's
// viewport is set to the whole window, as freeglut's own Reshape does.
void Show(Size size);

// Shows the window at this size if it has changed since the last Reshape.
void FollowSize(Size size);

// Whether a turn of the loop would draw: a redisplay pending and Display registered.
bool FramePending();

// Display, if a frame is pending; returns whether it ran.
bool RunFrame();

// GLUT_ELAPSED_TIME is an int of milliseconds since glutInit. Past 2^31 it wraps as the 32-bit
// count it is: 2^31 reads -2^31, 2^32 reads 0 (24.8 and 49.7 days), as the programs expect.
int ElapsedTimeReading(long long milliseconds);

// The platform's clock: whole milliseconds since glutInit, never negative.
long long ElapsedMilliseconds();

// glutGet for the queries the programs may make; 0 for any other.
int Get(GLenum query);

// Who hears each call that glut_calls.cpp answers, with its name and its whole-number arguments,
// just before it is answered: the trace platform, which records it. No one by default; glutInit
// does not change it.
using CallListener = void (*)(const char* name, std::initializer_list<long long> args);
void ListenToCalls(CallListener listener);
void Heard(const char* name, std::initializer_list<long long> args = {});

// A whole decimal number in [minimum, maximum], nothing before or after it: a value of the
// off-screen and saver platforms' options.
template <typename Number>
std::optional<Number> ParseWhole(std::string_view text, Number minimum, Number maximum) {
  Number value{};
  const char* end = text.data() + text.size();
  const auto [stop, status] = std::from_chars(text.data(), end, value);
  if (text.empty() || status != std::errc() || stop != end || value < minimum || value > maximum) {
    return std::nullopt;
  }
  return value;
}

}  // namespace glut_core
