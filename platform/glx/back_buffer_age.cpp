// How old the back buffer's contents are, for the real programs: asked of GLX through
// GLX_EXT_buffer_age on the current drawable. Without the extension, or without a current
// drawable, the answer is 0 (cannot say).
#include <GL/glx.h>

#include "platform/back_buffer_age.h"
#include "platform/glx/extensions.h"

#ifndef GLX_BACK_BUFFER_AGE_EXT
#define GLX_BACK_BUFFER_AGE_EXT 0x20F4
#endif

int BackBufferAge() {
  Display* display = glXGetCurrentDisplay();
  const GLXDrawable drawable = glXGetCurrentDrawable();
  if (!display || !drawable) return 0;
  // Asked once per display: querying an attribute the server does not know is an X error,
  // which would end the program.
  static Display* asked_display = nullptr;
  static bool has_extension = false;
  if (display != asked_display) {
    asked_display = display;
    has_extension = GlxHasExtension(display, "GLX_EXT_buffer_age");
  }
  if (!has_extension) return 0;
  unsigned int age = 0;
  glXQueryDrawable(display, drawable, GLX_BACK_BUFFER_AGE_EXT, &age);
  return static_cast<int>(age);
}
