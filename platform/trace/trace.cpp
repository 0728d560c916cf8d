/*
 * Answers a program's GL, GLU and GLUT calls without drawing: a call goes into a log and, where a
 * later query depends on it, into a model of the matrices, the viewport and the window's buffer.
 * RunProgram calls the program's main, whose glutMainLoop cuts the log into start-up, first
 * reshape and frames; Frame and Reshape then drive further turns one at a time. They share the one
 * State behind state(), which Reset replaces so that nothing of an earlier run is left in it. The
 * operators and list helpers work on logs already taken, and Transform::Follow rebuilds the
 * matrices from one.
 */
#include "trace.h"

#include "back_buffer_age.h"
#include "glut_core/glut_core.h"

#include <GL/glut.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace trace {
namespace {

struct State {
  Calls log;
  // With one reading of 0 and a step of 0, the clock stands still at 0 until SetClock is called.
  std::vector<int> readings{0};
  std::size_t next_reading = 0;
  int step = 0;
  int last_reading = 0;
  int frames_to_run = 0;
  int back_buffer_age = 0;
  // The window's buffer: its size now, the size GL knows, whether GL must look again before it
  // trusts that, and what its pixels read as.
  int buffer_width = 300, buffer_height = 300;
  int known_width = 300, known_height = 300;
  bool size_unsure = false;
  bool buffer_colour_set = false;
  std::array<unsigned char, 4> buffer_colour{};
  int reads_outside = 0;
  float point_size = 1;  // the last glPointSize, as glGetFloatv answers it
  float line_width = 1;  // the last glLineWidth
  Transform transform;  // what glGetFloatv and glGetIntegerv(GL_VIEWPORT) answer
  // Points at the local Run of a RunProgram in progress and is null outside one, when glutMainLoop
  // returns without running a frame.
  Run* run = nullptr;
};

// The instance is made at the first call, so code that runs during static initialisation can
// already use it.
State& state() {
  static State instance;
  return instance;
}

// Apart from the state, so that a call with recording off costs one test of a plain flag.
bool recording = true;

void Keep(const char* name, std::initializer_list<Arg> args, const char* text = nullptr) {
  Call call;
  call.name = name;
  call.args.assign(args);
  if (text) call.text = text;
  state().log.push_back(std::move(call));
}

// With recording off a call returns before it builds anything, so that a benchmark times the
// program rather than the recorder.
template <typename... Values>
void Record(const char* name, Values... values) {
  // The C type of a value picks the kind of its Arg: glTranslatef leaves floats in the log and
  // glTranslated doubles, and whoever reads them back must ask for that same kind.
  if (recording) Keep(name, {Arg(values)...});
}

// GL looks at the window's buffer: a drawing call, or a read past its clipping.
void LookAtBuffer() {
  // Only here does the known size catch up with the real one. While the size is not in doubt this
  // does nothing, so a run of drawing calls after a swap takes one look.
  State& s = state();
  if (!s.size_unsure) return;
  s.known_width = s.buffer_width;
  s.known_height = s.buffer_height;
  s.size_unsure = false;
}

// The known size is left stale on purpose: until the next look, glReadPixels still clips to the
// old one.
void SetBufferSize(int width, int height) {
  State& s = state();
  s.buffer_width = width;
  s.buffer_height = height;
  s.size_unsure = true;
}

Calls TakeLog() {
  Calls taken;
  // The swap leaves the log empty, so each call lands in exactly one of the lists taken.
  taken.swap(state().log);
  return taken;
}

// Past the end of the list the clock goes on from the last reading by the step: readings {5, 9}
// with step 3 give 5, 9, 12, 15. With an empty list it counts from 0, so step 10 gives 10, 20.
int NextReading() {
  State& s = state();
  if (s.next_reading < s.readings.size()) {
    s.last_reading = s.readings[s.next_reading++];
  } else {
    s.last_reading += s.step;
  }
  return s.last_reading;
}

template <typename T>
bool SameBits(T a, T b) {
  // Stricter than == on numbers: 0.0 and -0.0 differ, while a NaN equals a NaN of the same bits.
  // Two logs are therefore equal only when their numbers are identical to the last bit.
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// The index is checked before the kind, as the second test reads the argument. Both failures throw
// with the call's name, so that a wrong index or accessor does not pass for a value of 0.
const Arg& ArgOfKind(const Call& call, std::size_t n, Arg::Kind kind) {
  if (n >= call.args.size()) throw std::out_of_range(call.name + ": no argument " + std::to_string(n));
  if (call.args[n].kind != kind) throw std::logic_error(call.name + ": argument " + std::to_string(n) + " is of another kind");
  return call.args[n];
}

}  // namespace

bool operator==(const Arg& a, const Arg& b) {
  // The kind is part of the value: an Int 1 and a Float 1 are different arguments.
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case Arg::Kind::Int: return a.i == b.i;
    case Arg::Kind::Float: return SameBits(a.f, b.f);
    case Arg::Kind::Double: return SameBits(a.d, b.d);
  }
  return false;
}

std::ostream& operator<<(std::ostream& out, const Arg& arg) {
  // 17 digits are enough to tell any two doubles apart, so arguments that compare unequal also
  // print differently. A float shows its exact neighbourhood too: 0.1f prints as
  // 0.10000000149011612f. The stream's own precision is put back afterwards.
  const auto precision = out.precision(17);
  switch (arg.kind) {
    case Arg::Kind::Int: out << arg.i; break;
    case Arg::Kind::Float: out << arg.f << 'f'; break;
    case Arg::Kind::Double: out << arg.d; break;
  }
  out.precision(precision);
  return out;
}

long long Call::i(std::size_t n) const { return ArgOfKind(*this, n, Arg::Kind::Int).i; }
float Call::f(std::size_t n) const { return ArgOfKind(*this, n, Arg::Kind::Float).f; }
double Call::d(std::size_t n) const { return ArgOfKind(*this, n, Arg::Kind::Double).d; }

bool operator==(const Call& a, const Call& b) { return a.name == b.name && a.args == b.args && a.text == b.text; }

std::ostream& operator<<(std::ostream& out, const Call& call) {
  out << call.name << '(';
  if (!call.text.empty()) out << '"' << call.text << '"';
  // The text counts as a first argument: the comma is left out only before argument 0 of a call
  // that has no text.
  for (std::size_t n = 0; n < call.args.size(); ++n) out << (n || !call.text.empty() ? ", " : "") << call.args[n];
  return out << ')';
}

Calls Named(const Calls& calls, std::string_view name) {
  Calls named;
  for (const Call& call : calls) {
    if (call.name == name) named.push_back(call);
  }
  return named;
}

std::size_t Count(const Calls& calls, std::string_view name) {
  std::size_t count = 0;
  for (const Call& call : calls) count += call.name == name;
  return count;
}

std::vector<std::string> Names(const Calls& calls) {
  std::vector<std::string> names;
  names.reserve(calls.size());
  for (const Call& call : calls) names.push_back(call.name);
  return names;
}

bool operator==(const Colour& a, const Colour& b) { return SameBits(a.r, b.r) && SameBits(a.g, b.g) && SameBits(a.b, b.b); }

bool operator==(const Vertex& a, const Vertex& b) {
  return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z) && a.colour == b.colour;
}

std::ostream& operator<<(std::ostream& out, const Colour& colour) {
  // Nine digits tell any two floats apart, where the stream's default of six would print close
  // colours alike.
  const auto precision = out.precision(9);
  out << "rgb(" << colour.r << ", " << colour.g << ", " << colour.b << ')';
  out.precision(precision);
  return out;
}

std::ostream& operator<<(std::ostream& out, const Vertex& vertex) {
  const auto precision = out.precision(9);
  out << '(' << vertex.x << ", " << vertex.y << ", " << vertex.z << ") " << vertex.colour;
  out.precision(precision);
  return out;
}

// Colours follow GL's rule of a current colour: a glColor3f holds for the vertices after it until
// the next one, across glBegin and glEnd. Each list starts from white, GL's initial colour,
// whatever an earlier log set last. Only the 3f forms are looked at.
std::vector<Vertex> Vertices(const Calls& calls) {
  std::vector<Vertex> vertices;
  Colour colour{1, 1, 1};
  for (const Call& call : calls) {
    if (call.name == "glColor3f") {
      colour = {call.f(0), call.f(1), call.f(2)};
    } else if (call.name == "glVertex3f") {
      vertices.push_back({call.f(0), call.f(1), call.f(2), colour});
    }
  }
  return vertices;
}

// GL's transformation state.

gl_matrix::Stack& Transform::Current() { return matrix_mode_ == GL_PROJECTION ? projection_ : modelview_; }

void Transform::MatrixMode(long long mode) {
  if (mode == GL_MODELVIEW || mode == GL_PROJECTION) matrix_mode_ = mode;
}

void Transform::LoadIdentity() { Current().Top() = gl_matrix::Matrix4::Identity(); }

void Transform::PushMatrix() { Current().Push(); }

void Transform::PopMatrix() { Current().Pop(); }

void Transform::Multiply(const Matrix& matrix) { Current().Multiply({matrix}); }

// GL rounds the arguments of its d forms to float.
void Transform::Translate(double x, double y, double z) {
  Current().Multiply(gl_matrix::Translation(float(x), float(y), float(z)));
}

void Transform::Rotate(double angle_degrees, double x, double y, double z) {
  Current().Multiply(gl_matrix::Rotation(float(angle_degrees), float(x), float(y), float(z)));
}

void Transform::Perspective(double fovy, double aspect, double z_near, double z_far) {
  const gl_matrix::PerspectiveResult perspective = gl_matrix::Perspective(fovy, aspect, z_near, z_far);
  // Arguments that give no valid projection leave the stack's top as it was.
  if (perspective.valid) Current().Multiply(perspective.matrix);
}

void Transform::LookAt(double eye_x, double eye_y, double eye_z, double centre_x, double centre_y, double centre_z,
                       double up_x, double up_y, double up_z) {
  const gl_matrix::LookAtSteps steps =
      gl_matrix::LookAt(eye_x, eye_y, eye_z, centre_x, centre_y, centre_z, up_x, up_y, up_z);
  // The order matters, as matrix products do not commute. Two separate multiplications also round
  // in two steps, which a single ready-made product need not match bit for bit.
  Current().Multiply(steps.rotation);
  Current().Multiply(steps.translation);
}

void Transform::Viewport(int x, int y, int width, int height) {
  if (width < 0 || height < 0) return;  // GL_INVALID_VALUE: the viewport stays
  viewport_ = {x, y, width, height};
}

// Both values are saved whatever the mask says; the mask is kept beside them and decides at the
// pop what is put back.
void Transform::PushAttrib(long long mask) { saved_.push_back({mask, matrix_mode_, viewport_}); }

void Transform::PopAttrib() {
  // A pop without a push changes nothing.
  if (saved_.empty()) return;
  // A copy, since pop_back destroys the element. After a push with GL_VIEWPORT_BIT alone, the pop
  // restores the viewport but leaves a matrix mode set in between.
  const Saved saved = saved_.back();
  saved_.pop_back();
  if (saved.mask & GL_TRANSFORM_BIT) matrix_mode_ = saved.matrix_mode;
  if (saved.mask & GL_VIEWPORT_BIT) viewport_ = saved.viewport;
}

// Replaces the top of both stacks whatever the matrix mode; what lies below the tops, and the mode
// itself, stay.
void Transform::Load(const Matrix& modelview, const Matrix& projection) {
  modelview_.Top().m = modelview;
  projection_.Top().m = projection;
}

// Applies one recorded call to this Transform, so that feeding it a log in order gives the
// matrices at any point of it. Names that are not listed are passed over. The accessors must match
// the kinds Record stored, f() for the f forms and d() for the d forms and GLU, or they throw; a
// new transforming call needs a branch here as well as its own GL function.
void Transform::Follow(const Call& call) {
  const std::string& name = call.name;
  if (name == "glMatrixMode") {
    MatrixMode(call.i(0));
  } else if (name == "glLoadIdentity") {
    LoadIdentity();
  } else if (name == "glPushMatrix") {
    PushMatrix();
  } else if (name == "glPopMatrix") {
    PopMatrix();
  } else if (name == "glTranslatef") {
    Translate(call.f(0), call.f(1), call.f(2));
  } else if (name == "glTranslated") {
    Translate(call.d(0), call.d(1), call.d(2));
  } else if (name == "glRotatef") {
    Rotate(call.f(0), call.f(1), call.f(2), call.f(3));
  } else if (name == "glRotated") {
    Rotate(call.d(0), call.d(1), call.d(2), call.d(3));
  } else if (name == "gluPerspective") {
    Perspective(call.d(0), call.d(1), call.d(2), call.d(3));
  } else if (name == "gluLookAt") {
    LookAt(call.d(0), call.d(1), call.d(2), call.d(3), call.d(4), call.d(5), call.d(6), call.d(7), call.d(8));
  } else if (name == "glViewport") {
    Viewport(int(call.i(0)), int(call.i(1)), int(call.i(2)), int(call.i(3)));
  } else if (name == "glPushAttrib") {
    PushAttrib(call.i(0));
  } else if (name == "glPopAttrib") {
    PopAttrib();
  }
}

void SetClock(std::vector<int> readings, int step) {
  State& s = state();
  s.readings = std::move(readings);
  s.next_reading = 0;
  s.step = step;
  // Makes an empty list of readings count from 0, not from where the former clock stopped.
  s.last_reading = 0;
}

Run RunProgram(ProgramMain main, int frames, std::vector<std::string> args) {
  State& s = state();
  Run run;
  // Must be set before main runs, because the program's glutMainLoop writes its logs through this
  // pointer.
  s.run = &run;
  s.frames_to_run = frames;
  std::vector<char*> argv;
  // The pointers lead into the strings of args, which is this function's own copy and outlives the
  // call to main. No program name is added: args[0] is what the program sees as argv[0].
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  main(static_cast<int>(args.size()), argv.data());
  // run is a local, so the shared pointer must not outlast it.
  s.run = nullptr;
  return run;
}

// A turn of GLUT's loop, as every platform runs it (glut_core::RunFrame): a test that asks for a
// frame the loop would not draw is told so.
Calls Frame() {
  if (!glut_core::TheWindow().display) throw std::logic_error("trace::Frame: no display function registered");
  // Drops what was recorded between frames, so that the list returned holds this frame's calls
  // alone.
  TakeLog();
  if (!glut_core::RunFrame()) throw std::logic_error("trace::Frame: no redisplay is pending, so GLUT would draw nothing");
  return TakeLog();
}

// The program's Reshape, or, where it registered none, GLUT's own: the viewport set to the window.
Calls Reshape(int width, int height) {
  // The buffer changes before the program hears of it, and the size GL knows follows only at the
  // next look.
  SetBufferSize(width, height);
  TakeLog();
  glut_core::Show({width, height});
  return TakeLog();
}

// Puts an entry without arguments into the log, by which a test can find a place between the
// program's own calls.
void Mark(const char* name) { Record(name); }

// Only the log stops: matrices, sizes, clock and buffer state are still followed, so queries give
// the same answers with recording off.
void SetRecording(bool on) { recording = on; }

void SetBackBufferAge(int age) { state().back_buffer_age = age; }

// Unlike Reshape, this tells glut_core nothing, so the program goes on with the size it last
// heard.
void ResizeBufferUnseen(int width, int height) { SetBufferSize(width, height); }

void SetBufferColour(std::array<unsigned char, 4> rgba) {
  state().buffer_colour = rgba;
  state().buffer_colour_set = true;
}

int ReadsOutsideTheBuffer() { return state().reads_outside; }

void SetMatrices(const std::array<float, 16>& modelview, const std::array<float, 16>& projection) {
  state().transform.Load(modelview, projection);
}

Transform CurrentTransform() { return state().transform; }

void Reset() {
  // Drops the log, clock, matrices, buffer and counters in one go. The recording flag lies outside
  // State and is set back by itself below.
  state() = State();
  glut_core::Start();
  recording = true;
}

}  // namespace trace

using trace::Arg;
using trace::Record;

int BackBufferAge() { return trace::state().back_buffer_age; }

// GLUT

// Each call is recorded, then answered as every platform answers it: the calls of
// platform/glut_core/glut_calls.cpp are heard from there, and recorded before they are answered.

namespace trace {
namespace {

// The arguments arrive as a list of long long rather than of Arg, so they are converted one by one
// here instead of going through Keep. As a listener called from outside Record, it has to test the
// flag itself.
void RecordGlutCall(const char* name, std::initializer_list<long long> args) {
  if (!recording) return;
  Call call;
  call.name = name;
  for (const long long arg : args) call.args.emplace_back(arg);
  state().log.push_back(std::move(call));
}

// The comma expression registers the listener while statics are initialised and gives the constant
// its value; nothing needs to read it.
const bool listening_to_glut = (glut_core::ListenToCalls(RecordGlutCall), true);

}  // namespace
}  // namespace trace

void glutInit(int* argc, char** /*argv*/) {
  // argc is recorded as it came in; neither it nor argv is changed, so the program still sees all
  // its arguments.
  Record("glutInit", *argc);
  glut_core::Start();
}
int glutCreateWindow(const char* title) {
  // The window has the size asked for, and as with a real context the viewport starts as the
  // whole window.
  glut_core::Window& window = glut_core::TheWindow();
  window.size = window.requested;
  trace::State& s = trace::state();
  const std::array<int, 4> viewport = s.transform.ViewportBox();
  // Only the size changes: the viewport's corner stays where it was.
  s.transform.Viewport(viewport[0], viewport[1], window.size.width, window.size.height);
  // Real and known size start out equal, so a first read is clipped to the window as it was
  // created.
  s.buffer_width = s.known_width = window.size.width;
  s.buffer_height = s.known_height = window.size.height;
  // Goes to Keep directly because Record has no way to pass a text; hence the test of the flag
  // here.
  if (trace::recording) trace::Keep("glutCreateWindow", {}, title);
  return 1;
}
void glutSwapBuffers() {
  trace::state().size_unsure = true;  // the window may be resized before the next frame
  Record("glutSwapBuffers");
}

// The scripted clock: each reading in turn, as GLUT_ELAPSED_TIME is asked for.
long long glut_core::ElapsedMilliseconds() { return trace::NextReading(); }

// Runs as GLUT's loop does for a while: the first Reshape, then the frames while each posts
// the next, then returns.
void glutMainLoop() {
  Record("glutMainLoop");
  trace::State& s = trace::state();
  trace::Run* run = s.run;
  if (!run) return;
  // glutMainLoop was recorded above, so it is the last entry of the start-up log.
  run->start_up = trace::TakeLog();
  glut_core::Show(glut_core::TheWindow().size);
  run->reshape = trace::TakeLog();
  // The count is tested first, so no frame beyond the number asked for is run. The loop ends
  // sooner when RunFrame reports that nothing was drawn, and run->frames is then shorter than the
  // number asked for.
  for (int frame = 0; frame < s.frames_to_run && glut_core::RunFrame(); ++frame) {
    run->frames.push_back(trace::TakeLog());
  }
}

// GLU

void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble near_plane, GLdouble far_plane) {
  trace::state().transform.Perspective(fovy, aspect, near_plane, far_plane);
  // Logged under its own name and in full doubles, not as the matrix multiplication it causes,
  // which is why Follow has a branch for it.
  Record("gluPerspective", fovy, aspect, near_plane, far_plane);
}
void gluLookAt(GLdouble eye_x, GLdouble eye_y, GLdouble eye_z, GLdouble centre_x, GLdouble centre_y,
               GLdouble centre_z, GLdouble up_x, GLdouble up_y, GLdouble up_z) {
  trace::state().transform.LookAt(eye_x, eye_y, eye_z, centre_x, centre_y, centre_z, up_x, up_y, up_z);
  Record("gluLookAt", eye_x, eye_y, eye_z, centre_x, centre_y, centre_z, up_x, up_y, up_z);
}

// GL

void glClearColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a) { Record("glClearColor", r, g, b, a); }
void glClearDepth(GLclampd depth) { Record("glClearDepth", depth); }
void glClear(GLbitfield mask) {
  // A clear touches the buffer like any drawing, so from here on the size is known again.
  trace::LookAtBuffer();
  Record("glClear", mask);
}
void glDepthFunc(GLenum func) { Record("glDepthFunc", func); }
void glEnable(GLenum cap) { Record("glEnable", cap); }
void glDisable(GLenum cap) { Record("glDisable", cap); }
void glBlendFunc(GLenum source, GLenum destination) { Record("glBlendFunc", source, destination); }
void glAlphaFunc(GLenum func, GLclampf ref) { Record("glAlphaFunc", func, ref); }
void glShadeModel(GLenum mode) { Record("glShadeModel", mode); }
void glHint(GLenum target, GLenum mode) { Record("glHint", target, mode); }
void glPointSize(GLfloat size) {
  trace::state().point_size = size;
  Record("glPointSize", size);
}
void glLineWidth(GLfloat width) {
  trace::state().line_width = width;
  Record("glLineWidth", width);
}
void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
  trace::state().transform.Viewport(x, y, width, height);
  Record("glViewport", x, y, width, height);
}
void glMatrixMode(GLenum mode) {
  trace::state().transform.MatrixMode(mode);
  Record("glMatrixMode", mode);
}
void glLoadIdentity() {
  trace::state().transform.LoadIdentity();
  Record("glLoadIdentity");
}
void glPushMatrix() {
  trace::state().transform.PushMatrix();
  Record("glPushMatrix");
}
void glPopMatrix() {
  trace::state().transform.PopMatrix();
  Record("glPopMatrix");
}
void glTranslated(GLdouble x, GLdouble y, GLdouble z) {
  // The model rounds to float, but the log keeps the doubles as the program passed them.
  trace::state().transform.Translate(x, y, z);
  Record("glTranslated", x, y, z);
}
void glTranslatef(GLfloat x, GLfloat y, GLfloat z) {
  trace::state().transform.Translate(x, y, z);
  Record("glTranslatef", x, y, z);
}
void glRotated(GLdouble angle, GLdouble x, GLdouble y, GLdouble z) {
  trace::state().transform.Rotate(angle, x, y, z);
  Record("glRotated", angle, x, y, z);
}
void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
  trace::state().transform.Rotate(angle, x, y, z);
  Record("glRotatef", angle, x, y, z);
}
void glBegin(GLenum mode) { Record("glBegin", mode); }
void glEnd() {
  // A primitive counts as drawn here rather than at glBegin or glVertex3f, so a read between the
  // two does not yet find the size renewed.
  trace::LookAtBuffer();
  Record("glEnd");
}
void glVertex3f(GLfloat x, GLfloat y, GLfloat z) { Record("glVertex3f", x, y, z); }
void glColor3f(GLfloat r, GLfloat g, GLfloat b) { Record("glColor3f", r, g, b); }

// Queries: the viewport answers the last glViewport (or the initial window); anything else 0.
void glGetIntegerv(GLenum pname, GLint* params) {
  Record("glGetIntegerv", pname);
  if (pname == GL_VIEWPORT) {
    // Writes four values for the viewport, against a single one for the other names, so the
    // caller's array must have room for four.
    for (int n = 0; n < 4; ++n) params[n] = trace::state().transform.ViewportBox()[n];
  } else {
    params[0] = 0;
  }
}

// The point size and line width answer the last ones set (1 at first); a matrix answers the one on
// top of its stack.
void glGetFloatv(GLenum pname, GLfloat* params) {
  Record("glGetFloatv", pname);
  if (pname == GL_MODELVIEW_MATRIX || pname == GL_PROJECTION_MATRIX) {
    const trace::Transform& transform = trace::state().transform;
    const std::array<float, 16>& m = pname == GL_MODELVIEW_MATRIX ? transform.Modelview() : transform.Projection();
    // Copies all 16 elements; the remaining queries write one.
    std::copy(m.begin(), m.end(), params);
  } else if (pname == GL_POINT_SIZE) {
    params[0] = trace::state().point_size;
  } else if (pname == GL_LINE_WIDTH) {
    params[0] = trace::state().line_width;
  } else {
    params[0] = 0;
  }
}

// Pixel rectangles: recorded; pixel memory is never read, and written only by a read of a
// buffer given a colour (SetBufferColour). Of the attributes, the stack keeps only the matrix
// mode and the viewport.
void glPushAttrib(GLbitfield mask) {
  trace::state().transform.PushAttrib(mask);
  Record("glPushAttrib", mask);
}
void glPopAttrib() {
  trace::state().transform.PopAttrib();
  Record("glPopAttrib");
}
void glRasterPos2i(GLint x, GLint y) { Record("glRasterPos2i", x, y); }
void glBitmap(GLsizei width, GLsizei height, GLfloat x_origin, GLfloat y_origin, GLfloat x_move, GLfloat y_move,
              const GLubyte* /*bitmap*/) {
  Record("glBitmap", width, height, x_origin, y_origin, x_move, y_move);
}
// Clipped to the size GL knows; then GL looks at the buffer, which may have shrunk since.
void glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, GLvoid* pixels) {
  Record("glReadPixels", x, y, width, height, format, type);
  trace::State& s = trace::state();
  // These limits are worked out before GL looks, and must be: they stand for a read clipped to a
  // size that may be out of date.
  const int left = std::max(x, 0), right = std::min(x + width, s.known_width);
  const int bottom = std::max(y, 0), top = std::min(y + height, s.known_height);
  // A read with nothing left after clipping ends before the look, so the size stays in doubt.
  if (left >= right || bottom >= top) return;
  trace::LookAtBuffer();
  // Can be true only if the look above has just found a smaller buffer. With a known size of 300
  // by 300 and a buffer shrunk to 200 by 200, a read of 300 by 300 keeps right = 300, the look
  // sets known_width to 200, and the read is counted and writes nothing.
  if (right > s.known_width || top > s.known_height) {
    ++s.reads_outside;
    return;
  }
  // Without a colour set, or in another format, the caller's memory stays as it was.
  if (!s.buffer_colour_set || format != GL_RGBA || type != GL_UNSIGNED_BYTE) return;
  auto* bytes = static_cast<unsigned char*>(pixels);
  for (int row = bottom; row < top; ++row) {
    for (int column = left; column < right; ++column) {
      // The place is counted from the corner asked for, not the clipped one, in rows of width
      // times 4 bytes. With x = -2, y = 0 and width = 4, column 0 of row 0 lands at byte 8, and
      // the 8 bytes of the two columns outside the window are left untouched.
      const std::size_t at = (std::size_t(row - y) * std::size_t(width) + std::size_t(column - x)) * 4;
      std::copy(s.buffer_colour.begin(), s.buffer_colour.end(), bytes + at);
    }
  }
}
void glDrawPixels(GLsizei width, GLsizei height, GLenum format, GLenum type, const GLvoid* /*pixels*/) {
  // Drawing pixels also makes GL look at the buffer; the pixels themselves are neither read nor
  // logged.
  trace::LookAtBuffer();
  Record("glDrawPixels", width, height, format, type);
}
