// effet_r9: turning streaks.
//
// 5000 particles are born on the tilted ellipse (cos θ, sin θ, cos θ), fly outwards from it and
// rise towards the eye under a steady pull. Each is a short streak from its head, in its colour
// dimmed by its remaining life, to black where it stood a moment earlier. The cloud turns half a
// degree a frame about the viewing axis, and every frame picks one new line width for all the
// streaks, so their thickness jumps from frame to frame. Ages follow the elapsed-time clock; the
// turn, the colour phase and the fading go by frames.

#include <GL/glut.h>

#include <cmath>

#include "shell/effect_shell.h"
#include "shell/particle.h"
#include "shell/rainbow.h"
#include "shell/random.h"

const int kPoolSize = 5000;

Particle particles[kPoolSize];
int particle_index;     // the pool's loop index: global, since main's fill and Draw's walk share it
double angle;           // the cloud's turn, degrees
float arc_en_ciel;      // the rainbow phase of new particles

static const ShellSettings& settings = ShellSettingsFor("effet_r9");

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
  p->param = 25;
  const Rgb colour = RainbowColorMultiply(arc_en_ciel);
  p->r = colour.r;
  p->g = colour.g;
  p->b = colour.b;
  p->life = 1;
  p->age = 0;
}

void Draw() {
  const float dt = FrameDelta() / 2000.0f;
  angle += 0.5;
  arc_en_ciel += 0.5;

  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(0, 0, 200, 0, 0, 0, 0, 1, 0);
  glRotatef(angle, 0, 0, 1);
  // A draw of 0 asks for width 0, which GL refuses: that frame keeps the previous width.
  glLineWidth(Rand() * 0.001);

  for (particle_index = 0; particle_index < kPoolSize; particle_index++) {
    Particle* p = &particles[particle_index];
    glBegin(GL_LINES);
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
    glEnd();
    p->age = p->age + dt;
    p->life = p->life - 0.001 * p->age;
    // The tail tested is the one just drawn, from the age before this frame's step.
    if (p->life < 0 || tx > 10 || tx < -10 || ty > 10 || ty < -10) InitParticle(p);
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
