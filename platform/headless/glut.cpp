// GLUT over OSMesa, what is this platform's own (the rest is glut_core's): one window rendered
// into memory, a virtual elapsed-time clock, an emulated double buffer and a main loop that runs
// a fixed number of frames, writes the frames asked for as PNGs and returns.
#define GL_GLEXT_PROTOTYPES
#include <GL/osmesa.h>
#include <GL/glut.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "back_buffer_age.h"
#include "glut_core/glut_core.h"
#include "headless.h"
#include "png_file.h"

namespace headless {

namespace {

using Pixels = std::vector<std::uint8_t>;  // RGBA, bottom row first

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::exit(2);
}

Pixels BlankPixels(Size size) { return Pixels(static_cast<std::size_t>(size.width) * size.height * 4, 0); }

// The part of old that fits the new size, kept at the bottom-left corner; the rest black.
Pixels Resized(const Pixels& old, Size old_size, Size new_size) {
  Pixels resized = BlankPixels(new_size);
  const int width = std::min(old_size.width, new_size.width);
  const int height = std::min(old_size.height, new_size.height);
  for (int y = 0; y < height; ++y) {
    std::copy_n(&old[static_cast<std::size_t>(y) * old_size.width * 4], width * 4,
                &resized[static_cast<std::size_t>(y) * new_size.width * 4]);
  }
  return resized;
}

// Everything one run keeps; glutInit starts a new one.
struct Window {
  std::string program = "headless";
  Options options;
  Size size;
  OSMesaContext context = nullptr;
  Pixels back;   // what GL renders into
  Pixels front;  // what the window shows
  // Milliseconds on the virtual clock; glut_core wraps its readings as GLUT's int does.
  long long clock_ms = 0;
  SwapMode swap = SwapMode::Exchange;  // what the next glutSwapBuffers does
  // Which swap's frame each buffer holds, counting swaps from 1; 0: none drawn (or a resize
  // has cut it).
  int swaps = 0;
  int back_frame = 0;
  int front_frame = 0;
};

Window window;

void BindBackBuffer() {
  if (!OSMesaMakeCurrent(window.context, window.back.data(), GL_UNSIGNED_BYTE, window.size.width,
                         window.size.height)) {
    Fail(window.program + ": OSMesa cannot render at " + std::to_string(window.size.width) + "x" +
         std::to_string(window.size.height));
  }
}

// Puts pixels into the buffer GL renders into, leaving all of the program's state as it was.
void UploadToBackBuffer(const Pixels& pixels) {
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
  for (GLenum test : {GL_ALPHA_TEST, GL_BLEND, GL_DEPTH_TEST, GL_SCISSOR_TEST, GL_STENCIL_TEST, GL_FOG,
                      GL_TEXTURE_1D, GL_TEXTURE_2D, GL_COLOR_LOGIC_OP, GL_DITHER}) {
    glDisable(test);
  }
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glPixelZoom(1, 1);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  glWindowPos2i(0, 0);
  glDrawPixels(window.size.width, window.size.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glPopClientAttrib();
  glPopAttrib();
  glFinish();
}

bool WantsPng(int frame) {
  const Options& options = window.options;
  if (!options.write_png) return false;
  return options.png_every > 0 ? frame % options.png_every == 0 : frame == options.frames;
}

void WriteFrame(int frame) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%05d.png", frame);
  const std::string path = (std::filesystem::path(window.options.out_dir) / name).string();
  const std::string error = ReplaceWithRgbPng(path, window.front, window.size.width, window.size.height);
  if (!error.empty()) Fail(window.program + ": " + error);
}

void StepClock() { window.clock_ms += window.options.ms_per_frame; }

}  // namespace

void ResizeWindow(Size size) {
  const Size old_size = window.size;
  glFinish();
  window.back = Resized(window.back, old_size, size);
  window.front = Resized(window.front, old_size, size);
  window.size = size;
  window.back_frame = window.front_frame = 0;
  BindBackBuffer();
  UploadToBackBuffer(window.back);
  glut_core::Show(size);
}

void RunMoreFrames(int frames) {
  if (!window.context) Fail(window.program + ": RunMoreFrames before glutCreateWindow");
  for (int frame = 0; frame < frames; ++frame) {
    glut_core::RunFrame();
    StepClock();
  }
  glFinish();
}

}  // namespace headless

using headless::window;

void glutInit(int* argc, char** argv) {
  if (window.context) OSMesaDestroyContext(window.context);
  window = headless::Window{};
  glut_core::Start();
  if (*argc > 0 && argv[0]) window.program = std::filesystem::path(argv[0]).filename().string();
  headless::ParseResult parsed = headless::ParseOptions(argc, argv);
  if (!parsed.error.empty()) headless::Fail(window.program + ": " + parsed.error);
  if (parsed.help) {
    std::fputs(headless::Usage(window.program).c_str(), stdout);
    std::exit(0);
  }
  window.options = std::move(parsed.options);
  window.clock_ms = window.options.first_ms.value_or(window.options.ms_per_frame);
  window.swap = window.options.swap;
}

int glutCreateWindow(const char*) {
  const glut_core::Window& asked = glut_core::TheWindow();
  window.size = window.options.size.value_or(asked.requested);
  const GLint depth_bits = (asked.display_mode & GLUT_DEPTH) ? 24 : 0;
  window.context = OSMesaCreateContextExt(OSMESA_RGBA, depth_bits, 0, 0, nullptr);
  if (!window.context) headless::Fail(window.program + ": OSMesa cannot create a context");
  window.back = headless::BlankPixels(window.size);
  window.front = headless::BlankPixels(window.size);
  headless::BindBackBuffer();
  // Until the first Reshape, the window's size is the one it was made with.
  glut_core::TheWindow().size = window.size;
  return 1;
}

void glutSwapBuffers() {
  glFinish();
  ++window.swaps;
  if (window.swap == headless::SwapMode::Copy) {
    window.front = window.back;
    window.front_frame = window.back_frame = window.swaps;
  } else {
    window.back_frame = window.front_frame;
    window.front_frame = window.swaps;
    // The back buffer now holds what the window showed before: two frames old.
    std::swap(window.front, window.back);
    headless::BindBackBuffer();
    headless::UploadToBackBuffer(window.back);
  }
}

int BackBufferAge() {
  if (!window.options.tells_buffer_age || window.back_frame == 0) return 0;
  return window.swaps - window.back_frame + 1;
}

long long glut_core::ElapsedMilliseconds() { return window.clock_ms; }

void glutMainLoop() {
  if (!window.context) headless::Fail(window.program + ": glutMainLoop before glutCreateWindow");
  std::error_code error;
  std::filesystem::create_directories(window.options.out_dir, error);
  if (error) headless::Fail(window.program + ": cannot create " + window.options.out_dir + ": " + error.message());
  if (window.options.write_png) {
    const std::string unwritable = headless::CheckFolderTakesFiles(window.options.out_dir);
    if (!unwritable.empty()) headless::Fail(window.program + ": " + unwritable);  // before any frame is drawn
  }

  // The window is shown: GLUT reshapes it once before the first frame.
  glut_core::Show(window.size);
  for (int frame = 1; frame <= window.options.frames; ++frame) {
    for (const headless::Resize& resize : window.options.resizes) {
      if (resize.before_frame == frame) headless::ResizeWindow(resize.size);
    }
    for (const headless::SwapChange& change : window.options.swap_changes) {
      if (change.from_frame == frame) window.swap = change.swap;
    }
    glut_core::RunFrame();
    if (headless::WantsPng(frame)) headless::WriteFrame(frame);
    headless::StepClock();
  }
  glFinish();
}
