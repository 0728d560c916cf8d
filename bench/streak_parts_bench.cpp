// Where the own frame of the turning streaks (effet_r9, effet_r10) goes. Beside the frame as the
// program draws it, the same frame taken apart: only its 30,000 GL calls, only its streak
// arithmetic, and the arithmetic done for the whole pool ahead of the calls. Linked with one of
// the two programs (P_parts_bench), on the trace platform with recording off, so every GL call
// returns at once. Built with GCC or Clang (the arithmetic is kept alive with an empty asm).
#include <GL/glut.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "traced_program.h"
#include "shell/particle.h"

// The program's pool and what respawns a particle.
void InitParticle(Particle* p);
extern Particle particles[];
extern int particle_index;

namespace {

constexpr int kPoolSize = 5000;
// The age step the programs take at the benchmark's clock step.
const float kFrameStep = bench::kMsPerFrame / 2000.0f;

// Keeps a value in a register as if it were sent, without a call and without forcing the
// particle records to be read again.
inline void Keep(float value) { asm volatile("" : : "x"(value)); }

// The program's own frame, as in the table of docs/performance.md.
void AsDrawn(benchmark::State& state) {
  for (auto _ : state) Draw();
}

// The same six calls per particle, their arguments taken straight from the records: the cost of
// the calls with no arithmetic at all.
void CallsOnly(benchmark::State& state) {
  for (auto _ : state) {
    for (particle_index = 0; particle_index < kPoolSize; particle_index++) {
      const Particle* p = &particles[particle_index];
      glBegin(GL_LINES);
      glColor3f(p->r, p->g, p->b);
      glVertex3f(p->x, p->y, p->z);
      glColor3f(0, 0, 0);
      glVertex3f(p->vx, p->vy, p->vz);
      glEnd();
    }
  }
}

// Draw's per-particle arithmetic, updates and rebirths, every value it would send kept but none
// sent: the cost of the arithmetic with no calls at all.
void ArithmeticOnly(benchmark::State& state) {
  for (auto _ : state) {
    for (particle_index = 0; particle_index < kPoolSize; particle_index++) {
      Particle* p = &particles[particle_index];
      Keep(p->x + p->vx * p->age);
      Keep(p->y + p->vy * p->age);
      Keep(p->z + p->vz * p->age + p->param * std::pow(double(p->age), 2));
      Keep(p->life * p->r);
      Keep(p->life * p->g);
      Keep(p->life * p->b);
      const double t = p->age - 0.0075;
      const float tx = p->x + p->vx * t;
      const float ty = p->y + p->vy * t;
      Keep(tx);
      Keep(ty);
      Keep(p->z + p->vz * t + p->param * std::pow(t, 2));
      p->age = p->age + kFrameStep;
      p->life = p->life - 0.001 * p->age;
      if (p->life < 0 || tx > 10 || tx < -10 || ty > 10 || ty < -10) InitParticle(p);
    }
  }
}

// One streak's arguments, worked out ahead of its calls.
struct Streak {
  float r, g, b;
  float head_x, head_y, head_z;
  float tail_x, tail_y, tail_z;
};
Streak streaks[kPoolSize];

// The same values and calls in the same order, but the arithmetic for the whole pool done first
// (free to be vectorised), then the calls, updates and rebirths.
void ComputedAhead(benchmark::State& state) {
  for (auto _ : state) {
    for (int i = 0; i < kPoolSize; i++) {
      const Particle* p = &particles[i];
      Streak* s = &streaks[i];
      s->head_x = p->x + p->vx * p->age;
      s->head_y = p->y + p->vy * p->age;
      s->head_z = p->z + p->vz * p->age + p->param * std::pow(double(p->age), 2);
      s->r = p->life * p->r;
      s->g = p->life * p->g;
      s->b = p->life * p->b;
      const double t = p->age - 0.0075;
      s->tail_x = p->x + p->vx * t;
      s->tail_y = p->y + p->vy * t;
      s->tail_z = p->z + p->vz * t + p->param * std::pow(t, 2);
    }
    for (particle_index = 0; particle_index < kPoolSize; particle_index++) {
      Particle* p = &particles[particle_index];
      const Streak* s = &streaks[particle_index];
      glBegin(GL_LINES);
      glColor3f(s->r, s->g, s->b);
      glVertex3f(s->head_x, s->head_y, s->head_z);
      glColor3f(0, 0, 0);
      glVertex3f(s->tail_x, s->tail_y, s->tail_z);
      glEnd();
      p->age = p->age + kFrameStep;
      p->life = p->life - 0.001 * p->age;
      if (p->life < 0 || s->tail_x > 10 || s->tail_x < -10 || s->tail_y > 10 || s->tail_y < -10) InitParticle(p);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  bench::StartProgramWarm();

  const std::string name = kProgramUnderBench;
  benchmark::RegisterBenchmark((name + "/as_drawn").c_str(), AsDrawn)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark((name + "/calls_only").c_str(), CallsOnly)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark((name + "/arithmetic_only").c_str(), ArithmeticOnly)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark((name + "/computed_ahead").c_str(), ComputedAhead)->Unit(benchmark::kMicrosecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
