#include "x_session.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace x_session {
namespace {

using Clock = std::chrono::steady_clock;

// In the child: dies with the test, and leaves stdin and stdout quiet.
void PrepareChild() {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  const int null = open("/dev/null", O_RDWR);
  dup2(null, STDIN_FILENO);
  dup2(null, STDOUT_FILENO);
  close(null);
}

std::vector<char*> Argv(std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return argv;
}

std::optional<Exit> ExitOf(int status) {
  if (WIFEXITED(status)) return Exit{true, WEXITSTATUS(status), 0};
  if (WIFSIGNALED(status)) return Exit{false, 0, WTERMSIG(status)};
  return std::nullopt;
}

// Everything in the file from its start.
std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t count;
  for (off_t at = 0; (count = pread(fd, buffer, sizeof buffer, at)) > 0; at += count) text.append(buffer, std::size_t(count));
  return text;
}

bool HasTitle(Display* display, Window window, const std::string& title) {
  char* name = nullptr;
  if (!XFetchName(display, window, &name) || !name) return false;
  const bool same = title == name;
  XFree(name);
  return same;
}

// A window the tests ask about may be gone by the time the server answers (a program ending, a
// window manager's frame being replaced): the call then fails and the caller sees that, instead
// of Xlib's default handler ending the test process. Any other error is still fatal.
XErrorHandler xlib_default_handler = nullptr;
int IgnoreVanishedWindows(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow || error->error_code == BadDrawable) return 0;
  return xlib_default_handler ? xlib_default_handler(display, error) : 0;
}

}  // namespace

XServer::XServer(const std::string& screen) {
  int ready[2];
  if (pipe(ready) != 0) throw std::runtime_error("pipe failed");
  // Xvfb's own messages go to a file, so a failure can show them without a pipe that fills up.
  char log_path[] = "/tmp/effets-xvfb-XXXXXX";
  const int log = mkstemp(log_path);
  if (log < 0) throw std::runtime_error("cannot create a file for Xvfb's messages");
  unlink(log_path);
  pid_ = fork();
  if (pid_ == 0) {
    close(ready[0]);
    PrepareChild();
    dup2(log, STDERR_FILENO);
    std::vector<std::string> args = {"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0", screen,
                                      "-nolisten", "tcp", "-noreset"};
    execvp("Xvfb", Argv(args).data());
    std::fprintf(stderr, "cannot run Xvfb: %s (Debian package: xvfb)\n", std::strerror(errno));
    _exit(127);
  }
  close(ready[1]);
  // Xvfb writes its display number to the pipe once it accepts connections, or closes the pipe
  // by ending. A loaded machine can take many seconds; only a hung Xvfb reaches the ceiling.
  std::string number;
  const auto deadline = Clock::now() + kHungAfter;
  char c = 0;
  bool ended = false;
  while (!ended) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd wait_for{ready[0], POLLIN, 0};
    if (left <= 0 || poll(&wait_for, 1, int(left)) <= 0) break;
    if (read(ready[0], &c, 1) != 1 || c == '\n') ended = true;
    else number += c;
  }
  close(ready[0]);
  if (!ended || number.empty()) {
    std::string why = ended ? "it ended" : "no display number after " + std::to_string(kHungAfter.count()) + " s";
    int status = 0;
    if (!ended || waitpid(pid_, &status, WNOHANG) != pid_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
    if (const std::optional<Exit> exit = ExitOf(status); ended && exit) {
      why = exit->exited ? "it exited with status " + std::to_string(exit->status)
                         : "it was killed by signal " + std::to_string(exit->signal);
    }
    const std::string messages = ReadAll(log);
    close(log);
    throw std::runtime_error("Xvfb did not start: " + why + (messages.empty() ? "" : "; it said:\n" + messages));
  }
  close(log);
  name_ = ":" + number;
  display_ = XOpenDisplay(name_.c_str());
  if (!display_) throw std::runtime_error("cannot connect to Xvfb on " + name_);
  const XErrorHandler previous = XSetErrorHandler(IgnoreVanishedWindows);
  if (previous != IgnoreVanishedWindows) xlib_default_handler = previous;
}

XServer::~XServer() {
  if (display_) XCloseDisplay(display_);
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

Process::Process(const std::string& path, const std::vector<std::string>& args, const std::string& display) {
  int errors[2];
  if (pipe(errors) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ == 0) {
    close(errors[0]);
    PrepareChild();
    dup2(errors[1], STDERR_FILENO);
    setenv("DISPLAY", display.c_str(), 1);
    std::vector<std::string> argv = {path};
    argv.insert(argv.end(), args.begin(), args.end());
    execv(path.c_str(), Argv(argv).data());
    std::fprintf(stderr, "cannot run %s: %s\n", path.c_str(), std::strerror(errno));
    _exit(127);
  }
  close(errors[1]);
  stderr_fd_ = errors[0];
  fcntl(stderr_fd_, F_SETFL, O_NONBLOCK);
}

Process::~Process() {
  if (Running()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  close(stderr_fd_);
}

bool Process::Running() {
  if (exit_) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) exit_ = ExitOf(status);
  return !exit_;
}

std::optional<Exit> Process::WaitForExit(std::chrono::milliseconds ceiling) {
  const auto deadline = Clock::now() + ceiling;
  while (Running() && Clock::now() < deadline) Sleep(std::chrono::milliseconds(10));
  return exit_;
}

std::string Process::Stderr() {
  char buffer[4096];
  ssize_t count;
  while ((count = read(stderr_fd_, buffer, sizeof buffer)) > 0) stderr_.append(buffer, std::size_t(count));
  return stderr_;
}

long Process::ResidentKiB() const {
  std::ifstream statm("/proc/" + std::to_string(pid_) + "/statm");
  long pages_total = 0, pages_resident = 0;
  if (!(statm >> pages_total >> pages_resident)) return 0;
  return pages_resident * (sysconf(_SC_PAGESIZE) / 1024);
}

std::string Describe(Process& program) {
  std::string state = "is still running";
  if (const std::optional<Exit> exit = program.WaitForExit(std::chrono::milliseconds(0))) {
    state = exit->exited ? "exited with status " + std::to_string(exit->status)
                         : "was killed by signal " + std::to_string(exit->signal);
  }
  const std::string errors = program.Stderr();
  return state + (errors.empty() ? "; it wrote nothing to stderr" : "; its stderr:\n" + errors);
}

std::optional<Window> FindWindow(Display* display, const std::string& title, std::chrono::milliseconds ceiling) {
  const auto deadline = Clock::now() + ceiling;
  do {
    Window root_return, parent;
    Window* children = nullptr;
    unsigned count = 0;
    std::optional<Window> found;
    if (XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count)) {
      for (unsigned n = 0; n < count && !found; ++n) {
        XWindowAttributes attributes;
        if (HasTitle(display, children[n], title) && XGetWindowAttributes(display, children[n], &attributes) &&
            attributes.map_state == IsViewable) {
          found = children[n];
        }
      }
      if (children) XFree(children);
    }
    if (found) return found;
    Sleep(std::chrono::milliseconds(20));
  } while (Clock::now() < deadline);
  return std::nullopt;
}

Rect Geometry(Display* display, Window window) {
  XWindowAttributes attributes{};  // all zero for a window that is gone
  XGetWindowAttributes(display, window, &attributes);
  Rect rect;
  Window child;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &rect.x, &rect.y, &child);
  rect.width = attributes.width;
  rect.height = attributes.height;
  return rect;
}

bool Picture::operator==(const Picture& other) const {
  return width == other.width && height == other.height && pixels == other.pixels;
}

int Picture::LitPixels() const {
  int lit = 0;
  for (unsigned pixel : pixels) lit += pixel != 0;
  return lit;
}

int Picture::FirstLitColumn() const {
  for (int column = 0; column < width; ++column) {
    for (int row = 0; row < height; ++row) {
      if (pixels[std::size_t(row) * width + column]) return column;
    }
  }
  return -1;
}

int Picture::LastLitColumn() const {
  for (int column = width - 1; column >= 0; --column) {
    for (int row = 0; row < height; ++row) {
      if (pixels[std::size_t(row) * width + column]) return column;
    }
  }
  return -1;
}

Picture Screenshot(Display* display, Window window) {
  const Rect rect = Geometry(display, window);
  Picture picture;
  XImage* image = XGetImage(display, window, 0, 0, unsigned(rect.width), unsigned(rect.height), AllPlanes, ZPixmap);
  if (!image) return picture;
  picture.width = rect.width;
  picture.height = rect.height;
  picture.pixels.reserve(std::size_t(rect.width) * rect.height);
  for (int y = 0; y < rect.height; ++y) {
    for (int x = 0; x < rect.width; ++x) {
      picture.pixels.push_back(unsigned(XGetPixel(image, x, y) & 0xffffff));
    }
  }
  XDestroyImage(image);
  return picture;
}

std::optional<Picture> WaitForPicture(Display* display, Window window, const std::function<bool(const Picture&)>& wanted,
                                     std::chrono::milliseconds ceiling) {
  const auto deadline = Clock::now() + ceiling;
  do {
    Picture picture = Screenshot(display, window);
    if (wanted(picture)) return picture;
    Sleep(std::chrono::milliseconds(10));
  } while (Clock::now() < deadline);
  return std::nullopt;
}

std::optional<Picture> WaitForNewFrame(Display* display, Window window, const Picture& shown) {
  return WaitForPicture(display, window, [&](const Picture& picture) { return !(picture == shown); });
}

std::optional<Picture> WaitForFramesAfterResize(Display* display, Window window) {
  // The frame being drawn when the window changed size may still show the old size; the one
  // after it starts after the program has seen the change.
  std::optional<Picture> shown = Screenshot(display, window);
  for (int frame = 0; frame < 2 && shown; ++frame) shown = WaitForNewFrame(display, window, *shown);
  return shown;
}

void Resize(Display* display, Window window, int width, int height) {
  XResizeWindow(display, window, unsigned(width), unsigned(height));
  XSync(display, False);
}

void Move(Display* display, Window window, int x, int y) {
  XMoveWindow(display, window, x, y);
  XSync(display, False);
}

void RequestClose(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
}

void Sleep(std::chrono::milliseconds time) { std::this_thread::sleep_for(time); }

}  // namespace x_session
