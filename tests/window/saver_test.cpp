// The saver forms as a screensaver runs them: each is handed a window it did not create, on a
// private Xvfb, and must draw into it, follow its size and end cleanly when told to: by the
// signal it was sent, as a shell ends, so that the host sees a hack it stopped as stopped.

#include <X11/Xatom.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "built_programs.h"
#include "desktop/host_window.h"
#include "platform/glx/extensions.h"
#include "saver_name.h"
#include "startup_table.h"
#include "x_session.h"

namespace {

using namespace x_session;

// The windows directly under the root, in stacking order.
std::vector<Window> TopLevelWindows(Display* display) {
  Window root, parent;
  Window* children = nullptr;
  unsigned count = 0;
  std::vector<Window> windows;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
    windows.assign(children, children + count);
    if (children) XFree(children);
  }
  return windows;
}

std::optional<Picture> WaitForDrawing(Display* display, Window window) {
  return WaitForPicture(display, window, [](const Picture& p) { return p.LitPixels() > 0; });
}

class SaverTest {
 protected:
  XServer x;

  // Starts the saver with exactly the environment variable given (none: XSCREENSAVER_WINDOW unset).
  std::unique_ptr<Process> Launch(const std::string& saver, const std::vector<std::string>& args,
                                  const std::string& environment = "") {
    std::vector<std::string> env_args = {"-u", "XSCREENSAVER_WINDOW"};
    if (!environment.empty()) env_args.push_back(environment);
    env_args.push_back(std::string(EFFETS_BIN_DIR) + "/" + saver);
    env_args.insert(env_args.end(), args.begin(), args.end());
    return std::make_unique<Process>("/usr/bin/env", env_args, x.name());
  }

  // Asks the saver to stop with the signal and expects it to end by that signal, having said
  // nothing.
  static void ExpectCleanEndOn(Process& saver, int signal) {
    ASSERT_TRUE(saver.Running()) << "ended before the signal; stderr: " << saver.Stderr();
    kill(saver.pid(), signal);
    const std::optional<Exit> exit = saver.WaitForExit();
    ASSERT_TRUE(exit) << "still running long after signal " << signal;
    EXPECT_FALSE(exit->exited) << "exited with status " << exit->status << " instead of ending by the signal";
    EXPECT_EQ(exit->signal, signal);
    EXPECT_EQ(saver.Stderr(), "");
  }
};

class EverySaver : public SaverTest, public testing::TestWithParam<std::string> {};

std::vector<std::string> BuiltPrograms() { return {std::begin(kBuiltPrograms), std::end(kBuiltPrograms)}; }

// The host's window only: same size and place, nothing of the saver's own under the root.
TEST_P(EverySaver, DrawsIntoItsHostWindowFollowsItsSizeAndEndsOnSigterm) {
  HostWindow host(x.display(), 200, 200);
  auto saver = Launch(SaverName(GetParam()), {"-window-id", Hex(host.id())});

  const std::optional<Picture> first = WaitForDrawing(x.display(), host.id());
  ASSERT_TRUE(first) << "the host window stayed black; stderr: " << saver->Stderr();
  EXPECT_TRUE(WaitForNewFrame(x.display(), host.id(), *first)) << "the picture never changed";
  const Rect rect = Geometry(x.display(), host.id());
  EXPECT_EQ(rect.width, 200);
  EXPECT_EQ(rect.height, 200);
  EXPECT_EQ(rect.x, 0);
  EXPECT_EQ(rect.y, 0);
  EXPECT_EQ(TopLevelWindows(x.display()), std::vector<Window>{host.id()}) << "the saver made windows of its own";

  // Drawn at the old size, the picture would stay in the 200 columns at the left: it reaches
  // the middle of the wider window only once Reshape has been given the new size.
  Resize(x.display(), host.id(), 800, 200);
  const std::optional<Picture> wide = WaitForPicture(x.display(), host.id(), [](const Picture& p) {
    return p.width == 800 && p.LastLitColumn() >= 400;
  });
  ASSERT_TRUE(wide) << "nothing drawn across the resized window; stderr: " << saver->Stderr();
  if (ExpectedRowFor(GetParam()).family != Family::Release) {
    // The figures keep their proportions in the middle half, as in their own windows.
    EXPECT_GE(wide->FirstLitColumn(), 200);
    EXPECT_LE(wide->LastLitColumn(), 600);
  }

  ExpectCleanEndOn(*saver, SIGTERM);
  EXPECT_EQ(Geometry(x.display(), host.id()).width, 800) << "the host window was changed";
  EXPECT_EQ(TopLevelWindows(x.display()), std::vector<Window>{host.id()});
}

std::string ProgramName(const testing::TestParamInfo<std::string>& info) { return info.param; }

INSTANTIATE_TEST_SUITE_P(EveryProgram, EverySaver, testing::ValuesIn(BuiltPrograms()), ProgramName);

// The window going away is the host's way of ending a hack.
class DestroyedHost : public SaverTest, public testing::TestWithParam<std::string> {};

TEST_P(DestroyedHost, EndsWithStatusZeroWhenItsWindowIsDestroyed) {
  HostWindow host(x.display(), 320, 240);
  auto saver = Launch(GetParam(), {"-window-id", Hex(host.id())});
  ASSERT_TRUE(WaitForDrawing(x.display(), host.id())) << saver->Stderr();
  host.Destroy();
  const std::optional<Exit> exit = saver->WaitForExit();
  ASSERT_TRUE(exit) << "still running long after its window was destroyed";
  EXPECT_TRUE(exit->exited) << "killed by signal " << exit->signal;
  EXPECT_EQ(exit->status, 0);
  EXPECT_EQ(saver->Stderr(), "");
}

// One of each family; the no-clear effects read their picture back every frame.
INSTANTIATE_TEST_SUITE_P(OneOfEachFamily, DestroyedHost,
                         testing::Values("effets-r1", "effets-nc1", "effets-pointeur"),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

class OneSaver : public SaverTest, public testing::Test {};

// GLX lists its extensions as words: a name that only begins or ends another is not there (the
// saver would otherwise call a swap-interval function the server does not have).
TEST(GlxExtensions, ANameIsListedOnlyAsAWholeWord) {
  struct Case {
    const char* list;
    const char* name;
    bool listed;
  };
  const Case cases[] = {
      {"GLX_EXT_buffer_age GLX_MESA_swap_control", "GLX_EXT_buffer_age", true},
      {"GLX_EXT_buffer_age GLX_MESA_swap_control", "GLX_MESA_swap_control", true},
      {"GLX_ARB_create_context GLX_EXT_swap_control GLX_SGI_video_sync", "GLX_EXT_swap_control", true},
      {"GLX_EXT_swap_control_tear GLX_MESA_swap_control", "GLX_EXT_swap_control", false},
      {"GLX_MESA_swap_control_tear GLX_EXT_swap_control GLX_MESA_swap_control", "GLX_MESA_swap_control", true},
      {"XGLX_EXT_buffer_age", "GLX_EXT_buffer_age", false},
      {"", "GLX_EXT_buffer_age", false},
      {nullptr, "GLX_EXT_buffer_age", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ListsExtension(c.list, c.name), c.listed) << (c.list ? c.list : "(none)") << " / " << c.name;
  }
}

TEST_F(OneSaver, TakesADecimalWindowIdAndEndsOnSigintOrSighup) {
  for (const int signal : {SIGINT, SIGHUP}) {
    HostWindow host(x.display(), 200, 150);
    auto saver = Launch("effets-r4", {"--window-id", std::to_string(host.id())});
    EXPECT_TRUE(WaitForDrawing(x.display(), host.id())) << saver->Stderr();
    ExpectCleanEndOn(*saver, signal);
  }
}

// The options xscreensaver and its settings may add, in either spelling: the frame rate,
// the pace, and the visual and colormap choices a GL hack has no use for.
TEST_F(OneSaver, AcceptsTheHostsOtherOptions) {
  const std::vector<std::string> option_sets[] = {
      {"-install", "-mono", "-visual", "0x21", "-fps", "-delay", "20000"},
      {"--install", "--mono", "--visual", "default", "--fps", "--delay", "0"},
  };
  for (const std::vector<std::string>& options : option_sets) {
    HostWindow host(x.display(), 200, 150);
    std::vector<std::string> args = options;
    args.insert(args.end(), {"-window-id", Hex(host.id())});
    auto saver = Launch("effets-r2", args);
    EXPECT_TRUE(WaitForDrawing(x.display(), host.id())) << options[0] << "...: " << saver->Stderr();
    ExpectCleanEndOn(*saver, SIGTERM);
  }
}

// A window manager that draws the desktop in a window of its own names it in __SWM_VROOT on
// that window: hacks given -root draw there, where the picture can be seen.
TEST_F(OneSaver, RootDrawsIntoTheVirtualRootWhereThereIsOne) {
  Display* display = x.display();
  HostWindow virtual_root(display, WidthOfScreen(DefaultScreenOfDisplay(display)),
                          HeightOfScreen(DefaultScreenOfDisplay(display)));
  const Window id = virtual_root.id();
  XChangeProperty(display, id, XInternAtom(display, "__SWM_VROOT", False), XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&id), 1);
  XSync(display, False);

  auto saver = Launch("effets-disco", {"-root"});
  EXPECT_TRUE(WaitForDrawing(display, virtual_root.id()))
      << "the virtual root stayed black (drawn under it, in the root window?); stderr: " << saver->Stderr();
  ExpectCleanEndOn(*saver, SIGTERM);
}

// xscreensaver's settings preview a hack in their own window with both options: the window
// wins, and nothing is drawn outside it.
TEST_F(OneSaver, WindowIdWinsOverRootAndOnlyThatWindowIsDrawn) {
  Display* display = x.display();
  const Window root = DefaultRootWindow(display);
  XSetWindowBackground(display, root, BlackPixel(display, DefaultScreen(display)));
  XClearWindow(display, root);
  HostWindow preview(display, 240, 180, 100, 100);

  auto saver = Launch("effets-r3", {"--root", "--window-id", Hex(preview.id())});
  ASSERT_TRUE(WaitForDrawing(display, preview.id())) << "the preview stayed black; stderr: " << saver->Stderr();
  ASSERT_TRUE(WaitForNewFrame(display, preview.id(), Screenshot(display, preview.id())));
  const Picture screen = Screenshot(display, root);
  int lit_outside = 0;
  for (int y = 0; y < screen.height; ++y) {
    for (int x_at = 0; x_at < screen.width; ++x_at) {
      const bool inside = x_at >= 100 && x_at < 340 && y >= 100 && y < 280;
      if (!inside && screen.pixels[std::size_t(y) * std::size_t(screen.width) + std::size_t(x_at)] != 0) ++lit_outside;
    }
  }
  EXPECT_EQ(lit_outside, 0) << "drawn outside the preview window";
  ExpectCleanEndOn(*saver, SIGTERM);
}

TEST_F(OneSaver, RootDrawsIntoTheRootWindow) {
  Display* display = x.display();
  const Window root = DefaultRootWindow(display);
  XSetWindowBackground(display, root, BlackPixel(display, DefaultScreen(display)));
  XClearWindow(display, root);
  XSync(display, False);
  ASSERT_EQ(Screenshot(display, root).LitPixels(), 0);

  auto saver = Launch("effets-disco", {"-root"});
  EXPECT_TRUE(WaitForDrawing(display, root)) << "the root window stayed black; stderr: " << saver->Stderr();
  ExpectCleanEndOn(*saver, SIGTERM);
}

// xscreensaver names its window in the environment and starts the hack with -root, or without.
TEST_F(OneSaver, DrawsIntoTheWindowNamedByTheScreensaver) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"-root"}, std::vector<std::string>{}}) {
    const std::string how = args.empty() ? "without options" : "with -root";
    HostWindow host(x.display(), 200, 200);
    auto saver = Launch("effets-r1", args, "XSCREENSAVER_WINDOW=" + Hex(host.id()));
    EXPECT_TRUE(WaitForDrawing(x.display(), host.id())) << how << ": " << saver->Stderr();
    ExpectCleanEndOn(*saver, SIGTERM);
  }
}

struct BadStart {
  const char* what;
  std::vector<std::string> args;
  std::string environment;
  const char* message;  // part of the one line
};

TEST_F(OneSaver, BadOptionsEndWithOneLineAndStatusTwo) {
  // An id the server handed out and took back, so surely no window now.
  Window gone = 0;
  {
    HostWindow host(x.display(), 10, 10);
    gone = host.id();
  }
  const BadStart starts[] = {
      {"a window that does not exist", {"-window-id", Hex(gone)}, "", "no window "},
      {"a malformed window id", {"-window-id", "12ab"}, "", "malformed window id '12ab'"},
      {"a window id beyond X's", {"-window-id", "0x123456789"}, "", "malformed window id"},
      {"-window-id without its id", {"-window-id"}, "", "-window-id needs a window id"},
      {"no window at all", {}, "", "no window to draw into"},
      {"a malformed id from the screensaver", {}, "XSCREENSAVER_WINDOW=window", "in XSCREENSAVER_WINDOW"},
      {"an unknown option", {"-frames-per-second"}, "", "unknown option '-frames-per-second'"},
      {"GLUT's -geometry, for a window the program makes", {"-root", "-geometry", "100x100+0+0"}, "",
       "unknown option '-geometry'"},
      {"a malformed delay", {"-root", "-delay", "fast"}, "", "malformed delay 'fast'"},
      {"a negative delay", {"-root", "--delay", "-5"}, "", "malformed delay '-5'"},
      {"-delay without its time", {"-root", "-delay"}, "", "-delay needs a time"},
      {"-visual without its visual", {"-root", "-visual"}, "", "-visual needs a visual"},
  };
  for (const BadStart& start : starts) {
    auto saver = Launch("effets-r1", start.args, start.environment);
    const std::optional<Exit> exit = saver->WaitForExit();
    ASSERT_TRUE(exit) << start.what << ": still running";
    EXPECT_TRUE(exit->exited) << start.what << ": killed by signal " << exit->signal;
    EXPECT_EQ(exit->status, 2) << start.what;
    const std::string errors = saver->Stderr();
    EXPECT_EQ(errors.rfind("effets-r1: ", 0), 0u) << start.what << ": " << errors;
    EXPECT_NE(errors.find(start.message), std::string::npos) << start.what << ": " << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << start.what << ": " << errors;
  }
}

// The most memory the process has had resident, from /proc; 0 once it has ended.
long PeakResidentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

// pointeur gives every dot a size of its own. Mesa's software renderer, drawing with threads of
// its own, stores 64 KB of state at each change and takes another 36 MB scene whenever those
// threads fall behind, keeping it for good: the saver passed 150 MB in its first half-minute and
// 600 MB in an hour. Counted in frames, so a slow machine only makes the test longer.
TEST_F(OneSaver, PointeurStaysUnder150MbResident) {
  HostWindow host(x.display(), 320, 240);
  auto saver = Launch("effets-pointeur", {"-window-id", Hex(host.id()), "-delay", "0"});
  std::optional<Picture> shown = WaitForDrawing(x.display(), host.id());
  ASSERT_TRUE(shown) << "the host window stayed black; the saver " << Describe(*saver);
  constexpr int kFrames = 100;
  for (int frame = 0; frame < kFrames && shown; ++frame) shown = WaitForNewFrame(x.display(), host.id(), *shown);
  ASSERT_TRUE(shown) << "stopped drawing; the saver " << Describe(*saver);
  const long peak = PeakResidentKiB(saver->pid());
  ASSERT_GT(peak, 0) << "the saver " << Describe(*saver);
  RecordProperty("peak_resident_kib", std::to_string(peak));
  EXPECT_LE(peak, 150 * 1024) << peak << " KiB at its peak, after " << kFrames << " frames or more";
  ExpectCleanEndOn(*saver, SIGTERM);
}

// An 8-bit screen has no visual that shows OpenGL in RGB (Mesa's GLX gives up on it whole).
TEST(SaverWithoutGl, AWindowThatCannotShowOpenGlEndsWithOneLine) {
  XServer x("640x480x8");
  HostWindow host(x.display(), 200, 200);
  Process saver(std::string(EFFETS_BIN_DIR) + "/effets-r1", {"-window-id", Hex(host.id())}, x.name());
  const std::optional<Exit> exit = saver.WaitForExit();
  ASSERT_TRUE(exit) << "still running";
  EXPECT_TRUE(exit->exited) << "killed by signal " << exit->signal;
  EXPECT_EQ(exit->status, 1);
  const std::string errors = saver.Stderr();
  EXPECT_EQ(errors.rfind("effets-r1: ", 0), 0u) << errors;
  EXPECT_NE(errors.find("OpenGL"), std::string::npos) << errors;
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
}

}  // namespace
