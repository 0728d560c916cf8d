// The trace platform: GL, GLU and GLUT calls answered by a recorder, for exact behaviour tests.
//
// Every call a program makes is kept with its exact arguments (floats bit for bit). The
// elapsed-time clock follows a script, and glutMainLoop runs Reshape once and then up to a given
// number of frames, as GLUT's loop runs them (platform/glut_core), before it hands control back
// to the test.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "gl_matrix/gl_matrix.h"

namespace trace {

// One argument as the program passed it: integers and enums as Int, and the two float widths
// kept apart, so that a test can tell a float from a double.
struct Arg {
  enum class Kind { Int, Float, Double };
  Kind kind = Kind::Int;
  long long i = 0;
  float f = 0;
  double d = 0;

  Arg(int value) : kind(Kind::Int), i(value) {}
  Arg(unsigned value) : kind(Kind::Int), i(value) {}
  Arg(long long value) : kind(Kind::Int), i(value) {}
  Arg(float value) : kind(Kind::Float), f(value) {}
  Arg(double value) : kind(Kind::Double), d(value) {}
};

// Same kind and the same bits.
bool operator==(const Arg& a, const Arg& b);
inline bool operator!=(const Arg& a, const Arg& b) { return !(a == b); }
std::ostream& operator<<(std::ostream& out, const Arg& arg);

struct Call {
  std::string name;
  std::vector<Arg> args;
  std::string text = {};  // the string argument, for glutCreateWindow

  // The n-th argument, which must be of that kind.
  long long i(std::size_t n) const;
  float f(std::size_t n) const;
  double d(std::size_t n) const;
};

bool operator==(const Call& a, const Call& b);
inline bool operator!=(const Call& a, const Call& b) { return !(a == b); }
std::ostream& operator<<(std::ostream& out, const Call& call);

using Calls = std::vector<Call>;

// The calls of the given name, in order.
Calls Named(const Calls& calls, std::string_view name);
std::size_t Count(const Calls& calls, std::string_view name);
std::vector<std::string> Names(const Calls& calls);

struct Colour {
  float r, g, b;
};
struct Vertex {
  float x, y, z;
  Colour colour;  // the colour in force when the vertex was sent
};

bool operator==(const Colour& a, const Colour& b);
bool operator==(const Vertex& a, const Vertex& b);
std::ostream& operator<<(std::ostream& out, const Colour& colour);
std::ostream& operator<<(std::ostream& out, const Vertex& vertex);

// Every glVertex3f of the calls, each with the last glColor3f before it in the same calls
// (OpenGL's initial white where there is none).
std::vector<Vertex> Vertices(const Calls& calls);

// The elapsed-time clock: glutGet(GLUT_ELAPSED_TIME) answers the readings in turn, then keeps
// adding step to the last one. The default script is a single reading of 0 with a step of 0.
void SetClock(std::vector<int> readings, int step);

// What BackBufferAge() answers from now on (not recorded as a call). The default is 0, "cannot
// say", as Mesa under Xvfb answers: the kept picture then decides by its own probe.
void SetBackBufferAge(int age);

// The window's buffer, as the kept picture's reads meet it. The buffer takes a new size when the
// window does, but GL takes that size up only when it next looks at the buffer after a swap or a
// Reshape: at a drawing call (glEnd, glClear, glDrawPixels), or in glReadPixels once it has
// clipped the read to the size it knew, as Mesa does. A read that then reaches outside the buffer
// is counted: in Mesa's software renderer it reads past the buffer's memory.
//
// The window's buffer takes this size now, and the program is not told (no Reshape): as when a
// window is resized after a frame was shown and before the program has seen the event.
void ResizeBufferUnseen(int width, int height);
// What glReadPixels finds in every pixel of the buffer, RGBA; until this is set, a read writes
// nothing. Only GL_RGBA reads of GL_UNSIGNED_BYTE, in the default pixel storage, are written.
void SetBufferColour(std::array<unsigned char, 4> rgba);
// How many glReadPixels calls reached outside the buffer.
int ReadsOutsideTheBuffer();

// GL's transformation state, kept from the calls as GL keeps it: the matrix mode, a stack each of
// modelview and projection matrices and the viewport, with what glPushAttrib saves of them. The
// matrices are GL's arithmetic as Mesa does it (platform/gl_matrix), column by column as
// glGetFloatv gives them. The trace answers glGetFloatv and glGetIntegerv from its own; a test can
// follow a frame's recorded calls through a copy, to know the matrices each vertex was sent under.
class Transform {
 public:
  using Matrix = std::array<float, 16>;

  // Changes the state as the recorded call did: glMatrixMode, glLoadIdentity, glPushMatrix,
  // glPopMatrix, glTranslate, glRotate, gluPerspective, gluLookAt, glViewport, glPushAttrib and
  // glPopAttrib. Any other call changes nothing.
  void Follow(const Call& call);

  void MatrixMode(long long mode);
  void LoadIdentity();
  // A push onto a full stack or a pop of its last matrix changes nothing, as in GL.
  void PushMatrix();
  void PopMatrix();
  void Multiply(const Matrix& matrix);  // the current matrix times this one
  // The arguments of GL's d forms, rounded to float as GL rounds them.
  void Translate(double x, double y, double z);
  void Rotate(double angle_degrees, double x, double y, double z);
  void Perspective(double fovy, double aspect, double z_near, double z_far);
  void LookAt(double eye_x, double eye_y, double eye_z, double centre_x, double centre_y, double centre_z,
              double up_x, double up_y, double up_z);
  void Viewport(int x, int y, int width, int height);
  void PushAttrib(long long mask);
  void PopAttrib();
  // Replaces the matrix on top of each stack.
  void Load(const Matrix& modelview, const Matrix& projection);

  const Matrix& Modelview() const { return modelview_.Top().m; }
  const Matrix& Projection() const { return projection_.Top().m; }
  const std::array<int, 4>& ViewportBox() const { return viewport_; }

 private:
  struct Saved {
    long long mask;
    long long matrix_mode;
    std::array<int, 4> viewport;
  };
  gl_matrix::Stack& Current();

  long long matrix_mode_ = 0x1700;  // GL_MODELVIEW
  gl_matrix::Stack modelview_, projection_;
  std::array<int, 4> viewport_{0, 0, 300, 300};
  std::vector<Saved> saved_;
};

// The trace's transformation state as it stands, as the next call will find it.
Transform CurrentTransform();

// Loads these as the modelview and projection matrices (column by column, as GL gives them),
// in place of the ones on top of the stacks; the identity is GL's initial matrix.
void SetMatrices(const std::array<float, 16>& modelview, const std::array<float, 16>& projection);

// What RunProgram saw: main's calls up to and including glutMainLoop, the first Reshape, and
// one list of calls per frame.
struct Run {
  Calls start_up;
  Calls reshape;
  std::vector<Calls> frames;
};

using ProgramMain = int (*)(int, char**);

// Runs main with the given command line; glutMainLoop calls Reshape with the window size (or
// sets the viewport to the whole window, where main registered none, as GLUT does), then Draw
// while a redisplay is pending, at most `frames` times, and returns.
Run RunProgram(ProgramMain main, int frames, std::vector<std::string> args = {"effet"});

// After RunProgram: one more turn of GLUT's loop, which draws only while a redisplay is pending
// (throws where none is), or a resize, with the calls it made.
Calls Frame();
Calls Reshape(int width, int height);

// Records a call of the given name with no arguments, so a test can see where its own code
// ran among the program's calls.
void Mark(const char* name);

// Off: calls are answered but not kept (for benchmarks). On by default.
void SetRecording(bool on);

// Forgets every call, callback and clock script.
void Reset();

}  // namespace trace
