// What the saver does with X errors. Xlib's default handler ends the process at the first one;
// a hack must tell apart the error that means its host destroyed the window (a normal end)
// from a fault of its own, and some requests may fail without either: a window looked at while
// it goes away, a swap interval the server refuses. So every error is kept, the first one since
// the last look, for the main loop to judge, and the code whose errors are no fault sets them
// aside while it runs.
#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <string>

namespace saver {

// From now on the first X error is kept for JudgeXErrors instead of ending the process.
void KeepXErrors();
// From now on X errors are ignored: for the end, when the window may already be gone.
void IgnoreXErrors();

// The errors of the requests made in its scope are set aside: the error kept before it is
// kept again at its end, after the server has answered every request made meanwhile.
class XErrorsSetAside {
 public:
  explicit XErrorsSetAside(Display* display);
  ~XErrorsSetAside();
  XErrorsSetAside(const XErrorsSetAside&) = delete;
  XErrorsSetAside& operator=(const XErrorsSetAside&) = delete;
  // Whether a request made in its scope has failed so far (as far as the server has answered).
  bool AnyError() const;

 private:
  Display* display_;
  std::optional<XErrorEvent> kept_;
};

// Whether the window still exists, asked without disturbing the error kept for the main loop.
bool WindowExists(Display* display, Window window);

// What the kept error means for a hack drawing into `window`: nothing has failed, the window
// has gone (its host destroyed it: the end, not a fault), or a request failed, described in
// `fault`.
enum class XErrorVerdict { kNone, kWindowGone, kFault };
XErrorVerdict JudgeXErrors(Display* display, Window window, std::string* fault);

}  // namespace saver
