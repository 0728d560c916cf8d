// disco: the string figure of pointeur in rainbow dashes.
//
// The same eleven pairs of rhombi, 100 places along each of their eight lines, but all 8,800
// vertices go into one GL_LINES batch, so neighbouring places pair up into 4,400 short dashes,
// each shaded between two neighbouring rainbow colours. The phase is never set back: the
// colours jump from frame to frame, until the phase grows too large for its half steps to
// count and the whole figure stays blue. The camera drifts slowly away along (a, a, 8).

#include <GL/glut.h>

#include "shell/effect_shell.h"
#include "shell/rainbow.h"

float a;            // the camera stands at (a, a, 8)
float arc_en_ciel;  // the rainbow phase, half a step per vertex

static const ShellSettings& settings = ShellSettingsFor("disco");

// One end of a dash, in the next colour.
static void DashEnd(float x, float y) {
  arc_en_ciel += 0.5;
  const Rgb colour = RainbowColor(arc_en_ciel);
  glColor3f(colour.r, colour.g, colour.b);
  glVertex3f(x, y, 0);
}

void Draw() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_MODELVIEW);
  a += 0.005;
  arc_en_ciel += 0.1f;
  glLoadIdentity();
  gluLookAt(a, a, 8, 0, 0, 0, 0, 1, 0);

  // Every line has 100 places, an even number, so no dash joins two lines.
  glBegin(GL_LINES);
  for (float n = 0; n <= 10; n++) {
    const double k = 0.1 * n;
    for (float t = -10; t <= 0; t += 0.1) DashEnd(t, k * (t + 10));
    for (float t = -10; t <= 0; t += 0.1) DashEnd(t, -k * (t + 10));
    for (float t = 10; t >= 0; t -= 0.1) DashEnd(t, k * (t - 10));
    for (float t = 10; t >= 0; t -= 0.1) DashEnd(t, -k * (t - 10));
    for (float t = -10; t <= 0; t += 0.1) DashEnd(k * (t + 10), t);
    for (float t = -10; t <= 0; t += 0.1) DashEnd(-k * (t + 10), t);
    for (float t = 10; t >= 0; t -= 0.1) DashEnd(k * (t - 10), t);
    for (float t = 10; t >= 0; t -= 0.1) DashEnd(-k * (t - 10), t);
  }
  glEnd();
  EndFrame();
}

void InitGL() { ApplyGlState(settings); }

void Reshape(int width, int height) { ApplyProjection(settings, width, height); }

int main(int argc, char** argv) { return RunEffect(settings, &argc, argv, {nullptr, InitGL, Reshape, Draw}); }
