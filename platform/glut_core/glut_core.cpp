#include "glut_core.h"

#include <cstdint>

namespace glut_core {

Window& TheWindow() {
  static Window window;
  return window;
}

void Start() { TheWindow() = Window{}; }

void Show(Size size) {
  Window& window = TheWindow();
  window.size = size;
  window.redisplay_pending = true;
  if (window.reshape) {
    window.reshape(size.width, size.height);
  } else {
    glViewport(0, 0, size.width, size.height);
  }
}

void FollowSize(Size size) {
  if (size != TheWindow().size) Show(size);
}

bool FramePending() {
  const Window& window = TheWindow();
  return window.redisplay_pending && window.display;
}

bool RunFrame() {
  if (!FramePending()) return false;
  Window& window = TheWindow();
  window.redisplay_pending = false;
  window.display();
  return true;
}

int ElapsedTimeReading(long long milliseconds) {
  const auto count = static_cast<std::uint32_t>(milliseconds);  // modulo 2^32
  // The upper half of the count is the negative half of an int, written out so that it does not
  // rest on how a compiler converts an unsigned value too large for int.
  constexpr std::uint32_t kHalf = 0x80000000u;
  if (count < kHalf) return static_cast<int>(count);
  return static_cast<int>(count - kHalf) - static_cast<int>(kHalf - 1) - 1;
}

int Get(GLenum query) {
  const Window& window = TheWindow();
  switch (query) {
    case GLUT_ELAPSED_TIME: return ElapsedTimeReading(ElapsedMilliseconds());
    case GLUT_WINDOW_WIDTH: return window.size.width;
    case GLUT_WINDOW_HEIGHT: return window.size.height;
    case GLUT_INIT_WINDOW_WIDTH: return window.requested.width;
    case GLUT_INIT_WINDOW_HEIGHT: return window.requested.height;
    case GLUT_INIT_DISPLAY_MODE: return static_cast<int>(window.display_mode);
    default: return 0;
  }
}

namespace {
CallListener listener = nullptr;
}  // namespace

void ListenToCalls(CallListener new_listener) { listener = new_listener; }

void Heard(const char* name, std::initializer_list<long long> args) {
  if (listener) listener(name, args);
}

}  // namespace glut_core
