// The saver's -fps: the frame rate over the last second or so, in the bottom-left corner of the
// window on a black box, drawn with a bitmap font of the X server's over each frame just before
// it is shown.
#pragma once

#include <GL/gl.h>
#include <X11/Xlib.h>

#include <chrono>

namespace saver {

class FrameRateOverlay {
 public:
  // Loads the font into display lists of the current context and starts counting. Without a
  // font the frames are still counted but nothing is drawn.
  void Start(Display* display);
  // Counts a frame and draws the rate over it in a window of the given size. Every piece of GL
  // state it touches is saved first and put back after, so the effect's next frame starts from
  // the state its own calls left.
  void Draw(int window_width, int window_height);
  // Frees the display lists; the context must still be current.
  void Release();

 private:
  using Clock = std::chrono::steady_clock;
  GLuint font_lists_ = 0;  // display lists for the characters from ' ' on; 0: no font
  int char_width_ = 0, ascent_ = 0, descent_ = 0;
  int frames_ = 0;
  Clock::time_point counted_since_;
  double rate_ = 0;
};

}  // namespace saver
