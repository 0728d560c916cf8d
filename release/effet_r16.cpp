// effet_r16: a falling spark burst.
//
// 1000 thick sparks are thrown out of the centre in every direction and pulled down as they fly,
// so the burst droops into arcs like a firework. Each spark is a short line from its head, in its
// rainbow colour dimmed by its remaining life, to a black tail a tenth of an age unit behind on
// the same path; nothing is blended, so each line paints over those before it in the pool. A
// spark is thrown again from the centre when it fades out, falls below the bottom limit or passes
// the right-hand one. Ages follow the elapsed-time clock; the colour phase and the fading go by
// frames.

#include <GL/glut.h>

#include <cmath>

#include "shell/effect_shell.h"
#include "shell/particle.h"
#include "shell/rainbow.h"
#include "shell/random.h"

const int kPoolSize = 1000;

Particle2D particles[kPoolSize];
int particle_index;     // the pool's loop index: global, since main's fill and Draw's walk share it
float arc_en_ciel;      // the rainbow phase of new particles

static const ShellSettings& settings = ShellSettingsFor("effet_r16");

// Throws the spark again from the centre, in a random direction and the colour of the moment.
void InitParticle(Particle2D* p) {
  const float theta = Rand() / 565.4867f;
  const float c = std::cos(double(theta));
  const float s = std::sin(double(theta));
  p->vx = 15 * c;
  p->vy = 15 * s;
  p->x = 0;
  p->y = 0;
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
  gluLookAt(0, 0, 30, 0, 0, 0, 0, 1, 0);

  glBegin(GL_LINES);
  for (particle_index = 0; particle_index < kPoolSize; particle_index++) {
    Particle2D* p = &particles[particle_index];
    glColor3f(p->life * p->r, p->life * p->g, p->life * p->b);
    glVertex3f(p->x + p->vx * p->age, p->y + p->vy * p->age - 9.8 * std::pow(double(p->age), 2), 0);
    // A new spark's first stroke runs back from the centre, against its flight.
    const double t = p->age - 0.1;
    const float tx = p->x + p->vx * t;
    const float ty = p->y + p->vy * t - 9.8 * std::pow(t, 2);
    glColor3f(0, 0, 0);
    glVertex3f(tx, ty, 0);
    p->age = p->age + dt;
    p->life = p->life - 0.01 * p->age;
    // The tail tested is the one just drawn; only the right-hand limit is tested on x.
    if (p->life < 0 || ty < -20 || tx > 20) InitParticle(p);
  }
  glEnd();
  EndFrame();
}

void InitGL() { ApplyGlState(settings); }

void Reshape(int width, int height) { ApplyProjection(settings, width, height); }

// The pool is filled once, before the GL state is set; every spark starts at phase 0.
static void FillPool() {
  for (particle_index = 0; particle_index < kPoolSize; particle_index++) InitParticle(&particles[particle_index]);
}

int main(int argc, char** argv) { return RunEffect(settings, &argc, argv, {FillPool, InitGL, Reshape, Draw}); }
