// OpenGL 1.1 immediate mode as the effects use it, turned into batches of triangles for a
// WebGL-like back end that has no fixed-function pipeline, no wide lines and no smoothing.
//
// Every vertex is transformed here. Triangles and quads keep their clip coordinates, so the
// GPU clips them and interpolates their colours as GL does. Points and lines are clipped here
// and widened in window coordinates into quads: a square point as GL 1.1 rasterises it, a
// round one for GL_POINT_SMOOTH, a line of the GL 1.1 width (x- or y-major), or a smoothed
// line whose edges fade with their coverage for GL_LINE_SMOOTH. So points, lines and triangles
// of any size or width share one kind of draw, and consecutive glBegin/glEnd pairs are drawn
// together until a state that the fragments see (blending, depth, alpha test, viewport)
// changes, or the picture is cleared, read or shown.
#pragma once

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "matrix.h"

namespace web {

// One corner of a triangle as the back end draws it. shape tells the fragment stage how much of
// the pixel the primitive covers (see CoverageOf):
//   w == 0: filled, full coverage;
//   w > 0:  smoothed line: x = distance across from the line's centre, in pixels; y and z =
//           distances along from its first and from its last end (negative beyond them);
//           w = half the line's width;
//   w < 0:  round point: (x, y) = offset from its centre in pixels; -w = its radius, where
//           the coverage ends.
struct DrawVertex {
  float x, y, z, w;        // clip coordinates
  std::uint8_t r, g, b, a;  // colour, clamped as GL clamps it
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

  bool operator==(const DrawState& other) const;
  bool operator!=(const DrawState& other) const { return !(*this == other); }
};

// The fragment coverage the shape of a vertex stands for, as the fragment shader computes it
// from the interpolated shape: 0 discards the fragment.
float CoverageOf(const float shape[4]);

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

class ImmediateMode {
 public:
  using ErrorReporter = std::function<void(const std::string&)>;
  ImmediateMode(Backend& backend, ErrorReporter report_error);

  // Matrices.
  void MatrixMode(GLenum mode);
  void LoadIdentity();
  void PushMatrix();
  void PopMatrix();
  void MultMatrix(const Matrix4& matrix);
  void Perspective(double fovy, double aspect, double z_near, double z_far);
  const Matrix4& CurrentMatrix(GLenum mode) const;

  // Primitives.
  void Begin(GLenum mode);
  void Vertex(float x, float y, float z);
  void End();
  void Color(float r, float g, float b, float a);
  void PointSize(float size);
  void LineWidth(float width);
  void ShadeModel(GLenum mode);

  // Fragment state.
  void Enable(GLenum capability, bool on);
  bool IsEnabled(GLenum capability) const;
  void BlendFunc(GLenum source, GLenum destination);
  void AlphaFunc(GLenum function, float reference);
  void DepthFunc(GLenum function);
  void Viewport(int x, int y, int width, int height);

  // Buffers.
  void ClearColor(float r, float g, float b, float a);
  void ClearDepth(double depth);
  void Clear(GLbitfield mask);
  void RasterPos(float x, float y, float z, float w);
  void DrawPixels(int width, int height, GLenum format, GLenum type, const void* pixels);
  // An empty bitmap only: it moves a valid raster position by (xmove, ymove) in window
  // coordinates, which is how pictures are laid down band by band.
  void Bitmap(int width, int height, float xmove, float ymove, const GLubyte* bitmap);
  void ReadPixels(int x, int y, int width, int height, GLenum format, GLenum type, void* pixels);

  void PushAttrib(GLbitfield mask);
  void PopAttrib();
  bool GetIntegers(GLenum name, GLint* values) const;
  // The matrices (column by column, as GL gives them), the point size and the line width.
  bool GetFloats(GLenum name, GLfloat* values) const;

  // Draws what is waiting; returns how many draws the back end was asked for since the last call.
  void Flush();
  int TakeDrawCount();

  void ReportError(const std::string& message) const;

 private:
  struct PendingVertex {
    Vec4 clip;
    std::uint8_t colour[4];
  };
  // The state glPushAttrib saves (matrices have their own stacks).
  struct Attributes {
    DrawState draw;
    float colour[4] = {1, 1, 1, 1};
    float point_size = 1.0f;
    float line_width = 1.0f;
    bool point_smooth = false;
    bool line_smooth = false;
    GLenum shade_model = GL_SMOOTH;
    GLenum matrix_mode = GL_MODELVIEW;
    float clear_colour[4] = {0, 0, 0, 0};
    float clear_depth = 1.0f;
    Vec4 raster_window{0, 0, 0, 1};  // window coordinates
    bool raster_valid = true;
  };
  struct SavedAttributes {
    GLbitfield mask;
    Attributes attributes;
  };

  std::vector<Matrix4>& Stack(GLenum mode);
  std::vector<Matrix4>& CurrentStack() { return Stack(attributes_.matrix_mode); }
  Vec4 ToWindow(const Vec4& clip) const;
  Vec4 FromWindow(float x, float y, float ndc_z) const;

  void EmitPoint(const PendingVertex& v);
  void EmitLine(const PendingVertex& a, const PendingVertex& b);
  void EmitTriangle(const PendingVertex& a, const PendingVertex& b, const PendingVertex& c,
                    const PendingVertex& provoking);
  void EmitQuad(const DrawVertex corners[4]);
  void StartBatchFor(const DrawState& state);

  Backend& backend_;
  ErrorReporter report_error_;
  Attributes attributes_;
  std::vector<SavedAttributes> attribute_stack_;
  std::vector<Matrix4> modelview_{Matrix4::Identity()};
  std::vector<Matrix4> projection_{Matrix4::Identity()};

  // Inside glBegin/glEnd.
  bool inside_begin_ = false;
  GLenum primitive_ = GL_POINTS;
  Matrix4 model_view_projection_;
  std::vector<PendingVertex> primitive_vertices_;  // of the primitive being assembled
  std::size_t vertices_in_pair_ = 0;
  PendingVertex first_vertex_{};  // for a line loop's closing segment

  // The batch being gathered: a quad's four corners are shared by its two triangles.
  std::vector<DrawVertex> batch_;
  std::vector<std::uint32_t> batch_indices_;
  DrawState batch_state_;
  int draws_ = 0;
};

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
