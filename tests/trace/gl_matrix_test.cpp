// GL's matrix arithmetic (platform/gl_matrix), which the trace and browser platforms both keep
// their matrices with, against the formulas of GL 1.1 and GLU worked out here in double; and the
// trace platform's answers, which must be the library's bit for bit. Beside Mesa itself, call for
// call: tests/web/web_matrix_mesa_test.cpp.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <ostream>

#include "gl_matrix/gl_matrix.h"
#include "trace/trace.h"

namespace {

using gl_matrix::Matrix4;
using gl_matrix::Stack;
using gl_matrix::Vec4;

using Doubles = std::array<double, 16>;  // column-major, as GL's matrices

void ExpectMatrixNear(const Matrix4& actual, const Doubles& expected, double tolerance) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual.m[i], expected[i], tolerance) << "element " << i;
}

Matrix4 Product(const gl_matrix::LookAtSteps& steps) { return steps.rotation * steps.translation; }

// --- Products ----------------------------------------------------------------------------------

TEST(GlMatrix, ProductsAreColumnMajorAndTheRightHandMatrixActsFirst) {
  // Small whole numbers: every product and sum is exact. a has element (row, column) = 10 * row +
  // column + 1; b is a translation by (1, 2, 3). (a * b) at (row, 3) is a's row dotted with
  // (1, 2, 3, 1).
  Matrix4 a;
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) a.m[column * 4 + row] = float(10 * row + column + 1);
  }
  const Matrix4 product = a * gl_matrix::Translation(1, 2, 3);
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 3; ++column) EXPECT_EQ(product.at(row, column), a.at(row, column));
    const float moved = a.at(row, 0) * 1 + a.at(row, 1) * 2 + a.at(row, 2) * 3 + a.at(row, 3);
    EXPECT_EQ(product.at(row, 3), moved) << "row " << row;
  }
  const Vec4 v = a * Vec4{1, 0, 0, 0};  // the first column
  EXPECT_EQ(v.x, 1);
  EXPECT_EQ(v.y, 11);
  EXPECT_EQ(v.z, 21);
  EXPECT_EQ(v.w, 31);
}

TEST(GlMatrix, TranslationAndScalingAreGlsMatrices) {
  ExpectMatrixNear(gl_matrix::Translation(1.5f, -2, 0.25f), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1.5, -2, 0.25, 1}, 0);
  ExpectMatrixNear(gl_matrix::Scaling(2, -0.5f, 3), {2, 0, 0, 0, 0, -0.5, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1}, 0);
  ExpectMatrixNear(gl_matrix::FromDoubles({0.1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}),
                   {double(0.1f), 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 0);
}

// --- glRotate ----------------------------------------------------------------------------------

// GL 1.1's rotation by a degrees about (x, y, z) normalised to u: u u^T (1 - c) + c I + s [u]x,
// in double.
Doubles GlRotation(double degrees, double x, double y, double z) {
  const double length = std::sqrt(x * x + y * y + z * z);
  x /= length, y /= length, z /= length;
  const double c = std::cos(degrees * M_PI / 180), s = std::sin(degrees * M_PI / 180), t = 1 - c;
  return {x * x * t + c,     y * x * t + z * s, x * z * t - y * s, 0,  // first column
          x * y * t - z * s, y * y * t + c,     y * z * t + x * s, 0,  //
          x * z * t + y * s, y * z * t - x * s, z * z * t + c,     0,  //
          0,                 0,                 0,                 1};
}

struct RotationCase {
  float degrees, x, y, z;
};
void PrintTo(const RotationCase& c, std::ostream* out) {
  *out << c.degrees << " about (" << c.x << ", " << c.y << ", " << c.z << ")";
}

class GlRotate : public testing::TestWithParam<RotationCase> {};

// Single precision: within a few units in the last place of 1, the elements' scale.
TEST_P(GlRotate, IsTheRotationAboutTheNormalisedAxis) {
  const RotationCase& c = GetParam();
  ExpectMatrixNear(gl_matrix::Rotation(c.degrees, c.x, c.y, c.z), GlRotation(c.degrees, c.x, c.y, c.z), 5e-7);
}

INSTANTIATE_TEST_SUITE_P(Axes, GlRotate,
                         testing::Values(RotationCase{37, 1, 2, 3}, RotationCase{120, 1, 1, 0},
                                         RotationCase{120, 1, 1, 1}, RotationCase{-37.25f, 0.3f, -0.5f, 2},
                                         RotationCase{450, 0, 0, 1}, RotationCase{33, 0, -4, 0},
                                         RotationCase{1e-3f, 1, 0, 0}, RotationCase{359.5f, 2, 2, 1}));

TEST(GlMatrix, RotationAboutOneAxisIsExactAndFollowsTheRightHandRule) {
  // 90 degrees about +z takes x to y; about -z, x to -y; about +x, y to z; about +y, z to x. The
  // angle is a float in radians, as GL's single-precision cosine takes it: pi/2 rounded up, whose
  // cosine is a little below 0.
  const float c = static_cast<float>(std::cos(double(static_cast<float>(M_PI / 2))));
  EXPECT_LT(c, 0.0f);
  const Vec4 x_about_z = gl_matrix::Rotation(90, 0, 0, 1) * Vec4{1, 0, 0, 1};
  EXPECT_EQ(x_about_z.x, c);
  EXPECT_EQ(x_about_z.y, 1.0f);
  EXPECT_EQ(x_about_z.z, 0.0f);
  EXPECT_EQ((gl_matrix::Rotation(90, 0, 0, -2) * Vec4{1, 0, 0, 1}).y, -1.0f);
  EXPECT_EQ((gl_matrix::Rotation(90, 3, 0, 0) * Vec4{0, 1, 0, 1}).z, 1.0f);
  EXPECT_EQ((gl_matrix::Rotation(90, 0, 1, 0) * Vec4{0, 0, 1, 1}).x, 1.0f);
  // The untouched axis keeps exactly 1 on the diagonal, and its row and column exactly 0.
  const Matrix4 about_z = gl_matrix::Rotation(33, 0, 0, 1);
  EXPECT_EQ(about_z.at(2, 2), 1.0f);
  for (int n : {0, 1, 3}) EXPECT_EQ(about_z.at(2, n), 0.0f) << n;
}

TEST(GlMatrix, RotationAboutTheDiagonalPermutesTheAxes) {
  // 120 degrees about (1, 1, 1) takes x to y, y to z and z to x.
  const Matrix4 r = gl_matrix::Rotation(120, 1, 1, 1);
  const Vec4 x = r * Vec4{1, 0, 0, 1}, y = r * Vec4{0, 1, 0, 1}, z = r * Vec4{0, 0, 1, 1};
  EXPECT_NEAR(x.x, 0, 1e-6); EXPECT_NEAR(x.y, 1, 1e-6); EXPECT_NEAR(x.z, 0, 1e-6);
  EXPECT_NEAR(y.x, 0, 1e-6); EXPECT_NEAR(y.y, 0, 1e-6); EXPECT_NEAR(y.z, 1, 1e-6);
  EXPECT_NEAR(z.x, 1, 1e-6); EXPECT_NEAR(z.y, 0, 1e-6); EXPECT_NEAR(z.z, 0, 1e-6);
}

TEST(GlMatrix, NoAngleOrNoAxisIsNoRotation) {
  const Matrix4 identity = Matrix4::Identity();
  EXPECT_EQ(gl_matrix::Rotation(0, 1, 2, 3).m, identity.m);
  EXPECT_EQ(gl_matrix::Rotation(45, 0, 0, 0).m, identity.m);
}

// --- GLU ---------------------------------------------------------------------------------------

TEST(GlMatrix, PerspectiveIsGluPerspective) {
  // fovy 90: cot 45 = 1; aspect 2; near 1, far 100.
  ExpectMatrixNear(gl_matrix::Perspective(90, 2, 1, 100).matrix,
                   {0.5, 0, 0, 0, 0, 1, 0, 0, 0, 0, -101.0 / 99, -1, 0, 0, -200.0 / 99, 0}, 1e-6);
  // fovy 45: cot 22.5 = 1 + sqrt 2.
  const Matrix4 narrow = gl_matrix::Perspective(45, 1, 0.01, 100).matrix;
  EXPECT_FLOAT_EQ(narrow.at(1, 1), static_cast<float>(1 + std::sqrt(2.0)));
  EXPECT_FLOAT_EQ(narrow.at(2, 3), static_cast<float>(-2 * 0.01 * 100 / 99.99));
  // GLU multiplies by nothing when the matrix would be singular.
  EXPECT_FALSE(gl_matrix::Perspective(90, 0, 1, 100).valid);
  EXPECT_FALSE(gl_matrix::Perspective(90, 1, 5, 5).valid);
  EXPECT_FALSE(gl_matrix::Perspective(0, 1, 1, 100).valid);
}

TEST(GlMatrix, LookAtAlongMinusZIsATranslation) {
  const gl_matrix::LookAtSteps steps = gl_matrix::LookAt(0, 0, 8, 0, 0, 0, 0, 1, 0);
  ExpectMatrixNear(steps.rotation, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 0);
  ExpectMatrixNear(steps.translation, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -8, 1}, 0);
}

TEST(GlMatrix, LookAtPutsTheEyeAtTheOriginAndTheCentreStraightAhead) {
  struct Case {
    double eye[3], centre[3], up[3];
  };
  const Case cases[] = {{{0.3, 0.3, 8}, {0, 0, 0}, {0, 1, 0}},
                        {{5, -2, 1}, {1, 1, 1}, {0, 0, 1}},
                        {{-4, 6, -3}, {0.5, 0, 2}, {0, 1, 0}}};
  for (const Case& c : cases) {
    const Matrix4 m = Product(gl_matrix::LookAt(c.eye[0], c.eye[1], c.eye[2], c.centre[0], c.centre[1], c.centre[2],
                                                c.up[0], c.up[1], c.up[2]));
    const float distance = std::hypot(c.centre[0] - c.eye[0], c.centre[1] - c.eye[1], c.centre[2] - c.eye[2]);
    const Vec4 eye = m * Vec4{float(c.eye[0]), float(c.eye[1]), float(c.eye[2]), 1};
    const Vec4 centre = m * Vec4{float(c.centre[0]), float(c.centre[1]), float(c.centre[2]), 1};
    const Vec4 up = m * Vec4{float(c.eye[0] + c.up[0]), float(c.eye[1] + c.up[1]), float(c.eye[2] + c.up[2]), 1};
    EXPECT_NEAR(eye.x, 0, 1e-5); EXPECT_NEAR(eye.y, 0, 1e-5); EXPECT_NEAR(eye.z, 0, 1e-5);
    EXPECT_NEAR(centre.x, 0, 1e-5); EXPECT_NEAR(centre.y, 0, 1e-5); EXPECT_NEAR(centre.z, -distance, 1e-5);
    EXPECT_NEAR(up.x, 0, 1e-5);  // up stays in the vertical plane of the view, pointing up
    EXPECT_GT(up.y, 0);
    // The rotation is rigid: its rows are unit length and perpendicular.
    for (int row = 0; row < 3; ++row) {
      EXPECT_NEAR(std::hypot(m.at(row, 0), m.at(row, 1), m.at(row, 2)), 1, 1e-6);
      const int next = (row + 1) % 3;
      EXPECT_NEAR(m.at(row, 0) * m.at(next, 0) + m.at(row, 1) * m.at(next, 1) + m.at(row, 2) * m.at(next, 2), 0,
                  1e-6);
    }
  }
}

// --- Stacks ------------------------------------------------------------------------------------

Matrix4 Numbered(float first) {
  Matrix4 m;
  for (int i = 0; i < 16; ++i) m.m[i] = first + float(i);
  return m;
}

TEST(GlMatrixStack, StartsWithTheIdentityAndPushCopiesTheTop) {
  Stack stack;
  EXPECT_EQ(stack.Depth(), 1u);
  EXPECT_EQ(stack.Top().m, Matrix4::Identity().m);
  stack.Top() = Numbered(1);
  ASSERT_TRUE(stack.Push());
  EXPECT_EQ(stack.Depth(), 2u);
  EXPECT_EQ(stack.Top().m, Numbered(1).m);
  stack.Top() = Numbered(100);
  ASSERT_TRUE(stack.Pop());
  EXPECT_EQ(stack.Top().m, Numbered(1).m) << "the pop brings back the matrix pushed";
}

TEST(GlMatrixStack, MultiplyTakesTheTopTimesTheMatrix) {
  Stack stack;
  stack.Top() = gl_matrix::Scaling(2, 2, 2);
  stack.Multiply(gl_matrix::Translation(1, 0, 0));
  EXPECT_EQ(stack.Top().m, (gl_matrix::Scaling(2, 2, 2) * gl_matrix::Translation(1, 0, 0)).m);
  EXPECT_EQ(stack.Top().at(0, 3), 2.0f) << "the translation acts first, then the scaling";
}

// Mesa's depth, 32 (GL asks for at least 32 modelview and 2 projection matrices): the push past
// it is GL_STACK_OVERFLOW and changes nothing, nor does a pop of the last matrix
// (GL_STACK_UNDERFLOW).
TEST(GlMatrixStack, OverflowAndUnderflowLeaveTheStackAsItWas) {
  Stack stack;
  for (std::size_t depth = 2; depth <= 32; ++depth) {
    stack.Top() = Numbered(float(depth));
    ASSERT_TRUE(stack.Push()) << "push to depth " << depth;
    EXPECT_EQ(stack.Depth(), depth);
  }
  stack.Top() = Numbered(1000);
  EXPECT_FALSE(stack.Push());
  EXPECT_EQ(stack.Depth(), 32u);
  EXPECT_EQ(stack.Top().m, Numbered(1000).m);
  ASSERT_TRUE(stack.Pop());
  EXPECT_EQ(stack.Top().m, Numbered(32).m) << "the failed push kept nothing";
  for (std::size_t depth = 31; depth > 1; --depth) ASSERT_TRUE(stack.Pop()) << "pop from depth " << depth;
  EXPECT_EQ(stack.Depth(), 1u);
  EXPECT_EQ(stack.Top().m, Numbered(2).m);
  EXPECT_FALSE(stack.Pop());
  EXPECT_EQ(stack.Depth(), 1u);
  EXPECT_EQ(stack.Top().m, Numbered(2).m);
}

// --- The trace platform ------------------------------------------------------------------------

Matrix4 TraceMatrix(GLenum which) {
  Matrix4 m;
  glGetFloatv(which, m.m.data());
  return m;
}

// The trace answers glGetFloatv with the library's matrices, bit for bit, for each call that
// changes them, in float and in double, as the programs make them.
TEST(TraceMatrices, AreTheLibrarysBitForBit) {
  trace::Reset();
  glMatrixMode(GL_PROJECTION);
  gluPerspective(45, 640.0 / 480.0, 0.01, 100);
  EXPECT_EQ(TraceMatrix(GL_PROJECTION_MATRIX).m, gl_matrix::Perspective(45, 640.0 / 480.0, 0.01, 100).matrix.m);

  glMatrixMode(GL_MODELVIEW);
  Matrix4 expected = Matrix4::Identity();
  glRotatef(37, 1, 2, 3);
  expected = expected * gl_matrix::Rotation(37, 1, 2, 3);
  glRotatef(120, 1, 1, 0);
  expected = expected * gl_matrix::Rotation(120, 1, 1, 0);
  glTranslated(0.1, 0.2, -50);
  expected = expected * gl_matrix::Translation(float(0.1), float(0.2), -50);
  glRotated(0.1, 0, 0, 1);
  expected = expected * gl_matrix::Rotation(float(0.1), 0, 0, 1);
  glTranslatef(0, 0, -20);
  expected = expected * gl_matrix::Translation(0, 0, -20);
  EXPECT_EQ(TraceMatrix(GL_MODELVIEW_MATRIX).m, expected.m);

  // gluLookAt after another matrix: GLU's two products, one after the other.
  gluLookAt(0.3, 0.3, 8, 0, 0, 0, 0, 1, 0);
  const gl_matrix::LookAtSteps steps = gl_matrix::LookAt(0.3, 0.3, 8, 0, 0, 0, 0, 1, 0);
  expected = (expected * steps.rotation) * steps.translation;
  EXPECT_EQ(TraceMatrix(GL_MODELVIEW_MATRIX).m, expected.m);
}

// The trace's stacks are the library's: 32 deep for projection as for modelview, a push past that
// and a pop of the last matrix change nothing.
TEST(TraceMatrices, StacksAreMesasDepthAndOverflowChangesNothing) {
  trace::Reset();
  for (GLenum mode : {GLenum(GL_PROJECTION), GLenum(GL_MODELVIEW)}) {
    const GLenum which = mode == GL_PROJECTION ? GL_PROJECTION_MATRIX : GL_MODELVIEW_MATRIX;
    glMatrixMode(mode);
    for (int pushed = 1; pushed <= 31; ++pushed) {
      glPushMatrix();
      glTranslatef(float(pushed), 0, 0);
    }
    glPushMatrix();  // past the 32nd: nothing
    glTranslatef(1000, 0, 0);
    EXPECT_EQ(TraceMatrix(which).at(0, 3), 31 * 32 / 2 + 1000.0f) << mode;
    glPopMatrix();
    EXPECT_EQ(TraceMatrix(which).at(0, 3), 30 * 31 / 2) << mode << ": the failed push kept nothing";
    for (int popped = 2; popped <= 40; ++popped) glPopMatrix();
    EXPECT_EQ(TraceMatrix(which).m, Matrix4::Identity().m) << mode;
    glTranslatef(0, 5, 0);  // the last matrix stays, and takes the call
    EXPECT_EQ(TraceMatrix(which).at(1, 3), 5.0f) << mode;
  }
}

}  // namespace
