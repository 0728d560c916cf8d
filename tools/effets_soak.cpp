// Leaves effects running side by side on a private X server for a while and reports, for
// each, whether its frames kept coming and whether its memory stayed flat.
//
//   effets_soak --bin-dir DIR --minutes M NAME TITLE [NAME TITLE ...]

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "x_session.h"

namespace {

using namespace window_test;
using std::chrono::milliseconds;

// Samples are taken every minutes * 3 s (20 in all), but never closer than 250 ms: below a tenth
// of a minute there are too few to judge the second half by.
constexpr double kLeastMinutes = 0.1;

struct Soaked {
  std::string name, title;
  std::unique_ptr<Process> process;
  Window window = 0;
  long settled_kib = 0;  // one second in
  long halfway_kib = 0;  // half-way through the soak
  long highest_kib = 0;  // the most since then
  int samples = 0, changed = 0;
  int changed_in_second_half = 0;
  Picture last;
};

int Usage() {
  std::fprintf(stderr, "usage: effets_soak --bin-dir DIR --minutes M NAME TITLE [NAME TITLE ...]\n"
                       "M is at least %g\n", kLeastMinutes);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string bin_dir;
  double minutes = 0;
  std::vector<Soaked> effects;
  for (int n = 1; n < argc; ++n) {
    const std::string arg = argv[n];
    if (arg == "--bin-dir" && n + 1 < argc) {
      bin_dir = argv[++n];
    } else if (arg == "--minutes" && n + 1 < argc) {
      char* end = nullptr;
      minutes = std::strtod(argv[++n], &end);
      if (*end != '\0' || !(minutes >= kLeastMinutes)) return Usage();
    } else if (n + 1 < argc) {
      effects.emplace_back();
      effects.back().name = arg;
      effects.back().title = argv[++n];
    } else {
      return Usage();
    }
  }
  if (bin_dir.empty() || minutes <= 0 || effects.empty()) return Usage();

  // Side by side on a screen large enough for all 24, so that no window hides another from the
  // screenshots.
  XServer x("3100x2100x24");
  for (Soaked& effect : effects) {
    effect.process = std::make_unique<Process>(bin_dir + "/" + effect.name, std::vector<std::string>{}, x.name());
  }
  // Every program opens its window at its own fixed place, so they are moved apart.
  int slot = 0;
  for (Soaked& effect : effects) {
    effect.window = FindWindow(x.display(), effect.title).value_or(0);
    if (effect.window) Move(x.display(), effect.window, 10 + (slot % 6) * 510, 10 + (slot / 6) * 510);
    ++slot;
  }
  Sleep(milliseconds(1000));
  for (Soaked& effect : effects) {
    effect.settled_kib = effect.process->ResidentKiB();
    if (effect.window) effect.last = Screenshot(x.display(), effect.window);
  }

  const auto start = std::chrono::steady_clock::now();
  const auto length = std::chrono::duration<double, std::ratio<60>>(minutes);
  const milliseconds every(std::min<long>(5000, std::max<long>(250, long(minutes * 60000 / 20))));
  const bool progress_shown = isatty(STDERR_FILENO);
  bool past_halfway = false;
  while (std::chrono::steady_clock::now() - start < length) {
    Sleep(every);
    const bool halfway_now = !past_halfway && std::chrono::steady_clock::now() - start >= length / 2;
    past_halfway = past_halfway || halfway_now;
    for (Soaked& effect : effects) {
      if (!effect.window || !effect.process->Running()) continue;
      const long resident = effect.process->ResidentKiB();
      if (halfway_now) effect.halfway_kib = effect.highest_kib = resident;
      if (past_halfway) effect.highest_kib = std::max(effect.highest_kib, resident);
      Picture picture = Screenshot(x.display(), effect.window);
      ++effect.samples;
      if (!(picture == effect.last)) {
        ++effect.changed;
        if (past_halfway) ++effect.changed_in_second_half;
      }
      effect.last = std::move(picture);
    }
    if (progress_shown) {
      const double elapsed = std::chrono::duration<double, std::ratio<60>>(std::chrono::steady_clock::now() - start).count();
      std::fprintf(stderr, "\rsoaking %zu effect(s): %.1f of %.1f min", effects.size(), std::min(elapsed, minutes), minutes);
    }
  }
  if (progress_shown) std::fprintf(stderr, "\n");

  int failures = 0;
  for (Soaked& effect : effects) {
    std::string verdict = "ok";
    if (!effect.window) {
      verdict = "NO WINDOW";
    } else if (!effect.process->Running()) {
      verdict = "ENDED";
    } else if (effect.changed_in_second_half == 0) {
      // A loaded machine draws fewer frames; a stalled program draws none.
      verdict = "STALLED";
    } else if (effect.highest_kib - effect.halfway_kib > std::max(1024L, effect.halfway_kib / 50)) {
      // A leak keeps growing; a driver's caches fill early. So the second half must stay flat.
      verdict = "GREW";
    }
    failures += verdict != "ok";
    std::printf("%-10s %-9s picture changed in %d of %d samples; resident memory %.1f MiB after 1 s, "
                "%.1f MiB half-way, at most %.1f MiB after\n",
                effect.name.c_str(), verdict.c_str(), effect.changed, effect.samples, effect.settled_kib / 1024.0,
                effect.halfway_kib / 1024.0, effect.highest_kib / 1024.0);
  }
  return failures == 0 ? 0 : 1;
}
