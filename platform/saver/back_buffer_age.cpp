// How old the back buffer is, asked of GLX for the current drawable (GLX_EXT_buffer_age).
#include "back_buffer_age.h"

#include <GL/glx.h>
#include <GL/glxext.h>

#include <cstring>

namespace {

// Whether the space-separated list names the extension exactly.
bool Lists(const char* extensions, const char* name) {
  const std::size_t length = std::strlen(name);
  for (const char* at = extensions; at && (at = std::strstr(at, name)); at += length) {
    const bool starts = at == extensions || at[-1] == ' ';
    const bool ends = at[length] == ' ' || at[length] == '\0';
    if (starts && ends) return true;
  }
  return false;
}

}  // namespace

int BackBufferAge() {
  Display* const display = glXGetCurrentDisplay();
  const GLXDrawable drawable = glXGetCurrentDrawable();
  if (!display || !drawable) return 0;
  // The answer for one display does not change; ask once.
  static Display* asked = nullptr;
  static bool supported = false;
  if (display != asked) {
    int screen = 0;
    glXQueryContext(display, glXGetCurrentContext(), GLX_SCREEN, &screen);
    supported = Lists(glXQueryExtensionsString(display, screen), "GLX_EXT_buffer_age");
    asked = display;
  }
  if (!supported) return 0;
  unsigned age = 0;
  glXQueryDrawable(display, drawable, GLX_BACK_BUFFER_AGE_EXT, &age);
  return static_cast<int>(age);
}
