// OpenGL 1.1 immediate mode as the effects use it, turned into batches of triangles for a
// WebGL-like back end that has no fixed-function pipeline, no wide lines and no smoothing.
//
// Every vertex is transformed here. Triangles, quads (split on the diagonal Mesa would choose)
// and polygons are cut at the near plane here, in clip coordinates as GL clips, and keep their
// clip coordinates, so the GPU clips the rest and interpolates their colours as GL does. Points and lines are clipped here
// and widened in window coordinates into quads: a square point as GL 1.1 rasterises it, a
// round one for GL_POINT_SMOOTH, a line of the GL 1.1 width (x- or y-major), or a smoothed
// line whose edges fade with their coverage for GL_LINE_SMOOTH. So points, lines and triangles
// of any size or width share one kind of draw, and consecutive glBegin/glEnd pairs are drawn
// together until a state that the fragments see (blending, depth, alpha test, viewport)
// changes, or the picture is cleared, read or shown. How points and lines become pixels is in
// pixel_rules.h; what the back end does, in draw_backend.h.
//
// Errors are kept as GL keeps them: the first one (GL_INVALID_ENUM, GL_INVALID_VALUE,
// GL_INVALID_OPERATION, GL_STACK_OVERFLOW or GL_STACK_UNDERFLOW) until TakeError takes it, as
// glGetError would (no program calls that, so the layer does not offer it); the call that made
// it changes nothing. What the layer cannot do, or a misuse that would leave the picture wrong,
// is also told to the page through the error reporter.
#pragma once

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "draw_backend.h"
#include "gl_matrix/gl_matrix.h"

namespace web {

using gl_matrix::Matrix4;
using gl_matrix::Vec4;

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
  bool IsEnabled(GLenum capability);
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
  bool GetIntegers(GLenum name, GLint* values);
  // The matrices (column by column, as GL gives them), the point size and the line width.
  bool GetFloats(GLenum name, GLfloat* values);

  // Draws what is waiting.
  void Flush();
  // How many draws the back end was asked for since the last call.
  int TakeDrawCount();

  // What glGetError answers: the first error since the last call, or GL_NO_ERROR.
  GLenum TakeError();

  // GL's smallest attribute stack: 16 groups (the matrix stacks are gl_matrix's).
  static constexpr std::size_t kAttributeStackDepth = 16;

 private:
  struct PendingVertex {
    Vec4 clip;
    float colour[4];  // clamped to 0..1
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

  // Keeps GL's error unless an earlier one is waiting for TakeError.
  void RecordError(GLenum error);
  // Records GL_INVALID_OPERATION and answers true inside glBegin/glEnd, where the call is not
  // allowed.
  bool RefusedInsideBegin();
  // Tells the page, through the error reporter, what went wrong.
  void Tell(const std::string& message) const;

  gl_matrix::Stack& Stack(GLenum mode);
  gl_matrix::Stack& CurrentStack() { return Stack(attributes_.matrix_mode); }
  Vec4 ToWindow(const Vec4& clip) const;
  Vec4 FromWindow(float x, float y, float ndc_z) const;

  void EmitPoint(const PendingVertex& v);
  void EmitLine(const PendingVertex& a, const PendingVertex& b);
  void EmitQuads(const std::vector<PendingVertex>& corners);
  void EmitTriangle(const PendingVertex& a, const PendingVertex& b, const PendingVertex& c,
                    const PendingVertex& provoking);
  void EmitQuad(const DrawVertex corners[4]);
  void StartBatchFor(const DrawState& state);

  Backend& backend_;
  ErrorReporter report_error_;
  GLenum first_error_ = GL_NO_ERROR;  // waiting for TakeError
  Attributes attributes_;
  std::vector<SavedAttributes> attribute_stack_;
  gl_matrix::Stack modelview_;
  gl_matrix::Stack projection_;

  // Inside glBegin/glEnd.
  bool inside_begin_ = false;
  GLenum primitive_ = GL_POINTS;
  Matrix4 model_view_projection_;
  std::vector<PendingVertex> primitive_vertices_;  // of the primitive being assembled
  std::size_t vertices_since_begin_ = 0;  // the next vertex's index in the primitive
  PendingVertex first_vertex_{};  // for a line loop's closing segment

  // The batch being gathered: a quad's four corners are shared by its two triangles.
  std::vector<DrawVertex> batch_;
  std::vector<std::uint32_t> batch_indices_;
  DrawState batch_state_;
  int draws_ = 0;
};

}  // namespace web
