// exotic: a mosaic of quads in aqua and lime.
//
// For eleven slopes k and 21 places t along the axes, two flat quads with their corners on the
// lines of pointeur's string figure: 462 quads a frame, painted opaquely one over the other
// into a dense star in aqua, pale aqua and lime. The figure never changes; only the camera
// drifts slowly away along (a, a, 8).

#include <GL/glut.h>

#include "shell/effect_shell.h"

float a;  // the camera stands at (a, a, 8)

static const ShellSettings& settings = ShellSettingsFor("exotic");

void Draw() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_MODELVIEW);
  a += 0.005;
  glLoadIdentity();
  gluLookAt(a, a, 8, 0, 0, 0, 0, 1, 0);

  glBegin(GL_QUADS);
  for (float n = 0; n <= 10; n++) {
    const double k = 0.1 * n;
    for (float t = -10; t <= 0; t += 0.5) {
      const float u = k * (t + 10);
      // The second quad mirrors the first one's corners 1, 2, 4 and 3.
      glColor3f(0, 1, 0.9);  // aqua
      glVertex3f(t, u, 0);
      glVertex3f(u, t, 0);
      glVertex3f(-u, t, 0);
      glColor3f(0.5, 1, 0.9);  // pale aqua
      glVertex3f(t, -u, 0);
      glVertex3f(-t, u, 0);
      glVertex3f(u, -t, 0);
      glColor3f(0.7, 1, 0.2);  // lime
      glVertex3f(-t, -u, 0);
      glVertex3f(-u, -t, 0);
    }
  }
  glEnd();
  EndFrame();
}

void InitGL() { ApplyGlState(settings); }

void Reshape(int width, int height) { ApplyProjection(settings, width, height); }

int main(int argc, char** argv) { return RunEffect(settings, &argc, argv, {nullptr, InitGL, Reshape, Draw}); }
