// effet_r7: a radial spray of long fading lines.
//
// 1,000 particles fly out in every direction from a ring of radius 1, each drawn as one line
// from a yellow-green head to a black tail 37.5 units behind it on the same ray, so every line
// fades from its head back to nothing. Young tails lie beyond the centre, so the spray opens as
// a sunburst of lines through the middle that then expands; a particle is reborn on the ring
// when its tail leaves a square just outside the window. Ages follow the elapsed-time clock;
// the colours never change.

#include <GL/glut.h>
#include <GL/glu.h>

#include <cmath>

#include "shell/effect_shell.h"
#include "shell/particle.h"
#include "shell/random.h"

const int kPoolSize = 1000;

// Only x, y, vx, vy and age play a part: the colours are fixed and nothing fades.
Particle particles[kPoolSize];
int particle_index;     // the pool's loop index: global, since main's fill and Draw's walk share it

static const ShellSettings& settings = ShellSettingsFor("effet_r7");

// Puts the particle back on the unit ring, in a random direction.
void InitParticle(Particle* p) {
  const int n = Rand();
  const float theta = (30 * n + 30) / 565.4867f;
  p->x = std::cos(double(theta));
  p->y = std::sin(double(theta));
  p->vx = 50 * std::cos(double(theta));
  p->vy = 50 * std::sin(double(theta));
  p->age = 0;
}

void Draw() {
  const float dt = FrameDelta() / 920.0f;

  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(0, 0, 50, 0, 0, 0, 0, 1, 0);

  for (particle_index = 0; particle_index < kPoolSize; particle_index++) {
    Particle* p = &particles[particle_index];
    glBegin(GL_LINES);
    glColor3f(0.5, 0.6, 0.2);
    glVertex3f(p->x + p->vx * p->age, p->y + p->vy * p->age, 0);
    // The tail lags by a fixed 0.75 age units, whatever the frame rate.
    const float tx = p->x + p->vx * (p->age - 0.75);
    const float ty = p->y + p->vy * (p->age - 0.75);
    glColor3f(0, 0, 0);
    glVertex3f(tx, ty, 0);
    glEnd();
    p->age = p->age + dt;
    if (ty < -100 || ty > 100 || tx < -100 || tx > 100) InitParticle(p);
  }
  EndFrame();
}

void InitGL() { ApplyGlState(settings); }

void Reshape(int width, int height) { ApplyProjection(settings, width, height); }

// The pool is filled once, before the GL state is set.
static void FillPool() {
  for (particle_index = 0; particle_index < kPoolSize; particle_index++) InitParticle(&particles[particle_index]);
}

int main(int argc, char** argv) { return RunEffect(settings, &argc, argv, {FillPool, InitGL, Reshape, Draw}); }
