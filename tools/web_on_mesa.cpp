// A program on the browser platform with Mesa in place of the browser: its GL calls go through
// the pages' own layer (platform/web: matrices, clipping, quads split, points and lines widened),
// and what the layer would hand WebGL is drawn by Mesa (OSMesa), triangle by triangle in clip
// coordinates. Beside the off-screen program's pictures (Mesa drawing the calls itself) this
// shows what the layer changes before any browser rasterises: where the two agree bit for bit,
// a page that differs from Mesa differs in its browser.
//
//   NAME_web_on_mesa -frames N -png-every K -out DIR [-size WxH] [-flip-y] [-subpixel-bits N]
//
// On the page's fixed clock, 16 ms a frame; writes DIR/frame-00001.png ... as NAME_headless does.
// -flip-y draws upside down (every y negated) and turns the picture over before writing it, as
// Firefox draws WebGL here: its pages' pictures are these, bit for bit (docs/web-sweep.md).
// -subpixel-bits N moves every vertex to the nearest 1/2^N of a pixel first, as a rasteriser with
// N bits below the pixel does (SwiftShader, behind Chromium's WebGL here, has 4; llvmpipe 8).
// Triangles whose coverage is shaped (smooth points and lines) are drawn filled, and counted on
// standard error: those frames show the layer's geometry, not its coverage.
#include <GL/gl.h>
#include <GL/glut.h>
#include <GL/osmesa.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "frame_clock.h"
#include "glut_core/glut_core.h"
#include "headless/png_file.h"
#include "immediate_mode.h"
#include "web_platform.h"

namespace {

// Mesa, opened privately: the program's own gl* names are the layer's.
struct Mesa {
  OSMesaContext (*create)(GLenum, GLint, GLint, GLint, OSMesaContext) = nullptr;
  GLboolean (*make_current)(OSMesaContext, void*, GLenum, GLsizei, GLsizei) = nullptr;
  void (*viewport)(GLint, GLint, GLsizei, GLsizei) = nullptr;
  void (*enable)(GLenum) = nullptr;
  void (*disable)(GLenum) = nullptr;
  void (*blend_func)(GLenum, GLenum) = nullptr;
  void (*depth_func)(GLenum) = nullptr;
  void (*alpha_func)(GLenum, GLclampf) = nullptr;
  void (*clear_color)(GLclampf, GLclampf, GLclampf, GLclampf) = nullptr;
  void (*clear_depth)(GLclampd) = nullptr;
  void (*clear)(GLbitfield) = nullptr;
  void (*begin)(GLenum) = nullptr;
  void (*end)() = nullptr;
  void (*colour)(GLfloat, GLfloat, GLfloat, GLfloat) = nullptr;
  void (*vertex)(GLfloat, GLfloat, GLfloat, GLfloat) = nullptr;
  void (*read_pixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, GLvoid*) = nullptr;
  void (*finish)() = nullptr;
  void (*clamp_colour)(GLenum, GLenum) = nullptr;
};

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "web_on_mesa: %s\n", message.c_str());
  std::exit(2);
}

// A GL entry point of the privately opened Mesa, by name.
template <typename Function>
void Find(void* library, Function& function, const char* name) {
  using ProcAddress = void* (*)(const char*);
  const auto proc_address = reinterpret_cast<ProcAddress>(dlsym(library, "OSMesaGetProcAddress"));
  void* found = proc_address ? proc_address(name) : nullptr;
  if (!found) Fail(std::string("Mesa has no ") + name);
  function = reinterpret_cast<Function>(found);
}

Mesa OpenMesa() {
  void* library = dlopen("libOSMesa.so.8", RTLD_NOW | RTLD_LOCAL);
  if (!library) Fail(std::string("cannot open OSMesa: ") + dlerror());
  Mesa mesa;
  mesa.create = reinterpret_cast<decltype(mesa.create)>(dlsym(library, "OSMesaCreateContextExt"));
  mesa.make_current = reinterpret_cast<decltype(mesa.make_current)>(dlsym(library, "OSMesaMakeCurrent"));
  if (!mesa.create || !mesa.make_current) Fail("OSMesa lacks its context calls");
  Find(library, mesa.viewport, "glViewport");
  Find(library, mesa.enable, "glEnable");
  Find(library, mesa.disable, "glDisable");
  Find(library, mesa.blend_func, "glBlendFunc");
  Find(library, mesa.depth_func, "glDepthFunc");
  Find(library, mesa.alpha_func, "glAlphaFunc");
  Find(library, mesa.clear_color, "glClearColor");
  Find(library, mesa.clear_depth, "glClearDepth");
  Find(library, mesa.clear, "glClear");
  Find(library, mesa.begin, "glBegin");
  Find(library, mesa.end, "glEnd");
  Find(library, mesa.colour, "glColor4f");
  Find(library, mesa.vertex, "glVertex4f");
  Find(library, mesa.read_pixels, "glReadPixels");
  Find(library, mesa.finish, "glFinish");
  Find(library, mesa.clamp_colour, "glClampColor");
  return mesa;
}

// What WebGL would be asked, done by Mesa: its matrices stay the identity, so a vertex's clip
// coordinates are the layer's own.
class MesaBackend : public web::Backend {
 public:
  MesaBackend(const Mesa& mesa, bool flip_y, int subpixel_bits)
      : mesa_(mesa), flip_y_(flip_y), subpixel_grid_(subpixel_bits > 0 ? float(1 << subpixel_bits) : 0.0f) {}

  void DrawTriangles(const web::DrawState& state, const std::vector<web::DrawVertex>& vertices,
                     const std::vector<std::uint32_t>& indices) override {
    Apply(state);
    mesa_.begin(GL_TRIANGLES);
    for (std::uint32_t index : indices) {
      const web::DrawVertex& v = vertices[index];
      if (v.shape[3] != 0.0f) ++shaped_;
      mesa_.colour(v.r, v.g, v.b, v.a);
      const float x = Snapped(v.x, v.w, state.viewport[2]), y = Snapped(v.y, v.w, state.viewport[3]);
      mesa_.vertex(x, flip_y_ ? -y : y, v.z, v.w);
    }
    mesa_.end();
  }
  void Clear(GLbitfield mask, const float colour[4], float depth) override {
    mesa_.clear_color(colour[0], colour[1], colour[2], colour[3]);
    mesa_.clear_depth(depth);
    mesa_.clear(mask);
  }
  void DrawImage(const web::DrawState&, int, int, float, int, int, const std::uint8_t*) override {
    Fail("this program lays down pictures (glDrawPixels), which are not drawn here");
  }
  void ReadImage(int x, int y, int width, int height, std::uint8_t* rgba) override {
    if (flip_y_) Fail("reading the picture back is not drawn upside down here");
    mesa_.read_pixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  }
  int TakeShaped() {
    const int shaped = shaped_;
    shaped_ = 0;
    return shaped;
  }

 private:
  // A clip coordinate moved so that its window coordinate lies on the subpixel grid.
  float Snapped(float clip, float w, int size) const {
    if (subpixel_grid_ == 0.0f) return clip;
    const float window = (clip / w * 0.5f + 0.5f) * static_cast<float>(size);
    const float snapped = std::round(window * subpixel_grid_) / subpixel_grid_;
    return (snapped / static_cast<float>(size) * 2.0f - 1.0f) * w;
  }

  void Apply(const web::DrawState& s) {
    auto set = [this](GLenum capability, bool on) { on ? mesa_.enable(capability) : mesa_.disable(capability); };
    set(GL_BLEND, s.blend);
    mesa_.blend_func(s.blend_source, s.blend_destination);
    set(GL_DEPTH_TEST, s.depth_test);
    mesa_.depth_func(s.depth_function);
    set(GL_ALPHA_TEST, s.alpha_test);
    mesa_.alpha_func(s.alpha_function, s.alpha_reference);
    mesa_.viewport(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
  }

  const Mesa& mesa_;
  bool flip_y_;
  float subpixel_grid_;  // 0: as the layer sends them
  int shaped_ = 0;
};

struct Options {
  int frames = 60;
  int png_every = 0;  // 0: the last frame only
  std::string out = ".";
  glut_core::Size size{0, 0};
  bool flip_y = false;
  int subpixel_bits = 0;
};

Options ReadOptions(int* argc, char** argv) {
  Options options;
  auto whole = [](const char* text, const char* what) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (!end || *end || value < 1) Fail(std::string(what) + " takes a whole number of at least 1");
    return static_cast<int>(value);
  };
  for (int n = 1; n < *argc; ++n) {
    const std::string option = argv[n];
    const bool has_value = n + 1 < *argc;
    if (option == "-frames" && has_value) {
      options.frames = whole(argv[++n], "-frames");
    } else if (option == "-png-every" && has_value) {
      options.png_every = whole(argv[++n], "-png-every");
    } else if (option == "-out" && has_value) {
      options.out = argv[++n];
    } else if (option == "-flip-y") {
      options.flip_y = true;
    } else if (option == "-subpixel-bits" && has_value) {
      options.subpixel_bits = whole(argv[++n], "-subpixel-bits");
      if (options.subpixel_bits > 16) Fail("-subpixel-bits takes 1 to 16");
    } else if (option == "-size" && has_value) {
      if (std::sscanf(argv[++n], "%dx%d", &options.size.width, &options.size.height) != 2 ||
          options.size.width < 1 || options.size.height < 1) {
        Fail("-size takes WxH");
      }
    } else {
      Fail("unknown option " + option);
    }
  }
  *argc = 1;
  return options;
}

Options options;
Mesa mesa;
MesaBackend* backend = nullptr;
OSMesaContext context = nullptr;
std::vector<std::uint8_t> pixels;
web::FrameClock page_clock(16.0, 0.0);

}  // namespace

namespace web {

ImmediateMode& Gl() {
  static ImmediateMode immediate_mode(*backend, ReportError);
  return immediate_mode;
}

void ReportError(const std::string& message) { std::fprintf(stderr, "web_on_mesa: the layer says: %s\n", message.c_str()); }

}  // namespace web

int BackBufferAge() { return 1; }  // the page's canvas keeps the frame shown last

void glutInit(int* argc, char** argv) {
  options = ReadOptions(argc, argv);
  glut_core::Start();
  mesa = OpenMesa();
}

int glutCreateWindow(const char*) {
  glut_core::Window& window = glut_core::TheWindow();
  window.size = options.size.width ? options.size : window.requested;
  const GLint depth_bits = (window.display_mode & GLUT_DEPTH) ? 24 : 0;
  context = mesa.create(OSMESA_RGBA, depth_bits, 0, 0, nullptr);
  if (!context) Fail("OSMesa cannot create a context");
  pixels.assign(static_cast<std::size_t>(window.size.width) * window.size.height * 4, 0);
  if (!mesa.make_current(context, pixels.data(), GL_UNSIGNED_BYTE, window.size.width, window.size.height)) {
    Fail("OSMesa cannot draw at that size");
  }
  // A line's corners may carry colours past 0..1, which WebGL clamps per fragment; fixed-function
  // GL would clamp them per vertex.
  mesa.clamp_colour(GL_CLAMP_VERTEX_COLOR, GL_FALSE);
  static MesaBackend mesa_backend(mesa, options.flip_y, options.subpixel_bits);
  backend = &mesa_backend;
  web::Gl().Viewport(0, 0, window.size.width, window.size.height);
  return 1;
}

void glutSwapBuffers() {
  web::Gl().Flush();
  mesa.finish();
  page_clock.FrameShown();
  const int frame = page_clock.FramesShown();
  if (const int shaped = backend->TakeShaped()) {
    std::fprintf(stderr, "web_on_mesa: frame %d: %d corners of smooth points or lines drawn filled\n", frame, shaped);
  }
  const bool wanted = options.png_every ? frame % options.png_every == 0 : frame == options.frames;
  if (!wanted) return;
  char name[32];
  std::snprintf(name, sizeof name, "/frame-%05d.png", frame);
  const glut_core::Size size = glut_core::TheWindow().size;
  std::vector<std::uint8_t> shown = pixels;
  if (options.flip_y) {
    const std::size_t row = static_cast<std::size_t>(size.width) * 4;
    for (int y = 0; y < size.height; ++y) {
      std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>((size.height - 1 - y) * row), row,
                  shown.begin() + static_cast<std::ptrdiff_t>(y * row));
    }
  }
  const std::string error = headless::ReplaceWithRgbPng(options.out + name, shown, size.width, size.height);
  if (!error.empty()) Fail(error);
}

long long glut_core::ElapsedMilliseconds() { return page_clock.ElapsedMs(0.0); }

void glutMainLoop() {
  glut_core::Show(glut_core::TheWindow().size);
  std::error_code ignored;
  std::filesystem::create_directories(options.out, ignored);
  while (page_clock.FramesShown() < options.frames) {
    page_clock.BeginFrame(0.0, 0, 1);
    if (!glut_core::RunFrame()) break;
  }
  std::exit(0);
}
