// The tests that the ellipse-streak programs (effet_r9, effet_r10, effet_r11, effet_r13) share.
// They move their particles by the same formulas and differ only in the constants and the
// batching of a StreakProgram row: each program's test file instantiates these suites with its
// row (and adds what is its own).
#pragma once

#include <GL/glut.h>
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "expected.h"
#include "first_generation.h"
#include "particle_match.h"
#include "program.h"
#include "shell/particle.h"
#include "shell/random.h"
#include "trace/trace.h"

extern Particle particles[];
extern double angle;
extern float arc_en_ciel;

struct StreakProgram {
  const char* name;
  int pool;
  float param;        // the pull towards the eye
  float angle_step;   // degrees a frame
  double eye;         // the eye's distance on the z axis
  GLenum primitive;
  bool batch;         // one glBegin/glEnd around the pool, rather than one per particle
  bool line_width;    // a random line width every frame
};

inline void PrintTo(const StreakProgram& row, std::ostream* out) { *out << row.name; }

namespace streak {

// The particle that draw k spawns at the given phase, from the formulas: the angle in double,
// each coordinate rounded to a float, the speeds five times the rounded coordinates.
inline Particle Spawn(const StreakProgram& row, int k, float phase) {
  const double theta = RingAngle(k);
  const float c = F(std::cos(theta));
  const float s = F(std::sin(theta));
  return Particle{c,
                  s,
                  c,
                  F(5.0 * c),
                  F(5.0 * s),
                  F(5.0 * c),
                  row.param,
                  F(std::cos(0.05 * phase)),
                  F(std::sin(0.04 * phase)),
                  F(1 - 0.5 * std::cos(0.0588 * phase)),
                  1,
                  0};
}

// The head at the particle's own (float) age: x and y sums stay in single precision; z takes
// the double square and is rounded once at the end.
inline trace::Vertex Head(const Particle& p) {
  const float x = p.x + p.vx * p.age;
  const float y = p.y + p.vy * p.age;
  const float zl = p.z + p.vz * p.age;
  return {x, y, F(zl + p.param * std::pow(double(p.age), 2)), {p.life * p.r, p.life * p.g, p.life * p.b}};
}

// The tail 0.0075 earlier: that time is a double, so every sum is in double.
inline trace::Vertex Tail(const Particle& p) {
  const double t = double(p.age) - 0.0075;
  return {F(p.x + p.vx * t), F(p.y + p.vy * t), F(p.z + p.vz * t + p.param * std::pow(t, 2)), {0, 0, 0}};
}

// A still particle at the origin, white, which nothing in a short test kills.
inline Particle Parked() { return Particle{0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0}; }

}  // namespace streak

// The fixture of every streak test: a fresh trace, the generator and globals at load.
class StreakTest : public testing::Test {
 protected:
  virtual const StreakProgram& Row() const = 0;

  void SetUp() override {
    trace::Reset();
    SeedRand(1);
    angle = 0;
    arc_en_ciel = 0;
    ResetFrameClock();
  }

  void ParkAll() const {
    for (int n = 0; n < Row().pool; ++n) particles[n] = streak::Parked();
  }

  Particle Spawn(int k, float phase) const { return streak::Spawn(Row(), k, phase); }

  // The generator as the program has used it: the pool's fill, then the line width of each of
  // `frames` frames when the program draws one; the next draw is a rebirth's.
  ExampleRand RandAfter(int frames) const {
    ExampleRand rand;
    for (int n = 0; n < Row().pool; ++n) rand();
    if (Row().line_width) {
      for (int f = 0; f < frames; ++f) rand();
    }
    return rand;
  }
};

class Streaks : public StreakTest, public testing::WithParamInterface<StreakProgram> {
 protected:
  const StreakProgram& Row() const override { return GetParam(); }
  const StreakProgram& row = GetParam();
};

TEST_P(Streaks, FirstGenerationLiesOnTheEllipseInTheColourOfPhaseZero) {
  StartProgram({0});
  ExampleRand rand;
  for (int n = 0; n < row.pool; ++n) {
    const Particle& p = particles[n];
    ASSERT_EQ(p, Spawn(rand(), 0)) << n;
    EXPECT_EQ(p.r, 1.0f);
    EXPECT_EQ(p.g, 0.0f);
    EXPECT_EQ(p.b, 0.5f);
    EXPECT_EQ(p.x, p.z) << n;
    EXPECT_NEAR(double(p.x) * p.x + double(p.y) * p.y, 1.0, 1e-6) << n;
  }
}

TEST_P(Streaks, FrameMakesItsCallsInOrder) {
  StartProgram({0});
  const trace::Calls frame = trace::Frame();
  std::vector<std::string> expected{"glutGet", "glClear", "glMatrixMode", "glLoadIdentity", "gluLookAt", "glRotatef"};
  if (row.line_width) expected.push_back("glLineWidth");
  if (row.batch) expected.push_back("glBegin");
  for (int n = 0; n < row.pool; ++n) {
    if (!row.batch) expected.push_back("glBegin");
    expected.insert(expected.end(), {"glColor3f", "glVertex3f", "glColor3f", "glVertex3f"});
    if (!row.batch) expected.push_back("glEnd");
  }
  if (row.batch) expected.push_back("glEnd");
  expected.insert(expected.end(), {"glutSwapBuffers", "glutPostRedisplay"});
  ASSERT_EQ(trace::Names(frame), expected);

  EXPECT_EQ(frame[1], (trace::Call{"glClear", {GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT}}));
  EXPECT_EQ(frame[2], (trace::Call{"glMatrixMode", {GL_MODELVIEW}}));
  EXPECT_EQ(frame[4], (trace::Call{"gluLookAt", {0.0, 0.0, row.eye, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0}}));
  EXPECT_EQ(frame[5], (trace::Call{"glRotatef", {row.angle_step, 0.0f, 0.0f, 1.0f}}));
  for (const trace::Call& begin : trace::Named(frame, "glBegin")) {
    ASSERT_EQ(begin, (trace::Call{"glBegin", {row.primitive}}));
  }
}

TEST_P(Streaks, HeadsAndTailsOfParticlesSetUpByHand) {
  StartProgram({100});  // dt = 100 / 2000 = 0.05
  ParkAll();
  const float P = row.param;
  // From (1, 0, 1) at speed (4, 2, 4), half its life left, at age 0.5.
  particles[0] = Particle{1, 0, 1, 4, 2, 4, P, 1, 0.5f, 0.25f, 0.5f, 0.5f};
  // From (-1, 1, 0), straight down the y axis at speed 10, at full life and age 0.25.
  particles[1] = Particle{-1, 1, 0, 0, -10, 0, P, 0.5f, 1, 1.5f, 1, 0.25f};
  const std::vector<trace::Vertex> v = trace::Vertices(trace::Frame());
  ASSERT_EQ(v.size(), 2u * row.pool);
  // Head at t = 0.5: (1 + 2, 0 + 1, 1 + 2 + P / 4); tail at t = 0.4925.
  EXPECT_EQ(v[0], (trace::Vertex{3, 1, 3 + P / 4, {0.5f, 0.25f, 0.125f}}));
  EXPECT_EQ(v[1], (trace::Vertex{F(2.97), F(0.985), F(2.97 + P * 0.24255625), {0, 0, 0}}));
  // Head at t = 0.25: (-1, 1 - 2.5, P / 16); tail at t = 0.2425.
  EXPECT_EQ(v[2], (trace::Vertex{-1, -1.5f, P / 16, {0.5f, 1, 1.5f}}));
  EXPECT_EQ(v[3], (trace::Vertex{-1, F(-1.425), F(P * 0.05880625), {0, 0, 0}}));
  // The rest of the pool, parked, sits at the origin in white.
  EXPECT_EQ(v[4], (trace::Vertex{0, 0, 0, {1, 1, 1}}));

  // Age steps first; life then falls by a thousandth of the new age.
  EXPECT_EQ(particles[0].age, 0.5f + 0.05f);
  EXPECT_EQ(particles[0].life, F(0.5 - 0.001 * double(0.5f + 0.05f)));
  EXPECT_EQ(particles[1].age, 0.25f + 0.05f);
  EXPECT_EQ(particles[1].life, F(1 - 0.001 * double(0.25f + 0.05f)));
}

TEST_P(Streaks, FrameInTheSameMillisecondAgesNothingButLifeStillFalls) {
  StartProgram({0});  // the first frame reads the clock at 0: dt = 0
  particles[0] = Particle{0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0.5f, 0.5f};
  const trace::Calls frame = trace::Frame();
  EXPECT_EQ(particles[0].age, 0.5f);
  EXPECT_EQ(particles[0].life, F(0.5 - 0.0005));
  // The turn and the phase advance all the same.
  EXPECT_EQ(trace::Named(frame, "glRotatef")[0].f(0), row.angle_step);
  EXPECT_EQ(arc_en_ciel, 0.5f);
}

TEST_P(Streaks, FirstFrameStepIsTheWholeTimeSinceGlutStarted) {
  StartProgram({3000});  // one and a half age units before the first frame
  const std::vector<Particle> spawned(particles, particles + row.pool);
  const std::vector<trace::Vertex> first = trace::Vertices(trace::Frame());
  std::vector<Particle> aged = spawned;
  for (int n = 0; n < row.pool; ++n) {
    // Drawn at age 0, then all aged together; none leaves the square from its spawn.
    ASSERT_EQ(first[2 * n], (trace::Vertex{spawned[n].x, spawned[n].y, spawned[n].z, {1, 0, 0.5f}})) << n;
    aged[n].age = 1.5f;
    aged[n].life = F(1 - 0.001 * 1.5);
    ASSERT_EQ(particles[n], aged[n]) << n;
  }
  const std::vector<trace::Vertex> second = trace::Vertices(trace::Frame());
  for (int n = 0; n < row.pool; ++n) {
    ASSERT_EQ(second[2 * n], streak::Head(aged[n])) << n;
    ASSERT_EQ(second[2 * n + 1], streak::Tail(aged[n])) << n;
  }
}

TEST_P(Streaks, TurnAndPhaseAdvanceEveryFrameAndColourTheReborn) {
  StartProgram({0}, 16);
  for (int f = 1; f <= 3; ++f) {
    if (f == 3) particles[7].life = -1;
    const trace::Calls frame = trace::Frame();
    EXPECT_EQ(trace::Named(frame, "glRotatef")[0].f(0), F(double(row.angle_step) * f));
    EXPECT_EQ(angle, double(row.angle_step) * f);
    EXPECT_EQ(arc_en_ciel, 0.5f * f);
  }
  ExampleRand rand = RandAfter(3);
  EXPECT_EQ(particles[7], Spawn(rand(), 1.5f));
}

TEST_P(Streaks, TurnIsHandedToGlInSinglePrecision) {
  StartProgram({0});
  angle = 0.1;  // 0.1 + the step has no exact float
  const trace::Calls frame = trace::Frame();
  EXPECT_EQ(trace::Named(frame, "glRotatef")[0], (trace::Call{"glRotatef", {F(0.1 + row.angle_step), 0.0f, 0.0f, 1.0f}}));
}

TEST_P(Streaks, RebornParticleIsFirstDrawnInTheNextFrameInItsOwnSlot) {
  StartProgram({100, 100});
  ParkAll();
  particles[3] = Particle{2, 3, 0, 0, 0, 0, 0, 1, 1, 1, -1, 0.5f};  // dies this frame
  const std::vector<trace::Vertex> dying = trace::Vertices(trace::Frame());
  EXPECT_EQ(dying[6], (trace::Vertex{2, 3, 0, {-1, -1, -1}})) << "drawn where it was before it died";
  ExampleRand rand = RandAfter(1);
  const Particle reborn = Spawn(rand(), 0.5f);
  ASSERT_EQ(particles[3], reborn);
  const std::vector<trace::Vertex> next = trace::Vertices(trace::Frame());  // dt = 0
  EXPECT_EQ(next[6], (trace::Vertex{reborn.x, reborn.y, reborn.z, {reborn.r, reborn.g, reborn.b}}));
  EXPECT_EQ(next[7], streak::Tail(reborn));
}

struct StreakBoundCase {
  const char* what;
  float x, y, vx, vy, life, age;
  int ms;  // the first frame's clock reading: dt = ms / 2000
  bool reborn;
  float z = 0;
};

inline void PrintTo(const StreakBoundCase& c, std::ostream* out) { *out << c.what; }

inline const float kJustAbove10 = std::nextafter(10.0f, 11.0f);
inline const float kJustBelowMinus10 = std::nextafter(-10.0f, -11.0f);

// The rebirth rule at and just past each bound; every program of the family has the same.
inline const StreakBoundCase kStreakBoundCases[] = {
    {"tail x exactly 10", 10, 0, 0, 0, 1, 0.5f, 0, false},
    {"tail x just above 10", kJustAbove10, 0, 0, 0, 1, 0.5f, 0, true},
    {"tail x exactly minus 10", -10, 0, 0, 0, 1, 0.5f, 0, false},
    {"tail x just below minus 10", kJustBelowMinus10, 0, 0, 0, 1, 0.5f, 0, true},
    {"tail y exactly 10", 0, 10, 0, 0, 1, 0.5f, 0, false},
    {"tail y just above 10", 0, kJustAbove10, 0, 0, 1, 0.5f, 0, true},
    {"tail y exactly minus 10", 0, -10, 0, 0, 1, 0.5f, 0, false},
    {"tail y just below minus 10", 0, kJustBelowMinus10, 0, 0, 1, 0.5f, 0, true},
    // The head is past the border but the tail, 0.0075 behind, is not; and the reverse.
    {"head outside tail inside", 10, 0, 1, 0, 1, 0.005f, 0, false},
    {"head inside tail outside", 10, 0, -1, 0, 1, 0.005f, 0, true},
    {"head inside tail below on y", 0, -10, 0, 1, 1, 0.005f, 0, true},
    // Only x and y are bounded: a streak far behind the eye or far beyond the figure lives on.
    {"tail far behind the eye", 0, 0, 0, 0, 1, 0.5f, 0, false, 500},
    {"tail far beyond the figure", 0, 0, 0, 0, 1, 0.5f, 0, false, -500},
    // The tail leaves only with this frame's step: the test reads the tail just drawn.
    {"tail outside only after the step", 9, 0, 1, 0, 1, 0.5f, 2000, false},
    // Life is tested after it falls by a thousandth of the new age, in double precision.
    {"life stays exactly zero", 0, 0, 0, 0, 0, 0, 0, false},
    {"life just above a thousandth of the age", 0, 0, 0, 0, 0.001f, 1, 0, false},
    {"life falls just below zero", 0, 0, 0, 0, std::nextafter(0.001f, 0.0f), 1, 0, true},
    {"life falls below zero with the new age", 0, 0, 0, 0, 0.0008f, 0.5f, 1000, true},
};

class StreakBounds : public StreakTest,
                     public testing::WithParamInterface<std::tuple<StreakProgram, StreakBoundCase>> {
 protected:
  const StreakProgram& Row() const override { return std::get<0>(GetParam()); }
};

TEST_P(StreakBounds, RebirthAfterDrawingOnLifeBelowZeroOrTheTailOutsideTheSquare) {
  const StreakBoundCase& c = std::get<1>(GetParam());
  StartProgram({c.ms});
  ParkAll();
  const Particle set_up{c.x, c.y, c.z, c.vx, c.vy, 0, 0, 1, 1, 1, c.life, c.age};
  particles[0] = set_up;
  const std::vector<trace::Vertex> v = trace::Vertices(trace::Frame());
  EXPECT_EQ(v[0].x, c.x + c.vx * c.age) << "drawn before the test";
  if (c.reborn) {
    ExampleRand rand = RandAfter(1);
    EXPECT_EQ(particles[0], Spawn(rand(), 0.5f));
  } else {
    // Left as it was, but for this frame's age step and fall of life.
    Particle kept = set_up;
    kept.age = c.age + c.ms / 2000.0f;
    kept.life = F(c.life - 0.001 * double(kept.age));
    EXPECT_EQ(particles[0], kept);
  }
}

// Test names for the instantiations: the bound cases by their description.
inline std::string BoundName(const testing::TestParamInfo<std::tuple<StreakProgram, StreakBoundCase>>& info) {
  return CaseName(std::get<1>(info.param).what);
}
