// The particle records, the frame clock and the rainbow colour shared by the particle effects.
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

struct Rgb {
  float r, g, b;
};

// The elapsed-time reading of FrameDelta's previous call, in milliseconds; 0 at load.
extern int previous;

// Milliseconds of the GLUT elapsed-time clock since the previous call (since GLUT started, the
// first time). The difference wraps, so the 32-bit clock may roll over without a huge step.
int FrameDelta();

// (cos(p/20), sin(p/25), 1 - 0.5 cos(p/17)), the divisions in single precision.
Rgb RainbowColor(float phase);

// (cos(0.05 p), sin(0.04 p), 1 - 0.5 cos(0.0588 p)), the products in double precision.
Rgb RainbowColorMultiply(float phase);
