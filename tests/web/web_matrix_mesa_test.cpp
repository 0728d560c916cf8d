// GL's matrix arithmetic (platform/gl_matrix), as the browser platform's layer keeps it, beside
// Mesa's own: the same GL and GLU calls made of the layer and of real Mesa (OSMesa) must leave the
// same matrices, bit for bit. Where squares share a
// depth or quads cross, the last bit of a vertex decides which one shows, so nothing less than
// equality keeps the pages' pictures Mesa's. The one allowance: the C library's single-precision
// sine and cosine, which GL's glRotatef calls, are not always rounded to the nearest float; the
// layer's are, so a rotation may differ by a unit in the last place where they differ.
#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/osmesa.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gl_matrix/gl_matrix.h"
#include "immediate_mode.h"

namespace {

using gl_matrix::Matrix4;

// Only matrices are compared: nothing is drawn.
class NoDrawing : public web::Backend {
 public:
  void DrawTriangles(const web::DrawState&, const std::vector<web::DrawVertex>&,
                     const std::vector<std::uint32_t>&) override {}
  void Clear(GLbitfield, const float*, float) override {}
  void DrawImage(const web::DrawState&, int, int, float, int, int, const std::uint8_t*) override {}
  void ReadImage(int, int, int, int, std::uint8_t*) override {}
};

// A 4 x 4 OSMesa context: the matrices are all that is asked of it.
class Mesa : public ::testing::Test {
 protected:
  void SetUp() override {
    context_ = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
    ASSERT_NE(context_, nullptr);
    ASSERT_TRUE(OSMesaMakeCurrent(context_, pixels_.data(), GL_UNSIGNED_BYTE, 4, 4));
  }
  void TearDown() override {
    if (context_) OSMesaDestroyContext(context_);
  }
  static Matrix4 Current(GLenum which) {
    Matrix4 m;
    glGetFloatv(which, m.m.data());
    return m;
  }

 private:
  OSMesaContext context_ = nullptr;
  std::array<unsigned char, 4 * 4 * 4> pixels_{};
};

// Whether the C library's sinf and cosf give the nearest floats to the sine and cosine of the
// angle glRotatef turns into radians.
bool LibrarySineIsNearest(float degrees) {
  const float radians = static_cast<float>(degrees * M_PI / 180.0);
  return std::sin(radians) == static_cast<float>(std::sin(double(radians))) &&
         std::cos(radians) == static_cast<float>(std::cos(double(radians)));
}

// Equal, or, where the library's sine is off by its last place, as near as that allows: a few
// float epsilons of the matrix's scale.
void ExpectSameMatrix(const Matrix4& layer, const Matrix4& mesa, bool exact, const char* what, float degrees) {
  for (int i = 0; i < 16; ++i) {
    if (exact) {
      EXPECT_EQ(layer.m[i], mesa.m[i]) << what << " at " << degrees << " degrees, element " << i;
    } else {
      const float scale = std::max({1.0f, std::fabs(layer.m[i]), std::fabs(mesa.m[i])});
      EXPECT_NEAR(layer.m[i], mesa.m[i], 4 * FLT_EPSILON * scale) << what << " at " << degrees << " degrees, element " << i;
    }
  }
}

// gluLookAt as the layer's gluLookAt makes it: GLU's two products in turn.
void MultiplyLookAt(web::ImmediateMode& layer, double eye_x, double eye_y, double eye_z, double centre_x,
                    double centre_y, double centre_z, double up_x, double up_y, double up_z) {
  const gl_matrix::LookAtSteps steps =
      gl_matrix::LookAt(eye_x, eye_y, eye_z, centre_x, centre_y, centre_z, up_x, up_y, up_z);
  layer.MultMatrix(steps.rotation);
  layer.MultMatrix(steps.translation);
}

TEST_F(Mesa, RotationsAreGlRotatefs) {
  // The axes the effects turn about, a general one, a negative one and one too short to use;
  // the angles the effects reach (steps of 0.5 and 2.5 degrees over a long run) and odd ones.
  const float axes[][3] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}, {1, 2, 3}, {0, -1, 0}, {0.3f, -0.5f, 2},
                           {0, 0, 0}, {1e-5f, 0, 1e-5f}};
  std::vector<float> angles = {0, 90, 120, 180, -37.25f, 1e-6f, 1234.5f};
  for (int step = 1; step <= 1200; step += 7) angles.push_back(step * 0.5f), angles.push_back(step * 2.5f);
  int exact = 0, tried = 0;
  for (const auto& axis : axes) {
    for (float degrees : angles) {
      glLoadIdentity();
      glRotatef(degrees, axis[0], axis[1], axis[2]);
      const Matrix4 layer = gl_matrix::Rotation(degrees, axis[0], axis[1], axis[2]);
      const bool nearest = LibrarySineIsNearest(degrees);
      ExpectSameMatrix(layer, Current(GL_MODELVIEW_MATRIX), nearest, "glRotatef", degrees);
      ++tried;
      exact += layer.m == Current(GL_MODELVIEW_MATRIX).m;
    }
  }
  // The allowance is for the library's rare misrounding, not for another formula.
  EXPECT_GT(exact, tried * 9 / 10);
}

// The calls one frame of a turning effect makes for its camera, made of both: a tumbling burst
// (a translation and two turns about coordinate axes, in doubles) and a pulsing saddle (gluLookAt,
// then a turn about the diagonal), under gluPerspective as the shell's Reshape sets it, frame by
// frame over a long run.
TEST_F(Mesa, EffectCamerasAreMesasOverALongRun) {
  NoDrawing nothing;
  web::ImmediateMode layer(nothing, nullptr);
  struct Projection {
    double fovy, aspect, z_near, z_far;
  };
  const Projection projections[] = {{45, 1, 0.01, 100}, {120, 500.0 / 400.0, 0.01, 200}, {90, 1920.0 / 1080.0, 1, 100}};
  for (const Projection& p : projections) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(p.fovy, p.aspect, p.z_near, p.z_far);
    layer.MatrixMode(GL_PROJECTION);
    layer.LoadIdentity();
    layer.Perspective(p.fovy, p.aspect, p.z_near, p.z_far);
    EXPECT_EQ(layer.CurrentMatrix(GL_PROJECTION).m, Current(GL_PROJECTION_MATRIX).m) << "gluPerspective " << p.fovy;
  }

  glMatrixMode(GL_MODELVIEW);
  layer.MatrixMode(GL_MODELVIEW);
  float tumble = 0, pulse = 0;
  for (int frame = 1; frame <= 1200; ++frame) {
    tumble += 0.5;
    pulse += 5;
    glLoadIdentity();
    glTranslated(0, 0, -50);
    glRotated(tumble, 0, 0, 1);
    glRotated(tumble, 1, 0, 0);
    layer.LoadIdentity();
    layer.MultMatrix(gl_matrix::Translation(0, 0, -50));
    layer.MultMatrix(gl_matrix::Rotation(tumble, 0, 0, 1));
    layer.MultMatrix(gl_matrix::Rotation(tumble, 1, 0, 0));
    ExpectSameMatrix(layer.CurrentMatrix(GL_MODELVIEW), Current(GL_MODELVIEW_MATRIX), LibrarySineIsNearest(tumble),
                     "the tumbling burst's camera", tumble);

    glLoadIdentity();
    gluLookAt(0, 0, 50, 0, 0, 0, 0, 1, 0);
    glRotatef(pulse * 0.5, 1, 1, 1);
    layer.LoadIdentity();
    MultiplyLookAt(layer, 0, 0, 50, 0, 0, 0, 0, 1, 0);
    layer.MultMatrix(gl_matrix::Rotation(pulse * 0.5, 1, 1, 1));
    ExpectSameMatrix(layer.CurrentMatrix(GL_MODELVIEW), Current(GL_MODELVIEW_MATRIX),
                     LibrarySineIsNearest(pulse * 0.5f), "the saddle's camera", pulse * 0.5f);
  }
}

// gluLookAt under a matrix other than the identity, from eyes off the axes, as the string-art
// scenes' drifting cameras see it: GLU multiplies by its rotation, then translates, and rounding
// makes that differ from one product of the two.
TEST_F(Mesa, LookAtIsGlusTwoProductsUnderAnyMatrix) {
  NoDrawing nothing;
  web::ImmediateMode layer(nothing, nullptr);
  glMatrixMode(GL_MODELVIEW);
  layer.MatrixMode(GL_MODELVIEW);
  double a = 0;
  for (int frame = 1; frame <= 400; ++frame) {
    a += 0.005 * 7;
    glLoadIdentity();
    glTranslatef(0.1f, -0.3f, -2);
    glRotatef(float(a) * 10, 0.3f, -0.5f, 2);
    gluLookAt(a, a, 8, 0.5, 0, 0, 0, 1, 0);
    layer.LoadIdentity();
    layer.MultMatrix(gl_matrix::Translation(0.1f, -0.3f, -2));
    layer.MultMatrix(gl_matrix::Rotation(float(a) * 10, 0.3f, -0.5f, 2));
    MultiplyLookAt(layer, a, a, 8, 0.5, 0, 0, 0, 1, 0);
    ExpectSameMatrix(layer.CurrentMatrix(GL_MODELVIEW), Current(GL_MODELVIEW_MATRIX),
                     LibrarySineIsNearest(float(a) * 10), "gluLookAt after a turn", float(a));
  }
}

// Mesa's stacks hold 32 matrices, modelview and projection alike, as gl_matrix's do; a push past
// that is GL_STACK_OVERFLOW and a pop of the last matrix GL_STACK_UNDERFLOW, and neither changes
// the stack.
TEST_F(Mesa, StacksAreMesasDepthAndOverflowChangesNothing) {
  GLint modelview_depth = 0, projection_depth = 0;
  glGetIntegerv(GL_MAX_MODELVIEW_STACK_DEPTH, &modelview_depth);
  glGetIntegerv(GL_MAX_PROJECTION_STACK_DEPTH, &projection_depth);
  EXPECT_EQ(modelview_depth, GLint(gl_matrix::Stack::kDepth));
  EXPECT_EQ(projection_depth, GLint(gl_matrix::Stack::kDepth));

  for (GLenum mode : {GLenum(GL_PROJECTION), GLenum(GL_MODELVIEW)}) {
    const GLenum which = mode == GL_PROJECTION ? GL_PROJECTION_MATRIX : GL_MODELVIEW_MATRIX;
    glMatrixMode(mode);
    gl_matrix::Stack stack;
    for (int push = 1; push <= 40; ++push) {
      glPushMatrix();
      const GLenum error = glGetError();
      EXPECT_EQ(stack.Push(), error == GL_NO_ERROR) << "push " << push;
      EXPECT_TRUE(error == GL_NO_ERROR || error == GL_STACK_OVERFLOW) << error;
      glTranslatef(float(push), 0, 0);
      stack.Multiply(gl_matrix::Translation(float(push), 0, 0));
      EXPECT_EQ(stack.Top().m, Current(which).m) << "push " << push;
    }
    for (int pop = 1; pop <= 40; ++pop) {
      glPopMatrix();
      const GLenum error = glGetError();
      EXPECT_EQ(stack.Pop(), error == GL_NO_ERROR) << "pop " << pop;
      EXPECT_TRUE(error == GL_NO_ERROR || error == GL_STACK_UNDERFLOW) << error;
      EXPECT_EQ(stack.Top().m, Current(which).m) << "pop " << pop;
    }
  }
}

}  // namespace
