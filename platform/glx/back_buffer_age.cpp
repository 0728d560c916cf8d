// How old the back buffer's contents are, for the real programs: asked of GLX through
// GLX_EXT_buffer_age on the current drawable. Without the extension, or without a current
// drawable, the answer is 0 (cannot say).
#include <GL/glx.h>

#include <cstring>

#include "platform/back_buffer_age.h"

#ifndef GLX_BACK_BUFFER_AGE_EXT
#define GLX_BACK_BUFFER_AGE_EXT 0x20F4
#endif

namespace {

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

}  // namespace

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
    has_extension = ListsExtension(glXQueryExtensionsString(display, DefaultScreen(display)), "GLX_EXT_buffer_age");
  }
  if (!has_extension) return 0;
  unsigned int age = 0;
  glXQueryDrawable(display, drawable, GLX_BACK_BUFFER_AGE_EXT, &age);
  return static_cast<int>(age);
}
