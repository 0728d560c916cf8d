// A private X server and the programs started on it: the real programs in real windows, for
// the window and desktop tests, the soak and the window bench. Everything started here is
// stopped here, also when a test fails.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace x_session {

// How long anything here waits for an event (a server ready, a window shown, a frame drawn, a
// program ended) before taking it as hung: far beyond what a loaded machine needs, so that no
// verdict depends on the machine's speed.
inline constexpr std::chrono::seconds kHungAfter{60};

// Xvfb on the first free display number, with a connection to it.
class XServer {
 public:
  explicit XServer(const std::string& screen = "1280x1024x24");
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  const std::string& name() const { return name_; }  // ":N"
  Display* display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
  Display* display_ = nullptr;
};

// How a program ended.
struct Exit {
  bool exited = false;  // true: ended by exit with `status`; false: killed by `signal`
  int status = 0;
  int signal = 0;
};

// A program started with its stderr captured.
class Process {
 public:
  Process(const std::string& path, const std::vector<std::string>& args, const std::string& display);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t pid() const { return pid_; }
  bool Running();
  // Waits for the end, up to the ceiling; nothing if it still runs then.
  std::optional<Exit> WaitForExit(std::chrono::milliseconds ceiling = kHungAfter);
  std::string Stderr();  // what it has written so far
  long ResidentKiB() const;  // from /proc; 0 once it has ended

 private:
  pid_t pid_ = -1;
  int stderr_fd_ = -1;
  std::string stderr_;
  std::optional<Exit> exit_;
};

// How the program stands, for a failure message: running or how it ended, and its stderr.
std::string Describe(Process& program);

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};

// The top-level window with this title, waiting for it to be mapped, up to the ceiling.
std::optional<Window> FindWindow(Display* display, const std::string& title,
                                 std::chrono::milliseconds ceiling = kHungAfter);

// Position on the screen and size of the window's client area.
Rect Geometry(Display* display, Window window);

// The window's pixels as 0xRRGGBB, row by row.
struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned> pixels;
  bool operator==(const Picture& other) const;
  int LitPixels() const;  // pixels that are not black
  // The columns that hold lit pixels, first and last; -1 when there is none.
  int FirstLitColumn() const;
  int LastLitColumn() const;
};
Picture Screenshot(Display* display, Window window);

// Screenshots until one is wanted; nothing if none is by the ceiling.
std::optional<Picture> WaitForPicture(Display* display, Window window, const std::function<bool(const Picture&)>& wanted,
                                     std::chrono::milliseconds ceiling = kHungAfter);

// The first screenshot that differs from the picture shown: a new frame has been drawn.
std::optional<Picture> WaitForNewFrame(Display* display, Window window, const Picture& shown);

// After a resize: the picture once two new frames have been drawn, so that the frame shown was
// begun after the program saw the new size. Nothing if the program stopped drawing.
std::optional<Picture> WaitForFramesAfterResize(Display* display, Window window);

// Resizes the window as a window manager would, and waits for the server to apply it (not for
// the program to draw at the new size: WaitForFramesAfterResize does that).
void Resize(Display* display, Window window, int width, int height);

// Moves the window's top-left corner to the given point of the screen.
void Move(Display* display, Window window, int x, int y);

// Asks the window to close, as a window manager does when its close button is pressed.
void RequestClose(Display* display, Window window);

void Sleep(std::chrono::milliseconds time);

}  // namespace x_session
