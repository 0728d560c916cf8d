// effet_r15: a wind-blown line loop.
//
// 100 particles are thrown out of the centre, fall, and are pushed to the right by a sideways
// pull, but no point is drawn: all their positions, in pool order, are joined into one closed loop
// of thick smooth lines, each segment shaded from one particle's colour to the next. Neighbours in
// the pool are unrelated, so the loop is a restless tangle sweeping right and down; whenever a
// particle is thrown again, the two segments meeting at it snap back to the centre. The limits lie
// far outside the window. Ages follow the elapsed-time clock; the colour phase and the fading go
// by frames.

#include <GL/glut.h>

#include <cmath>

#include "shell/effect_shell.h"
#include "shell/particle.h"
#include "shell/rainbow.h"
#include "shell/random.h"

const int kPoolSize = 100;

Particle particles[kPoolSize];
int particle_index;     // the pool's loop index: global, since main's fill and Draw's walk share it
float arc_en_ciel;      // the rainbow phase of new particles

static const ShellSettings& settings = ShellSettingsFor("effet_r15");

// Throws the particle again from the centre: a random direction, then a random sideways pull.
void InitParticle(Particle* p) {
  const float theta = Rand() / 565.4867f;
  const float c = std::cos(double(theta));
  const float s = std::sin(double(theta));
  p->vx = 15 * c;
  p->vy = 15 * s;
  p->x = 0;
  p->y = 0;
  p->param = (Rand() % 5) + 15;
  const Rgb colour = RainbowColorMultiply(arc_en_ciel);
  p->r = colour.r;
  p->g = colour.g;
  p->b = colour.b;
  p->life = 1;
  p->age = 0;
}

void Draw() {
  const float dt = FrameDelta() / 2000.0f;
  arc_en_ciel += 0.5;

  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(0, 0, 20, 0, 0, 0, 0, 1, 0);

  // The loop closes from the last particle back to the first.
  glBegin(GL_LINE_LOOP);
  for (particle_index = 0; particle_index < kPoolSize; particle_index++) {
    Particle* p = &particles[particle_index];
    const float px = p->x + p->vx * p->age + p->param * std::pow(double(p->age), 2);
    const float py = p->y + p->vy * p->age - 9.8 * std::pow(double(p->age), 2);
    glColor3f(p->life * p->r, p->life * p->g, p->life * p->b);
    glVertex3f(px, py, 0);
    p->age = p->age + dt;
    p->life = p->life - 0.01 * p->age;
    // The point tested is the one just drawn; only the right-hand limit is tested on x.
    if (p->life < 0 || py < -20 || px > 20) InitParticle(p);
  }
  glEnd();
  EndFrame();
}

void InitGL() { ApplyGlState(settings); }

void Reshape(int width, int height) { ApplyProjection(settings, width, height); }

// The pool is filled once, before the GL state is set; every particle starts at phase 0.
static void FillPool() {
  for (particle_index = 0; particle_index < kPoolSize; particle_index++) InitParticle(&particles[particle_index]);
}

int main(int argc, char** argv) { return RunEffect(settings, &argc, argv, {FillPool, InitGL, Reshape, Draw}); }
