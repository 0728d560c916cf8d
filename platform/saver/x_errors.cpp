/*
 * Keeps the first X error in one variable shared by the whole process, pending_error, which the
 * handler fills and JudgeXErrors turns into a verdict without clearing it. XErrorsSetAside empties
 * that variable for a scope and puts it back afterwards, which is how WindowExists can question
 * the server while an earlier error still waits.
 */
#include "x_errors.h"

namespace saver {

namespace {

// The first X error since the last look, kept by the handler for the main loop to judge.
std::optional<XErrorEvent> pending_error;

int KeepError(Display*, XErrorEvent* error) {
  if (!pending_error) pending_error = *error;
  return 0;
}

int IgnoreError(Display*, XErrorEvent*) { return 0; }

}  // namespace

void KeepXErrors() { XSetErrorHandler(KeepError); }

void IgnoreXErrors() { XSetErrorHandler(IgnoreError); }

XErrorsSetAside::XErrorsSetAside(Display* display) : display_(display), kept_(pending_error) {
  pending_error.reset();
}

XErrorsSetAside::~XErrorsSetAside() {
  // The sync comes before the restore: an error answered later could otherwise be kept as one to
  // judge.
  XSync(display_, False);
  pending_error = kept_;
}

bool XErrorsSetAside::AnyError() const { return pending_error.has_value(); }

bool WindowExists(Display* display, Window window) {
  const XErrorsSetAside set_aside(display);
  XWindowAttributes attributes;
  return XGetWindowAttributes(display, window, &attributes) != 0 && !set_aside.AnyError();
}

XErrorVerdict JudgeXErrors(Display* display, Window window, std::string* fault) {
  if (!pending_error) return XErrorVerdict::kNone;
  if (!WindowExists(display, window)) return XErrorVerdict::kWindowGone;
  char text[256];
  XGetErrorText(display, pending_error->error_code, text, sizeof text);
  *fault = "X error: " + std::string(text) + " (request " + std::to_string(pending_error->request_code) + ")";
  return XErrorVerdict::kFault;
}

}  // namespace saver
