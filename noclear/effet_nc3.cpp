// effet_nc3: a band of strokes along the curve.
//
// Every frame one short line runs from the moving point of the curve a fifth of the way
// towards the centre, orange at the curve and black at its inner end. Nothing is ever
// cleared, so the strokes build a band of radial hatching, widest on the outer lobes.

#include <GL/glut.h>

#include "noclear/curve.h"
#include "noclear/kept_picture.h"
#include "shell/effect_shell.h"

float brightness;   // scales the orange at the curve end of each stroke
float curve_phase;  // the phase of the next stroke, radians, never wrapped

static const ShellSettings& settings = ShellSettingsFor("effet_nc3");

void Draw() {
  RestorePicture();
  glPushMatrix();
  const PlanePoint p = CurvePoint(curve_phase);
  glBegin(GL_LINES);
  glColor3f(brightness, 0.5 * brightness, 0.3 * brightness);
  // glVertex3f, noted as well: the kept picture reads back only around the vertices noted.
  SendAndNoteVertex(p.x, p.y, 0);
  glColor3f(0, 0, 0);
  SendAndNoteVertex(p.x - 0.2 * p.x, p.y - 0.2 * p.y, 0);
  glEnd();
  curve_phase += 0.056;
  glPopMatrix();
  KeepPicture();
  EndFrame();
}

void InitGL() { ApplyGlState(settings); }

void Reshape(int width, int height) { ApplyProjection(settings, width, height); }

// The first stroke runs down from the top of the curve.
static void StartCurve() {
  brightness = 1.0;
  curve_phase = 0;
}

int main(int argc, char** argv) { return RunEffect(settings, &argc, argv, {StartCurve, InitGL, Reshape, Draw}); }
