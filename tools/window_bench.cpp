// What users see: each effect's real program in a real window on a private X server, its frames
// counted by the frame timer loaded into it (frame_timer.cpp), its clock stepping 16 ms a frame.
//
//   effets_window_bench --bin-dir DIR --frame-timer LIB NAME TITLE [NAME TITLE ...]
//
// For each effect, one tab-separated line on stdout:
//
//   NAME  FIRST_FRAME_MS  WARM_UP_FRAMES  WARM_UP_S  FPS  FPS_1920x1080
//
// FIRST_FRAME_MS: from starting the program to the end of its first frame's swap. Then the
// program warms up for 300 frames or 30 s, whichever comes first (WARM_UP_FRAMES frames took
// WARM_UP_S seconds), and is timed for 2 s at its own size; then its window is resized to
// 1920 × 1080 as a window manager maximising it would, warmed up again for 60 frames or 10 s and
// timed for 2 s. A figure is frames per second from the median time between two swaps, so that a
// moment's interruption by other work does not make it. Progress goes to stderr.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "x_session.h"

namespace {

using namespace x_session;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

struct Frame {
  long long ns = 0;  // the monotonic clock when the swap returned
  int width = 0, height = 0;
};

// The frames the timer has logged so far, read on from where the last call stopped.
class FrameLog {
 public:
  explicit FrameLog(std::string path) : path_(std::move(path)) {}
  ~FrameLog() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

  const std::vector<Frame>& Read() {
    std::ifstream in(path_);
    in.seekg(offset_);
    std::string line;
    while (std::getline(in, line)) {
      if (in.eof()) break;  // a line still being written
      Frame frame;
      if (std::sscanf(line.c_str(), "%lld %d %d", &frame.ns, &frame.width, &frame.height) == 3) frames_.push_back(frame);
      offset_ = in.tellg();
    }
    return frames_;
  }

 private:
  std::string path_;
  std::streamoff offset_ = 0;
  std::vector<Frame> frames_;
};

long long NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Waits until the log holds a frame after index `after` drawn at the given size (any size if
// 0) and `count` such frames, or the time is up; returns the index just past the last one.
std::optional<std::size_t> WaitForFrames(FrameLog& log, std::size_t after, int count, int width,
                                        std::chrono::milliseconds timeout, Process& program) {
  const auto deadline = Clock::now() + timeout;
  while (true) {
    const std::vector<Frame>& frames = log.Read();
    int found = 0;
    for (std::size_t n = after; n < frames.size(); ++n) {
      if (width == 0 || frames[n].width == width) ++found;
      if (found == count) return n + 1;
    }
    if (Clock::now() >= deadline || !program.Running()) return std::nullopt;
    Sleep(milliseconds(20));
  }
}

// Warms up for `frames` frames or `limit`, whichever is first; returns the index reached.
std::size_t WarmUp(FrameLog& log, std::size_t from, int frames, std::chrono::milliseconds limit, Process& program) {
  return WaitForFrames(log, from, frames, 0, limit, program).value_or(log.Read().size());
}

// Frames per second from the median time between swaps over `span`, from frame `from` on.
double TimeFrames(FrameLog& log, std::size_t from, std::chrono::milliseconds span, Process& program) {
  const long long start = NowNs();
  while (NowNs() - start < std::chrono::nanoseconds(span).count() && program.Running()) Sleep(milliseconds(50));
  const std::vector<Frame>& frames = log.Read();
  std::vector<double> gaps;
  for (std::size_t n = from + 1; n < frames.size(); ++n) gaps.push_back(double(frames[n].ns - frames[n - 1].ns));
  if (gaps.empty()) return 0;
  std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
  return 1e9 / gaps[gaps.size() / 2];
}

int Usage() {
  std::fprintf(stderr, "usage: effets_window_bench --bin-dir DIR --frame-timer LIB NAME TITLE [NAME TITLE ...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string bin_dir, timer;
  std::vector<std::pair<std::string, std::string>> effects;
  for (int n = 1; n < argc; ++n) {
    const std::string arg = argv[n];
    if (arg == "--bin-dir" && n + 1 < argc) {
      bin_dir = argv[++n];
    } else if (arg == "--frame-timer" && n + 1 < argc) {
      timer = argv[++n];
    } else if (n + 1 < argc) {
      effects.emplace_back(arg, argv[n + 1]);
      ++n;
    } else {
      return Usage();
    }
  }
  if (bin_dir.empty() || timer.empty() || effects.empty()) return Usage();

  XServer x("1920x1080x24");
  int status = 0;
  for (const auto& [name, title] : effects) {
    std::fprintf(stderr, "effets: %s in a window\n", name.c_str());
    char path[] = "/tmp/effets-frames-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return 1;
    close(fd);
    FrameLog log(path);
    const long long started = NowNs();
    Process program("/usr/bin/env",
                    {"LD_PRELOAD=" + timer, "EFFETS_FRAME_LOG=" + log.path(), bin_dir + "/" + name}, x.name());
    // Generous ceilings: only a program that hangs reaches them.
    const auto first = WaitForFrames(log, 0, 1, 0, seconds(60), program);
    const std::optional<Window> window = FindWindow(x.display(), title, seconds(30));
    if (!first || !window) {
      std::fprintf(stderr, "effets: %s showed no frame in a window: %s\n", name.c_str(), program.Stderr().c_str());
      status = 1;
      continue;
    }
    const double first_ms = double(log.Read()[0].ns - started) / 1e6;

    const std::size_t warm = WarmUp(log, 1, 300, seconds(30), program);
    const double warm_s = double(log.Read()[warm - 1].ns - log.Read()[0].ns) / 1e9;
    const double fps = TimeFrames(log, warm, seconds(2), program);

    Move(x.display(), *window, 0, 0);
    Resize(x.display(), *window, 1920, 1080);
    const auto resized = WaitForFrames(log, warm, 1, 1920, seconds(30), program);
    double hd_fps = 0;
    if (resized) {
      const std::size_t hd_warm = WarmUp(log, *resized, 60, seconds(10), program);
      hd_fps = TimeFrames(log, hd_warm, seconds(2), program);
    }
    std::printf("%s\t%.0f\t%zu\t%.1f\t%.0f\t%.0f\n", name.c_str(), first_ms, warm, warm_s, fps, hd_fps);
    std::fflush(stdout);
  }
  return status;
}
