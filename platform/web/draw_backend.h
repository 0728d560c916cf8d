// What the immediate-mode layer asks of whatever draws for it (WebGL in a page, a recorder in
// the tests): batches of triangles whose corners carry a colour and a shape, clears, and RGBA
// images written and read.
#pragma once

#include <GL/gl.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

namespace web {

// One corner of a triangle as the back end draws it. Every attribute is interpolated with
// perspective, as GL interpolates colours. shape, times gl_FragCoord.w (1/w), tells the fragment
// stage how much of the pixel the primitive covers (see CoverageOf in pixel_rules.h); a corner
// sends it times its own w, so that it goes linearly across the screen:
//   w == 0: filled, full coverage;
//   w > 0:  smoothed line: x = distance across from the line's centre, in pixels; y and z =
//           distances along from its first and from its last end (negative beyond them);
//           w = half the line's width;
//   w < 0:  round point: (x, y) = offset from its centre in pixels; -w = its radius, where
//           the coverage ends.
struct DrawVertex {
  float x, y, z, w;  // clip coordinates
  // The colour, clamped to 0..1 as GL clamps a vertex's colour. A line's quad reaches past the
  // line's ends to whole pixels, and its corners then carry the colour the line would have there,
  // which may lie outside 0..1: only so does each pixel centre get the line's own colour. The
  // fragment stage clamps.
  float r, g, b, a;
  float shape[4];
};

// What the back end must set for a draw; consecutive primitives with equal state share one.
struct DrawState {
  bool blend = false;
  GLenum blend_source = GL_ONE;
  GLenum blend_destination = GL_ZERO;
  bool depth_test = false;
  GLenum depth_function = GL_LESS;
  bool alpha_test = false;
  GLenum alpha_function = GL_ALWAYS;
  float alpha_reference = 0.0f;
  int viewport[4] = {0, 0, 0, 0};

  bool operator==(const DrawState& o) const {
    return blend == o.blend && blend_source == o.blend_source && blend_destination == o.blend_destination &&
           depth_test == o.depth_test && depth_function == o.depth_function && alpha_test == o.alpha_test &&
           alpha_function == o.alpha_function && alpha_reference == o.alpha_reference &&
           std::equal(std::begin(viewport), std::end(viewport), std::begin(o.viewport));
  }
  bool operator!=(const DrawState& other) const { return !(*this == other); }
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Triangles: each three indices name the corners of one.
  virtual void DrawTriangles(const DrawState& state, const std::vector<DrawVertex>& vertices,
                             const std::vector<std::uint32_t>& indices) = 0;
  virtual void Clear(GLbitfield mask, const float colour[4], float depth) = 0;
  // An RGBA image (bottom row first) with its lower-left corner at window (x, y) and depth z.
  virtual void DrawImage(const DrawState& state, int x, int y, float z, int width, int height,
                         const std::uint8_t* rgba) = 0;
  virtual void ReadImage(int x, int y, int width, int height, std::uint8_t* rgba) = 0;
};

}  // namespace web
