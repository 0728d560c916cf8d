// Leaves effects running for a while and reports, for each, whether its frames kept coming and
// how its memory went (soak_memory.h gives the rule): the programs side by side in their own
// windows on one private X server, and their saver forms (effets-r1 for effet_r1), each filling
// the screen of a private X server of its own as a screensaver host would give it.
//
//   effets_soak --bin-dir DIR --minutes M [--ceiling MIB] NAME TITLE [NAME TITLE ...]

#include <X11/Xlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "saver_name.h"
#include "soak_memory.h"
#include "x_session.h"

namespace {

using namespace x_session;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;
using Minutes = std::chrono::duration<double, std::ratio<60>>;

// Samples are taken every minutes * 3 s (20 in all), at least every 5 s, but never closer than
// 250 ms: below a tenth of a minute there are too few to judge the second half by.
constexpr double kLeastMinutes = 0.1;

// A screensaver's screen: what xscreensaver hands a hack on a common desktop monitor.
constexpr int kScreenWidth = 1280, kScreenHeight = 1024;

struct Soaked {
  std::string name;   // as reported: the program's name, or its saver's
  std::string title;  // a program's window title, to find its window by
  bool saver = false;
  std::unique_ptr<XServer> own_screen;  // a saver's; declared before the process, so ended after it
  Display* display = nullptr;
  std::unique_ptr<Process> process;
  Window window = 0;
  std::vector<long> resident_kib;  // a sample a round, the first a second after its first picture
  long least_kib = 0;              // the least read since the last sample; 0: none yet
  std::size_t halfway = 0;         // index of the first sample of the second half
  int samples = 0, changed = 0;
  int changed_in_second_half = 0;
  Picture last;
};

std::string Hex(Window window) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%lx", window);
  return text;
}

// The window a host gives a hack: black, mapped, the whole screen.
Window FullScreenWindow(Display* display) {
  const int screen = DefaultScreen(display);
  const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, unsigned(kScreenWidth),
                                            unsigned(kScreenHeight), 0, BlackPixel(display, screen),
                                            BlackPixel(display, screen));
  XMapWindow(display, window);
  XSync(display, False);
  return window;
}

double MiB(long kib) { return kib / 1024.0; }

std::string RuleText(const soak::MemoryRule& program, const soak::MemoryRule& saver) {
  char text[640];
  std::snprintf(text, sizeof text,
                "memory rule: a saver fails when its resident memory at the end is above %ld MiB; a program in its "
                "window when its resident memory at the end stands more than %ld %% above its figure half-way "
                "(at least %ld MiB more). A sample is the least read over its round, a figure the middle one of "
                "three samples in a row",
                *saver.ceiling_kib / 1024, *program.growth_percent, program.least_growth_kib / 1024);
  return text;
}

int Usage() {
  std::fprintf(stderr,
               "usage: effets_soak --bin-dir DIR --minutes M [--ceiling MIB] NAME TITLE [NAME TITLE ...]\n"
               "M is at least %g; MIB, the most a saver may hold at the end, is %ld by default\n",
               kLeastMinutes, soak::kSaverCeilingMiB);
  return 2;
}

// Resident memory rises and falls within every frame, by a few MiB where a frame's vertices and
// bins take memory and give it back; what stays from frame to frame, and what a leak raises, is
// the least it comes to. So a sample is the least of the reads made every 25 ms over its round.
void WatchMemory(std::vector<Soaked>& soaked, milliseconds time) {
  const auto until = Clock::now() + time;
  do {
    for (Soaked& each : soaked) {
      if (!each.window || !each.process->Running()) continue;
      const long resident = each.process->ResidentKiB();
      if (resident > 0 && (each.least_kib == 0 || resident < each.least_kib)) each.least_kib = resident;
    }
    Sleep(milliseconds(25));
  } while (Clock::now() < until);
}

void TakeSample(Soaked& each) {
  each.resident_kib.push_back(each.least_kib ? each.least_kib : each.process->ResidentKiB());
  each.least_kib = 0;
}

// One line of progress: where the run is, what still runs, and the largest of each kind.
void ShowProgress(std::vector<Soaked>& soaked, double minutes, Clock::time_point start) {
  const auto clock = [](double minutes) {
    const long seconds = std::lround(minutes * 60);
    return std::to_string(seconds / 60) + ":" + (seconds % 60 < 10 ? "0" : "") + std::to_string(seconds % 60);
  };
  const double elapsed = std::min(Minutes(Clock::now() - start).count(), minutes);
  int running = 0;
  const Soaked* largest[2] = {nullptr, nullptr};  // program, saver
  for (Soaked& each : soaked) {
    if (!each.window || !each.process->Running()) continue;
    ++running;
    const Soaked*& top = largest[each.saver];
    if (!each.resident_kib.empty() && (!top || each.resident_kib.back() > top->resident_kib.back())) top = &each;
  }
  std::fprintf(stderr, "soak: %s of %s, %d of %zu running", clock(elapsed).c_str(), clock(minutes).c_str(), running,
               soaked.size());
  for (const Soaked* top : largest) {
    if (!top) continue;
    std::fprintf(stderr, "; largest %s %s %.1f MiB (%.1f after 1 s)", top->saver ? "saver" : "program",
                 top->name.c_str(), MiB(top->resident_kib.back()), MiB(top->resident_kib.front()));
  }
  std::fprintf(stderr, "\n");
}

int Soak(int argc, char** argv) {
  std::string bin_dir;
  double minutes = 0;
  long ceiling_mib = soak::kSaverCeilingMiB;
  std::vector<std::pair<std::string, std::string>> programs;
  for (int n = 1; n < argc; ++n) {
    const std::string arg = argv[n];
    if (arg == "--bin-dir" && n + 1 < argc) {
      bin_dir = argv[++n];
    } else if (arg == "--minutes" && n + 1 < argc) {
      char* end = nullptr;
      minutes = std::strtod(argv[++n], &end);
      if (*end != '\0' || !(minutes >= kLeastMinutes)) return Usage();
    } else if (arg == "--ceiling" && n + 1 < argc) {
      char* end = nullptr;
      ceiling_mib = std::strtol(argv[++n], &end, 10);
      if (*end != '\0' || ceiling_mib < 1 || ceiling_mib > (1L << 30)) return Usage();
    } else if (n + 1 < argc) {
      programs.emplace_back(arg, argv[n + 1]);
      ++n;
    } else {
      return Usage();
    }
  }
  if (bin_dir.empty() || minutes <= 0 || programs.empty()) return Usage();

  const soak::MemoryRule program_rule = soak::ProgramRule();
  const soak::MemoryRule saver_rule = soak::SaverRule(ceiling_mib);
  std::printf("%s\n", RuleText(program_rule, saver_rule).c_str());
  std::fflush(stdout);

  // A host's window is given by -window-id; one left in the environment must not be drawn on.
  unsetenv("XSCREENSAVER_WINDOW");

  // The programs side by side on a screen large enough for all 24, so that no window hides
  // another from the screenshots.
  XServer x("3100x2100x24");
  std::vector<Soaked> soaked;
  soaked.reserve(programs.size() * 2);
  for (const auto& [name, title] : programs) {
    Soaked& program = soaked.emplace_back();
    program.name = name;
    program.title = title;
    program.display = x.display();
    program.process = std::make_unique<Process>(bin_dir + "/" + name, std::vector<std::string>{}, x.name());
  }
  // A saver draws nothing while its window is covered, so each has a screen of its own.
  const std::string screen = std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
  for (const auto& [name, title] : programs) {
    Soaked& saver = soaked.emplace_back();
    saver.name = SaverName(name);
    saver.saver = true;
    saver.own_screen = std::make_unique<XServer>(screen);
    saver.display = saver.own_screen->display();
    saver.window = FullScreenWindow(saver.display);
    saver.process = std::make_unique<Process>(bin_dir + "/" + saver.name,
                                              std::vector<std::string>{"-window-id", Hex(saver.window)},
                                              saver.own_screen->name());
  }
  // Every program opens its window at its own fixed place, so they are moved apart.
  int slot = 0;
  for (Soaked& program : soaked) {
    if (program.saver) continue;
    program.window = FindWindow(x.display(), program.title).value_or(0);
    if (program.window) Move(x.display(), program.window, 10 + (slot % 6) * 510, 10 + (slot / 6) * 510);
    ++slot;
  }
  // A loaded machine may take many seconds to start them all: the clock starts once each has
  // drawn (or been waited for as long as a hung one would be), so that the first samples are of
  // running effects.
  for (Soaked& each : soaked) {
    if (!each.window) continue;
    WaitForPicture(each.display, each.window, [](const Picture& picture) { return picture.LitPixels() > 0; });
  }
  WatchMemory(soaked, milliseconds(1000));
  for (Soaked& each : soaked) {
    if (!each.window || !each.process->Running()) continue;
    TakeSample(each);
    each.last = Screenshot(each.display, each.window);
  }

  const auto start = Clock::now();
  const auto length = Minutes(minutes);
  const milliseconds every(std::min<long>(5000, std::max<long>(250, long(minutes * 60000 / 20))));
  // A line for every twentieth of the run, however long it is.
  auto next_progress = start + length / 20;
  bool past_halfway = false;
  while (Clock::now() - start < length) {
    WatchMemory(soaked, every);
    const bool halfway_now = !past_halfway && Clock::now() - start >= length / 2;
    past_halfway = past_halfway || halfway_now;
    for (Soaked& each : soaked) {
      if (!each.window || !each.process->Running()) continue;
      each.process->Stderr();  // read as it comes, so that a program that writes much is not held up
      if (halfway_now) each.halfway = each.resident_kib.size();
      TakeSample(each);
      Picture picture = Screenshot(each.display, each.window);
      ++each.samples;
      if (!(picture == each.last)) {
        ++each.changed;
        if (past_halfway) ++each.changed_in_second_half;
      }
      each.last = std::move(picture);
    }
    if (Clock::now() >= next_progress) {
      ShowProgress(soaked, minutes, start);
      while (next_progress <= Clock::now()) next_progress += std::chrono::duration_cast<Clock::duration>(length / 20);
    }
  }

  int failures = 0;
  for (Soaked& each : soaked) {
    const soak::MemoryFigures memory = soak::Figures(each.resident_kib, each.halfway);
    std::string verdict = "ok";
    if (!each.window) {
      verdict = "NO WINDOW";
    } else if (!each.process->Running()) {
      verdict = "ENDED";
    } else if (each.changed_in_second_half == 0) {
      // A loaded machine draws fewer frames; a stalled program draws none.
      verdict = "STALLED";
    } else {
      switch (soak::Judge(memory, each.saver ? saver_rule : program_rule)) {
        case soak::MemoryVerdict::kOk: break;
        case soak::MemoryVerdict::kAboveCeiling: verdict = "TOO LARGE"; break;
        case soak::MemoryVerdict::kGrew: verdict = "GREW"; break;
      }
    }
    failures += verdict != "ok";
    std::printf("%-15s %-9s picture changed in %d of %d samples; resident memory %.1f MiB after 1 s, "
                "%.1f MiB half-way, at most %.1f MiB after, %.1f MiB at the end",
                each.name.c_str(), verdict.c_str(), each.changed, each.samples, MiB(memory.settled),
                MiB(memory.halfway), MiB(memory.highest), MiB(memory.end));
    if (verdict == "TOO LARGE") std::printf(", above the ceiling of %ld MiB", ceiling_mib);
    if (verdict == "GREW") {
      std::printf(", %.1f MiB more than half-way where %.1f MiB is allowed", MiB(memory.end - memory.halfway),
                  MiB(soak::AllowedGrowthKiB(each.saver ? saver_rule : program_rule, memory.halfway)));
    }
    std::printf("\n");
    if (verdict == "ENDED" || verdict == "STALLED") std::printf("  it %s\n", Describe(*each.process).c_str());
  }
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // An X server that will not start ends the soak with its reason; what was started is ended
  // on the way out.
  try {
    return Soak(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "effets_soak: %s\n", error.what());
    return 1;
  }
}
