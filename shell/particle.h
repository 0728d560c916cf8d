// The particle records and the frame clock shared by the particle effects.
#pragma once

// Twelve 32-bit floats; each program gives the fields their roles.
struct Particle {
  float x, y, z;
  float vx, vy, vz;
  float param;
  float r, g, b;
  float life;
  float age;
};

// A Particle with a point size between param and the colour.
struct SizedParticle {
  float x, y, z;
  float vx, vy, vz;
  float param;
  float size;
  float r, g, b;
  float life;
  float age;
};

// The flat record of the streak effects: no z, no param.
struct Particle2D {
  float x, y;
  float vx, vy;
  float r, g, b;
  float life;
  float age;
};

static_assert(sizeof(Particle) == 48, "Particle is twelve packed floats");
static_assert(sizeof(SizedParticle) == 52, "SizedParticle is thirteen packed floats");
static_assert(sizeof(Particle2D) == 36, "Particle2D is nine packed floats");

// Milliseconds of the GLUT elapsed-time clock since the previous call (since GLUT started, the
// first time). The difference wraps, so the 32-bit clock may roll over without a huge step.
int FrameDelta();

// Forgets the previous reading, as at load, so that the next FrameDelta counts from 0 again:
// for a test that starts a program afresh in the same process.
void ResetFrameClock();
