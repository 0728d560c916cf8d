// GLUT over GLX in the host's window, what is this platform's own (the rest is glut_core's): a
// context for the window's own visual, the real elapsed-time clock, and a main loop that follows the window's
// size, keeps to the frame's pace, rests while the window cannot be seen and ends cleanly when
// asked to or when the window goes away.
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
#include <cstring>
#include <optional>
#include <string>

#include "glut_core/glut_core.h"
#include "saver.h"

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

// The frame rate in the window's corner, drawn with a bitmap font of the X server's.
struct FrameRate {
  GLuint font_lists = 0;  // display lists for the characters from ' ' on; 0: no font
  int char_width = 0, ascent = 0, descent = 0;
  int frames = 0;
  Clock::time_point counted_since;
  double rate = 0;
};

FrameRate frame_rate;

// The signal that asked the process to end; 0 while none has.
volatile std::sig_atomic_t stop_signal = 0;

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

void RequestStop(int signal) { stop_signal = signal; }

// The window manager's virtual root, which covers the root window where it has one: a child of
// the root window that names it in __SWM_VROOT.
Window VirtualRoot(Display* display) {
  const Window root = DefaultRootWindow(display);
  const Atom property = XInternAtom(display, "__SWM_VROOT", False);
  const std::optional<XErrorEvent> kept = pending_error;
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
      // A child may go away while it is looked at: the error that makes is no fault of ours.
      if (XGetWindowProperty(display, children[n], property, 0, 1, False, XA_WINDOW, &type, &format, &items, &after,
                             &data) == Success &&
          type == XA_WINDOW && format == 32 && items == 1 && data) {
        found = *reinterpret_cast<Window*>(data);
      }
      if (data) XFree(data);
    }
    if (children) XFree(children);
  }
  XSync(display, False);
  pending_error = kept;
  return found;
}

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
  if (options.root) return VirtualRoot(host.display);
  Fail("no window to draw into: give -window-id ID or -root (" + saver::Usage(host.program) + ")", 2);
}

// Ends the process as a hack should: the frame in progress finished, the context released and
// the connection closed, the window left to its owner. Asked by a signal, it ends by that
// signal, as a shell does, so that whoever stopped it sees it stopped rather than finished.
[[noreturn]] void Quit(int signal = 0) {
  XSetErrorHandler(IgnoreError);
  if (host.context) {
    if (frame_rate.font_lists) glDeleteLists(frame_rate.font_lists, 96);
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
  if (!pending_error) return;
  if (!WindowExists(host.display, host.window)) Quit();
  char text[256];
  XGetErrorText(host.display, pending_error->error_code, text, sizeof text);
  Fail("X error: " + std::string(text) + " (request " + std::to_string(pending_error->request_code) + ")", 1);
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

// Whether the extension's name is a whole word of the list.
bool ListsExtension(const char* list, const char* name) {
  const std::size_t length = std::strlen(name);
  for (const char* found = list ? std::strstr(list, name) : nullptr; found; found = std::strstr(found + 1, name)) {
    const bool starts = found == list || found[-1] == ' ';
    const bool ends = found[length] == ' ' || found[length] == '\0';
    if (starts && ends) return true;
  }
  return false;
}

template <typename Function>
Function GlxFunction(const char* name) {
  return reinterpret_cast<Function>(glXGetProcAddress(reinterpret_cast<const GLubyte*>(name)));
}

// Asks GLX to let a swap wait for the display's next refresh (or, for -delay 0, not to wait),
// by whichever swap-control extension it has. Where it has none, or the swaps do not wait
// anyway (a virtual framebuffer), the main loop's deadline keeps the pace.
void RequestSwapInterval(bool as_fast_as_possible) {
  const char* extensions = glXQueryExtensionsString(host.display, DefaultScreen(host.display));
  const int interval = as_fast_as_possible ? 0 : 1;
  const std::optional<XErrorEvent> kept = pending_error;
  if (ListsExtension(extensions, "GLX_EXT_swap_control")) {
    using SwapIntervalEXT = void (*)(Display*, GLXDrawable, int);
    if (auto set = GlxFunction<SwapIntervalEXT>("glXSwapIntervalEXT")) set(host.display, host.window, interval);
  } else if (ListsExtension(extensions, "GLX_MESA_swap_control")) {
    using SwapIntervalMESA = int (*)(unsigned);
    if (auto set = GlxFunction<SwapIntervalMESA>("glXSwapIntervalMESA")) set(static_cast<unsigned>(interval));
  } else if (ListsExtension(extensions, "GLX_SGI_swap_control") && interval > 0) {
    using SwapIntervalSGI = int (*)(int);  // takes no 0
    if (auto set = GlxFunction<SwapIntervalSGI>("glXSwapIntervalSGI")) set(interval);
  }
  // A server that refuses leaves the swaps as they were: no fault of the program's.
  XSync(host.display, False);
  pending_error = kept;
}

// The frame rate's font: the first of these the X server has.
void LoadFrameRateFont() {
  for (const char* name : {"-*-courier-bold-r-normal-*-*-140-*-*-*-*-iso8859-1", "-*-fixed-bold-r-normal-*-*-130-*-*-*-*-iso8859-1", "fixed"}) {
    XFontStruct* font = XLoadQueryFont(host.display, name);
    if (!font) continue;
    frame_rate.font_lists = glGenLists(96);
    if (frame_rate.font_lists) {
      glXUseXFont(font->fid, ' ', 96, static_cast<int>(frame_rate.font_lists));
      frame_rate.char_width = font->max_bounds.width;
      frame_rate.ascent = font->ascent;
      frame_rate.descent = font->descent;
    }
    XFreeFont(host.display, font);
    return;
  }
}

// The frame rate over the last second or so, in the bottom-left corner on a black box, drawn
// over the frame just before it is shown. Every piece of GL state it touches is saved first and
// put back after, so the effect's next frame starts from the state its own calls left.
void DrawFrameRate() {
  const Clock::time_point now = Clock::now();
  ++frame_rate.frames;
  const double counted = std::chrono::duration<double>(now - frame_rate.counted_since).count();
  if (counted >= 1.0) {
    frame_rate.rate = frame_rate.frames / counted;
    frame_rate.frames = 0;
    frame_rate.counted_since = now;
  }
  if (!frame_rate.font_lists) return;
  char text[32];
  const int length = std::snprintf(text, sizeof text, "FPS: %.1f", frame_rate.rate);
  const int margin = 4;
  const int line_height = frame_rate.ascent + frame_rate.descent;
  const int box_width = length * frame_rate.char_width + 2 * margin;
  const int box_height = line_height + 2 * margin;

  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, host.size.width, 0, host.size.height, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_TEXTURE);
  glPushMatrix();
  glLoadIdentity();

  glViewport(0, 0, host.size.width, host.size.height);
  for (GLenum capability : {GL_ALPHA_TEST, GL_BLEND, GL_COLOR_LOGIC_OP, GL_COLOR_MATERIAL, GL_CULL_FACE, GL_DEPTH_TEST,
                            GL_DITHER, GL_FOG, GL_LIGHTING, GL_LINE_SMOOTH, GL_POLYGON_SMOOTH, GL_POLYGON_STIPPLE,
                            GL_SCISSOR_TEST, GL_STENCIL_TEST, GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_GEN_S,
                            GL_TEXTURE_GEN_T, GL_CLIP_PLANE0, GL_CLIP_PLANE1, GL_CLIP_PLANE2, GL_CLIP_PLANE3,
                            GL_CLIP_PLANE4, GL_CLIP_PLANE5}) {
    glDisable(capability);
  }
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glShadeModel(GL_FLAT);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);

  glColor3f(0, 0, 0);
  glRecti(0, 0, box_width, box_height);
  glColor3f(1, 1, 1);
  // A character at a time, each at its own place: the font's blank glyphs need not advance.
  for (int n = 0; n < length; ++n) {
    if (text[n] == ' ') continue;
    glRasterPos2i(margin + n * frame_rate.char_width, margin + frame_rate.descent);
    glCallList(frame_rate.font_lists + static_cast<GLuint>(text[n] - ' '));
  }

  glMatrixMode(GL_TEXTURE);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glPopClientAttrib();
  glPopAttrib();  // the matrix mode with the rest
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
  XSetErrorHandler(KeepError);
  host.window = ChooseWindow(parsed.options);

  // Size changes, visibility and destruction are reported from here on, so none is missed between the
  // first look at the window and the main loop.
  XSelectInput(host.display, host.window, StructureNotifyMask | VisibilityChangeMask);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(host.display, host.window, &attributes) || pending_error) {
    Fail("no window " + Hex(host.window) + " on display '" + DisplayString(host.display) + "'", 2);
  }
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
  if (host.show_frame_rate) {
    LoadFrameRateFont();
    frame_rate.counted_since = Clock::now();
  }
  glut_core::TheWindow().size = host.size;
  JudgeErrors();
  return 1;
}

void glutSwapBuffers() {
  if (host.show_frame_rate) DrawFrameRate();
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
