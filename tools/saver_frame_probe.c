// A probe for measuring a saver form from outside its source: preloaded into the process, it
// counts the frames at glXSwapBuffers and can read frames back as the program drew them.
//
//   gcc -O2 -shared -fPIC -o saver_frame_probe.so tools/saver_frame_probe.c -ldl -lGL -lX11
//   LD_PRELOAD=./saver_frame_probe.so PROBE_COUNT_FILE=frames.txt build/bin/effets-pointeur -root -delay 0
//
// PROBE_COUNT_FILE   every 500th frame, the number of frames so far is written there
// PROBE_READ_EVERY N before every Nth swap, the window's whole back buffer (what the swap
//                    shows) is written to PROBE_READ_DIR/frame-NNNNN.rgba: RGBA bytes, bottom
//                    row first, as glReadPixels gives them
// PROBE_EXIT_AFTER M the process exits after frame M
//
// Reading back flushes the frame but changes no pixel, and the read state is put back.
#define _GNU_SOURCE
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

static unsigned long frames;

static unsigned long Setting(const char* name) {
  const char* text = getenv(name);
  return text ? strtoul(text, NULL, 10) : 0;
}

static void ReadBack(Display* display, Window window) {
  Window root;
  int x, y;
  unsigned width, height, border, depth;
  XGetGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth);
  unsigned char* pixels = malloc((size_t)width * height * 4);
  GLint read_buffer, alignment;
  glGetIntegerv(GL_READ_BUFFER, &read_buffer);
  glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, (GLsizei)width, (GLsizei)height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  glPixelStorei(GL_PACK_ALIGNMENT, alignment);
  glReadBuffer((GLenum)read_buffer);
  const char* folder = getenv("PROBE_READ_DIR");
  char path[4096];
  snprintf(path, sizeof path, "%s/frame-%05lu.rgba", folder ? folder : ".", frames);
  FILE* file = fopen(path, "wb");
  if (file) {
    fwrite(pixels, 1, (size_t)width * height * 4, file);
    fclose(file);
  }
  free(pixels);
}

void glXSwapBuffers(Display* display, GLXDrawable drawable) {
  static void (*real)(Display*, GLXDrawable);
  if (!real) real = (void (*)(Display*, GLXDrawable))dlsym(RTLD_NEXT, "glXSwapBuffers");
  ++frames;
  const unsigned long every = Setting("PROBE_READ_EVERY");
  if (every && frames % every == 0) ReadBack(display, (Window)drawable);
  real(display, drawable);
  const char* count_file = getenv("PROBE_COUNT_FILE");
  if (count_file && frames % 500 == 0) {
    FILE* file = fopen(count_file, "w");
    if (file) {
      fprintf(file, "%lu\n", frames);
      fclose(file);
    }
  }
  const unsigned long last = Setting("PROBE_EXIT_AFTER");
  if (last && frames >= last) exit(0);
}
