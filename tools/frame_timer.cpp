// Loaded into an unchanged real program with LD_PRELOAD, so that a benchmark can count the frames
// it shows in a real window:
//
//   - glutSwapBuffers: after the real swap, appends one line to the file named by
//     EFFETS_FRAME_LOG: "NANOSECONDS WIDTH HEIGHT", the monotonic clock (CLOCK_MONOTONIC, as
//     std::chrono::steady_clock reads it in another process) and the viewport the frame was
//     drawn in;
//   - glutGet(GLUT_ELAPSED_TIME): steps 16 ms a frame (EFFETS_MS_PER_FRAME to change it), as the
//     headless platform's clock does, so that an effect's frames do the same work however fast
//     or slowly they come; every other query goes to GLUT.
#include <GL/gl.h>
#include <GL/glut.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

int log_fd = -2;  // -2: not opened yet; -1: no log
int ms_per_frame = 16;
long frames_shown = 0;

template <typename Function>
Function Next(const char* name) {
  Function function = reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
  if (!function) {
    std::fprintf(stderr, "frame_timer: no %s to wrap\n", name);
    std::_Exit(127);
  }
  return function;
}

void OpenLog() {
  const char* path = std::getenv("EFFETS_FRAME_LOG");
  log_fd = path ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
  if (const char* step = std::getenv("EFFETS_MS_PER_FRAME")) ms_per_frame = std::atoi(step);
}

}  // namespace

extern "C" void glutSwapBuffers() {
  static const auto real_swap = Next<void (*)()>("glutSwapBuffers");
  if (log_fd == -2) OpenLog();
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  real_swap();
  ++frames_shown;
  if (log_fd < 0) return;
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  char line[64];
  const int length = std::snprintf(line, sizeof line, "%lld %d %d\n",
                                   static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec, viewport[2],
                                   viewport[3]);
  if (write(log_fd, line, static_cast<size_t>(length)) != length) log_fd = -1;
}

extern "C" int glutGet(GLenum query) {
  static const auto real_get = Next<int (*)(GLenum)>("glutGet");
  if (query != GLUT_ELAPSED_TIME) return real_get(query);
  if (log_fd == -2) OpenLog();
  // The reading during frame n (from 1) is n steps, as the headless clock reads.
  return static_cast<int>((frames_shown + 1) * ms_per_frame);
}
