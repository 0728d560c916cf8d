// ovni: two string stars shaped like a flying saucer.
//
// One star lies in the plane z = 0, the other in the plane x = 0, both strung between the
// points (0, ±s) of the shared y axis and the points at 10 − s on the other axis of their
// plane, for s = 0, 0.5, ..., 10. Every string is in the frame's rainbow colour at the y axis
// and fades to black at its other end; the colour moves on once a frame and the camera drifts
// very slowly away along (a, a, 8).

#include <GL/glut.h>

#include "shell/effect_shell.h"
#include "shell/rainbow.h"

float a;            // the camera stands at (a, a, 8)
float arc_en_ciel;  // the rainbow phase, one step a frame

static const ShellSettings& settings = ShellSettingsFor("ovni");

const Rgb kBlack = {0, 0, 0};

// One end of a string, with its own colour.
static void StringEnd(const Rgb& colour, float x, float y, float z) {
  glColor3f(colour.r, colour.g, colour.b);
  glVertex3f(x, y, z);
}

void Draw() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_MODELVIEW);
  a += 0.001;
  arc_en_ciel += 0.5;
  glLoadIdentity();
  gluLookAt(a, a, 8, 0, 0, 0, 0, 1, 0);

  // The phase holds still within a frame: every rainbow end has the same colour.
  const Rgb rainbow = RainbowColor(arc_en_ciel);
  glBegin(GL_LINES);
  for (float s = 0; s <= 10; s += 0.5) {
    // In the plane z = 0: upper left, lower left, upper right, lower right.
    StringEnd(rainbow, 0, s, 0);
    StringEnd(kBlack, s - 10, 0, 0);
    StringEnd(kBlack, s - 10, 0, 0);
    StringEnd(rainbow, 0, -s, 0);
    StringEnd(rainbow, 0, s, 0);
    StringEnd(kBlack, 10 - s, 0, 0);
    StringEnd(kBlack, 10 - s, 0, 0);
    StringEnd(rainbow, 0, -s, 0);
    // In the plane x = 0: upper and lower towards −z, then towards +z.
    StringEnd(rainbow, 0, s, 0);
    StringEnd(kBlack, 0, 0, s - 10);
    StringEnd(kBlack, 0, 0, s - 10);
    StringEnd(rainbow, 0, -s, 0);
    StringEnd(rainbow, 0, s, 0);
    StringEnd(kBlack, 0, 0, 10 - s);
    StringEnd(kBlack, 0, 0, 10 - s);
    StringEnd(rainbow, 0, -s, 0);
  }
  glEnd();
  EndFrame();
}

void InitGL() { ApplyGlState(settings); }

void Reshape(int width, int height) { ApplyProjection(settings, width, height); }

int main(int argc, char** argv) { return RunEffect(settings, &argc, argv, {nullptr, InitGL, Reshape, Draw}); }
