// GL's matrix arithmetic, as Mesa does it, for the platforms that keep GL's matrices themselves
// (the trace platform answers glGetFloatv from them; the browser platform transforms every vertex
// by them): single-precision 4x4 matrices in GL's column-major order, products formed in float,
// glRotate's matrix formed in float as Mesa forms it, GLU's matrices worked out in GLU's own
// precision, and GL's matrix stacks. Real Mesa is the reference (tests/web/web_matrix_mesa_test):
// where squares share a depth or quads cross, the last bit of a matrix decides which one shows.
#pragma once

#include <array>
#include <cstddef>

namespace gl_matrix {

// Column-major: element (row, column) is at [column * 4 + row], as glLoadMatrixf takes it.
struct Matrix4 {
  std::array<float, 16> m{};

  static Matrix4 Identity();
  float at(int row, int column) const { return m[column * 4 + row]; }
};

struct Vec4 {
  float x, y, z, w;
};

// Each element a sum of four products in float, added in order, as GL forms it.
Matrix4 operator*(const Matrix4& a, const Matrix4& b);
Vec4 operator*(const Matrix4& a, const Vec4& v);

// The matrices glTranslatef, glScalef and glRotatef multiply by. GL's d forms round their
// arguments to float first: a caller of glTranslated, glScaled or glRotated does the same.
Matrix4 Translation(float x, float y, float z);
Matrix4 Scaling(float x, float y, float z);
// A rotation by angle degrees about the axis (x, y, z), normalised; a rotation about one
// coordinate axis is exact (its cosine and sine and the 1 and 0 elements, nothing else). An angle
// of 0, or an axis too short to give a direction, gives the identity.
Matrix4 Rotation(float angle_degrees, float x, float y, float z);

// The matrix a glMultMatrixd of doubles gives: each element rounded to float.
Matrix4 FromDoubles(const std::array<double, 16>& column_major);

// gluPerspective's matrix, computed in double as GLU does; not valid (GLU multiplies by nothing)
// when the depth range, the sine of the half angle or the aspect ratio is zero.
struct PerspectiveResult {
  bool valid = false;
  Matrix4 matrix;
};
PerspectiveResult Perspective(double fovy_degrees, double aspect, double z_near, double z_far);

// gluLookAt's two matrices, multiplied in turn as GLU multiplies them: the rotation built from
// single-precision forward, side and up vectors (a glMultMatrixf), then the translation by minus
// the eye (a glTranslated, so rounded to float).
struct LookAtSteps {
  Matrix4 rotation;
  Matrix4 translation;
};
LookAtSteps LookAt(double eye_x, double eye_y, double eye_z, double centre_x, double centre_y, double centre_z,
                   double up_x, double up_y, double up_z);

// One of GL's matrix stacks: the current matrix on top, glPushMatrix and glPopMatrix below it.
// Its depth is Mesa's, 32 matrices for modelview and projection alike (GL asks for at least 32
// and 2). A push onto a full stack (GL_STACK_OVERFLOW) and a pop of the last matrix
// (GL_STACK_UNDERFLOW) change nothing, as in GL; they answer false so the caller can record GL's
// error.
class Stack {
 public:
  static constexpr std::size_t kDepth = 32;

  Matrix4& Top() { return matrices_[depth_ - 1]; }
  const Matrix4& Top() const { return matrices_[depth_ - 1]; }
  std::size_t Depth() const { return depth_; }  // glGet's GL_*_STACK_DEPTH: 1 with nothing pushed

  bool Push();
  bool Pop();
  // The current matrix times this one, as glMultMatrix and every matrix call but a load does.
  void Multiply(const Matrix4& matrix) { Top() = Top() * matrix; }

 private:
  std::array<Matrix4, kDepth> matrices_{Matrix4::Identity()};
  std::size_t depth_ = 1;
};

}  // namespace gl_matrix
