// The saver forms' frames as a desktop sees them: the frame rate drawn over the picture and
// nowhere else, the pace they keep, and no frames while their window cannot be seen. A probe
// loaded into the saver (swap_probe.cpp) logs each swap, and can stop the saver at a chosen
// frame with a clock that makes that frame the same in every run.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "desktop/host_window.h"
#include "x_session.h"

namespace {

using namespace x_session;
using Clock = std::chrono::steady_clock;

// A temporary file's path, removed at the end.
class TemporaryFile {
 public:
  TemporaryFile() {
    char path[] = "/tmp/effets-swaps-XXXXXX";
    const int fd = mkstemp(path);
    if (fd >= 0) close(fd);
    path_ = path;
  }
  ~TemporaryFile() { unlink(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The swaps logged so far: each one's time in nanoseconds.
std::vector<long long> Swaps(const std::string& log) {
  std::ifstream file(log);
  std::vector<long long> swaps;
  long long at = 0;
  while (file >> at) swaps.push_back(at);
  return swaps;
}

class SaverFrames : public testing::Test {
 protected:
  XServer x{"640x480x24"};

  // The saver with the probe loaded and the probe's settings ("NAME=VALUE") in its environment.
  std::unique_ptr<Process> Launch(const std::string& saver, const std::vector<std::string>& args,
                                  const std::vector<std::string>& probe_settings) {
    std::vector<std::string> env_args = {"-u", "XSCREENSAVER_WINDOW", "LD_PRELOAD=" + std::string(EFFETS_SWAP_PROBE)};
    env_args.insert(env_args.end(), probe_settings.begin(), probe_settings.end());
    env_args.push_back(std::string(EFFETS_BIN_DIR) + "/" + saver);
    env_args.insert(env_args.end(), args.begin(), args.end());
    return std::make_unique<Process>("/usr/bin/env", env_args, x.name());
  }

  // Waits until the log holds swaps that satisfy `wanted`, up to the ceiling; false at once if
  // the saver ends.
  static bool WaitForSwaps(Process& saver, const std::string& log,
                           const std::function<bool(const std::vector<long long>&)>& wanted) {
    const auto deadline = Clock::now() + kHungAfter;
    while (Clock::now() < deadline && saver.Running()) {
      if (wanted(Swaps(log))) return true;
      Sleep(std::chrono::milliseconds(20));
    }
    return false;
  }

  // Waits until no swap has come for `quiet`: the saver has stopped drawing. False if it never
  // does by the ceiling.
  static bool WaitForQuiet(const std::string& log, std::chrono::milliseconds quiet) {
    const auto deadline = Clock::now() + kHungAfter;
    std::size_t count = Swaps(log).size();
    auto since = Clock::now();
    while (Clock::now() < deadline) {
      Sleep(std::chrono::milliseconds(50));
      const std::size_t now_count = Swaps(log).size();
      if (now_count != count) {
        count = now_count;
        since = Clock::now();
      } else if (Clock::now() - since >= quiet) {
        return true;
      }
    }
    return false;
  }
};

// Whether the process has stopped itself (state T in /proc), waiting up to the ceiling.
bool WaitForStopped(pid_t pid) {
  const auto deadline = Clock::now() + kHungAfter;
  while (Clock::now() < deadline) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t after_name = text.rfind(')');
    const char state = after_name != std::string::npos && after_name + 2 < text.size() ? text[after_name + 2] : 'Z';
    if (state == 'T') return true;
    if (state == 'Z') return false;  // ended
    Sleep(std::chrono::milliseconds(20));
  }
  return false;
}

// -fps: the rate in the bottom-left corner, the effect's picture elsewhere exactly the frame it
// draws without it (the overlay leaves no GL state behind for the effect's next frame).
class FrameRate : public SaverFrames, public testing::WithParamInterface<std::string> {};

TEST_P(FrameRate, ShowsTheRateInItsCornerAndLeavesThePictureElsewhereAsItWas) {
  constexpr int kWidth = 320, kHeight = 240;
  // The corner the rate may cover: its box is a line of text high, nine characters wide.
  constexpr int kCornerWidth = 160, kCornerHeight = 48;
  const auto in_corner = [](int x, int y) { return x < kCornerWidth && y >= kHeight - kCornerHeight; };
  // The same frame of the effect, the 40th, with its clock stepping 16 ms a frame.
  const std::vector<std::string> same_frame = {"EFFETS_STOP_AFTER_SWAPS=40", "EFFETS_MS_PER_SWAP=16"};

  std::optional<Picture> pictures[2];
  for (const bool show_rate : {false, true}) {
    HostWindow host(x.display(), kWidth, kHeight);
    std::vector<std::string> args = {"-window-id", Hex(host.id()), "-delay", "0"};
    if (show_rate) args.push_back("-fps");
    auto saver = Launch(GetParam(), args, same_frame);
    ASSERT_TRUE(WaitForStopped(saver->pid())) << (show_rate ? "with" : "without") << " -fps: " << Describe(*saver);
    pictures[show_rate] = Screenshot(x.display(), host.id());
  }
  const Picture& plain = *pictures[0];
  const Picture& with_rate = *pictures[1];
  ASSERT_EQ(plain.width, kWidth);
  ASSERT_EQ(with_rate.width, kWidth);

  int lit_outside = 0, differing_outside = 0, white_in_corner = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x_at = 0; x_at < kWidth; ++x_at) {
      const std::size_t at = std::size_t(y) * kWidth + std::size_t(x_at);
      if (in_corner(x_at, y)) {
        if (with_rate.pixels[at] == 0xffffff && plain.pixels[at] != 0xffffff) ++white_in_corner;
      } else {
        if (plain.pixels[at] != 0) ++lit_outside;
        if (plain.pixels[at] != with_rate.pixels[at]) ++differing_outside;
      }
    }
  }
  EXPECT_GT(lit_outside, 0) << "the effect drew nothing to compare";
  EXPECT_EQ(differing_outside, 0) << "-fps changed the effect's picture outside its corner";
  // "FPS: " alone lights dozens of pixels in any font.
  EXPECT_GT(white_in_corner, 20) << "no frame rate in the bottom-left corner";
}

// One of each family: the no-clear effects keep their picture from frame to frame.
INSTANTIATE_TEST_SUITE_P(OneOfEachFamily, FrameRate, testing::Values("effets-r1", "effets-nc1", "effets-disco"),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           for (char& c : name) c = c == '-' ? '_' : c;
                           return name;
                         });

// Frames counted over two seconds of the saver's own swaps. The default pace (60 frames a
// second) and a slow -delay are ceilings no machine can exceed; -delay 0 is held only to more
// frames than the slow pace allows, which any machine that runs a 64×64 frame in under 80 ms
// gives.
TEST_F(SaverFrames, KeepsToItsPaceAndDrawsAsFastAsItCanWithDelayZero) {
  constexpr long long kSpan = 2'000'000'000;  // ns
  const auto frames_in_span = [&](const std::vector<std::string>& pace) -> std::optional<long> {
    TemporaryFile log;
    HostWindow host(x.display(), 64, 64);
    std::vector<std::string> args = {"-window-id", Hex(host.id())};
    args.insert(args.end(), pace.begin(), pace.end());
    auto saver = Launch("effets-r1", args, {"EFFETS_SWAP_LOG=" + log.path()});
    // Counted from the third swap, once the saver is under way, to the first swap past the span.
    const bool spanned = WaitForSwaps(*saver, log.path(), [&](const std::vector<long long>& swaps) {
      return swaps.size() > 3 && swaps.back() >= swaps[2] + kSpan;
    });
    if (!spanned) {
      ADD_FAILURE() << "fewer than two seconds of frames; " << Describe(*saver);
      return std::nullopt;
    }
    const std::vector<long long> swaps = Swaps(log.path());
    long count = 0;
    for (const long long at : swaps) count += at >= swaps[2] && at < swaps[2] + kSpan;
    return count;
  };

  const std::optional<long> paced = frames_in_span({});
  const std::optional<long> slow = frames_in_span({"-delay", "200000"});
  const std::optional<long> unpaced = frames_in_span({"--delay", "0"});
  ASSERT_TRUE(paced && slow && unpaced);
  // 120 frames at 60 a second; a quarter more for any slack in the deadlines.
  EXPECT_LE(*paced, 150) << "faster than 60 frames a second";
  // 10 frames at 5 a second, and the one that starts the span.
  EXPECT_LE(*slow, 11) << "faster than -delay 200000 allows";
  EXPECT_GT(*unpaced, 2 * 11) << "-delay 0 is paced still";
}

// An unmapped window, or one wholly covered by another, gets no frames until it can be seen.
TEST_F(SaverFrames, DrawsNothingWhileItsWindowIsUnmappedOrCovered) {
  TemporaryFile log;
  HostWindow host(x.display(), 200, 150);
  auto saver = Launch("effets-r5", {"-window-id", Hex(host.id())}, {"EFFETS_SWAP_LOG=" + log.path()});
  const auto more_swaps_than = [&](std::size_t count) {
    return WaitForSwaps(*saver, log.path(), [count](const std::vector<long long>& swaps) { return swaps.size() > count; });
  };
  ASSERT_TRUE(more_swaps_than(3)) << Describe(*saver);

  // At its pace a drawing saver swaps every 17 ms: a second with none is a saver at rest.
  constexpr std::chrono::milliseconds kAtRest{1000};
  XUnmapWindow(x.display(), host.id());
  XSync(x.display(), False);
  EXPECT_TRUE(WaitForQuiet(log.path(), kAtRest)) << "still drawing into an unmapped window";
  XMapWindow(x.display(), host.id());
  XSync(x.display(), False);
  EXPECT_TRUE(more_swaps_than(Swaps(log.path()).size())) << "no frame once mapped again; " << Describe(*saver);

  {
    HostWindow cover(x.display(), 300, 200);
    EXPECT_TRUE(WaitForQuiet(log.path(), kAtRest)) << "still drawing under a window that covers it";
  }
  EXPECT_TRUE(more_swaps_than(Swaps(log.path()).size())) << "no frame once uncovered; " << Describe(*saver);
  EXPECT_TRUE(saver->Running()) << Describe(*saver);
}

}  // namespace
