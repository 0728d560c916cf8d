// effet_r8: radial streaks in flickering colours.
//
// 1,000 short streaks fly out in every direction from a ring of radius 1, each a line from a
// head in its own colour, dimmed as it ages, to a black tail a little behind it on the same
// ray. A streak is reborn on the ring when its tail leaves a horizontal band across the middle
// of the window, in the colour of a phase that turns half a radian every frame, so the burst
// flickers in many colours. Ages follow the elapsed-time clock; the colour phase and the
// dimming go by frames.

#include <GL/glut.h>
#include <GL/glu.h>

#include <cmath>

#include "shell/effect_shell.h"
#include "shell/particle.h"
#include "shell/random.h"

const int kPoolSize = 1000;

Particle2D particles[kPoolSize];
int particle_index;     // the pool's loop index: global, since main's fill and Draw's walk share it
float arc_en_ciel;      // the colour phase of new particles, in radians

static const ShellSettings& settings = ShellSettingsFor("effet_r8");

// Puts the particle back on the unit ring, in a random direction and the colour of the moment.
void InitParticle(Particle2D* p) {
  const int n = Rand();
  const float theta = (30 * n + 30) / 565.4867f;
  p->x = std::cos(double(theta));
  p->y = std::sin(double(theta));
  p->vx = 50 * p->x;
  p->vy = 50 * p->y;
  // The phase enters the sine and cosine as it is, so the colour turns fast from frame to frame.
  p->r = std::cos(double(arc_en_ciel));
  p->g = std::sin(double(arc_en_ciel));
  p->b = 1 - 0.5 * std::cos(double(arc_en_ciel));
  p->life = 1;
  p->age = 0;
}

void Draw() {
  const float dt = FrameDelta() / 920.0f;
  arc_en_ciel += 0.5;

  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // The streaks' plane lies exactly on the far clipping plane; depth 1 still passes GL_LEQUAL.
  gluLookAt(0, 0, 100, 0, 0, 0, 0, 1, 0);

  for (particle_index = 0; particle_index < kPoolSize; particle_index++) {
    Particle2D* p = &particles[particle_index];
    glBegin(GL_LINES);
    glColor3f(p->life * p->r, p->life * p->g, p->life * p->b);
    glVertex3f(p->x + p->vx * p->age, p->y + p->vy * p->age, 0);
    const float ty = p->y + p->vy * (p->age - 0.075);
    glColor3f(0, 0, 0);
    glVertex3f(p->x + p->vx * (p->age - 0.075), ty, 0);
    glEnd();
    // Life is never clamped: once negative, the streak flies on unseen until it leaves the band.
    p->age = p->age + dt;
    p->life = p->life - 0.01 * p->age;
    if (ty > 40 || ty < -40) InitParticle(p);
  }
  EndFrame();
}

void InitGL() { ApplyGlState(settings); }

void Reshape(int width, int height) { ApplyProjection(settings, width, height); }

// The pool is filled once, before the GL state is set; every particle starts at phase 0.
static void FillPool() {
  for (particle_index = 0; particle_index < kPoolSize; particle_index++) InitParticle(&particles[particle_index]);
}

int main(int argc, char** argv) { return RunEffect(settings, &argc, argv, {FillPool, InitGL, Reshape, Draw}); }
