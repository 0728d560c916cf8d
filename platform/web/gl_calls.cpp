// The OpenGL 1.1 and GLU calls the programs make, answered by the browser platform's own
// immediate-mode layer. Each keeps GL's C name and signature from <GL/gl.h> and <GL/glu.h>,
// so the programs link against these instead of a system GL. Only the calls some program makes
// are here: a program that calls any other fails to link, instead of running on a call that no
// page has tried.
#include <GL/gl.h>
#include <GL/glu.h>

#include "gl_matrix/gl_matrix.h"
#include "web_platform.h"

using web::Gl;

void glMatrixMode(GLenum mode) { Gl().MatrixMode(mode); }
void glLoadIdentity() { Gl().LoadIdentity(); }
void glPushMatrix() { Gl().PushMatrix(); }
void glPopMatrix() { Gl().PopMatrix(); }
void glTranslatef(GLfloat x, GLfloat y, GLfloat z) { Gl().MultMatrix(gl_matrix::Translation(x, y, z)); }
void glTranslated(GLdouble x, GLdouble y, GLdouble z) {
  Gl().MultMatrix(gl_matrix::Translation(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)));
}
void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) { Gl().MultMatrix(gl_matrix::Rotation(angle, x, y, z)); }
void glRotated(GLdouble angle, GLdouble x, GLdouble y, GLdouble z) {
  Gl().MultMatrix(gl_matrix::Rotation(static_cast<float>(angle), static_cast<float>(x), static_cast<float>(y),
                                      static_cast<float>(z)));
}

void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble z_near, GLdouble z_far) {
  Gl().Perspective(fovy, aspect, z_near, z_far);
}
void gluLookAt(GLdouble eye_x, GLdouble eye_y, GLdouble eye_z, GLdouble center_x, GLdouble center_y,
               GLdouble center_z, GLdouble up_x, GLdouble up_y, GLdouble up_z) {
  const gl_matrix::LookAtSteps steps =
      gl_matrix::LookAt(eye_x, eye_y, eye_z, center_x, center_y, center_z, up_x, up_y, up_z);
  Gl().MultMatrix(steps.rotation);
  Gl().MultMatrix(steps.translation);
}

void glBegin(GLenum mode) { Gl().Begin(mode); }
void glEnd() { Gl().End(); }
void glVertex3f(GLfloat x, GLfloat y, GLfloat z) { Gl().Vertex(x, y, z); }
void glColor3f(GLfloat r, GLfloat g, GLfloat b) { Gl().Color(r, g, b, 1.0f); }
void glPointSize(GLfloat size) { Gl().PointSize(size); }
void glLineWidth(GLfloat width) { Gl().LineWidth(width); }
void glShadeModel(GLenum mode) { Gl().ShadeModel(mode); }
void glHint(GLenum, GLenum) {}  // the layer has one way of drawing everything

void glEnable(GLenum capability) { Gl().Enable(capability, true); }
void glDisable(GLenum capability) { Gl().Enable(capability, false); }
void glBlendFunc(GLenum source, GLenum destination) { Gl().BlendFunc(source, destination); }
void glAlphaFunc(GLenum function, GLclampf reference) { Gl().AlphaFunc(function, reference); }
void glDepthFunc(GLenum function) { Gl().DepthFunc(function); }
void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) { Gl().Viewport(x, y, width, height); }

void glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) { Gl().ClearColor(r, g, b, a); }
void glClearDepth(GLclampd depth) { Gl().ClearDepth(depth); }
void glClear(GLbitfield mask) { Gl().Clear(mask); }

void glRasterPos2i(GLint x, GLint y) { Gl().RasterPos(static_cast<float>(x), static_cast<float>(y), 0.0f, 1.0f); }
void glDrawPixels(GLsizei width, GLsizei height, GLenum format, GLenum type, const GLvoid* pixels) {
  Gl().DrawPixels(width, height, format, type, pixels);
}
void glBitmap(GLsizei width, GLsizei height, GLfloat, GLfloat, GLfloat xmove, GLfloat ymove, const GLubyte* bitmap) {
  Gl().Bitmap(width, height, xmove, ymove, bitmap);
}
void glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, GLvoid* pixels) {
  Gl().ReadPixels(x, y, width, height, format, type, pixels);
}
void glPushAttrib(GLbitfield mask) { Gl().PushAttrib(mask); }
void glPopAttrib() { Gl().PopAttrib(); }
void glGetIntegerv(GLenum name, GLint* values) { Gl().GetIntegers(name, values); }

// The matrices (column by column), the point size and the line width; anything else is reported.
void glGetFloatv(GLenum name, GLfloat* values) { Gl().GetFloats(name, values); }
