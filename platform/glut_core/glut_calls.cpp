// The GLUT calls whose answer is the same on every platform (headless, saver, web, trace): what
// the program asks of its window and the callbacks it registers, kept by the core. Each is told
// first to whoever listens (glut_core::ListenToCalls): the trace platform records it.
#include "glut_core.h"

void glutInitWindowSize(int width, int height) {
  glut_core::Heard("glutInitWindowSize", {width, height});
  glut_core::TheWindow().requested = {width, height};
}

void glutInitWindowPosition(int x, int y) {
  glut_core::Heard("glutInitWindowPosition", {x, y});  // each platform's window is placed by others
}

void glutInitDisplayMode(unsigned int mode) {
  glut_core::Heard("glutInitDisplayMode", {mode});
  glut_core::TheWindow().display_mode = mode;
}

void glutDisplayFunc(void (*callback)()) {
  glut_core::Heard("glutDisplayFunc");
  glut_core::TheWindow().display = callback;
}

void glutReshapeFunc(void (*callback)(int, int)) {
  glut_core::Heard("glutReshapeFunc");
  glut_core::TheWindow().reshape = callback;
}

void glutPostRedisplay() {
  glut_core::Heard("glutPostRedisplay");
  glut_core::TheWindow().redisplay_pending = true;
}

int glutGet(GLenum query) {
  glut_core::Heard("glutGet", {query});
  return glut_core::Get(query);
}
