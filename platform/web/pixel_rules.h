// The GL 1.1 rules for which pixels a point or a line lights, as Mesa's llvmpipe applies them,
// how much of a pixel a smoothed one covers, and what GL keeps of a line and the colour it gives
// it along its length: the immediate-mode layer turns points and lines into quads by these rules,
// and the fragment shader's coverage is written from the same constants (CoverageGlsl). Each is a
// plain function of its arguments, so that it can be checked against GL's rules on its own.
#pragma once

#include <algorithm>
#include <optional>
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

// --- Lines: what GL keeps of one, its colour along it, and the quad that draws it.

// The part of a line that GL's near (z >= -w) and far (z <= w) clip planes keep, as parameters
// along the line in clip coordinates: 0 at its first vertex, 1 at its second. Nothing when they
// keep none of it. The viewport clips the rest.
struct LineSpan {
  float start, end;
};
std::optional<LineSpan> ClipLineToDepthRange(float first_z, float first_w, float second_z, float second_w);

// The colour GL gives a line at t along it in clip coordinates, where the colour follows the line
// linearly; under flat shading the second vertex's, the line's provoking vertex.
void LineColourAt(const float first[4], const float second[4], bool flat, float t, float colour[4]);

// 1/w along a line on the screen, from its start (s = 0) to its end (s = 1), in units of the
// start's: linear in s, as perspective makes it. Only the ratio of the ends' w matters, so a line
// whose ends lie at one depth from the eye keeps w = 1 exactly, and its corners their window
// coordinates bit for bit. Past the ends, where a line's quad reaches whole pixels, it is held
// above zero: a line running steeply towards the eye would otherwise meet w = infinity there.
struct LinePerspective {
  float ratio;  // the start's w over the end's
  float InverseAt(float s) const {
    if (ratio == 1.0f) return 1.0f;
    const float inverse = (1.0f - s) + s * ratio;
    return std::max(inverse, 0.5f * std::min(1.0f, ratio));
  }
  // How much of the end's colour GL gives the line at s on the screen, where it interpolates with
  // perspective (1/w and colour/w go linearly in window coordinates): a line running towards the
  // eye keeps its far colour over most of its length.
  float EndWeight(float s) const { return s * ratio / InverseAt(s); }
};

// A line's end in window coordinates, with its depth in normalised device coordinates (-1..1).
struct LineEnd {
  float x, y, z;
};

// A corner of a line's quad: where it is in window coordinates, its depth in normalised device
// coordinates, s its place along the line on the screen (0 at the start, 1 at the end, beyond
// them past the ends), and the shape its fragments are covered by (see DrawVertex in
// draw_backend.h) before it is scaled by the corner's w. The corners go start-low, start-high,
// end-high, end-low across the line.
struct LineCorner {
  float x, y, z, s;
  float shape[4];
};

// The quad of a smoothed line (GL_LINE_SMOOTH) of the given width (at least one pixel): the
// line's rectangle grown by the coverage's fade on every side, its corners at the ends' depths.
// False for a line of no length, which GL does not draw.
bool SmoothLineQuad(LineEnd start, LineEnd end, float width, LineCorner corners[4]);

// The quad of a non-smooth line: its width rounded to whole pixels (1 to kMaxLineWidth), its ends
// moved to the edges of the pixels the diamond-exit rule lights (SnapLineEndsToPixels), widened
// across its minor axis (WideLineCorners); a moved end takes the depth the line has there,
// clamped to the depth range, as the rasteriser interpolates it. Filled: every shape is 0. False
// when no pixel is lit.
bool WideLineQuad(LineEnd start, LineEnd end, float width, LineCorner corners[4]);

}  // namespace web
