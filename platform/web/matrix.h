// The matrix arithmetic of OpenGL 1.1 and GLU, as the browser platform's own GL layer does it:
// single-precision 4x4 matrices in GL's column-major order, products in float as a GL
// implementation forms them, and GLU's projections worked out in GLU's own precision.
#pragma once

#include <array>

namespace web {

// Column-major: element (row, column) is at [column * 4 + row], as glLoadMatrixf takes it.
struct Matrix4 {
  std::array<float, 16> m{};

  static Matrix4 Identity();
  float at(int row, int column) const { return m[column * 4 + row]; }
};

struct Vec4 {
  float x, y, z, w;
};

Matrix4 operator*(const Matrix4& a, const Matrix4& b);
Vec4 operator*(const Matrix4& a, const Vec4& v);

// The matrices glTranslatef, glScalef and glRotatef multiply by; the d forms round their
// arguments to float first, as GL does.
Matrix4 Translation(float x, float y, float z);
Matrix4 Scaling(float x, float y, float z);
// A rotation by angle degrees about the axis (x, y, z), normalised; a rotation about one
// coordinate axis is exact (its cosine and sine and the 1 and 0 elements, nothing else).
Matrix4 Rotation(float angle_degrees, float x, float y, float z);

// The matrix a glMultMatrixd of doubles gives: each element rounded to float.
Matrix4 FromDoubles(const std::array<double, 16>& column_major);

// gluPerspective's matrix, computed in double as GLU does; all elements zero (GLU multiplies
// by nothing) when the depth range, the sine of the half angle or the aspect ratio is zero.
struct PerspectiveResult {
  bool valid = false;
  Matrix4 matrix;
};
PerspectiveResult Perspective(double fovy_degrees, double aspect, double z_near, double z_far);

// gluLookAt's matrix: GLU builds the rotation from single-precision forward, side and up
// vectors, then translates by minus the eye (a glTranslated, so rounded to float).
Matrix4 LookAt(double eye_x, double eye_y, double eye_z, double center_x, double center_y,
               double center_z, double up_x, double up_y, double up_z);

}  // namespace web
