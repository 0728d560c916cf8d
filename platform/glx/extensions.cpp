/*
 * Searches an extension list for a name by substring, accepting a hit only where a whole word
 * starts and ends.
 */
#include "platform/glx/extensions.h"

#include <GL/glx.h>

#include <cstring>

bool ListsExtension(const char* list, const char* name) {
  const std::size_t length = std::strlen(name);
  for (const char* found = list ? std::strstr(list, name) : nullptr; found; found = std::strstr(found + 1, name)) {
    // At the start of the list nothing precedes the hit, so found[-1] must not be read.
    const bool starts = found == list || found[-1] == ' ';
    const bool ends = found[length] == ' ' || found[length] == '\0';
    if (starts && ends) return true;
  }
  return false;
}

bool GlxHasExtension(Display* display, const char* name) {
  return ListsExtension(glXQueryExtensionsString(display, DefaultScreen(display)), name);
}
