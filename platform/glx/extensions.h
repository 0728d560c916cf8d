// Whether GLX on a display has an extension: the real programs and the saver platform both ask
// before they use one, since querying what the server does not know is an X error.
#pragma once

#include <X11/Xlib.h>

// Whether the extension's name is a whole word of the extensions GLX lists for the display's
// default screen.
bool GlxHasExtension(Display* display, const char* name);

// Whether the name is a whole word of a space-separated list (null: an empty list).
bool ListsExtension(const char* list, const char* name);
