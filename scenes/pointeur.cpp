// pointeur: a string figure of sparkling rainbow dots.
//
// Eleven pairs of rhombi, from the flat k = 0 (the two axes) to the square k = 1, drawn as
// dotted lines of 100 points each: 8,800 points a frame, every one in the next step of the
// rainbow and in its own random size, so the dots sparkle and the colour bands crawl along
// the lines. The camera drifts slowly away along the diagonal (a, a, 8).

#include <GL/glut.h>

#include "shell/effect_shell.h"
#include "shell/rainbow.h"
#include "shell/random.h"

float a;            // the camera stands at (a, a, 8)
float arc_en_ciel;  // the rainbow phase, one small step per point

static const ShellSettings& settings = ShellSettingsFor("pointeur");

// One dot: the next colour and a new random size, each point in its own glBegin/glEnd since
// the size cannot change inside a pair.
static void Point(float x, float y) {
  arc_en_ciel += 0.005f;
  const Rgb colour = RainbowColor(arc_en_ciel);
  glColor3f(colour.r, colour.g, colour.b);
  glPointSize(Rand() * 0.0001);
  glBegin(GL_POINTS);
  glVertex3f(x, y, 0);
  glEnd();
}

void Draw() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_MODELVIEW);
  a += 0.005;
  arc_en_ciel += 0.5;
  glLoadIdentity();
  gluLookAt(a, a, 8, 0, 0, 0, 0, 1, 0);

  const float remembered = arc_en_ciel;
  // Each line runs from the outer corner at distance 10 towards the inner one at 10k. The
  // single-precision t passes zero just after its hundredth point, so the inner corner itself
  // is never drawn.
  for (float n = 0; n <= 10; n++) {
    const double k = 0.1 * n;
    for (float t = -10; t <= 0; t += 0.1) Point(t, k * (t + 10));
    for (float t = -10; t <= 0; t += 0.1) Point(t, -k * (t + 10));
    for (float t = 10; t >= 0; t -= 0.1) Point(t, k * (t - 10));
    for (float t = 10; t >= 0; t -= 0.1) Point(t, -k * (t - 10));
    for (float t = -10; t <= 0; t += 0.1) Point(k * (t + 10), t);
    for (float t = -10; t <= 0; t += 0.1) Point(-k * (t + 10), t);
    for (float t = 10; t >= 0; t -= 0.1) Point(k * (t - 10), t);
    for (float t = 10; t >= 0; t -= 0.1) Point(-k * (t - 10), t);
  }
  // The next frame replays almost the same run of colours, shifted a little.
  arc_en_ciel = remembered + 0.1;
  EndFrame();
}

void InitGL() { ApplyGlState(settings); }

void Reshape(int width, int height) { ApplyProjection(settings, width, height); }

int main(int argc, char** argv) { return RunEffect(settings, &argc, argv, {nullptr, InitGL, Reshape, Draw}); }
