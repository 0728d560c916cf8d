// The tests that the wind-blown programs (effet_r14 points, effet_r15 line loop) share. They
// move their particles by the same formulas and differ only in the pool size, the primitive and
// the limits of a WindProgram row: each program's test file instantiates these suites with it.
#pragma once

#include <GL/glut.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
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
extern float arc_en_ciel;

struct WindProgram {
  const char* name;
  int pool;
  GLenum primitive;
  float limit;  // rebirth below -limit or right of +limit
};

inline void PrintTo(const WindProgram& row, std::ostream* out) { *out << row.name; }

namespace wind {

// The particle that draws k (direction) and m (pull) spawn at the given phase: the angle a float
// quotient, its cosine and sine rounded to floats before they are scaled. z and vz play no part,
// so they are taken from `unread`.
inline Particle Spawn(int k, int m, float phase, const Particle& unread) {
  const float theta = DrawAngle(k);
  const float c = F(std::cos(double(theta)));
  const float s = F(std::sin(double(theta)));
  return Particle{0,
                  0,
                  unread.z,
                  F(15.0 * c),
                  F(15.0 * s),
                  unread.vz,
                  float(m % 5 + 15),
                  F(std::cos(0.05 * phase)),
                  F(std::sin(0.04 * phase)),
                  F(1 - 0.5 * std::cos(0.0588 * phase)),
                  1,
                  0};
}

// The point drawn at the particle's age: the linear part in single precision, then the pull and
// the fall (no half) with the double square, rounded once.
inline trace::Vertex Point(const Particle& p) {
  const float lx = p.x + p.vx * p.age;
  const float ly = p.y + p.vy * p.age;
  const double a2 = std::pow(double(p.age), 2);
  return {F(lx + p.param * a2), F(ly - 9.8 * a2), 0, {p.life * p.r, p.life * p.g, p.life * p.b}};
}

inline Particle Parked() { return Particle{0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0}; }

struct BoundCase {
  std::string what;
  float x, y, life, age;
  int ms;  // the first frame's clock reading: dt = ms / 2000
  bool reborn;
};

inline void PrintTo(const BoundCase& c, std::ostream* out) { *out << c.what; }

// The rebirth rule at and just past each limit, for limits at -limit (bottom) and +limit (right).
inline std::vector<BoundCase> BoundCases(float limit) {
  const float inf = std::numeric_limits<float>::infinity();
  return {
      {"exactly on the bottom limit", 0, -limit, 1, 0, 0, false},
      {"just below the bottom limit", 0, std::nextafter(-limit, -inf), 1, 0, 0, true},
      {"exactly on the right hand limit", limit, 0, 1, 0, 0, false},
      {"just past the right hand limit", std::nextafter(limit, inf), 0, 1, 0, 0, true},
      // Only the right-hand limit is tested on x, and nothing above.
      {"far out on the left", -1000, 0, 1, 0, 0, false},
      {"far out above", 0, 1000, 1, 0, 0, false},
      // The point tested is the one drawn, before this frame's step: a still particle at y just
      // above the limit would fall below it with this step.
      {"below the limit only after the step", 0, -limit + 5, 1, 0.5f, 2000, false},
      // Life is tested after it falls by a hundredth of the new age, in double precision.
      {"life stays exactly zero", 0, 0, 0, 0, 0, false},
      {"life falls just below zero", 0, 0, 0.01f, 1, 0, true},  // 0.01f is below the double 0.01
      {"life stays just above zero", 0, 0, std::nextafter(0.01f, 1.0f), 1, 0, false},
      {"life falls below zero with the new age", 0, 0, 0.008f, 0.5f, 1000, true},
  };
}

}  // namespace wind

// A fresh trace, the generator and globals at load, for one program row.
class WindTest : public testing::Test {
 protected:
  virtual const WindProgram& Row() const = 0;

  void SetUp() override {
    trace::Reset();
    SeedRand(1);
    arc_en_ciel = 0;
    ResetFrameClock();
  }

  void ParkAll() const {
    for (int n = 0; n < Row().pool; ++n) particles[n] = wind::Parked();
  }

  // The generator after the pool's fill, two draws a particle: the next draws are a rebirth's.
  ExampleRand RandAfterFill() const {
    ExampleRand rand;
    for (int n = 0; n < 2 * Row().pool; ++n) rand();
    return rand;
  }

  // The next particle the generator spawns at the given phase.
  static Particle SpawnNext(ExampleRand& rand, float phase, const Particle& unread) {
    const int k = rand();
    const int m = rand();
    return wind::Spawn(k, m, phase, unread);
  }
};

class Wind : public WindTest, public testing::WithParamInterface<WindProgram> {
 protected:
  const WindProgram& Row() const override { return GetParam(); }
  const WindProgram& row = GetParam();
};

TEST_P(Wind, FirstGenerationStartsAtTheCentreInTheColourOfPhaseZero) {
  StartProgram({0});
  ExampleRand rand;
  for (int n = 0; n < row.pool; ++n) {
    const Particle& p = particles[n];
    ASSERT_EQ(p, SpawnNext(rand, 0, p)) << n;
    EXPECT_EQ(p.r, 1.0f);
    EXPECT_EQ(p.g, 0.0f);
    EXPECT_EQ(p.b, 0.5f);
    EXPECT_NEAR(std::hypot(double(p.vx), double(p.vy)), 15.0, 1e-5) << n;
  }
}

TEST_P(Wind, FrameMakesItsCallsInOrderInOneBatch) {
  StartProgram({0});
  const trace::Calls frame = trace::Frame();
  std::vector<std::string> expected{"glutGet", "glClear", "glMatrixMode", "glLoadIdentity", "gluLookAt", "glBegin"};
  for (int n = 0; n < row.pool; ++n) expected.insert(expected.end(), {"glColor3f", "glVertex3f"});
  expected.insert(expected.end(), {"glEnd", "glutSwapBuffers", "glutPostRedisplay"});
  ASSERT_EQ(trace::Names(frame), expected);
  EXPECT_EQ(frame[1], (trace::Call{"glClear", {GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT}}));
  EXPECT_EQ(frame[2], (trace::Call{"glMatrixMode", {GL_MODELVIEW}}));
  EXPECT_EQ(frame[4], (trace::Call{"gluLookAt", {0.0, 0.0, 20.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0}}));
  EXPECT_EQ(frame[5], (trace::Call{"glBegin", {row.primitive}}));
}

TEST_P(Wind, PointsOfParticlesSetUpByHand) {
  StartProgram({100});  // dt = 0.05
  ParkAll();
  // At speed (2, 3) with a pull of 16, half its life left, at age 0.5.
  particles[0] = Particle{0, 0, 0, 2, 3, 0, 16, 1, 0.5f, 0.25f, 0.5f, 0.5f};
  // Thrown straight left with the weakest pull: at age 0.5 it has turned back at x = -3.75.
  particles[1] = Particle{0, 0, 0, -15, 0, 0, 15, 0.5f, 1, 1.5f, 1, 0.5f};
  const std::vector<trace::Vertex> v = trace::Vertices(trace::Frame());
  ASSERT_EQ(v.size(), std::size_t(row.pool));
  // (1 + 16 / 4, 1.5 - 9.8 / 4) and (-7.5 + 15 / 4, -9.8 / 4): the fall has no half.
  EXPECT_EQ(v[0], (trace::Vertex{5, F(-0.95), 0, {0.5f, 0.25f, 0.125f}}));
  EXPECT_EQ(v[1], (trace::Vertex{-3.75f, F(-2.45), 0, {0.5f, 1, 1.5f}}));
  EXPECT_EQ(v[2], (trace::Vertex{0, 0, 0, {1, 1, 1}}));
  // Age steps first; life then falls by a hundredth of the new age.
  EXPECT_EQ(particles[0].age, 0.5f + 0.05f);
  EXPECT_EQ(particles[0].life, F(0.5 - 0.01 * double(0.5f + 0.05f)));
}

TEST_P(Wind, FrameInTheSameMillisecondAgesNothingButLifeStillFalls) {
  StartProgram({0});
  particles[0] = Particle{0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0.5f, 0.5f};
  trace::Frame();
  EXPECT_EQ(particles[0].age, 0.5f);
  EXPECT_EQ(particles[0].life, F(0.5 - 0.005));
  EXPECT_EQ(arc_en_ciel, 0.5f);
}

TEST_P(Wind, FirstFrameStepIsTheWholeTimeSinceGlutStartedAndRebirthsNone) {
  StartProgram({3000});  // one and a half age units before the first frame
  const std::vector<Particle> spawned(particles, particles + row.pool);
  const std::vector<trace::Vertex> first = trace::Vertices(trace::Frame());
  std::vector<Particle> aged = spawned;
  for (int n = 0; n < row.pool; ++n) {
    // Every point starts at the centre; life loses only a hundredth of the step.
    ASSERT_EQ(first[n], (trace::Vertex{0, 0, 0, {1, 0, 0.5f}})) << n;
    aged[n].age = 1.5f;
    aged[n].life = F(1 - 0.01 * 1.5);
    ASSERT_EQ(particles[n], aged[n]) << n;
  }
  const std::vector<trace::Vertex> second = trace::Vertices(trace::Frame());
  for (int n = 0; n < row.pool; ++n) ASSERT_EQ(second[n], wind::Point(aged[n])) << n;
}

TEST_P(Wind, RebornParticleTakesThisFramesColourAndIsDrawnFromTheNextFrame) {
  StartProgram({0}, 16);
  trace::Frame();
  trace::Frame();
  particles[7].life = -1;
  const Particle before = particles[7];
  const std::vector<trace::Vertex> dying = trace::Vertices(trace::Frame());
  EXPECT_EQ(dying[7], wind::Point(before)) << "drawn where it was before it died";
  ExampleRand rand = RandAfterFill();
  const Particle reborn = SpawnNext(rand, 1.5f, particles[7]);
  ASSERT_EQ(particles[7], reborn);
  const std::vector<trace::Vertex> next = trace::Vertices(trace::Frame());
  EXPECT_EQ(next[7], (trace::Vertex{0, 0, 0, {reborn.r, reborn.g, reborn.b}}));
}

class WindBounds : public WindTest, public testing::WithParamInterface<std::tuple<WindProgram, wind::BoundCase>> {
 protected:
  const WindProgram& Row() const override { return std::get<0>(GetParam()); }
};

TEST_P(WindBounds, RebirthAfterDrawingOnLifeBelowZeroOrThePointBelowOrRightOfTheLimits) {
  const wind::BoundCase& c = std::get<1>(GetParam());
  StartProgram({c.ms});
  ParkAll();
  const Particle set_up{c.x, c.y, 0, 0, 0, 0, 0, 1, 1, 1, c.life, c.age};
  particles[0] = set_up;
  const std::vector<trace::Vertex> v = trace::Vertices(trace::Frame());
  EXPECT_EQ(v[0].x, c.x) << "drawn before the test";
  EXPECT_EQ(v[0].y, F(c.y - 9.8 * std::pow(double(c.age), 2))) << "drawn before the test";
  if (c.reborn) {
    ExampleRand rand = RandAfterFill();
    EXPECT_EQ(particles[0], SpawnNext(rand, 0.5f, particles[0]));
  } else {
    // Left as it was, but for this frame's age step and fall of life.
    Particle kept = set_up;
    kept.age = c.age + c.ms / 2000.0f;
    kept.life = F(c.life - 0.01 * double(kept.age));
    EXPECT_EQ(particles[0], kept);
  }
}

inline std::string BoundName(const testing::TestParamInfo<std::tuple<WindProgram, wind::BoundCase>>& info) {
  return CaseName(std::get<1>(info.param).what);
}
