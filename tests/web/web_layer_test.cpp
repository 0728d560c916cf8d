// The browser platform's own GL layer, without a browser: how it keeps GL's matrices, how
// points and lines become quads, the colours each corner gets, which consecutive primitives share
// a draw, the state glPushAttrib keeps, the errors glGetError answers, the coverage shader's
// constants, and the page's clock. Expected values are worked out from
// the GL 1.1 and GLU formulas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <regex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "gl_matrix/gl_matrix.h"
#include "immediate_mode.h"
#include "pixel_rules.h"

namespace {

using web::DrawState;
using web::DrawVertex;
using web::ImmediateMode;
using gl_matrix::Matrix4;
using gl_matrix::Vec4;

// Records what the layer asks of WebGL.
class RecordingBackend : public web::Backend {
 public:
  struct Draw {
    DrawState state;
    std::vector<DrawVertex> vertices;
  };
  struct Image {
    int x, y, width, height;
  };
  // Each triangle's corners in turn, as WebGL reads them through the indices.
  void DrawTriangles(const DrawState& state, const std::vector<DrawVertex>& vertices,
                     const std::vector<std::uint32_t>& indices) override {
    EXPECT_EQ(indices.size() % 3, 0u);
    std::vector<DrawVertex> corners;
    for (std::uint32_t index : indices) corners.push_back(vertices.at(index));
    draws.push_back({state, corners});
    events.push_back("draw");
  }
  void Clear(GLbitfield, const float*, float) override { events.push_back("clear"); }
  void DrawImage(const DrawState&, int x, int y, float, int width, int height, const std::uint8_t*) override {
    images.push_back({x, y, width, height});
    events.push_back("image");
  }
  void ReadImage(int, int, int, int, std::uint8_t*) override { events.push_back("read"); }

  std::vector<Draw> draws;
  std::vector<Image> images;
  std::vector<std::string> events;
};

// A layer over a recording back end, with a 100 x 100 viewport and identity matrices, so that
// object x maps to window (x + 1) * 50.
class Layer : public ::testing::Test {
 protected:
  Layer() : gl(backend, [this](const std::string& message) { errors.push_back(message); }) {
    gl.Viewport(0, 0, 100, 100);
  }
  void OnePoint() {
    gl.Begin(GL_POINTS);
    gl.Vertex(0, 0, 0);
    gl.End();
  }
  static float WindowX(const DrawVertex& v) { return (v.x / v.w + 1.0f) * 50.0f; }
  static float WindowY(const DrawVertex& v) { return (v.y / v.w + 1.0f) * 50.0f; }
  static float Ndc(float window) { return window / 50.0f - 1.0f; }
  std::vector<DrawVertex> AllVertices() {
    gl.Flush();
    std::vector<DrawVertex> all;
    for (const auto& draw : backend.draws) all.insert(all.end(), draw.vertices.begin(), draw.vertices.end());
    return all;
  }

  RecordingBackend backend;
  std::vector<std::string> errors;
  ImmediateMode gl;
};

// What the GPU draws at the point (x, y) of normalised device coordinates from the triangles the
// layer sent, by the homogeneous form of clipping and perspective-correct interpolation: the
// point of a triangle, in clip coordinates, that projects there, b0 v0 + b1 v1 + b2 v2 with every
// b >= 0 and sum 1, is drawn if it lies in front of the near plane (z >= -w, so w > 0) and
// behind the far one; its colour is b0 c0 + b1 c1 + b2 c2, clamped. Red only; -1 where nothing is
// drawn.
struct Interpolated {
  bool drawn = false;
  double red = -1;
  double shape[4] = {};  // times gl_FragCoord.w, as the fragment stage reads it
};
Interpolated InterpolateAt(const std::vector<DrawVertex>& corners, double x, double y) {
  for (std::size_t t = 0; t + 2 < corners.size(); t += 3) {
    const DrawVertex* v[3] = {&corners[t], &corners[t + 1], &corners[t + 2]};
    // Rows: sum b (x_i - x w_i) = 0, sum b (y_i - y w_i) = 0, sum b = 1; Cramer's rule.
    double a[3][3];
    for (int i = 0; i < 3; ++i) {
      a[0][i] = v[i]->x - x * v[i]->w;
      a[1][i] = v[i]->y - y * v[i]->w;
      a[2][i] = 1;
    }
    auto det = [](const double m[3][3]) {
      return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
             m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    const double d = det(a);
    if (d == 0) continue;
    double b[3];
    for (int i = 0; i < 3; ++i) {
      double m[3][3];
      for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) m[r][c] = c == i ? (r == 2 ? 1 : 0) : a[r][c];
      }
      b[i] = det(m) / d;
    }
    if (b[0] < 0 || b[1] < 0 || b[2] < 0) continue;
    double w = 0, z = 0;
    Interpolated at;
    at.red = 0;
    for (int i = 0; i < 3; ++i) {
      w += b[i] * v[i]->w;
      z += b[i] * v[i]->z;
      at.red += b[i] * v[i]->r;
      for (int k = 0; k < 4; ++k) at.shape[k] += b[i] * v[i]->shape[k];
    }
    if (!(w > 0 && z >= -w && z <= w)) continue;
    at.drawn = true;
    at.red = std::clamp(at.red, 0.0, 1.0);
    for (double& value : at.shape) value /= w;
    return at;
  }
  return {};
}

double RedAt(const std::vector<DrawVertex>& corners, double x, double y) {
  return InterpolateAt(corners, x, y).red;
}

// --- Matrices -----------------------------------------------------------------------------

// GL's and GLU's matrices themselves are gl_matrix's, tested in tests/trace/gl_matrix_test.cpp.

TEST_F(Layer, MatricesMultiplyOnTheRightSoTheLastCallActsFirst) {
  // Translate by (0.5, 0, 0), then rotate 90 about z: (0.2, 0, 0) -> (0, 0.2, 0) -> (0.5, 0.2, 0).
  gl.MatrixMode(GL_MODELVIEW);
  gl.MultMatrix(gl_matrix::Translation(0.5f, 0, 0));
  gl.MultMatrix(gl_matrix::Rotation(90, 0, 0, 1));
  gl.Begin(GL_TRIANGLES);
  gl.Vertex(0.2f, 0, 0);
  gl.Vertex(0, 0, 0);
  gl.Vertex(0, 0.2f, 0);
  gl.End();
  const std::vector<DrawVertex> v = AllVertices();
  ASSERT_EQ(v.size(), 3u);
  EXPECT_NEAR(v[0].x, 0.5, 1e-6);
  EXPECT_NEAR(v[0].y, 0.2, 1e-6);
  EXPECT_NEAR(v[2].x, 0.3, 1e-6);  // (0, 0.2) turns to (-0.2, 0)
}

TEST_F(Layer, PushAndPopKeepEachStackApart) {
  gl.MatrixMode(GL_PROJECTION);
  gl.MultMatrix(gl_matrix::Scaling(2, 2, 2));
  gl.MatrixMode(GL_MODELVIEW);
  gl.PushMatrix();
  gl.MultMatrix(gl_matrix::Translation(1, 2, 3));
  EXPECT_EQ(gl.CurrentMatrix(GL_MODELVIEW).m[12], 1.0f);
  gl.PopMatrix();
  EXPECT_EQ(gl.CurrentMatrix(GL_MODELVIEW).m[12], 0.0f);
  EXPECT_EQ(gl.CurrentMatrix(GL_PROJECTION).m[0], 2.0f);
  EXPECT_TRUE(errors.empty());
  gl.PopMatrix();  // the last matrix cannot go
  EXPECT_EQ(errors.size(), 1u);
}

// --- Colours -------------------------------------------------------------------------------

TEST_F(Layer, AColourSetOnceAppliesToEveryVertexAfterIt) {
  // One colour before each quad's four corners, as the growing-squares effects send them.
  gl.Begin(GL_QUADS);
  gl.Color(1, 0, 0, 1);
  for (float x : {0.0f, 0.1f, 0.1f, 0.0f}) gl.Vertex(x, 0, 0);
  gl.Color(0, 0.5f, 0, 1);
  for (float x : {0.5f, 0.6f, 0.6f, 0.5f}) gl.Vertex(x, 0, 0);
  gl.End();
  const std::vector<DrawVertex> v = AllVertices();
  ASSERT_EQ(v.size(), 12u);  // two triangles a quad
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(v[i].r, i < 6 ? 1.0f : 0.0f) << i;
    EXPECT_EQ(v[i].g, i < 6 ? 0.0f : 0.5f) << i;
  }
}

TEST_F(Layer, ColoursAreClampedLikeGl) {
  gl.Color(2.0f, -1.0f, 0.5f, 1);
  OnePoint();
  const std::vector<DrawVertex> v = AllVertices();
  ASSERT_EQ(v.size(), 6u);
  EXPECT_EQ(v[0].r, 1.0f);
  EXPECT_EQ(v[0].g, 0.0f);
  EXPECT_EQ(v[0].b, 0.5f);
  EXPECT_EQ(v[0].a, 1.0f);
}

TEST_F(Layer, FlatShadingTakesThePrimitivesProvokingVertex) {
  // GL: the last vertex of a triangle, a quad or a line; smooth shading keeps each vertex's own.
  struct Case {
    GLenum mode;
    int vertices;
  };
  for (const Case c : {Case{GL_TRIANGLES, 3}, Case{GL_QUADS, 4}, Case{GL_LINES, 2}}) {
    for (GLenum shading : {GL_FLAT, GL_SMOOTH}) {
      backend.draws.clear();
      gl.ShadeModel(shading);
      gl.Begin(c.mode);
      for (int i = 0; i < c.vertices; ++i) {
        gl.Color(0, 0, (i + 1) / 10.0f, 1);
        gl.Vertex(0.1f * i, 0.05f * i * i, 0);
      }
      gl.End();
      const std::vector<DrawVertex> v = AllVertices();
      ASSERT_FALSE(v.empty());
      const float last = c.vertices / 10.0f;
      bool all_last = true;
      for (const DrawVertex& vertex : v) all_last = all_last && vertex.b == last;
      EXPECT_EQ(all_last, shading == GL_FLAT) << "mode " << c.mode;
    }
  }
}

// --- Points and lines -----------------------------------------------------------------------

TEST(WebRaster, SquarePointsCoverThePixelsGlRasterises) {
  struct Case {
    float x, y, size;
    web::PixelSquare expected;
  };
  // Odd sizes centre on the pixel the point is in; even sizes on the nearest pixel corner; the
  // size rounds to a whole number of pixels, at least one.
  const Case cases[] = {{10.3f, 20.9f, 3, {9, 19, 12, 22}},  {10.3f, 20.6f, 2, {9, 20, 11, 22}},
                        {10.3f, 20.6f, 1, {10, 20, 11, 21}}, {10.3f, 20.6f, 0.3f, {10, 20, 11, 21}},
                        {10.5f, 10.5f, 2.5f, {9, 9, 12, 12}}, {7.7f, 7.2f, 4, {6, 5, 10, 9}}};
  for (const Case& c : cases) {
    const web::PixelSquare square = web::SquarePoint(c.x, c.y, c.size);
    EXPECT_EQ(square.left, c.expected.left) << c.size;
    EXPECT_EQ(square.bottom, c.expected.bottom) << c.size;
    EXPECT_EQ(square.right, c.expected.right) << c.size;
    EXPECT_EQ(square.top, c.expected.top) << c.size;
  }
}

TEST(WebRaster, WideLinesWidenAcrossTheirMinorAxis) {
  web::WindowPoint corners[4];
  // x-major: widened vertically by half the width each way.
  web::WideLineCorners({0, 0}, {10, 2}, 3, corners);
  EXPECT_EQ(corners[0].x, 0); EXPECT_EQ(corners[0].y, -1.5f);
  EXPECT_EQ(corners[1].x, 0); EXPECT_EQ(corners[1].y, 1.5f);
  EXPECT_EQ(corners[2].x, 10); EXPECT_EQ(corners[2].y, 3.5f);
  EXPECT_EQ(corners[3].x, 10); EXPECT_EQ(corners[3].y, 0.5f);
  // y-major: widened horizontally.
  web::WideLineCorners({0, 0}, {-2, 10}, 5, corners);
  EXPECT_EQ(corners[0].x, -2.5f); EXPECT_EQ(corners[0].y, 0);
  EXPECT_EQ(corners[2].x, 0.5f); EXPECT_EQ(corners[2].y, 10);
  // A diagonal counts as x-major.
  web::WideLineCorners({0, 0}, {4, -4}, 1, corners);
  EXPECT_EQ(corners[1].x, 0); EXPECT_EQ(corners[1].y, 0.5f);
}

TEST(WebRaster, LineEndsMoveToTheEdgesOfThePixelsTheDiamondExitRuleLights) {
  struct Case {
    web::WindowPoint start, end;
    bool lit;
    web::WindowPoint expected_start, expected_end;
  };
  // A pixel is lit when the line leaves the diamond |dx| + |dy| < 1/2 around its centre.
  const Case cases[] = {
      // Starts and ends inside pixel 20's diamond: it never leaves it, nothing is lit.
      {{20.3f, 10.5f}, {20.6f, 10.5f}, false, {}, {}},
      // Leaves pixel 20's diamond and ends inside pixel 21's: pixel 20 only, a whole pixel long.
      {{20.9f, 10.5f}, {21.1f, 10.5f}, true, {20, 10.5f}, {21, 10.5f}},
      // The same leftwards: pixel 21 only, so the quad runs from its right edge to its left one.
      {{21.1f, 10.5f}, {20.9f, 10.5f}, true, {22, 10.5f}, {21, 10.5f}},
      // Centre to centre: the start's pixel is lit, the end's is not.
      {{20.5f, 10.5f}, {30.5f, 10.5f}, true, {20, 10.5f}, {30, 10.5f}},
      {{30.5f, 10.5f}, {20.5f, 10.5f}, true, {31, 10.5f}, {21, 10.5f}},
      // y-major, from pixel corner to pixel corner: rows 20 to 29.
      {{10.5f, 20}, {10.5f, 30}, true, {10.5f, 20}, {10.5f, 30}},
      // A slope of 1 (x-major): the ends slide along the line, so the minor axis moves with them.
      {{20.9f, 10.5f}, {21.1f, 10.7f}, true, {20, 9.6f}, {21, 10.6f}},
  };
  for (const Case& c : cases) {
    web::WindowPoint start = c.start, end = c.end;
    ASSERT_EQ(web::SnapLineEndsToPixels(start, end), c.lit) << c.start.x << " " << c.end.x;
    if (!c.lit) continue;
    EXPECT_NEAR(start.x, c.expected_start.x, 1e-4) << c.start.x;
    EXPECT_NEAR(start.y, c.expected_start.y, 1e-4) << c.start.x;
    EXPECT_NEAR(end.x, c.expected_end.x, 1e-4) << c.start.x;
    EXPECT_NEAR(end.y, c.expected_end.y, 1e-4) << c.start.x;
  }
}

TEST(WebRaster, CoverageFadesOverHalfAPixelAtLineEdgesAndOverAPixelInsideRoundPointRims) {
  struct Case {
    float shape[4];
    float expected;
  };
  const Case cases[] = {
      {{0, 5, 5, 1.5f}, 1},         // on a 3-wide line's centre
      {{1.75f, 5, 5, 1.5f}, 0.25f},  // 1.75 across: 1.5 + 0.5 - 1.75
      {{2.0f, 5, 5, 1.5f}, 0},      // at the fade's end
      {{0, -0.25f, 5, 0.5f}, 0.25f},  // a quarter pixel before the start
      {{0, 5, 0.25f, 0.5f}, 0.75f},   // a quarter pixel from the end
      {{0, 0, 0, 0}, 1},            // filled
      {{0.6f, 0.8f, 0, -2}, 1},     // a pixel inside a radius-2 point's rim
      {{1.2f, 1.6f, 0, -2}, 1.0f / 255},  // on the rim: still written, at the least coverage
      {{1.21f, 1.6f, 0, -2}, 0},    // just beyond it
      {{0, -1.5f, 0, -2}, 0.5f},    // half a pixel inside it
      {{0.1f, 0.1f, 0, -0.1f}, 0},  // beyond a tiny point's radius
  };
  for (const Case& c : cases) EXPECT_NEAR(web::CoverageOf(c.shape), c.expected, 1e-5) << c.shape[0];
}

TEST(WebLineRules, TheNearAndFarPlanesKeepThePartOfALineBetweenThem) {
  struct Case {
    const char* what;
    float first_z, first_w, second_z, second_w;
    bool kept;
    float start, end;  // along the line in clip coordinates
  };
  // A plane cuts where the distance to it, z + w (near) or w - z (far), goes linearly from a at
  // the first vertex to b at the second and passes 0: t = a / (a - b).
  const Case cases[] = {
      {"between the planes", -0.5f, 1, 0.5f, 1, true, 0, 1},
      {"on the near plane", -1, 1, 0, 1, true, 0, 1},
      // Near distances -2 and 1: cut at 2/3.
      {"from behind the near plane", -3, 1, 0, 1, true, 2.0f / 3, 1},
      // Far distances 1 and -2: cut at 1/3.
      {"out through the far plane", 0, 1, 3, 1, true, 0, 1.0f / 3},
      {"through both", -3, 1, 3, 1, true, 1.0f / 3, 2.0f / 3},
      // Near distances -1 and 4 as w grows from 1 to 3: cut at 1/5.
      {"towards a larger w", -2, 1, 1, 3, true, 0.2f, 1},
      {"wholly behind the near plane", -2, 1, -3, 1, false, 0, 0},
      {"wholly beyond the far plane", 2, 1, 5, 1, false, 0, 0},
      // Behind the eye: the near plane keeps from 2/3 on (distances -4, 2), the far one up to
      // 1/3 (distances 2, -4), so nothing.
      {"behind the eye", -3, -1, 3, -1, false, 0, 0},
  };
  for (const Case& c : cases) {
    const std::optional<web::LineSpan> kept = web::ClipLineToDepthRange(c.first_z, c.first_w, c.second_z, c.second_w);
    ASSERT_EQ(kept.has_value(), c.kept) << c.what;
    if (!kept) continue;
    EXPECT_NEAR(kept->start, c.start, 1e-6) << c.what;
    EXPECT_NEAR(kept->end, c.end, 1e-6) << c.what;
  }
}

TEST(WebLineRules, ALinesColourFollowsItInClipCoordinatesOrIsItsSecondVertexsWhenFlat) {
  const float first[4] = {1, 0, 0, 1}, second[4] = {0, 0.5f, 1, 0};
  float colour[4];
  web::LineColourAt(first, second, false, 0.25f, colour);
  EXPECT_FLOAT_EQ(colour[0], 0.75f);
  EXPECT_FLOAT_EQ(colour[1], 0.125f);
  EXPECT_FLOAT_EQ(colour[2], 0.25f);
  EXPECT_FLOAT_EQ(colour[3], 0.75f);
  for (float t : {0.0f, 0.25f, 1.0f}) {
    web::LineColourAt(first, second, true, t, colour);
    EXPECT_TRUE(std::equal(colour, colour + 4, second)) << t;
  }
}

TEST(WebLineRules, OnTheScreenTheColourGoesWithPerspective) {
  // GL's rule: at s on the screen between ends with clip w0 and w1, the end's weight is
  // (s / w1) / ((1 - s) / w0 + s / w1), and 1/w is (1 - s) / w0 + s / w1, here in units of 1/w0.
  struct Case {
    float w0, w1, s;
  };
  const Case cases[] = {{1, 1, 0.3f}, {1, 3, 0.5f}, {1, 3, 0.9f}, {4, 1, 0.25f}, {2, 5, 0}, {2, 5, 1}};
  for (const Case& c : cases) {
    const web::LinePerspective perspective{c.w0 / c.w1};
    const double inverse = (1 - c.s) / double(c.w0) + c.s / double(c.w1);
    EXPECT_NEAR(perspective.InverseAt(c.s), inverse * c.w0, 1e-6) << c.w0 << " " << c.w1 << " " << c.s;
    EXPECT_NEAR(perspective.EndWeight(c.s), c.s / double(c.w1) / inverse, 1e-6) << c.w0 << " " << c.w1 << " " << c.s;
  }
  // From w 1 to 3 the screen's midpoint shows a quarter of the way in colour: (1/6) / (2/3).
  EXPECT_NEAR(web::LinePerspective{1.0f / 3}.EndWeight(0.5f), 0.25, 1e-6);
  // Equal w: the screen is linear, exactly.
  EXPECT_EQ(web::LinePerspective{1}.EndWeight(0.3f), 0.3f);
  // Past an end 1/w is held at half the smaller end's, in units of the start's, never at or
  // below zero: (1 - s) + s w0/w1 would be 2 - 3 = -1 at s = -1 from w 3 to 1, and -1/3 at
  // s = 2 from w 1 to 3.
  EXPECT_FLOAT_EQ(web::LinePerspective{3}.InverseAt(-1), 0.5f);
  EXPECT_FLOAT_EQ(web::LinePerspective{1.0f / 3}.InverseAt(2), 0.5f / 3);
}

TEST(WebLineRules, ASmoothLinesQuadReachesItsFadeBeyondItsEdgesAndEnds) {
  web::LineCorner quad[4];
  // Horizontal, 20 long and 3 wide: 1.5 each side plus the half-pixel fade, half a pixel past
  // each end; shape = (across, from the start, from the end, half the width).
  ASSERT_TRUE(web::SmoothLineQuad({10, 20, 0.2f}, {30, 20, -0.4f}, 3, quad));
  const web::LineCorner horizontal[4] = {{9.5f, 18, 0.2f, -0.025f, {-2, -0.5f, 20.5f, 1.5f}},
                                         {9.5f, 22, 0.2f, -0.025f, {2, -0.5f, 20.5f, 1.5f}},
                                         {30.5f, 22, -0.4f, 1.025f, {2, 20.5f, -0.5f, 1.5f}},
                                         {30.5f, 18, -0.4f, 1.025f, {-2, 20.5f, -0.5f, 1.5f}}};
  // From (0, 0) to (3, 4), 5 long, 0.5 wide drawn 1 wide: along (0.6, 0.8), across (-0.8, 0.6),
  // each corner half a pixel along and 1 across from its end.
  const web::LineCorner diagonal[4] = {{0.5f, -1, 0, -0.1f, {-1, -0.5f, 5.5f, 0.5f}},
                                       {-1.1f, 0.2f, 0, -0.1f, {1, -0.5f, 5.5f, 0.5f}},
                                       {2.5f, 5, 0, 1.1f, {1, 5.5f, -0.5f, 0.5f}},
                                       {4.1f, 3.8f, 0, 1.1f, {-1, 5.5f, -0.5f, 0.5f}}};
  for (const auto& [expected, start, end, width] :
       {std::tuple{horizontal, web::LineEnd{10, 20, 0.2f}, web::LineEnd{30, 20, -0.4f}, 3.0f},
        std::tuple{diagonal, web::LineEnd{0, 0, 0}, web::LineEnd{3, 4, 0}, 0.5f}}) {
    ASSERT_TRUE(web::SmoothLineQuad(start, end, width, quad));
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(std::to_string(end.x) + " corner " + std::to_string(i));
      EXPECT_NEAR(quad[i].x, expected[i].x, 1e-5);
      EXPECT_NEAR(quad[i].y, expected[i].y, 1e-5);
      EXPECT_EQ(quad[i].z, expected[i].z);
      EXPECT_NEAR(quad[i].s, expected[i].s, 1e-6);
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(quad[i].shape[k], expected[i].shape[k], 1e-5) << k;
    }
  }
  EXPECT_FALSE(web::SmoothLineQuad({10, 20, 0}, {10, 20, 0.5f}, 3, quad));  // no length: not drawn
}

TEST(WebLineRules, ANonSmoothLinesQuadCoversThePixelsItLightsAtItsRoundedWidth) {
  struct Case {
    const char* what;
    web::LineEnd start, end;
    float width;
    web::LineCorner expected[4];  // filled: shape 0
  };
  const Case cases[] = {
      // Pixel centre to pixel centre: columns 10 to 14 are lit, so x runs 10..15, s -0.1..0.9
      // of the 5-pixel run; 2.5 rounds to 3 rows, 20.5 +- 1.5; depth 0 to 0.5 at those s.
      {"x-major", {10.5f, 20.5f, 0}, {15.5f, 20.5f, 0.5f}, 2.5f,
       {{10, 19, -0.05f, -0.1f, {}}, {10, 22, -0.05f, -0.1f, {}}, {15, 22, 0.45f, 0.9f, {}}, {15, 19, 0.45f, 0.9f, {}}}},
      // Downwards: rows 30 to 21 are lit, so y runs from 31 to 21 (s -0.05..0.95 of the run of
      // -10); 1.2 rounds to 1 column, 40.5 +- 0.5; depth -0.2 + s.
      {"y-major, downwards", {40.5f, 30.5f, -0.2f}, {40.5f, 20.5f, 0.8f}, 1.2f,
       {{40, 31, -0.25f, -0.05f, {}}, {41, 31, -0.25f, -0.05f, {}}, {41, 21, 0.75f, 0.95f, {}}, {40, 21, 0.75f, 0.95f, {}}}},
      // Depth -1 to 1: at s = -0.1 the line's depth would be -1.2, clamped to the range. Wider
      // than 255 is drawn 255 wide.
      {"depth clamped, width capped", {10.5f, 20.5f, -1}, {15.5f, 20.5f, 1}, 1000,
       {{10, -107, -1, -0.1f, {}}, {10, 148, -1, -0.1f, {}}, {15, 148, 0.8f, 0.9f, {}}, {15, -107, 0.8f, 0.9f, {}}}},
  };
  for (const Case& c : cases) {
    web::LineCorner quad[4];
    ASSERT_TRUE(web::WideLineQuad(c.start, c.end, c.width, quad)) << c.what;
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(std::string(c.what) + " corner " + std::to_string(i));
      EXPECT_NEAR(quad[i].x, c.expected[i].x, 1e-4);
      EXPECT_NEAR(quad[i].y, c.expected[i].y, 1e-4);
      EXPECT_NEAR(quad[i].z, c.expected[i].z, 1e-5);
      EXPECT_NEAR(quad[i].s, c.expected[i].s, 1e-5);
      for (float shape : quad[i].shape) EXPECT_EQ(shape, 0.0f);
    }
  }
  // Within one pixel's diamond from start to end: no pixel is lit.
  web::LineCorner quad[4];
  EXPECT_FALSE(web::WideLineQuad({20.3f, 10.5f, 0}, {20.6f, 10.5f, 0}, 3, quad));
}

TEST_F(Layer, APointBecomesTheSquareOfPixelsItCovers) {
  gl.PointSize(3);
  gl.Begin(GL_POINTS);
  gl.Vertex(Ndc(40.2f), Ndc(60.7f), 0);
  gl.End();
  const std::vector<DrawVertex> v = AllVertices();
  ASSERT_EQ(v.size(), 6u);
  float left = 1e9, right = -1e9, bottom = 1e9, top = -1e9;
  for (const DrawVertex& vertex : v) {
    left = std::min(left, WindowX(vertex)), right = std::max(right, WindowX(vertex));
    bottom = std::min(bottom, WindowY(vertex)), top = std::max(top, WindowY(vertex));
    EXPECT_EQ(vertex.shape[3], 0.0f);  // filled
  }
  EXPECT_NEAR(left, 39, 1e-4); EXPECT_NEAR(right, 42, 1e-4);
  EXPECT_NEAR(bottom, 59, 1e-4); EXPECT_NEAR(top, 62, 1e-4);
}

TEST_F(Layer, ASmoothPointIsRoundWithItsOwnSizeAndAtLeastTwoPixelsAcross) {
  gl.Enable(GL_POINT_SMOOTH, true);
  for (float size : {1.5f, 3.0f, 0.2f}) {
    gl.PointSize(size);
    gl.Begin(GL_POINTS);
    gl.Vertex(0, 0, 0);
    gl.End();
  }
  const std::vector<DrawVertex> v = AllVertices();
  ASSERT_EQ(v.size(), 18u);
  EXPECT_EQ(v[0].shape[3], -1.0f);  // 1.5 is drawn 2 across
  EXPECT_EQ(v[6].shape[3], -1.5f);
  EXPECT_EQ(v[12].shape[3], -1.0f);  // so is 0.2: a pixel-sized dot still lights its pixels
  // The quad reaches the radius, and the shape holds the offset from the centre.
  EXPECT_NEAR(WindowX(v[6]) - 50, -1.5f, 1e-4);
  EXPECT_NEAR(v[6].shape[0], -1.5f, 1e-6);
  EXPECT_NEAR(WindowY(v[7]) - 50, 1.5f, 1e-4);
  EXPECT_NEAR(v[7].shape[1], 1.5f, 1e-6);
}

TEST_F(Layer, PointsOutsideTheClipVolumeAreDropped) {
  gl.Begin(GL_POINTS);
  gl.Vertex(1.01f, 0, 0);
  gl.Vertex(0, 0, -1.5f);
  gl.Vertex(0.99f, -0.99f, 0.99f);
  gl.End();
  EXPECT_EQ(AllVertices().size(), 6u);
}

TEST_F(Layer, AWideLineIsAQuadOfItsGlWidth) {
  gl.LineWidth(3);
  gl.Color(1, 1, 1, 1);
  gl.Begin(GL_LINES);
  gl.Vertex(Ndc(10), Ndc(10), 0);
  gl.Color(0, 0, 0, 1);
  gl.Vertex(Ndc(50), Ndc(20), 0);
  gl.End();
  const std::vector<DrawVertex> v = AllVertices();
  ASSERT_EQ(v.size(), 6u);
  web::WindowPoint corners[4];
  web::WideLineCorners({10, 10}, {50, 20}, 3, corners);
  const int corner_of_vertex[6] = {0, 1, 2, 0, 2, 3};
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(WindowX(v[i]), corners[corner_of_vertex[i]].x, 1e-4);
    EXPECT_NEAR(WindowY(v[i]), corners[corner_of_vertex[i]].y, 1e-4);
    EXPECT_EQ(v[i].r, corner_of_vertex[i] < 2 ? 1.0f : 0.0f);  // each end keeps its own colour
  }
}

TEST_F(Layer, NonSmoothWidthsRoundToWholePixelsAndSmoothOnesDoNot) {
  gl.LineWidth(2.6f);
  gl.Begin(GL_LINES);
  gl.Vertex(Ndc(10), Ndc(10), 0);
  gl.Vertex(Ndc(50), Ndc(10), 0);
  gl.End();
  gl.Enable(GL_LINE_SMOOTH, true);
  gl.Begin(GL_LINES);
  gl.Vertex(Ndc(10), Ndc(10), 0);
  gl.Vertex(Ndc(50), Ndc(10), 0);
  gl.End();
  const std::vector<DrawVertex> v = AllVertices();
  ASSERT_EQ(v.size(), 12u);
  EXPECT_NEAR(WindowY(v[1]) - WindowY(v[0]), 3, 1e-4);
  // Smooth: half of 2.6 plus the half-pixel fade each side, and half a pixel past each end.
  EXPECT_EQ(v[6].shape[3], 1.3f);
  EXPECT_NEAR(std::fabs(WindowY(v[6]) - 10), 1.8f, 1e-4);
  EXPECT_NEAR(WindowX(v[6]), 9.5f, 1e-4);
  EXPECT_NEAR(v[6].shape[1], -0.5f, 1e-5);
  EXPECT_NEAR(v[6].shape[2], 40.5f, 1e-4);
}

TEST_F(Layer, AWideLineShorterThanAPixelStillLightsAPixelOfItsWholeWidth) {
  // A 0.2-pixel streak, widened to 31: one column of 31 pixels, each side's colour the one the
  // lengthened line has there (white to black over x = 20.9..21.1: 1 + 0.9 / 0.2 = 5.5 at
  // x = 20, 0.5 at x = 21; the fragment stage clamps). Widths above 255 are drawn 255 wide.
  gl.LineWidth(31);
  gl.Color(1, 1, 1, 1);
  gl.Begin(GL_LINES);
  gl.Vertex(Ndc(20.9f), Ndc(50.5f), 0);
  gl.Color(0, 0, 0, 1);
  gl.Vertex(Ndc(21.1f), Ndc(50.5f), 0);
  gl.End();
  gl.LineWidth(1000);
  gl.Begin(GL_LINES);
  gl.Vertex(Ndc(20.5f), Ndc(50.5f), 0);
  gl.Vertex(Ndc(30.5f), Ndc(50.5f), 0);
  gl.End();
  const std::vector<DrawVertex> v = AllVertices();
  ASSERT_EQ(v.size(), 12u);
  EXPECT_NEAR(WindowX(v[0]), 20, 1e-4);
  EXPECT_NEAR(WindowX(v[2]), 21, 1e-4);
  EXPECT_NEAR(WindowY(v[1]) - WindowY(v[0]), 31, 1e-3);
  EXPECT_NEAR(v[0].r, 5.5f, 1e-4);
  EXPECT_NEAR(v[2].r, 0.5f, 1e-4);
  EXPECT_NEAR(WindowY(v[7]) - WindowY(v[6]), 255, 1e-2);
}

TEST_F(Layer, StripsAndLoopsJoinTheirVertices) {
  struct Case {
    GLenum mode;
    int vertices;
    std::size_t segments;
  };
  for (const Case c : {Case{GL_LINE_STRIP, 4, 3}, Case{GL_LINE_LOOP, 4, 4}, Case{GL_LINES, 5, 2},
                       Case{GL_LINE_LOOP, 1, 0}}) {
    backend.draws.clear();
    gl.Begin(c.mode);
    for (int i = 0; i < c.vertices; ++i) gl.Vertex(0.1f * i, i % 2 ? 0.2f : 0.0f, 0);
    gl.End();
    EXPECT_EQ(AllVertices().size(), 6 * c.segments) << c.mode;
  }
}

TEST_F(Layer, LinesAreClippedAtTheNearPlaneBeforeTheyAreWidened) {
  // Perspective with near 1: a line from in front of the eye to behind it is cut at the near
  // plane, where its depth is -1; a line wholly behind the eye is not drawn.
  gl.MatrixMode(GL_PROJECTION);
  gl.Perspective(90, 1, 1, 100);
  gl.MatrixMode(GL_MODELVIEW);
  gl.Begin(GL_LINES);
  gl.Vertex(0, 0, -5);
  gl.Vertex(1, 0, 5);
  gl.Vertex(0, 0, 2);
  gl.Vertex(0, 1, 3);
  gl.End();
  const std::vector<DrawVertex> v = AllVertices();
  ASSERT_EQ(v.size(), 6u);
  for (const DrawVertex& vertex : v) {
    EXPECT_GT(vertex.w, 0.0f);
    EXPECT_GE(vertex.z / vertex.w, -1.0f - 1e-5f);
    EXPECT_LE(vertex.z / vertex.w, 1.0f);
  }
  EXPECT_NEAR(v[2].z / v[2].w, -1.0f, 1e-5);  // the clipped end lies on the near plane
}

TEST_F(Layer, AShortWideLineHasTheLinesOwnColourAtThePixelCentreItLights) {
  // GL gives a fragment the colour the line has at the pixel centre, as far along as the centre
  // lies on the major axis. The quad reaches out to whole pixels, so its corners must carry the
  // colour the line has there even beyond 0..1.
  struct Case {
    const char* what;
    float from[2], to[2];  // window coordinates
    float width;
    double expected;  // red at the centre of the pixel that (from) lies in
  };
  const Case cases[] = {
      // Red 1 to 0 from y = 40.2 to 40.9 (y-major): at y = 40.5, 1 - 0.3 / 0.7.
      {"a 0.7-pixel streak", {50.5f, 40.2f}, {50.7f, 40.9f}, 5, 4.0 / 7},
      // effet_r9 at frame 540: a tail 0.25 pixel long under a 31-pixel width, from
      // (136.8004, 136.3790) to (137.0412, 136.6275); y-major, so at y = 136.5:
      // 1 - (136.5 - 136.3790) / (136.6275 - 136.3790) = 0.51308 of the head's red.
      {"effet_r9's streak", {136.8004f, 136.3790f}, {137.0412f, 136.6275f}, 30.555f, 0.51308},
  };
  gl.Viewport(0, 0, 300, 300);
  for (const Case& c : cases) {
    backend.draws.clear();
    gl.LineWidth(c.width);
    gl.Begin(GL_LINES);
    gl.Color(1, 0, 0, 1);
    gl.Vertex(c.from[0] / 150 - 1, c.from[1] / 150 - 1, 0);
    gl.Color(0, 0, 0, 1);
    gl.Vertex(c.to[0] / 150 - 1, c.to[1] / 150 - 1, 0);
    gl.End();
    const double centre_x = std::floor(c.from[0]) + 0.5, centre_y = std::floor(c.from[1]) + 0.5;
    EXPECT_NEAR(RedAt(AllVertices(), centre_x / 150 - 1, centre_y / 150 - 1), c.expected, 1e-3) << c.what;
  }
}

TEST_F(Layer, WideAndSmoothLinesRunningAwayKeepTheirColourWithPerspectiveAsGlDoes) {
  // Clip w is the object's z: a line from (-1, 0) at z = 2 to (8, 0) at z = 10 runs on the screen
  // from x = -0.5 to 0.8, away from the eye, red 1 to 0. The screen's midpoint, x = 0.15, shows the
  // point a sixth of the way along in space ((0.5, 0) at z = 10/3: 0.5 / (10/3) = 0.15), so
  // its red is 5/6, not the half a flat interpolation on the screen would give.
  Matrix4 w_is_z;
  w_is_z.m[0] = w_is_z.m[5] = 1;
  w_is_z.m[11] = 1;  // w = z
  for (bool smooth : {false, true}) {
    SCOPED_TRACE(smooth ? "smooth line" : "wide line");
    backend.draws.clear();
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadIdentity();
    gl.MultMatrix(w_is_z);
    gl.Enable(GL_LINE_SMOOTH, smooth);
    gl.LineWidth(3);
    gl.Begin(GL_LINES);
    gl.Color(1, 0, 0, 1);
    gl.Vertex(-1, 0, 2);
    gl.Color(0, 0, 0, 1);
    gl.Vertex(8, 0, 10);
    gl.End();
    const Interpolated middle = InterpolateAt(AllVertices(), 0.15, 0);
    ASSERT_TRUE(middle.drawn);
    EXPECT_NEAR(middle.red, 5.0 / 6, 1e-5);
    if (smooth) {
      // The distances the coverage is worked out from go linearly on the screen: the middle of
      // a 65-pixel line is 32.5 pixels from each end and on its centre line.
      EXPECT_NEAR(middle.shape[0], 0, 1e-3);
      EXPECT_NEAR(middle.shape[1], 32.5, 1e-3);
      EXPECT_NEAR(middle.shape[2], 32.5, 1e-3);
      EXPECT_NEAR(middle.shape[3], 1.5, 1e-4);
    }
  }
}

// A perspective whose clip w is the object's z and whose near plane is z = 1: (x, y, z) goes to
// clip coordinates (x, y, z - 2, z), so the far plane is never reached.
Matrix4 NearPlaneAtOne() {
  Matrix4 m;
  m.m[0] = m.m[5] = m.m[10] = 1;
  m.m[11] = 1;   // w = z
  m.m[14] = -2;  // z' = z - 2
  return m;
}

TEST_F(Layer, AQuadCrossingTheNearPlaneIsSplitOnTheDiagonalFromItsSecondCornerToItsFourth) {
  // A twisted quad as effet_r11 strings them, bright heads (0 and 2) and black tails (1 and 3),
  // with corners 0 and 1 on the eye's plane (w = 0) and 2 and 3 at w = 3. Split as Mesa splits a
  // quad, on the diagonal 1-3, the point of clip space that lands at (0, 0.2) is
  // (2/7) v1 + (3/14) v2 + (1/2) v3:
  //   x: 2/7 + 3/14 - 1/2 = 0;  y - 0.2 w: -2/7 + 0.4 (3/14 + 1/2) = 0;  w = 3 (3/14 + 1/2) > 0;
  // so its red is that of v2 alone, 3/14. Split on the diagonal 0-2, the near plane would cut
  // that diagonal between two heads and the same point would be 11/14 red.
  gl.MatrixMode(GL_PROJECTION);
  gl.MultMatrix(NearPlaneAtOne());
  gl.MatrixMode(GL_MODELVIEW);
  gl.Begin(GL_QUADS);
  gl.Color(1, 0, 0, 1);
  gl.Vertex(-1, -1, 0);
  gl.Color(0, 0, 0, 1);
  gl.Vertex(1, -1, 0);
  gl.Color(1, 0, 0, 1);
  gl.Vertex(1, 1, 3);
  gl.Color(0, 0, 0, 1);
  gl.Vertex(-1, 1, 3);
  gl.End();
  EXPECT_NEAR(RedAt(AllVertices(), 0, 0.2), 3.0 / 14, 1e-5);
}

TEST_F(Layer, AQuadIsSplitOnTheDiagonalMesaChoosesForItsGlBegin) {
  // The square (-0.5, -0.5), (0.5, -0.5), (0.5, 0.5), (-0.5, 0.5), red 1, 0, 1, 0. Mesa splits
  // it on the diagonal 0-2 while every corner of the glBegin/glEnd lies inside the clip volume:
  // (0.3, -0.1) = 0.2 v0 + 0.4 v1 + 0.4 v2, red 0.6. With one corner outside (here a second
  // quad off the window) it splits every quad on 1-3: (0.3, -0.1) = 0.6 v1 + 0.2 v2 + 0.2 v3,
  // red 0.2.
  for (const bool one_outside : {false, true}) {
    backend.draws.clear();
    gl.Begin(GL_QUADS);
    const float square[4][3] = {{-0.5f, -0.5f, 1}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 1}, {-0.5f, 0.5f, 0}};
    for (const auto& corner : square) {
      gl.Color(corner[2], 0, 0, 1);
      gl.Vertex(corner[0], corner[1], 0);
    }
    if (one_outside) {
      for (float y : {0.0f, 0.1f, 0.2f, 0.3f}) gl.Vertex(1.5f, y, 0);
    }
    gl.End();
    EXPECT_NEAR(RedAt(AllVertices(), 0.3, -0.1), one_outside ? 0.2 : 0.6, 1e-6) << one_outside;
  }
}

TEST_F(Layer, TrianglesAreCutAtTheNearPlaneBeforeTheGpuSeesThem) {
  // The quad above, cut as GL clips, in clip coordinates: no corner sent lies behind the near
  // plane, so no WebGL implementation meets w <= 0. The cuts lie on the near plane (z = 1 in
  // object space, so w = 1), with the colour the edge has there: on 3-0, two thirds of the way
  // from the tail at z = 3 to the head at z = 0, red 2/3 at x = -1; on 1-2, a third of the way
  // from the tail to the head, red 1/3 at x = 1; on the diagonal 1-3, black at x = 1/3.
  gl.MatrixMode(GL_PROJECTION);
  gl.MultMatrix(NearPlaneAtOne());
  gl.MatrixMode(GL_MODELVIEW);
  gl.Begin(GL_QUADS);
  gl.Color(1, 0, 0, 1);
  gl.Vertex(-1, -1, 0);
  gl.Color(0, 0, 0, 1);
  gl.Vertex(1, -1, 0);
  gl.Color(1, 0, 0, 1);
  gl.Vertex(1, 1, 3);
  gl.Color(0, 0, 0, 1);
  gl.Vertex(-1, 1, 3);
  gl.End();
  const std::vector<DrawVertex> v = AllVertices();
  ASSERT_FALSE(v.empty());
  int cuts = 0;
  for (const DrawVertex& corner : v) {
    EXPECT_GE(corner.z + corner.w, -1e-6f);
    if (std::fabs(corner.w - 1) > 1e-6f) continue;
    ++cuts;
    EXPECT_NEAR(corner.y, -1.0f / 3, 1e-6);
    if (std::fabs(corner.x + 1) < 1e-6f) {
      EXPECT_NEAR(corner.r, 2.0f / 3, 1e-6);
    } else if (std::fabs(corner.x - 1) < 1e-6f) {
      EXPECT_NEAR(corner.r, 1.0f / 3, 1e-6);
    } else {
      EXPECT_NEAR(corner.x, 1.0f / 3, 1e-6);
      EXPECT_EQ(corner.r, 0.0f);
    }
  }
  EXPECT_GE(cuts, 3);
}

TEST_F(Layer, EffetR11sQuadBehindTheEyeIsCutAsMesaCutsIt) {
  // Quad 23 of effet_r11 at frame 420, in eye coordinates under its gluPerspective(120, 1, 0.01,
  // 200): two particles' heads (bright) and tails (black); the first particle's pair is behind
  // the eye. Split on the diagonal 1-3, then cut at the near plane, the point of clip space
  // that lands at (0.1, -0.8) is in triangle 0-1-3, with red 0.0424, and nothing lands at
  // (0.25, -0.6) (both by the formula of RedAt, solved apart from the layer). Split on 0-2, the
  // near plane cuts that diagonal at a bright point: (0.25, -0.6) turns 0.586 red.
  gl.Viewport(0, 0, 300, 300);
  gl.MatrixMode(GL_PROJECTION);
  gl.Perspective(120, 1, 0.01, 200);
  gl.MatrixMode(GL_MODELVIEW);
  const double cot60 = 1 / std::sqrt(3.0);  // the projection's x and y scale
  struct Corner {
    float clip_x, clip_y, w;
    float red;
  };
  const Corner quad[4] = {{-3.6364f, -3.1032f, -7.5026f, 0.812f}, {-3.6199f, -3.0891f, -6.4066f, 0},
                          {4.1816f, -1.0792f, 10.779f, 0.885f}, {4.1606f, -1.0738f, 11.774f, 0}};
  gl.Begin(GL_QUADS);
  for (const Corner& c : quad) {
    gl.Color(c.red, 0, 0, 1);
    gl.Vertex(static_cast<float>(c.clip_x / cot60), static_cast<float>(c.clip_y / cot60), -c.w);
  }
  gl.End();
  const std::vector<DrawVertex> v = AllVertices();
  EXPECT_NEAR(RedAt(v, 0.1, -0.8), 0.0424, 1e-3);
  EXPECT_EQ(RedAt(v, 0.25, -0.6), -1);
}

// --- Batching --------------------------------------------------------------------------------

TEST_F(Layer, ThousandsOfPairsInOneStateAreOneDraw) {
  gl.Enable(GL_BLEND, true);
  gl.BlendFunc(GL_SRC_ALPHA, GL_ONE);
  for (int i = 0; i < 5000; ++i) {
    gl.PointSize(1.0f + i % 4);           // sizes, widths and smoothing travel with the vertices
    gl.Enable(GL_POINT_SMOOTH, i % 3 == 0);
    gl.Begin(i % 2 ? GL_POINTS : GL_LINES);
    gl.Vertex(0, 0, 0);
    gl.Vertex(0.5f, 0.1f, 0);
    gl.End();
    gl.Begin(GL_TRIANGLES);
    gl.Vertex(0, 0, 0), gl.Vertex(0.1f, 0, 0), gl.Vertex(0, 0.1f, 0);
    gl.End();
  }
  gl.Flush();
  EXPECT_EQ(backend.draws.size(), 1u);
  EXPECT_EQ(gl.TakeDrawCount(), 1);
  EXPECT_EQ(gl.TakeDrawCount(), 0);
}

TEST_F(Layer, AStateTheFragmentsSeeSplitsTheDrawOnlyWhenItDiffers) {
  gl.Enable(GL_BLEND, true);
  OnePoint();
  gl.Enable(GL_BLEND, false);  // changed and changed back between pairs: no split
  gl.Enable(GL_BLEND, true);
  OnePoint();
  gl.BlendFunc(GL_SRC_ALPHA, GL_ONE);  // a new blend: split
  OnePoint();
  gl.Enable(GL_DEPTH_TEST, true);  // split
  OnePoint();
  gl.AlphaFunc(GL_GREATER, 0.5f);
  gl.Enable(GL_ALPHA_TEST, true);  // split
  OnePoint();
  gl.Viewport(0, 0, 50, 50);  // split
  OnePoint();
  gl.Flush();
  ASSERT_EQ(backend.draws.size(), 5u);
  EXPECT_EQ(backend.draws[0].vertices.size(), 12u);
  EXPECT_FALSE(backend.draws[1].state.depth_test);
  EXPECT_TRUE(backend.draws[2].state.depth_test);
  EXPECT_TRUE(backend.draws[3].state.alpha_test);
  EXPECT_EQ(backend.draws[4].state.viewport[2], 50);
}

TEST_F(Layer, ClearReadAndDrawPixelsComeAfterWhatWasDrawnBeforeThem) {
  std::vector<std::uint8_t> pixels(100 * 100 * 4);
  OnePoint();
  gl.Clear(GL_COLOR_BUFFER_BIT);
  OnePoint();
  gl.ReadPixels(0, 0, 100, 100, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  OnePoint();
  gl.RasterPos(-1, -1, 0, 1);
  gl.DrawPixels(100, 100, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  OnePoint();
  gl.Flush();
  EXPECT_EQ(backend.events,
            (std::vector<std::string>{"draw", "clear", "draw", "read", "draw", "image", "draw"}));
  EXPECT_EQ(gl.TakeDrawCount(), 5);  // four batches and the image
}

// --- State --------------------------------------------------------------------------------

TEST_F(Layer, PushAttribRestoresOnlyTheGroupsItSaved) {
  gl.Enable(GL_BLEND, true);
  gl.BlendFunc(GL_SRC_ALPHA, GL_ONE);
  gl.MatrixMode(GL_MODELVIEW);
  gl.PushAttrib(GL_CURRENT_BIT | GL_ENABLE_BIT | GL_TRANSFORM_BIT);
  gl.Enable(GL_BLEND, false);
  gl.BlendFunc(GL_ONE, GL_ZERO);  // the colour-buffer group was not saved
  gl.MatrixMode(GL_PROJECTION);
  gl.Color(0.2f, 0.2f, 0.2f, 1);
  gl.PopAttrib();
  EXPECT_TRUE(gl.IsEnabled(GL_BLEND));
  GLint value[4];
  gl.GetIntegers(GL_MATRIX_MODE, value);
  EXPECT_EQ(value[0], GL_MODELVIEW);
  gl.GetIntegers(GL_BLEND_SRC, value);
  EXPECT_EQ(value[0], GL_ONE);
  OnePoint();
  EXPECT_EQ(AllVertices()[0].r, 1.0f);  // the colour came back to GL's initial white
}

TEST_F(Layer, FloatQueriesAnswerTheMatricesColumnByColumnAndTheSizes) {
  gl.MatrixMode(GL_MODELVIEW);
  gl.MultMatrix(gl_matrix::Translation(1, 2, 3));
  gl.PointSize(4);
  gl.LineWidth(5);
  GLfloat matrix[16];
  ASSERT_TRUE(gl.GetFloats(GL_MODELVIEW_MATRIX, matrix));
  EXPECT_EQ(matrix[0], 1); EXPECT_EQ(matrix[5], 1); EXPECT_EQ(matrix[10], 1); EXPECT_EQ(matrix[15], 1);
  EXPECT_EQ(matrix[12], 1); EXPECT_EQ(matrix[13], 2); EXPECT_EQ(matrix[14], 3);  // the last column
  EXPECT_EQ(matrix[3], 0);
  ASSERT_TRUE(gl.GetFloats(GL_PROJECTION_MATRIX, matrix));
  EXPECT_EQ(matrix[12], 0) << "the projection is still the identity";
  GLfloat size = 0;
  ASSERT_TRUE(gl.GetFloats(GL_POINT_SIZE, &size));
  EXPECT_EQ(size, 4);
  ASSERT_TRUE(gl.GetFloats(GL_LINE_WIDTH, &size));
  EXPECT_EQ(size, 5);
  EXPECT_FALSE(gl.GetFloats(GL_FOG_DENSITY, &size));
  EXPECT_EQ(errors.size(), 1u);
}

TEST_F(Layer, ThePictureIsLaidAtTheRasterPosition) {
  gl.Viewport(10, 20, 300, 200);
  GLint viewport[4];
  ASSERT_TRUE(gl.GetIntegers(GL_VIEWPORT, viewport));
  EXPECT_EQ(viewport[0], 10); EXPECT_EQ(viewport[1], 20); EXPECT_EQ(viewport[2], 300); EXPECT_EQ(viewport[3], 200);
  std::vector<std::uint8_t> pixels(300 * 200 * 4);
  gl.RasterPos(-1, -1, 0, 1);  // identity matrices: the viewport's lower-left corner
  gl.DrawPixels(300, 200, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  gl.RasterPos(0, 0, 0, 1);
  gl.DrawPixels(300, 200, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  gl.RasterPos(2, 0, 0, 1);  // outside: the raster position is invalid and nothing is drawn
  gl.DrawPixels(300, 200, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  ASSERT_EQ(backend.images.size(), 2u);
  EXPECT_EQ(backend.images[0].x, 10); EXPECT_EQ(backend.images[0].y, 20);
  EXPECT_EQ(backend.images[1].x, 160); EXPECT_EQ(backend.images[1].y, 120);
}

TEST_F(Layer, AnEmptyBitmapMovesThePictureUpBandByBand) {
  gl.Viewport(10, 20, 300, 200);
  std::vector<std::uint8_t> band(300 * 64 * 4);
  gl.RasterPos(-1, -1, 0, 1);
  gl.DrawPixels(300, 64, GL_RGBA, GL_UNSIGNED_BYTE, band.data());
  gl.Bitmap(0, 0, 0, 64, nullptr);
  gl.DrawPixels(300, 64, GL_RGBA, GL_UNSIGNED_BYTE, band.data());
  gl.RasterPos(2, 0, 0, 1);  // invalid: a move keeps it invalid, and nothing is drawn
  gl.Bitmap(0, 0, -500, 0, nullptr);
  gl.DrawPixels(300, 64, GL_RGBA, GL_UNSIGNED_BYTE, band.data());
  ASSERT_EQ(backend.images.size(), 2u);
  EXPECT_EQ(backend.images[0].y, 20);
  EXPECT_EQ(backend.images[1].x, 10);
  EXPECT_EQ(backend.images[1].y, 20 + 64);
}

TEST_F(Layer, WhatTheLayerCannotDoIsReported) {
  gl.Enable(GL_CULL_FACE, true);
  gl.DrawPixels(1, 1, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
  gl.Begin(GL_POINTS);
  gl.Begin(GL_POINTS);
  gl.End();
  gl.End();
  EXPECT_EQ(errors.size(), 4u);
}

// --- Errors ---------------------------------------------------------------------------------

// Each call GL refuses, with the error GL records for it (GL 1.1: a size or width of 0 or less,
// a negative viewport or image size, a bad enum, a stack run over or under, and anything but a
// vertex or a colour between glBegin and glEnd).
struct ErrorCase {
  const char* what;
  std::function<void(ImmediateMode&)> calls;
  GLenum error;
};

TEST_F(Layer, GlErrorsAreKeptAsGlKeepsThem) {
  const auto inside_begin = [](std::function<void(ImmediateMode&)> call) {
    return [call](ImmediateMode& gl) {
      gl.Begin(GL_POINTS);
      call(gl);
      gl.End();
    };
  };
  const ErrorCase cases[] = {
      {"point size 0", [](ImmediateMode& gl) { gl.PointSize(0); }, GL_INVALID_VALUE},
      {"point size -1", [](ImmediateMode& gl) { gl.PointSize(-1); }, GL_INVALID_VALUE},
      {"line width 0", [](ImmediateMode& gl) { gl.LineWidth(0); }, GL_INVALID_VALUE},
      {"viewport of negative width", [](ImmediateMode& gl) { gl.Viewport(0, 0, -1, 10); }, GL_INVALID_VALUE},
      {"viewport of negative height", [](ImmediateMode& gl) { gl.Viewport(0, 0, 10, -1); }, GL_INVALID_VALUE},
      {"read of negative height",
       [](ImmediateMode& gl) { gl.ReadPixels(0, 0, 1, -1, GL_RGBA, GL_UNSIGNED_BYTE, nullptr); }, GL_INVALID_VALUE},
      {"image of negative width",
       [](ImmediateMode& gl) { gl.DrawPixels(-1, 1, GL_RGBA, GL_UNSIGNED_BYTE, nullptr); }, GL_INVALID_VALUE},
      {"matrix mode GL_COLOR", [](ImmediateMode& gl) { gl.MatrixMode(GL_COLOR); }, GL_INVALID_ENUM},
      {"primitive GL_COLOR", [](ImmediateMode& gl) { gl.Begin(GL_COLOR); }, GL_INVALID_ENUM},
      {"shade model GL_LINE", [](ImmediateMode& gl) { gl.ShadeModel(GL_LINE); }, GL_INVALID_ENUM},
      {"glEnd alone", [](ImmediateMode& gl) { gl.End(); }, GL_INVALID_OPERATION},
      {"glBegin inside", inside_begin([](ImmediateMode& gl) { gl.Begin(GL_LINES); }), GL_INVALID_OPERATION},
      {"glPointSize inside", inside_begin([](ImmediateMode& gl) { gl.PointSize(4); }), GL_INVALID_OPERATION},
      {"glViewport inside", inside_begin([](ImmediateMode& gl) { gl.Viewport(0, 0, 5, 5); }), GL_INVALID_OPERATION},
      {"glMatrixMode inside", inside_begin([](ImmediateMode& gl) { gl.MatrixMode(GL_PROJECTION); }),
       GL_INVALID_OPERATION},
      {"glPushMatrix inside", inside_begin([](ImmediateMode& gl) { gl.PushMatrix(); }), GL_INVALID_OPERATION},
      {"glEnable inside", inside_begin([](ImmediateMode& gl) { gl.Enable(GL_BLEND, true); }), GL_INVALID_OPERATION},
      {"glClear inside", inside_begin([](ImmediateMode& gl) { gl.Clear(GL_COLOR_BUFFER_BIT); }), GL_INVALID_OPERATION},
      {"glPushAttrib inside", inside_begin([](ImmediateMode& gl) { gl.PushAttrib(GL_ENABLE_BIT); }),
       GL_INVALID_OPERATION},
      {"glGetFloatv inside",
       inside_begin([](ImmediateMode& gl) {
         GLfloat size;
         gl.GetFloats(GL_POINT_SIZE, &size);
       }),
       GL_INVALID_OPERATION},
      {"glPopMatrix at the bottom", [](ImmediateMode& gl) { gl.PopMatrix(); }, GL_STACK_UNDERFLOW},
      {"a 33rd modelview matrix",
       [](ImmediateMode& gl) {
         for (int n = 0; n < 32; ++n) gl.PushMatrix();
       },
       GL_STACK_OVERFLOW},
      {"glPopAttrib with nothing pushed", [](ImmediateMode& gl) { gl.PopAttrib(); }, GL_STACK_UNDERFLOW},
      {"a 17th attribute group",
       [](ImmediateMode& gl) {
         for (int n = 0; n < 17; ++n) gl.PushAttrib(GL_ENABLE_BIT);
       },
       GL_STACK_OVERFLOW},
      {"a vertex and a colour inside",
       inside_begin([](ImmediateMode& gl) {
         gl.Color(1, 0, 0, 1);
         gl.Vertex(0, 0, 0);
       }),
       GL_NO_ERROR},
  };
  for (const ErrorCase& c : cases) {
    ImmediateMode fresh(backend, nullptr);
    fresh.Viewport(0, 0, 100, 100);
    c.calls(fresh);
    EXPECT_EQ(fresh.TakeError(), c.error) << c.what;
    EXPECT_EQ(fresh.TakeError(), GLenum(GL_NO_ERROR)) << c.what << ": read once, the error is gone";
  }
}

TEST_F(Layer, TheFirstErrorIsKeptUntilGlGetErrorReadsIt) {
  gl.PointSize(0);
  gl.MatrixMode(GL_COLOR);
  gl.PopMatrix();
  EXPECT_EQ(gl.TakeError(), GLenum(GL_INVALID_VALUE));
  EXPECT_EQ(gl.TakeError(), GLenum(GL_NO_ERROR));
  // glGetError itself is refused between glBegin and glEnd: it answers no error and records one.
  gl.Begin(GL_POINTS);
  EXPECT_EQ(gl.TakeError(), GLenum(GL_NO_ERROR));
  gl.End();
  EXPECT_EQ(gl.TakeError(), GLenum(GL_INVALID_OPERATION));
}

TEST_F(Layer, ARefusedCallChangesNothingAndIsNotToldToThePage) {
  gl.PointSize(4);
  gl.PointSize(0);  // effet_nc1 asks for this when its draw is 0
  gl.LineWidth(3);
  gl.LineWidth(-2);
  gl.Viewport(0, 0, -5, 10);
  gl.Begin(GL_POINTS);
  gl.MatrixMode(GL_PROJECTION);
  gl.End();
  GLfloat value = 0;
  ASSERT_TRUE(gl.GetFloats(GL_POINT_SIZE, &value));
  EXPECT_EQ(value, 4);
  ASSERT_TRUE(gl.GetFloats(GL_LINE_WIDTH, &value));
  EXPECT_EQ(value, 3);
  GLint values[4];
  ASSERT_TRUE(gl.GetIntegers(GL_VIEWPORT, values));
  EXPECT_EQ(values[2], 100);
  ASSERT_TRUE(gl.GetIntegers(GL_MATRIX_MODE, values));
  EXPECT_EQ(values[0], GL_MODELVIEW);
  EXPECT_TRUE(errors.empty()) << "GL's own errors wait for glGetError: " << errors.front();
}

// --- The coverage shader --------------------------------------------------------------------

// The shader's constants read back as the C++ ones, bit for bit, and its rule types no number of
// its own but 0 and 1.
TEST(WebShader, CoverageGlslTakesItsConstantsFromTheCppRule) {
  const std::string glsl = web::CoverageGlsl();
  struct Constant {
    const char* name;
    float value;
  };
  for (const Constant& constant : {Constant{"kLineFade", web::kLineFade},
                                   Constant{"kLeastPointCoverage", web::kLeastPointCoverage}}) {
    const std::string declaration = std::string("const float ") + constant.name + " = ";
    const std::size_t at = glsl.find(declaration);
    ASSERT_NE(at, std::string::npos) << constant.name;
    const float value = std::strtof(glsl.c_str() + at + declaration.size(), nullptr);
    EXPECT_EQ(std::memcmp(&value, &constant.value, sizeof value), 0)
        << constant.name << ": " << value << " in the shader, " << constant.value << " in C++";
  }
  const std::size_t body = glsl.find("float Coverage(vec4 shape)");
  ASSERT_NE(body, std::string::npos);
  const std::string rule = glsl.substr(body);
  const std::regex token("[A-Za-z_][A-Za-z_0-9]*|[0-9]+(\\.[0-9]*)?");
  for (auto it = std::sregex_iterator(rule.begin(), rule.end(), token); it != std::sregex_iterator(); ++it) {
    const std::string word = it->str();
    if (std::isdigit(static_cast<unsigned char>(word[0]))) {
      EXPECT_TRUE(word == "0.0" || word == "1.0") << "a number typed into the shader's rule: " << word;
    }
  }
  EXPECT_NE(rule.find("kLineFade"), std::string::npos);
  EXPECT_NE(rule.find("kLeastPointCoverage"), std::string::npos);
}

}  // namespace
