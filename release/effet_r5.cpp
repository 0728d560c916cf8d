// effet_r5: a shaking burst of points of many sizes.
//
// 500 particles fly out from a ring of radius 1, each a point of its own random size in its own
// colour dimmed by its remaining life. Each has its own acceleration, which bends its path
// sideways with the square of its age and also pushes it up or down, the side drawn anew every
// frame: the points jump between two mirror images of their paths, shaking more as they age.
// Nothing turns. Ages follow the elapsed-time clock; the colour phase, the fading and the
// random signs go by frames.

#include <GL/glut.h>

#include <cmath>

#include "shell/effect_shell.h"
#include "shell/particle.h"
#include "shell/rainbow.h"
#include "shell/random.h"

const int kPoolSize = 500;

SizedParticle particles[kPoolSize];
int particle_index;     // the pool's loop index: global, since main's fill and Draw's walk share it
float arc_en_ciel;      // the rainbow phase of new particles

static const ShellSettings& settings = ShellSettingsFor("effet_r5");

// Puts the particle back on the unit ring, in a random direction with a random acceleration
// and point size, in the colour of the moment.
void InitParticle(SizedParticle* p) {
  const int k = Rand();
  const float theta = (30 * k + 30) / 565.4867f;
  p->x = std::cos(double(theta));
  p->y = std::sin(double(theta));
  p->vx = 10 * std::cos(double(theta));
  p->vy = 10 * std::sin(double(theta));
  p->param = 0.001 * Rand() - 10;
  p->size = 0.0003 * Rand();
  const Rgb colour = RainbowColor(arc_en_ciel);
  p->r = colour.r;
  p->g = colour.g;
  p->b = colour.b;
  p->life = 1;
  p->age = 0;
}

void Draw() {
  const float dt = FrameDelta() / 920.0f;
  arc_en_ciel += 0.5;

  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslated(0, 0, -30);

  for (particle_index = 0; particle_index < kPoolSize; particle_index++) {
    SizedParticle* p = &particles[particle_index];
    // Along y the acceleration takes a random side every frame; along x it keeps its own.
    const float a = std::pow(-1.0, Rand()) * p->param;
    const float px = p->x + p->vx * p->age + p->param * p->age * p->age;
    const float py = p->y + p->vy * p->age - a * p->age * p->age;
    // A point size can only change outside glBegin and glEnd, so every point is its own batch.
    glPointSize(p->size);
    glBegin(GL_POINTS);
    glColor3f(p->r * p->life, p->g * p->life, p->b * p->life);
    glVertex3f(px, py, 0);
    glEnd();
    p->life = p->life - 0.02 * p->age;
    p->age = p->age + dt;
    if (p->life < 0 || py < -10.0f) InitParticle(p);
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
