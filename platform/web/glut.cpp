// GLUT in a web page, what is this platform's own (the rest is glut_core's): the window is the
// page's canvas (Module.canvas) at the program's size, the main loop runs on the page's animation
// frames, and the elapsed-time clock is real or fixed as the page's Module.effets asks.
//
// The page's Module.effets: msPerFrame (a number: the fixed clock's step; absent or null: real
// time), read once at glutInit; and, read at every animation frame, stopAtFrame (the last frame
// to draw; absent or null: no end), paused (true: draw nothing), speed (frames per animation
// frame, 1/64 to 4: ×1/8 draws at one animation frame in eight, ×2 two at each; absent: 1) and
// steps (frames to draw one at a time while paused; the program takes one off at each animation
// frame). While paused or once effetsFrame has reached stopAtFrame, the program draws nothing and
// keeps its picture, and effetsStopped is true; the loop goes on waiting, so a higher stopAtFrame
// (or none) or paused = false goes on drawing from the frame where it stood. See frame_clock.h
// for the clock under pause, step and speed.
//
// What the page reads back is in Module.effetsFrame (frames shown), effetsDraws, effetsStopped,
// effetsTitle, effetsWidth and effetsHeight (the window's own size), effetsReshapeWidth and
// effetsReshapeHeight (the size of the last Reshape, which follows the canvas's drawing buffer),
// effetsFirstFrameMs (when the first frame was shown, from the page's navigation),
// effetsFrameWorkMs (the last frame's time in the program and this GL layer, before the browser
// draws it) and, on a failure, effetsError (the first failure, the cause of any that follow).
// Once the window exists the page's Module.effetsWindowCreated is called, so that it can give the
// canvas another size.
#include <GL/glut.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <optional>
#include <string>

#include "back_buffer_age.h"
#include "frame_clock.h"
#include "glut_core/glut_core.h"
#include "web_platform.h"
#include "webgl_backend.h"

namespace {

// Module.effets.msPerFrame; a value < 0 stands for none.
EM_JS(double, effets_read_ms_per_frame, (), {
  var ms = (Module['effets'] || {})['msPerFrame'];
  return (typeof ms == 'number' && ms >= 0) ? ms : -1;
});

// The controls of Module.effets read at each animation frame; a stop frame < 0 stands for none.
EM_JS(void, effets_read_controls, (int* stop_at_frame, int* paused, double* speed, int* steps), {
  var settings = Module['effets'] || {};
  var stop = settings['stopAtFrame'];
  var rate = settings['speed'];
  var pending = settings['steps'];
  HEAP32[stop_at_frame >> 2] = (typeof stop == 'number' && stop >= 0) ? Math.min(Math.floor(stop), 0x7fffffff) : -1;
  HEAP32[paused >> 2] = settings['paused'] ? 1 : 0;
  HEAPF64[speed >> 3] = (typeof rate == 'number' && rate > 0) ? rate : 1;
  HEAP32[steps >> 2] = (typeof pending == 'number' && pending >= 1) ? Math.floor(Math.min(pending, 1e6)) : 0;
});

// One step is taken: the page's count goes down by one.
EM_JS(void, effets_step_taken, (), {
  var settings = Module['effets'];
  if (settings && settings['steps'] >= 1) settings['steps'] -= 1;
});

EM_JS(void, effets_holding, (int holding), {
  Module['effetsStopped'] = !!holding;
});

EM_JS(int, effets_create_context, (int width, int height, int depth, const char* title), {
  var canvas = Module['canvas'];
  if (!canvas) return 0;
  canvas.width = width;
  canvas.height = height;
  Module['effetsTitle'] = UTF8ToString(title);
  Module['effetsWidth'] = width;
  Module['effetsHeight'] = height;
  Module['effetsFrame'] = 0;
  Module['effetsDraws'] = 0;
  Module['effetsStopped'] = false;
  var handle = GL.createContext(canvas, {
    'alpha': false, 'depth': !!depth, 'stencil': false, 'antialias': false,
    'preserveDrawingBuffer': true, 'premultipliedAlpha': true, 'majorVersion': 1, 'minorVersion': 0
  });
  if (!handle) return 0;
  GL.makeContextCurrent(handle);
  return handle;
});

EM_JS(void, effets_window_created, (), {
  if (typeof Module['effetsWindowCreated'] == 'function') Module['effetsWindowCreated']();
});

EM_JS(void, effets_reshaped, (int width, int height), {
  Module['effetsReshapeWidth'] = width;
  Module['effetsReshapeHeight'] = height;
});

EM_JS(void, effets_canvas_size, (int* width, int* height), {
  var canvas = Module['canvas'];
  HEAP32[width >> 2] = canvas ? canvas.width : 0;
  HEAP32[height >> 2] = canvas ? canvas.height : 0;
});

EM_JS(void, effets_frame_shown, (int frames, int draws, int stopped), {
  if (frames == 1) Module['effetsFirstFrameMs'] = performance.now();  // since the page's navigation
  Module['effetsFrame'] = frames;
  Module['effetsDraws'] = draws;
  Module['effetsStopped'] = !!stopped;
});

EM_JS(void, effets_frame_work, (double ms), {
  Module['effetsFrameWorkMs'] = ms;
});

EM_JS(void, effets_report_error, (const char* message), {
  var text = UTF8ToString(message);
  if (!Module['effetsError']) Module['effetsError'] = text;
  console.error('effets: ' + text);
});

struct Page {
  bool created = false;  // the window, the canvas's context
  std::optional<web::FrameClock> clock;
};

Page page;
web::WebGlBackend backend;

web::FrameClock& Clock() {
  if (!page.clock) page.clock.emplace(std::nullopt, emscripten_get_now());
  return *page.clock;
}

// The window takes the canvas's drawing size, told to the page before Reshape runs.
void FollowCanvas() {
  glut_core::Size canvas;
  effets_canvas_size(&canvas.width, &canvas.height);
  if (canvas == glut_core::TheWindow().size) return;
  effets_reshaped(canvas.width, canvas.height);
  glut_core::Show(canvas);
}

// Takes the page's controls; returns how many frames to draw now, and whether the first is a step.
int FramesToDraw(web::FrameClock& clock, double now, bool& step) {
  int stop_at_frame = -1;
  int paused = 0;
  double speed = 1;
  int steps = 0;
  effets_read_controls(&stop_at_frame, &paused, &speed, &steps);
  clock.SetStopAtFrame(stop_at_frame >= 0 ? std::optional<int>(stop_at_frame) : std::nullopt);
  clock.SetPaused(paused != 0, now);
  clock.SetSpeed(speed, now);
  step = false;
  if (clock.Paused()) {
    step = steps > 0 && !clock.Finished();
    return step ? 1 : 0;
  }
  return clock.FramesDue();
}

// The loop never ends of itself: while it holds (paused, at the stop frame) it only waits for
// the page's controls to change.
void AnimationFrame() {
  web::FrameClock& clock = Clock();
  const double now = emscripten_get_now();
  bool step = false;
  const int due = FramesToDraw(clock, now, step);
  if (due == 0) {
    effets_holding(clock.Holding() ? 1 : 0);
    return;
  }
  FollowCanvas();
  const double start = emscripten_get_now();
  bool drawn = false;
  // A frame is begun only when the program has one to draw, so the clock moves only for frames drawn.
  for (int index = 0; index < due && glut_core::FramePending(); ++index) {
    if (step) {
      clock.BeginStep();
      effets_step_taken();
    } else {
      clock.BeginFrame(now, index, due);
    }
    drawn = glut_core::RunFrame() || drawn;
  }
  if (drawn) effets_frame_work(emscripten_get_now() - start);
}

}  // namespace

namespace web {

ImmediateMode& Gl() {
  static ImmediateMode immediate_mode(backend, ReportError);
  return immediate_mode;
}

void ReportError(const std::string& message) { effets_report_error(message.c_str()); }

}  // namespace web

// The canvas is created with preserveDrawingBuffer: a frame starts on the one shown last.
int BackBufferAge() { return 1; }

void glutInit(int*, char**) {
  // GLUT's own options (-display, -geometry ...) mean nothing in a page.
  glut_core::Start();
  const double ms_per_frame = effets_read_ms_per_frame();
  page.clock.emplace(ms_per_frame >= 0 ? std::optional<double>(ms_per_frame) : std::nullopt, emscripten_get_now());
}

// The page places the canvas; its size is the one the program asks for.
int glutCreateWindow(const char* title) {
  if (page.created) {
    web::ReportError("only one window per page");
    return 0;
  }
  glut_core::Window& window = glut_core::TheWindow();
  if (!effets_create_context(window.requested.width, window.requested.height,
                             (window.display_mode & GLUT_DEPTH) ? 1 : 0, title)) {
    web::ReportError("this browser cannot show WebGL, which the effects need");
    return 0;
  }
  backend.Start(emscripten_webgl_enable_extension(emscripten_webgl_get_current_context(), "OES_element_index_uint"));
  page.created = true;
  window.size = window.requested;
  // GL's initial viewport is the whole window.
  web::Gl().Viewport(0, 0, window.size.width, window.size.height);
  effets_window_created();
  return 1;
}

void glutSwapBuffers() {
  web::Gl().Flush();
  web::FrameClock& clock = Clock();
  clock.FrameShown();
  effets_frame_shown(clock.FramesShown(), web::Gl().TakeDrawCount(), clock.Holding() ? 1 : 0);
}

long long glut_core::ElapsedMilliseconds() { return Clock().ElapsedMs(emscripten_get_now()); }

void glutMainLoop() {
  if (!page.created) {
    web::ReportError("glutMainLoop before a window was created");
    return;
  }
  // The window is shown: GLUT reshapes it once before the first frame.
  const glut_core::Size size = glut_core::TheWindow().size;
  effets_reshaped(size.width, size.height);
  glut_core::Show(size);
  // Never returns: the page's animation frames run the loop from here on.
  emscripten_set_main_loop(AnimationFrame, 0, 1);
}
