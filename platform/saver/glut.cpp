// GLUT over GLX in the host's window, what is this platform's own (the rest is glut_core's): the
// window the options choose, a context for the window's own visual, the real elapsed-time clock,
// and a main loop that follows the window's size, keeps to the frame's pace, rests while the
// window cannot be seen and ends cleanly when asked to or when the window goes away. What X
// errors mean is in x_errors.h; the -fps overlay in frame_rate.h.
#include <GL/glut.h>
#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "frame_rate.h"
#include "glut_core/glut_core.h"
#include "glx/extensions.h"
#include "saver.h"
#include "x_errors.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Host {
  std::string program = "effets";
  Display* display = nullptr;
  Window window = 0;
  GLXContext context = nullptr;
  bool double_buffered = false;
  glut_core::Size size;  // the window's latest size, as its events tell
  bool gone = false;  // the window was destroyed
  bool mapped = true;     // the window is mapped
  bool obscured = false;  // wholly covered by other windows
  Clock::time_point start = Clock::now();
  Clock::duration frame_time{};  // the least time a frame takes
  Clock::time_point next_frame;  // the deadline of the next frame
  bool show_frame_rate = false;
};

Host host;

saver::FrameRateOverlay frame_rate;

// The signal that asked the process to end; 0 while none has.
volatile std::sig_atomic_t stop_signal = 0;

[[noreturn]] void Fail(const std::string& message, int status) {
  std::fprintf(stderr, "%s: %s\n", host.program.c_str(), message.c_str());
  std::exit(status);
}

std::string Hex(unsigned long value) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%lx", value);
  return text;
}

void RequestStop(int signal) { stop_signal = signal; }

// The window manager's virtual root, which covers the root window where it has one: a child of
// the root window that names it in __SWM_VROOT.
Window VirtualRoot(Display* display) {
  const Window root = DefaultRootWindow(display);
  const Atom property = XInternAtom(display, "__SWM_VROOT", False);
  // A child may go away while it is looked at: the error that makes is no fault of ours.
  const saver::XErrorsSetAside set_aside(display);
  Window found = root;
  Window parent = 0, unused = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, root, &unused, &parent, &children, &count)) {
    for (unsigned n = 0; n < count && found == root; ++n) {
      Atom type = None;
      int format = 0;
      unsigned long items = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(display, children[n], property, 0, 1, False, XA_WINDOW, &type, &format, &items, &after,
                             &data) == Success &&
          type == XA_WINDOW && format == 32 && items == 1 && data) {
        found = *reinterpret_cast<Window*>(data);
      }
      if (data) XFree(data);
    }
    if (children) XFree(children);
  }
  return found;
}

// The window the options name: -window-id, else -root (the screensaver's window when it names
// one, as hacks have long done), else the screensaver's window.
Window ChooseWindow(const saver::Options& options) {
  if (options.window_id) return *options.window_id;
  const char* from_environment = std::getenv("XSCREENSAVER_WINDOW");
  if (from_environment && *from_environment) {
    const std::optional<unsigned long> id = saver::ParseWindowId(from_environment);
    if (!id) Fail("malformed window id '" + std::string(from_environment) + "' in XSCREENSAVER_WINDOW", 2);
    return *id;
  }
  if (options.root) return VirtualRoot(host.display);
  Fail("no window to draw into: give -window-id ID or -root (" + saver::Usage(host.program) + ")", 2);
}

// Ends the process as a hack should: the frame in progress finished, the context released and
// the connection closed, the window left to its owner. Asked by a signal, it ends by that
// signal, as a shell does, so that whoever stopped it sees it stopped rather than finished.
[[noreturn]] void Quit(int signal = 0) {
  saver::IgnoreXErrors();
  if (host.context) {
    frame_rate.Release();
    glXMakeCurrent(host.display, None, nullptr);
    glXDestroyContext(host.display, host.context);
  }
  XCloseDisplay(host.display);
  if (signal) {
    std::fflush(nullptr);
    std::signal(signal, SIG_DFL);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal);
    sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
    std::raise(signal);
    std::_Exit(128 + signal);  // not reached: the default action of these signals is to end
  }
  std::exit(0);
}

// After an X error: the end when the window has gone, a failure otherwise.
void JudgeErrors() {
  std::string fault;
  switch (saver::JudgeXErrors(host.display, host.window, &fault)) {
    case saver::XErrorVerdict::kNone: return;
    case saver::XErrorVerdict::kWindowGone: Quit();
    case saver::XErrorVerdict::kFault: Fail(fault, 1);
  }
}

// Takes every event that has come, keeping the window's latest size.
void HandleEvents() {
  while (XPending(host.display) > 0) {
    XEvent event;
    XNextEvent(host.display, &event);
    if (event.xany.window != host.window) continue;
    switch (event.type) {
      case ConfigureNotify:
        host.size = {event.xconfigure.width, event.xconfigure.height};
        break;
      case DestroyNotify:
        host.gone = true;
        break;
      case MapNotify:
        host.mapped = true;
        break;
      case UnmapNotify:
        host.mapped = false;
        break;
      case VisibilityNotify:
        // Seen at all, the window is viewable again, also when it was an ancestor that was mapped.
        host.obscured = event.xvisibility.state == VisibilityFullyObscured;
        if (!host.obscured) host.mapped = true;
        break;
      default:
        break;
    }
  }
}

// Sleeps until an event comes, a signal interrupts or the time is up (none: no limit).
void WaitForEvent(std::optional<Clock::time_point> until = std::nullopt) {
  int timeout = -1;
  if (until) {
    // Rounded up, so that the wait never ends just short of the deadline and spins.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - Clock::now()).count();
    timeout = static_cast<int>(std::max<long long>(left, 0));
  }
  pollfd connection{ConnectionNumber(host.display), POLLIN, 0};
  poll(&connection, 1, timeout);
}

template <typename Function>
Function GlxFunction(const char* name) {
  return reinterpret_cast<Function>(glXGetProcAddress(reinterpret_cast<const GLubyte*>(name)));
}

// Asks GLX to let a swap wait for the display's next refresh (or, for -delay 0, not to wait),
// by whichever swap-control extension it has. Where it has none, or the swaps do not wait
// anyway (a virtual framebuffer), the main loop's deadline keeps the pace.
void RequestSwapInterval(bool as_fast_as_possible) {
  const int interval = as_fast_as_possible ? 0 : 1;
  // A server that refuses leaves the swaps as they were: no fault of the program's.
  const saver::XErrorsSetAside set_aside(host.display);
  if (GlxHasExtension(host.display, "GLX_EXT_swap_control")) {
    using SwapIntervalEXT = void (*)(Display*, GLXDrawable, int);
    if (auto set = GlxFunction<SwapIntervalEXT>("glXSwapIntervalEXT")) set(host.display, host.window, interval);
  } else if (GlxHasExtension(host.display, "GLX_MESA_swap_control")) {
    using SwapIntervalMESA = int (*)(unsigned);
    if (auto set = GlxFunction<SwapIntervalMESA>("glXSwapIntervalMESA")) set(static_cast<unsigned>(interval));
  } else if (GlxHasExtension(host.display, "GLX_SGI_swap_control") && interval > 0) {
    using SwapIntervalSGI = int (*)(int);  // takes no 0
    if (auto set = GlxFunction<SwapIntervalSGI>("glXSwapIntervalSGI")) set(interval);
  }
}

}  // namespace

void glutInit(int* argc, char** argv) {
  if (*argc > 0 && argv[0]) {
    const std::string path = argv[0];
    host.program = path.substr(path.find_last_of('/') + 1);
  }
  host.start = Clock::now();
  glut_core::Start();
  const saver::ParseResult parsed = saver::ParseOptions(argc, argv);
  if (!parsed.error.empty()) Fail(parsed.error, 2);
  if (parsed.options.help) {
    std::printf("%s\n", saver::Usage(host.program).c_str());
    std::exit(0);
  }

  const char* display_name = parsed.options.display.empty() ? nullptr : parsed.options.display.c_str();
  host.display = XOpenDisplay(display_name);
  if (!host.display) Fail("cannot open display '" + std::string(XDisplayName(display_name)) + "'", 1);
  saver::KeepXErrors();
  host.window = ChooseWindow(parsed.options);

  // Size changes, visibility and destruction are reported from here on, so none is missed between the
  // first look at the window and the main loop.
  XWindowAttributes attributes;
  bool exists = false;
  {
    const saver::XErrorsSetAside set_aside(host.display);
    XSelectInput(host.display, host.window, StructureNotifyMask | VisibilityChangeMask);
    exists = XGetWindowAttributes(host.display, host.window, &attributes) && !set_aside.AnyError();
  }
  if (!exists) Fail("no window " + Hex(host.window) + " on display '" + DisplayString(host.display) + "'", 2);
  if (attributes.c_class == InputOnly) Fail("window " + Hex(host.window) + " is input-only: nothing can be drawn in it", 2);
  host.size = {attributes.width, attributes.height};
  host.mapped = attributes.map_state != IsUnmapped;

  struct sigaction action {};
  action.sa_handler = RequestStop;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);

  host.frame_time = std::chrono::microseconds(parsed.options.delay_microseconds);
  host.show_frame_rate = parsed.options.show_frame_rate;
}

// The context is made for the visual the window already has: GLX draws into a window only
// through its own visual. The host's window keeps its own size and place, whatever the program
// asked for.
int glutCreateWindow(const char*) {
  int error_base = 0, event_base = 0;
  if (!glXQueryExtension(host.display, &error_base, &event_base)) {
    Fail("display '" + std::string(DisplayString(host.display)) + "' has no OpenGL (GLX)", 1);
  }
  XWindowAttributes attributes;
  XGetWindowAttributes(host.display, host.window, &attributes);
  XVisualInfo wanted{};
  wanted.visualid = XVisualIDFromVisual(attributes.visual);
  wanted.screen = XScreenNumberOfScreen(attributes.screen);
  int count = 0;
  XVisualInfo* visual = XGetVisualInfo(host.display, VisualIDMask | VisualScreenMask, &wanted, &count);
  int usable = 0, rgba = 0, double_buffer = 0;
  if (visual) {
    glXGetConfig(host.display, visual, GLX_USE_GL, &usable);
    glXGetConfig(host.display, visual, GLX_RGBA, &rgba);
    glXGetConfig(host.display, visual, GLX_DOUBLEBUFFER, &double_buffer);
  }
  if (!usable || !rgba) {
    if (visual) XFree(visual);
    Fail("window " + Hex(host.window) + " has visual " + Hex(wanted.visualid) +
             ", which cannot show OpenGL in RGB; give a window with a GL visual", 1);
  }
  host.context = glXCreateContext(host.display, visual, nullptr, True);
  XFree(visual);
  if (!host.context || !glXMakeCurrent(host.display, host.window, host.context)) {
    Fail("cannot make an OpenGL context for window " + Hex(host.window), 1);
  }
  host.double_buffered = double_buffer && (glut_core::TheWindow().display_mode & GLUT_DOUBLE);
  if (host.double_buffered) RequestSwapInterval(host.frame_time.count() == 0);
  if (host.show_frame_rate) frame_rate.Start(host.display);
  glut_core::TheWindow().size = host.size;
  JudgeErrors();
  return 1;
}

void glutSwapBuffers() {
  if (host.show_frame_rate) frame_rate.Draw(host.size.width, host.size.height);
  if (host.double_buffered) {
    glXSwapBuffers(host.display, host.window);
  } else {
    glFlush();
  }
}

long long glut_core::ElapsedMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - host.start).count();
}

void glutMainLoop() {
  if (!host.context) Fail("glutMainLoop before glutCreateWindow", 1);
  // The window is shown: GLUT reshapes it once before the first frame.
  glut_core::Show(host.size);
  host.next_frame = Clock::now();
  for (;;) {
    HandleEvents();
    if (stop_signal) Quit(stop_signal);
    if (host.gone) Quit();
    JudgeErrors();
    glut_core::FollowSize(host.size);
    // A window that cannot be seen needs no frames: wait for it to be shown again.
    if (!glut_core::FramePending() || !host.mapped || host.obscured) {
      WaitForEvent();
      continue;
    }
    // Each frame has its deadline, a frame's time after the last one's, so the pace does not
    // drift with the time the frames take; events that come meanwhile are taken at once.
    const Clock::time_point now = Clock::now();
    if (now < host.next_frame) {
      WaitForEvent(host.next_frame);
      continue;
    }
    // Late by more than a frame (after a pause, or frames slower than the pace): start afresh
    // from now rather than hurry to catch up.
    if (now - host.next_frame > host.frame_time) host.next_frame = now;
    host.next_frame += host.frame_time;
    glut_core::RunFrame();
  }
}
