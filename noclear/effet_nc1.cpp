// effet_nc1: a curve traced dot by dot.
//
// One dim orange dot a frame, of a random size of 1 to 3 pixels, steps along a closed curve
// of three lobes. Nothing is ever cleared: a loop of the curve takes about 112.2 frames, so
// each loop puts its dots between the earlier ones and the dots fill in to a line.

#include <GL/glut.h>

#include "noclear/curve.h"
#include "noclear/kept_picture.h"
#include "shell/effect_shell.h"
#include "shell/random.h"

float brightness;   // scales the orange of the dots
float curve_phase;  // the phase of the next dot, radians, never wrapped

static const ShellSettings& settings = ShellSettingsFor("effet_nc1");

void Draw() {
  RestorePicture();
  glPushMatrix();
  const PlanePoint p = CurvePoint(curve_phase);
  glPointSize(Rand() * 0.0001);
  glBegin(GL_POINTS);
  glColor3f(brightness, 0.5 * brightness, 0.3 * brightness);
  // glVertex3f, noted as well: the kept picture reads back only around the vertices noted.
  SendAndNoteVertex(p.x, p.y, 0);
  glEnd();
  curve_phase += 0.056;
  glPopMatrix();
  KeepPicture();
  EndFrame();
}

void InitGL() { ApplyGlState(settings); }

void Reshape(int width, int height) { ApplyProjection(settings, width, height); }

// The first dot is drawn at phase 0, at the top of the curve.
static void StartCurve() {
  brightness = 0.2;
  curve_phase = 0;
}

int main(int argc, char** argv) { return RunEffect(settings, &argc, argv, {StartCurve, InitGL, Reshape, Draw}); }
