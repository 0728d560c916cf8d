// effet_r13: spinning triangles.
//
// 500 particles are born on the tilted ellipse (cos θ, sin θ, cos θ), fly outwards and rush
// towards an eye 100 units away. Each gives a bright head and a black tail, and the whole stream
// of vertices is cut into triangles three at a time, so every triangle is a thin coloured sliver
// between neighbouring particles of the pool. The picture spins five degrees a frame about the
// viewing axis. Ages follow the elapsed-time clock; the turn, the colour phase and the fading go
// by frames.

#include <GL/glut.h>

#include <cmath>

#include "shell/effect_shell.h"
#include "shell/particle.h"
#include "shell/rainbow.h"
#include "shell/random.h"

const int kPoolSize = 500;

Particle particles[kPoolSize];
int particle_index;     // the pool's loop index: global, since main's fill and Draw's walk share it
double angle;           // the picture's turn, degrees
float arc_en_ciel;      // the rainbow phase of new particles

static const ShellSettings& settings = ShellSettingsFor("effet_r13");

// Puts the particle back on the ellipse, in a random direction and the colour of the moment.
void InitParticle(Particle* p) {
  const int k = Rand();
  const double theta = (30 * k + 30) / double(565.4867f);
  p->x = std::cos(theta);
  p->y = std::sin(theta);
  p->z = std::cos(theta);
  p->vx = 5 * p->x;
  p->vy = 5 * p->y;
  p->vz = 5 * p->z;
  p->param = 50;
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
  gluLookAt(0, 0, 100, 0, 0, 0, 0, 1, 0);
  glRotatef(angle, 0, 0, 1);

  // Triangles take three vertices at a time, whoever is reborn in between: the last vertex,
  // the tail of the last particle, completes none.
  glBegin(GL_TRIANGLES);
  for (particle_index = 0; particle_index < kPoolSize; particle_index++) {
    Particle* p = &particles[particle_index];
    const float hx = p->x + p->vx * p->age;
    const float hy = p->y + p->vy * p->age;
    const float hz = p->z + p->vz * p->age + p->param * std::pow(double(p->age), 2);
    glColor3f(p->life * p->r, p->life * p->g, p->life * p->b);
    glVertex3f(hx, hy, hz);
    const double t = p->age - 0.0075;
    const float tx = p->x + p->vx * t;
    const float ty = p->y + p->vy * t;
    const float tz = p->z + p->vz * t + p->param * std::pow(t, 2);
    glColor3f(0, 0, 0);
    glVertex3f(tx, ty, tz);
    p->age = p->age + dt;
    p->life = p->life - 0.001 * p->age;
    // The tail tested is the one just drawn, from the age before this frame's step.
    if (p->life < 0 || ty > 10 || ty < -10 || tx > 10 || tx < -10) InitParticle(p);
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
