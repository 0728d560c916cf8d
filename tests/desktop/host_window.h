// What a screensaver hands a hack: a window of its own, and the window's id as text.
#pragma once

#include <X11/Xlib.h>

#include <cstdio>
#include <string>

namespace x_session {

inline std::string Hex(Window window) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%lx", window);
  return text;
}

// A plain black window of the screen's default visual, mapped, at the place given.
class HostWindow {
 public:
  HostWindow(Display* display, int width, int height, int x = 0, int y = 0) : display_(display) {
    const int screen = DefaultScreen(display);
    window_ = XCreateSimpleWindow(display, RootWindow(display, screen), x, y, unsigned(width), unsigned(height), 0,
                                  BlackPixel(display, screen), BlackPixel(display, screen));
    XMapWindow(display, window_);
    XSync(display, False);
  }
  ~HostWindow() { Destroy(); }
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  Window id() const { return window_; }
  void Destroy() {
    if (!window_) return;
    XDestroyWindow(display_, window_);
    XSync(display_, False);
    window_ = 0;
  }

 private:
  Display* display_;
  Window window_ = 0;
};

}  // namespace x_session
