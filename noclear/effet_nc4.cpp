// effet_nc4: a comet segment running round the curve.
//
// A single thick line moves along the curve: its orange head on the point of the moment, its
// black tail on the point 0.28 radians behind, shaded between. Unlike the rest of its series
// it clears every frame, so only the one segment is ever seen; a trip round takes about 314
// frames.

#include <GL/glut.h>

#include "noclear/curve.h"
#include "shell/effect_shell.h"

float brightness;   // scales the orange of the head
float curve_phase;  // the phase of the head, radians, never wrapped

static const ShellSettings& settings = ShellSettingsFor("effet_nc4");

void Draw() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glPushMatrix();
  glBegin(GL_LINES);
  const PlanePoint head = CurvePoint(curve_phase);
  glColor3f(brightness, 0.5 * brightness, 0.3 * brightness);
  glVertex3f(head.x, head.y, 0);
  // The tail's phase stays in double: it is not rounded to a float before use.
  const PlanePoint tail = CurvePoint(curve_phase - 0.28);
  glColor3f(0, 0, 0);
  glVertex3f(tail.x, tail.y, 0);
  glEnd();
  curve_phase += 0.02;
  glPopMatrix();
  EndFrame();
}

void InitGL() { ApplyGlState(settings); }

void Reshape(int width, int height) { ApplyProjection(settings, width, height); }

// The head starts at the top of the curve.
static void StartCurve() {
  brightness = 1.0;
  curve_phase = 0;
}

int main(int argc, char** argv) { return RunEffect(settings, &argc, argv, {StartCurve, InitGL, Reshape, Draw}); }
