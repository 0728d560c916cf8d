// The GLUT calls whose answer is the same on every platform that links this (headless, saver,
// web): what the program asks of its window and the callbacks it registers, kept by the core.
#include "glut_core.h"

void glutInitWindowSize(int width, int height) { glut_core::TheWindow().requested = {width, height}; }

void glutInitWindowPosition(int, int) {}  // each platform's window is placed by others

void glutInitDisplayMode(unsigned int mode) { glut_core::TheWindow().display_mode = mode; }

void glutDisplayFunc(void (*callback)()) { glut_core::TheWindow().display = callback; }

void glutReshapeFunc(void (*callback)(int, int)) { glut_core::TheWindow().reshape = callback; }

void glutPostRedisplay() { glut_core::TheWindow().redisplay_pending = true; }

int glutGet(GLenum query) { return glut_core::Get(query); }
