// The GL 1.1 rules for which pixels a point or a line lights, as Mesa's llvmpipe applies them,
// and how much of a pixel a smoothed one covers: the immediate-mode layer turns points and lines
// into quads by these rules, and the fragment shader's coverage is written from the same
// constants (CoverageGlsl).
#pragma once

#include <string>

namespace web {

// How far past a smoothed line's edges and ends its coverage fades to nothing, in pixels.
constexpr float kLineFade = 0.5f;
// The least coverage of a pixel a round point reaches, so that it is still written.
constexpr float kLeastPointCoverage = 1.0f / 255.0f;
// Mesa's llvmpipe draws a round point at least two pixels across, whatever its size.
constexpr float kLeastSmoothPointSize = 2.0f;
// The widest non-smooth line Mesa's llvmpipe draws (GL_ALIASED_LINE_WIDTH_RANGE is 1..255).
constexpr float kMaxLineWidth = 255.0f;

// The fragment coverage the shape of a vertex stands for (see DrawVertex in draw_backend.h), as
// the fragment shader computes it from the interpolated shape: 0 discards the fragment.
float CoverageOf(const float shape[4]);

// The same rule in GLSL ES 1.00 for the fragment shader: `float Coverage(vec4 shape)`, preceded
// by the constants it uses, each written from the C++ constant above so that it reads back as
// the same float.
std::string CoverageGlsl();

// Where the GL 1.1 rules put a line's quad: the four corners, in window coordinates, of a
// non-smooth line of the given width (x-major lines are widened vertically, y-major ones
// horizontally), in the order start-low, start-high, end-high, end-low of the minor axis.
struct WindowPoint {
  float x, y;
};
void WideLineCorners(WindowPoint start, WindowPoint end, float width, WindowPoint corners[4]);

// A non-smooth line's ends moved along its major axis to whole pixel edges, so that its quad
// covers the slices of that axis in which the GL diamond-exit rule lights a pixel (as Mesa's
// llvmpipe does): the start's and end's slices only when the line leaves a pixel's diamond
// there, every slice between. The ends slide along the line. False when no pixel is lit.
bool SnapLineEndsToPixels(WindowPoint& start, WindowPoint& end);

// The pixel square a non-smooth point of the given size covers under the GL 1.1 rules, as the
// window coordinates of its left, bottom, right and top edges.
struct PixelSquare {
  float left, bottom, right, top;
};
PixelSquare SquarePoint(float window_x, float window_y, float size);

}  // namespace web
