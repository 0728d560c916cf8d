// Loaded into a saver form with LD_PRELOAD, so that a test can count its frames and stop it at
// a frame of its choosing, the same frame every run:
//
//   - glXSwapBuffers: after the real swap, appends "NANOSECONDS" (CLOCK_MONOTONIC) to the file
//     named by EFFETS_SWAP_LOG; with EFFETS_STOP_AFTER_SWAPS=N, after the Nth swap it waits for
//     the X server to have shown it, then stops itself (SIGSTOP) for the test to look;
//   - with EFFETS_MS_PER_SWAP=M, std::chrono::steady_clock, the program's only clock, reads M
//     milliseconds a swap from the first reading on, so that each frame shows the same moment
//     of the effect in every run (give -delay 0: this clock does not move between swaps).
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

int log_fd = -2;  // -2: not opened yet; -1: no log
long stop_after = 0;
long ms_per_swap = 0;
long swaps = 0;

void ReadSettings() {
  if (log_fd != -2) return;
  const char* path = std::getenv("EFFETS_SWAP_LOG");
  log_fd = path ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
  if (const char* stop = std::getenv("EFFETS_STOP_AFTER_SWAPS")) stop_after = std::atol(stop);
  if (const char* step = std::getenv("EFFETS_MS_PER_SWAP")) ms_per_swap = std::atol(step);
}

}  // namespace

extern "C" void glXSwapBuffers(Display* display, GLXDrawable drawable) {
  using Swap = void (*)(Display*, GLXDrawable);
  static const Swap real_swap = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
  ReadSettings();
  real_swap(display, drawable);
  ++swaps;
  if (log_fd >= 0) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    char line[32];
    const int length =
        std::snprintf(line, sizeof line, "%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    if (write(log_fd, line, static_cast<size_t>(length)) != length) log_fd = -1;
  }
  if (stop_after > 0 && swaps == stop_after) {
    XSync(display, False);  // the frame is on the screen before the test looks
    raise(SIGSTOP);
  }
}

// steady_clock::now as libstdc++ exports it: the program's calls come here first.
namespace std::chrono::_V2 {
steady_clock::time_point steady_clock::now() noexcept {
  ReadSettings();
  if (ms_per_swap > 0) {
    static const time_point start{std::chrono::seconds(1000)};
    return start + std::chrono::milliseconds(ms_per_swap * swaps);
  }
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return time_point(std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec));
}
}  // namespace std::chrono::_V2
