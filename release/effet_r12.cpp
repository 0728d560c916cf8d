// effet_r12: a pulsing saddle of quads.
//
// 500 particles are born on a saddle-shaped ring (cos θ, sin θ, sin θ cos θ) and fly straight
// out from the centre while drifting gently towards the eye. Every frame's vertices go into one
// batch of quads, each two neighbours in the pool spanning a thin band across the ring, bright at
// their heads and black at tails left five frames' worth of time behind. All particles are born,
// age and die together, so the whole ring grows, fades and is reborn at once in a new colour. The
// picture turns about the diagonal (1, 1, 1) by two and a half degrees a frame.

#include <GL/glut.h>

#include <cmath>

#include "shell/effect_shell.h"
#include "shell/particle.h"
#include "shell/rainbow.h"
#include "shell/random.h"

const int kPoolSize = 500;

Particle particles[kPoolSize];
int particle_index;     // the pool's loop index: global, since main's fill and Draw's walk share it
double angle;           // twice the picture's turn, degrees
float arc_en_ciel;      // the rainbow phase of new particles

static const ShellSettings& settings = ShellSettingsFor("effet_r12");

// Puts the particle back on the saddle ring, in a random direction and the colour of the moment.
void InitParticle(Particle* p) {
  const double theta = Rand() / double(565.4867f);
  const double c = std::cos(theta);
  const double s = std::sin(theta);
  p->x = c;
  p->y = s;
  p->z = c * s;
  p->vx = 5 * p->x;
  p->vy = 5 * p->y;
  p->vz = 5 * p->z;
  p->param = 5;
  const Rgb colour = RainbowColorMultiply(arc_en_ciel);
  p->r = colour.r;
  p->g = colour.g;
  p->b = colour.b;
  p->life = 1;
  p->age = 0;
}

void Draw() {
  const float dt = FrameDelta() / 2000.0f;
  angle += 5;
  arc_en_ciel += 0.5;

  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(0, 0, 50, 0, 0, 0, 0, 1, 0);
  glRotatef(angle * 0.5, 1, 1, 1);

  // Quad j takes the head and tail of particles 2j and 2j + 1.
  glBegin(GL_QUADS);
  for (particle_index = 0; particle_index < kPoolSize; particle_index++) {
    Particle* p = &particles[particle_index];
    const float hx = p->x + p->vx * p->age;
    const float hy = p->y + p->vy * p->age;
    const float hz = p->z + p->vz * p->age + p->param * std::pow(double(p->age), 2);
    glColor3f(p->life * p->r, p->life * p->g, p->life * p->b);
    glVertex3f(hx, hy, hz);
    // The tail lags five of this frame's steps: a still frame puts it on the head.
    const float t = p->age - 5 * dt;
    const float tx = p->x + p->vx * t;
    const float ty = p->y + p->vy * t;
    const float tz = p->z + p->vz * t + p->param * std::pow(double(t), 2);
    glColor3f(0, 0, 0);
    glVertex3f(tx, ty, tz);
    p->age = p->age + dt;
    p->life = p->life - 0.005 * p->age;
    if (p->life < 0) InitParticle(p);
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
