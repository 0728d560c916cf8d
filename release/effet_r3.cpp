// effet_r3: a tumbling burst of lifted squares.
//
// 500 particles fly straight out from a ring of radius 1, each a small square in its own
// colour dimmed by its remaining life, lifted off the ring's plane by 15 times its life: a
// newborn square floats 15 units up and sinks towards the plane as it fades, so every
// generation forms a widening funnel. The figure turns about the viewing axis and tilts about
// its own x axis by the same half degree a frame, so the funnel tumbles. Ages follow the
// elapsed-time clock; the turns, the colour phase and the fading go by frames.

#include <GL/glut.h>

#include <cmath>

#include "shell/effect_shell.h"
#include "shell/particle.h"
#include "shell/rainbow.h"
#include "shell/random.h"

const int kPoolSize = 500;

Particle particles[kPoolSize];
int particle_index;     // the pool's loop index: global, since main's fill and Draw's walk share it
double angle;           // the figure's turn, degrees
float arc_en_ciel;      // the rainbow phase of new particles

static const ShellSettings& settings = ShellSettingsFor("effet_r3");

// Puts the particle back on the unit ring, in a random direction and the colour of the moment.
void InitParticle(Particle* p) {
  const int k = Rand();
  const float theta = (30 * k + 30) / 565.4867f;
  p->x = std::cos(double(theta));
  p->y = std::sin(double(theta));
  p->vx = 10 * std::cos(double(theta));
  p->vy = 10 * std::sin(double(theta));
  const Rgb colour = RainbowColor(arc_en_ciel);
  p->r = colour.r;
  p->g = colour.g;
  p->b = colour.b;
  p->life = 1;
  p->age = 0;
}

void Draw() {
  const float dt = FrameDelta() / 920.0f;
  angle += 0.5;
  arc_en_ciel += 0.5;

  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslated(0, 0, -50);
  glRotated(angle, 0, 0, 1);
  glRotated(angle, 1, 0, 0);

  // A fading particle keeps the size of the last brighter one before it in this frame; before
  // any, the size is 0 and the square has no area.
  float size = 0;
  glBegin(GL_QUADS);
  for (particle_index = 0; particle_index < kPoolSize; particle_index++) {
    Particle* p = &particles[particle_index];
    const float px = p->x + p->vx * p->age;
    const float py = p->y + p->vy * p->age;
    if (p->life > 0.1) size = p->age / p->life;
    glColor3f(p->r * p->life, p->g * p->life, p->b * p->life);
    const double s = 0.1 * size;
    const float h = 15.0f * p->life;  // the height from the life before this frame's fading
    glVertex3f(px + s, py + s, h);
    glVertex3f(px + s, py - s, h);
    glVertex3f(px - s, py - s, h);
    glVertex3f(px - s, py + s, h);
    p->life = p->life - 0.02 * p->age;
    p->age = p->age + dt;
    if (p->life < 0 || py < -10.0f) InitParticle(p);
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
