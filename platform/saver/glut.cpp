// The GLUT calls the programs make, answered over GLX in the host's window: a context for the
// window's own visual, the real elapsed-time clock, and a main loop that follows the window's
// size and ends cleanly when asked to or when the window goes away.
#include <GL/glut.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "saver.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Host {
  std::string program = "effets";
  unsigned display_mode = GLUT_RGB | GLUT_SINGLE;
  Display* display = nullptr;
  Window window = 0;
  GLXContext context = nullptr;
  bool double_buffered = false;
  int width = 0, height = 0;
  bool gone = false;  // the window was destroyed
  void (*reshape)(int, int) = nullptr;
  void (*display_callback)() = nullptr;
  bool redisplay_pending = false;
  Clock::time_point start = Clock::now();
};

Host host;

volatile std::sig_atomic_t stop_requested = 0;

// The first X error since the last look, kept by the handler for the main loop to judge.
std::optional<XErrorEvent> pending_error;

[[noreturn]] void Fail(const std::string& message, int status) {
  std::fprintf(stderr, "%s: %s\n", host.program.c_str(), message.c_str());
  std::exit(status);
}

std::string Hex(unsigned long value) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%lx", value);
  return text;
}

int KeepError(Display*, XErrorEvent* error) {
  if (!pending_error) pending_error = *error;
  return 0;
}

int IgnoreError(Display*, XErrorEvent*) { return 0; }

void RequestStop(int) { stop_requested = 1; }

// Whether the window still exists, asked without disturbing the error kept for the main loop.
bool WindowExists(Display* display, Window window) {
  const std::optional<XErrorEvent> kept = pending_error;
  pending_error.reset();
  XWindowAttributes attributes;
  const bool exists = XGetWindowAttributes(display, window, &attributes) != 0 && !pending_error;
  pending_error = kept;
  return exists;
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
  if (options.root) return DefaultRootWindow(host.display);
  Fail("no window to draw into: give -window-id ID or -root (" + saver::Usage(host.program) + ")", 2);
}

// Ends the process as a hack should: the frame in progress finished, the context released and
// the connection closed, the window left to its owner.
[[noreturn]] void Quit() {
  XSetErrorHandler(IgnoreError);
  if (host.context) {
    glXMakeCurrent(host.display, None, nullptr);
    glXDestroyContext(host.display, host.context);
  }
  XCloseDisplay(host.display);
  std::exit(0);
}

// After an X error: the end when the window has gone, a failure otherwise.
void JudgeErrors() {
  if (!pending_error) return;
  if (!WindowExists(host.display, host.window)) Quit();
  char text[256];
  XGetErrorText(host.display, pending_error->error_code, text, sizeof text);
  Fail("X error: " + std::string(text) + " (request " + std::to_string(pending_error->request_code) + ")", 1);
}

void ShowSize(int width, int height) {
  host.width = width;
  host.height = height;
  host.redisplay_pending = true;
  if (host.reshape) {
    host.reshape(width, height);
  } else {
    glViewport(0, 0, width, height);  // GLUT's own answer when no Reshape is registered
  }
}

// Takes every event that has come, and shows the window's latest size if it changed.
void HandleEvents() {
  int width = host.width, height = host.height;
  while (XPending(host.display) > 0) {
    XEvent event;
    XNextEvent(host.display, &event);
    if (event.type == ConfigureNotify && event.xconfigure.window == host.window) {
      width = event.xconfigure.width;
      height = event.xconfigure.height;
    } else if (event.type == DestroyNotify && event.xdestroywindow.window == host.window) {
      host.gone = true;
    }
  }
  if (!host.gone && (width != host.width || height != host.height)) ShowSize(width, height);
}

// Sleeps until an event comes or a signal interrupts.
void WaitForEvent() {
  pollfd connection{ConnectionNumber(host.display), POLLIN, 0};
  poll(&connection, 1, -1);
}

}  // namespace

void glutInit(int* argc, char** argv) {
  if (*argc > 0 && argv[0]) {
    const std::string path = argv[0];
    host.program = path.substr(path.find_last_of('/') + 1);
  }
  host.start = Clock::now();
  const saver::ParseResult parsed = saver::ParseOptions(argc, argv);
  if (!parsed.error.empty()) Fail(parsed.error, 2);
  if (parsed.options.help) {
    std::printf("%s\n", saver::Usage(host.program).c_str());
    std::exit(0);
  }

  const char* display_name = parsed.options.display.empty() ? nullptr : parsed.options.display.c_str();
  host.display = XOpenDisplay(display_name);
  if (!host.display) Fail("cannot open display '" + std::string(XDisplayName(display_name)) + "'", 1);
  XSetErrorHandler(KeepError);
  host.window = ChooseWindow(parsed.options);

  // Size changes and destruction are reported from here on, so none is missed between the
  // first look at the window and the main loop.
  XSelectInput(host.display, host.window, StructureNotifyMask);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(host.display, host.window, &attributes) || pending_error) {
    Fail("no window " + Hex(host.window) + " on display '" + DisplayString(host.display) + "'", 2);
  }
  if (attributes.c_class == InputOnly) Fail("window " + Hex(host.window) + " is input-only: nothing can be drawn in it", 2);
  host.width = attributes.width;
  host.height = attributes.height;

  struct sigaction action {};
  action.sa_handler = RequestStop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

// The host's window keeps its own size and place.
void glutInitWindowSize(int, int) {}
void glutInitWindowPosition(int, int) {}

void glutInitDisplayMode(unsigned int mode) { host.display_mode = mode; }

// The context is made for the visual the window already has: GLX draws into a window only
// through its own visual.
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
  host.double_buffered = double_buffer && (host.display_mode & GLUT_DOUBLE);
  JudgeErrors();
  return 1;
}

void glutReshapeFunc(void (*callback)(int, int)) { host.reshape = callback; }

void glutDisplayFunc(void (*callback)()) { host.display_callback = callback; }

void glutPostRedisplay() { host.redisplay_pending = true; }

void glutSwapBuffers() {
  if (host.double_buffered) {
    glXSwapBuffers(host.display, host.window);
  } else {
    glFlush();
  }
}

int glutGet(GLenum query) {
  switch (query) {
    case GLUT_ELAPSED_TIME:
      return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - host.start).count());
    case GLUT_WINDOW_WIDTH:
      return host.width;
    case GLUT_WINDOW_HEIGHT:
      return host.height;
    case GLUT_INIT_DISPLAY_MODE:
      return static_cast<int>(host.display_mode);
    default:
      return 0;
  }
}

void glutMainLoop() {
  if (!host.context) Fail("glutMainLoop before glutCreateWindow", 1);
  // The window is shown: GLUT reshapes it once before the first frame.
  ShowSize(host.width, host.height);
  for (;;) {
    HandleEvents();
    if (stop_requested || host.gone) Quit();
    JudgeErrors();
    if (host.redisplay_pending && host.display_callback) {
      host.redisplay_pending = false;
      host.display_callback();
    } else {
      WaitForEvent();
    }
  }
}
