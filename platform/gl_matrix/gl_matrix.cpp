/*
 * Builds 4x4 float matrices for moving, scaling, turning, projecting and viewing, multiplies them,
 * and moves a stack's top up and down. The builders return their results by value and share no
 * state; only a Stack keeps anything between calls. In a product the right operand acts first: (a
 * * b) * v applies b to v, then a. Perspective stays in double until FromDoubles rounds its
 * elements once, while Rotation and LookAt round early and go on in float.
 */
#include "gl_matrix.h"

#include <cmath>

namespace gl_matrix {

namespace {

constexpr double kPi = 3.14159265358979323846;

// A vector of length zero is left as it is, which avoids dividing by zero. The squares are summed
// in float, so components near 1e-23 underflow and count as zero too.
void Normalize(float v[3]) {
  const float length = static_cast<float>(std::sqrt(double(v[0] * v[0] + v[1] * v[1] + v[2] * v[2])));
  if (length == 0.0f) return;
  v[0] /= length;
  v[1] /= length;
  v[2] /= length;
}

// The result must not be the same array as a or b, since its elements are written while theirs are
// still being read.
void Cross(const float a[3], const float b[3], float result[3]) {
  result[0] = a[1] * b[2] - a[2] * b[1];
  result[1] = a[2] * b[0] - a[0] * b[2];
  result[2] = a[0] * b[1] - a[1] * b[0];
}

}  // namespace

Matrix4 Matrix4::Identity() {
  Matrix4 identity;
  identity.m[0] = identity.m[5] = identity.m[10] = identity.m[15] = 1.0f;
  return identity;
}

Matrix4 operator*(const Matrix4& a, const Matrix4& b) {
  Matrix4 product;
  for (int column = 0; column < 4; ++column) {
    for (int row = 0; row < 4; ++row) {
      product.m[column * 4 + row] = a.at(row, 0) * b.at(0, column) + a.at(row, 1) * b.at(1, column) +
                                    a.at(row, 2) * b.at(2, column) + a.at(row, 3) * b.at(3, column);
    }
  }
  return product;
}

Vec4 operator*(const Matrix4& a, const Vec4& v) {
  return {a.m[0] * v.x + a.m[4] * v.y + a.m[8] * v.z + a.m[12] * v.w,
          a.m[1] * v.x + a.m[5] * v.y + a.m[9] * v.z + a.m[13] * v.w,
          a.m[2] * v.x + a.m[6] * v.y + a.m[10] * v.z + a.m[14] * v.w,
          a.m[3] * v.x + a.m[7] * v.y + a.m[11] * v.z + a.m[15] * v.w};
}

Matrix4 Translation(float x, float y, float z) {
  Matrix4 t = Matrix4::Identity();
  t.m[12] = x;
  t.m[13] = y;
  t.m[14] = z;
  return t;
}

Matrix4 Scaling(float x, float y, float z) {
  Matrix4 s = Matrix4::Identity();
  s.m[0] = x;
  s.m[5] = y;
  s.m[10] = z;
  return s;
}

Matrix4 Rotation(float angle_degrees, float x, float y, float z) {
  Matrix4 r = Matrix4::Identity();
  if (angle_degrees == 0.0f) return r;  // GL multiplies by nothing
  // The angle in radians is rounded to float before its sine and cosine are taken, as GL's
  // single-precision sinf and cosf take it; the double functions round the same values right.
  const float radians = static_cast<float>(double(angle_degrees) * kPi / 180.0);
  const float s = static_cast<float>(std::sin(double(radians)));
  // The rounded angle shows here: for 90 degrees the cosine is about -4.4e-8, not 0.
  const float c = static_cast<float>(std::cos(double(radians)));
  auto set = [&r](int row, int column, float value) { r.m[column * 4 + row] = value; };

  // One coordinate axis: only the four elements of that plane change.
  if (x == 0.0f && y == 0.0f && z != 0.0f) {
    // Only the axis's sign matters here, not its length: 90 degrees about (0, 0, 2) takes x to y,
    // about (0, 0, -2) takes x to -y.
    const float sign = z < 0.0f ? -1.0f : 1.0f;
    set(0, 0, c), set(1, 1, c), set(0, 1, -sign * s), set(1, 0, sign * s);
    return r;
  }
  if (x == 0.0f && z == 0.0f && y != 0.0f) {
    const float sign = y < 0.0f ? -1.0f : 1.0f;
    set(0, 0, c), set(2, 2, c), set(0, 2, sign * s), set(2, 0, -sign * s);
    return r;
  }
  if (y == 0.0f && z == 0.0f && x != 0.0f) {
    const float sign = x < 0.0f ? -1.0f : 1.0f;
    set(1, 1, c), set(2, 2, c), set(1, 2, -sign * s), set(2, 1, sign * s);
    return r;
  }

  // An axis of all zeros also gets here, since each branch above needs one nonzero component, and
  // the length test then stops it.
  float axis[3] = {x, y, z};
  const float length = static_cast<float>(std::sqrt(double(x * x + y * y + z * z)));
  if (length <= 1.0e-4f) return r;  // too short to give a direction: GL leaves the matrix as it is
  Normalize(axis);
  const float ax = axis[0], ay = axis[1], az = axis[2];
  // Each element is (1 - c) times a product of two axis components, then plus or minus a
  // component times the sine: the products are rounded first, as GL forms them, so that the
  // picture's depths tie and cross where GL's do.
  const float xx = ax * ax, yy = ay * ay, zz = az * az;
  const float xy = ax * ay, yz = ay * az, zx = az * ax;
  const float xs = ax * s, ys = ay * s, zs = az * s;
  const float one_c = 1.0f - c;
  set(0, 0, one_c * xx + c);
  set(0, 1, one_c * xy - zs);
  set(0, 2, one_c * zx + ys);
  set(1, 0, one_c * xy + zs);
  set(1, 1, one_c * yy + c);
  set(1, 2, one_c * yz - xs);
  set(2, 0, one_c * zx - ys);
  set(2, 1, one_c * yz + xs);
  set(2, 2, one_c * zz + c);
  return r;
}

Matrix4 FromDoubles(const std::array<double, 16>& column_major) {
  Matrix4 result;
  for (int i = 0; i < 16; ++i) result.m[i] = static_cast<float>(column_major[i]);
  return result;
}

PerspectiveResult Perspective(double fovy_degrees, double aspect, double z_near, double z_far) {
  const double radians = fovy_degrees / 2 * kPi / 180;
  const double delta_z = z_far - z_near;
  const double sine = std::sin(radians);
  // Only exact zeros are refused, and the caller must look at valid, because the matrix returned
  // then is all zeros.
  if (delta_z == 0 || sine == 0 || aspect == 0) return {};
  const double cotangent = std::cos(radians) / sine;
  std::array<double, 16> m{};
  m[0] = cotangent / aspect;
  m[5] = cotangent;
  m[10] = -(z_far + z_near) / delta_z;
  // This makes the clip w equal to -z. With near 1 and far 3, m[10] is -2 and m[14] is -3: z = -1
  // gives -1 / 1 = -1, and z = -3 gives 3 / 3 = 1.
  m[11] = -1;
  m[14] = -2 * z_near * z_far / delta_z;
  return {true, FromDoubles(m)};
}

LookAtSteps LookAt(double eye_x, double eye_y, double eye_z, double centre_x, double centre_y, double centre_z,
                   double up_x, double up_y, double up_z) {
  // The subtraction is done in double, so a small offset between large coordinates survives the
  // rounding to float.
  float forward[3] = {static_cast<float>(centre_x - eye_x), static_cast<float>(centre_y - eye_y),
                      static_cast<float>(centre_z - eye_z)};
  float up[3] = {static_cast<float>(up_x), static_cast<float>(up_y), static_cast<float>(up_z)};
  float side[3];
  Normalize(forward);
  Cross(forward, up, side);
  Normalize(side);
  // The caller's up need be neither of unit length nor at right angles to the view. This second
  // product replaces it with one that is both, needing no Normalize because side and forward
  // already are unit and perpendicular.
  Cross(side, forward, up);

  LookAtSteps steps{Matrix4::Identity(), Translation(static_cast<float>(-eye_x), static_cast<float>(-eye_y),
                                                     static_cast<float>(-eye_z))};
  for (int i = 0; i < 3; ++i) {
    // The three vectors become rows, with forward negated because GL's eye looks down -z.
    steps.rotation.m[i * 4 + 0] = side[i];
    steps.rotation.m[i * 4 + 1] = up[i];
    steps.rotation.m[i * 4 + 2] = -forward[i];
  }
  return steps;
}

bool Stack::Push() {
  // depth_ stays between 1 and kDepth, so Top always has a matrix to refer to.
  if (depth_ == kDepth) return false;
  matrices_[depth_] = matrices_[depth_ - 1];
  ++depth_;
  return true;
}

bool Stack::Pop() {
  if (depth_ == 1) return false;
  --depth_;
  return true;
}

}  // namespace gl_matrix
