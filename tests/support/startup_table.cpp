/*
 * Builds the start-up settings expected of each program and turns one of those rows into the
 * ordered GL and GLUT calls that main and Reshape should record. Release, NoClear and Scene fill
 * in what a family has in common, while the InitGL lists are pieced together with Concat from the
 * shared lists. ExpectedStartUp and ExpectedReshape take a row and switch on its family, because
 * families differ in call order as well as in values. The shared lists are globals initialised
 * from top to bottom, so kClearValues must stay above the lists that extend it.
 */
#include "startup_table.h"

#include <GL/glut.h>

#include <stdexcept>

using trace::Call;
using trace::Calls;

namespace {

// Takes its first list by value, so the shared constants stay unchanged when a row extends them;
// b's calls come last, and order counts in a trace.
Calls Concat(Calls a, const Calls& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const Calls kClearValues = {{"glClearColor", {0.0f, 0.0f, 0.0f, 0.0f}}, {"glClearDepth", {1.0}}};

const Calls kAdditiveSprites = Concat(kClearValues, {
    {"glDepthFunc", {GL_LEQUAL}},
    {"glEnable", {GL_DEPTH_TEST}},
    {"glBlendFunc", {GL_SRC_ALPHA, GL_ONE}},
    {"glEnable", {GL_BLEND}},
    {"glAlphaFunc", {GL_GREATER, 0.5f}},
    {"glEnable", {GL_ALPHA_TEST}},
    {"glShadeModel", {GL_SMOOTH}},
});
// The sprite set without the alpha test and the shade model.
const Calls kAdditive = Concat(kClearValues, {
    {"glDepthFunc", {GL_LEQUAL}},
    {"glEnable", {GL_DEPTH_TEST}},
    {"glBlendFunc", {GL_SRC_ALPHA, GL_ONE}},
    {"glEnable", {GL_BLEND}},
});
const Calls kPlain = kClearValues;
// Differs from kBlendedLines only in the destination factor: GL_ONE adds to the colour already
// there, where GL_ONE_MINUS_SRC_ALPHA lets the new colour cover it.
const Calls kAdditiveLines = Concat(kClearValues, {
    {"glHint", {GL_POINT_SMOOTH_HINT, GL_DONT_CARE}},
    {"glBlendFunc", {GL_SRC_ALPHA, GL_ONE}},
    {"glEnable", {GL_BLEND}},
    {"glEnable", {GL_LINE_SMOOTH}},
});
const Calls kBlendedLines = Concat(kClearValues, {
    {"glHint", {GL_POINT_SMOOTH_HINT, GL_DONT_CARE}},
    {"glBlendFunc", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}},
    {"glEnable", {GL_BLEND}},
    {"glEnable", {GL_LINE_SMOOTH}},
});
const Calls kBlended = Concat(kClearValues, {
    {"glHint", {GL_POINT_SMOOTH_HINT, GL_DONT_CARE}},
    {"glBlendFunc", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}},
    {"glEnable", {GL_BLEND}},
});
const Calls kSmoothPoints = Concat(kClearValues, {{"glEnable", {GL_POINT_SMOOTH}}});

const Calls kPointSize3 = {{"glPointSize", {3.0f}}};
const Calls kLineWidth3 = {{"glLineWidth", {3.0f}}};
const Calls kSmooth = {{"glShadeModel", {GL_SMOOTH}}};

// GLUT_RGB is 0, GLUT_DOUBLE 2 and GLUT_DEPTH 16, hence 18 with a depth buffer and 2 without.
constexpr unsigned kDepth = 18;   // GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH
constexpr unsigned kNoDepth = 2;  // GLUT_RGB | GLUT_DOUBLE

// The number goes into both name and title: 12 gives effet_r12 and "Effet (release 12)".
ExpectedRow Release(int number, double fov, double near_plane, double far_plane, Calls init_gl) {
  return {"effet_r" + std::to_string(number), "Effet (release " + std::to_string(number) + ")",
          Family::Release, 300, 300, 100, 100, kDepth, fov, near_plane, far_plane, std::move(init_gl), true};
}

// The view is fixed at 90 degrees from 1 to 100, but clearing is a parameter because number 4
// clears and the other three do not.
ExpectedRow NoClear(int number, Calls init_gl, bool clears) {
  return {"effet_nc" + std::to_string(number), "Effet No Clear (release " + std::to_string(number) + ")",
          Family::NoClear, 300, 300, 100, 100, kNoDepth, 90, 1, 100, std::move(init_gl), clears};
}

ExpectedRow Scene(const char* program, const char* title, Calls init_gl) {
  return {program, title, Family::Scene, 500, 500, 50, 50, kDepth, 90, 1, 100, std::move(init_gl), true};
}

}  // namespace

const std::vector<ExpectedRow>& ExpectedRows() {
  // Built at the first call from copies of the lists above, so that call must not come from
  // another file's static initialiser, which may run before they are filled.
  static const std::vector<ExpectedRow> rows = {
      Release(1, 45, 0.01, 100, kAdditiveSprites),
      Release(2, 45, 0.01, 100, kAdditiveSprites),
      Release(3, 45, 0.01, 100, kAdditiveSprites),
      Release(4, 45, 0.01, 100, Concat(kAdditiveSprites, kPointSize3)),
      Release(5, 45, 0.01, 100, kAdditiveSprites),
      Release(6, 120, 0.01, 100, Concat(kAdditiveSprites, kPointSize3)),
      Release(7, 120, 0.01, 100, Concat(kAdditiveSprites, kPointSize3)),
      Release(8, 120, 1, 100, kAdditiveSprites),
      Release(9, 120, 0.01, 200, Concat(kAdditiveSprites, kPointSize3)),
      Release(10, 120, 0.01, 200, Concat(kAdditiveSprites, kPointSize3)),
      Release(11, 120, 0.01, 200, Concat(kAdditiveSprites, kPointSize3)),
      Release(12, 45, 0.01, 100, Concat(kAdditive, kPointSize3)),
      Release(13, 120, 0.01, 200, kAdditive),
      Release(14, 45, 0.01, 100, Concat(kPlain, kPointSize3)),
      Release(15, 45, 0.01, 100, Concat(kAdditiveLines, kLineWidth3)),
      Release(16, 45, 0.01, 100, Concat(kPlain, kLineWidth3)),
      NoClear(1, kBlended, false),
      NoClear(2, Concat(kBlendedLines, kSmooth), false),
      NoClear(3, Concat(kBlendedLines, kSmooth), false),
      NoClear(4, Concat(Concat(kBlendedLines, kSmooth), {{"glLineWidth", {5.0f}}}), true),
      Scene("pointeur", "Pointeur", kSmoothPoints),
      Scene("disco", "Disco", kBlendedLines),
      Scene("ovni", "OVNI", kBlendedLines),
      Scene("exotic", "Exotic", kPlain),
  };
  return rows;
}

// The reference stays valid until the program exits, as the table is static and const. An unknown
// name throws rather than giving a default row.
const ExpectedRow& ExpectedRowFor(const std::string& program) {
  for (const ExpectedRow& row : ExpectedRows()) {
    if (row.program == program) return row;
  }
  throw std::invalid_argument("no expected settings for " + program);
}

Calls ExpectedStartUp(const ExpectedRow& row, const char* start_up_marker) {
  const Call init{"glutInit", {1}};
  const Call size{"glutInitWindowSize", {row.width, row.height}};
  const Call position{"glutInitWindowPosition", {row.x, row.y}};
  const Call mode{"glutInitDisplayMode", {row.display_mode}};
  const Call window{"glutCreateWindow", {}, row.title};
  const Call reshape_func{"glutReshapeFunc", {}};
  const Call display_func{"glutDisplayFunc", {}};
  const Call main_loop{"glutMainLoop", {}};
  // Stays empty for a null marker, so joining it adds no call.
  Calls marker;
  if (start_up_marker) marker.push_back({start_up_marker, {}});

  switch (row.family) {
    case Family::Release:
      return Concat(Concat(Concat({init, size, position, mode, window}, marker), row.init_gl),
                    {reshape_func, display_func, main_loop});
    // Unlike a Release, the display mode comes before size and position, and the display callback
    // is registered before the reshape one.
    case Family::NoClear:
      return Concat(Concat(Concat({init, mode, size, position, window}, marker), row.init_gl),
                    {display_func, reshape_func, main_loop});
    // Both callbacks are registered before the InitGL calls, and the marker is not placed even if
    // a name is given.
    case Family::Scene:
      return Concat(Concat({init, mode, size, position, window, reshape_func, display_func}, row.init_gl),
                    {main_loop});
  }
  return {};
}

Calls ExpectedReshape(const ExpectedRow& row, int width, int height) {
  // A height of 0 counts as 1 here to avoid dividing by zero, so 300 by 0 gives an aspect of 300;
  // glViewport is still expected to get the 0.
  const double aspect = double(width) / double(height == 0 ? 1 : height);
  Calls calls = {
      {"glViewport", {0, 0, width, height}},
      {"glMatrixMode", {GL_PROJECTION}},
      {"glLoadIdentity", {}},
      {"gluPerspective", {row.fov, aspect, row.near_plane, row.far_plane}},
  };
  switch (row.family) {
    case Family::Release:
      calls.push_back({"glMatrixMode", {GL_MODELVIEW}});
      break;
    case Family::NoClear:
      calls.push_back({"glMatrixMode", {GL_MODELVIEW}});
      calls.push_back({"glLoadIdentity", {}});
      calls.push_back({"glTranslatef", {0.0f, 0.0f, -20.0f}});
      break;
    // Nothing is added, so the projection matrix is still the current one when Reshape ends.
    case Family::Scene:
      break;
  }
  return calls;
}
