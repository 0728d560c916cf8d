// effet_nc2: a fan of rays from the curve to the centre.
//
// Every frame one line runs from the moving point of the curve, in orange, to the origin, in
// black, shaded between. Nothing is ever cleared, so the rays pile up into a fan that glows
// orange along the curve and stays dark at the centre.

#include <GL/glut.h>

#include "noclear/curve.h"
#include "noclear/kept_picture.h"
#include "shell/effect_shell.h"

float brightness;   // scales the orange at the curve end of each ray
float curve_phase;  // the phase of the next ray, radians, never wrapped

static const ShellSettings& settings = ShellSettingsFor("effet_nc2");

void Draw() {
  RestorePicture();
  glPushMatrix();
  const PlanePoint p = CurvePoint(curve_phase);
  glBegin(GL_LINES);
  glColor3f(brightness, 0.5 * brightness, 0.3 * brightness);
  // glVertex3f, noted as well: the kept picture reads back only around the vertices noted.
  SendAndNoteVertex(p.x, p.y, 0);
  glColor3f(0, 0, 0);
  SendAndNoteVertex(0, 0, 0);
  glEnd();
  curve_phase += 0.056;
  glPopMatrix();
  KeepPicture();
  EndFrame();
}

void InitGL() { ApplyGlState(settings); }

void Reshape(int width, int height) { ApplyProjection(settings, width, height); }

// The first ray runs straight down from the top of the curve.
static void StartCurve() {
  brightness = 1.0;
  curve_phase = 0;
}

int main(int argc, char** argv) { return RunEffect(settings, &argc, argv, {StartCurve, InitGL, Reshape, Draw}); }
