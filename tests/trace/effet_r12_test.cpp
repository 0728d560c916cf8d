// effet_r12 on the trace platform: the saddle ring, its one batch of quads with tails five steps
// behind, the turn about (1, 1, 1), and the generations that live and die in lock-step.

#include <GL/glut.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "expected.h"
#include "first_generation.h"
#include "particle_match.h"
#include "program.h"
#include "shell/particle.h"
#include "shell/random.h"
#include "trace/trace.h"

extern Particle particles[500];
extern double angle;
extern float arc_en_ciel;

namespace {

constexpr int kPool = 500;

// The particle that draw k spawns at the given phase: the raw draw as the angle, in double; z the
// product of the double cosine and sine; each rounded once where it is stored.
Particle Spawn(int k, float phase) {
  const double theta = k / double(kDrawsPerRadian);
  const double c = std::cos(theta);
  const double s = std::sin(theta);
  return Particle{F(c),
                  F(s),
                  F(c * s),
                  F(5.0 * F(c)),
                  F(5.0 * F(s)),
                  F(5.0 * F(c * s)),
                  5,
                  F(std::cos(0.05 * phase)),
                  F(std::sin(0.04 * phase)),
                  F(1 - 0.5 * std::cos(0.0588 * phase)),
                  1,
                  0};
}

// P(t) for a float t: the linear sums in single precision, the square in double, then rounded.
trace::Vertex At(const Particle& p, float t, trace::Colour colour) {
  const float x = p.x + p.vx * t;
  const float y = p.y + p.vy * t;
  const float zl = p.z + p.vz * t;
  return {x, y, F(zl + p.param * std::pow(double(t), 2)), colour};
}

trace::Vertex Head(const Particle& p) { return At(p, p.age, {p.life * p.r, p.life * p.g, p.life * p.b}); }

// The tail lags five steps of the frame's dt, a float like the age.
trace::Vertex Tail(const Particle& p, float dt) {
  const float lag = 5 * dt;
  return At(p, p.age - lag, {0, 0, 0});
}

class EffetR12 : public testing::Test {
 protected:
  void SetUp() override {
    trace::Reset();
    SeedRand(1);
    angle = 0;
    arc_en_ciel = 0;
    ResetFrameClock();
  }

  static void ParkAll() {
    for (Particle& p : particles) p = Particle{0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0};
  }

  // The generator after the pool's fill: the next draw is the first rebirth's.
  static ExampleRand RandAfterFill() {
    ExampleRand rand;
    for (int n = 0; n < kPool; ++n) rand();
    return rand;
  }
};

TEST_F(EffetR12, FirstGenerationLiesOnTheSaddleRingInTheColourOfPhaseZero) {
  StartProgram({0});
  ExampleRand rand;
  for (int n = 0; n < kPool; ++n) {
    const Particle& p = particles[n];
    ASSERT_EQ(p, Spawn(rand(), 0)) << n;
    EXPECT_EQ(p.r, 1.0f);
    EXPECT_EQ(p.g, 0.0f);
    EXPECT_EQ(p.b, 0.5f);
    EXPECT_NEAR(double(p.z), double(p.x) * p.y, 1e-7) << n;
  }
}

TEST_F(EffetR12, FrameMakesItsCallsInOrderInOneBatchOfQuads) {
  StartProgram({0});
  const trace::Calls frame = trace::Frame();
  std::vector<std::string> expected{"glutGet",   "glClear",   "glMatrixMode", "glLoadIdentity",
                                    "gluLookAt", "glRotatef", "glBegin"};
  for (int n = 0; n < kPool; ++n) expected.insert(expected.end(), {"glColor3f", "glVertex3f", "glColor3f", "glVertex3f"});
  expected.insert(expected.end(), {"glEnd", "glutSwapBuffers", "glutPostRedisplay"});
  ASSERT_EQ(trace::Names(frame), expected);
  EXPECT_EQ(frame[1], (trace::Call{"glClear", {GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT}}));
  EXPECT_EQ(frame[2], (trace::Call{"glMatrixMode", {GL_MODELVIEW}}));
  EXPECT_EQ(frame[4], (trace::Call{"gluLookAt", {0.0, 0.0, 50.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0}}));
  // angle is 5 after the first frame's step; the turn is half of it.
  EXPECT_EQ(frame[5], (trace::Call{"glRotatef", {2.5f, 1.0f, 1.0f, 1.0f}}));
  EXPECT_EQ(frame[6], (trace::Call{"glBegin", {GL_QUADS}}));
}

TEST_F(EffetR12, TurnIsHalfTheAngleInSinglePrecisionAndBothCountersAdvance) {
  StartProgram({0}, 16);
  angle = 0.1;
  for (int f = 1; f <= 3; ++f) {
    const trace::Calls frame = trace::Frame();
    EXPECT_EQ(trace::Named(frame, "glRotatef")[0].f(0), F((0.1 + 5 * f) * 0.5)) << f;
    EXPECT_EQ(arc_en_ciel, 0.5f * f);
  }
}

TEST_F(EffetR12, HeadsAndTailsFiveStepsBehindOfParticlesSetUpByHand) {
  StartProgram({100});  // dt = 0.05: the tail lags 0.25
  ParkAll();
  // From (1, 0, 0) at speed (4, 2, 0), half its life left, at age 0.5.
  particles[0] = Particle{1, 0, 0, 4, 2, 0, 5, 1, 0.5f, 0.25f, 0.5f, 0.5f};
  // From (0, 1, 0.5), at speed (0, 0, 2), at age 1.
  particles[1] = Particle{0, 1, 0.5f, 0, 0, 2, 5, 0.5f, 1, 1.5f, 1, 1};
  const std::vector<trace::Vertex> v = trace::Vertices(trace::Frame());
  ASSERT_EQ(v.size(), 1000u);
  // Head at t = 0.5: (1 + 2, 0 + 1, 5 / 4); tail at t = 0.25: (1 + 1, 0.5, 5 / 16).
  EXPECT_EQ(v[0], (trace::Vertex{3, 1, 1.25f, {0.5f, 0.25f, 0.125f}}));
  EXPECT_EQ(v[1], (trace::Vertex{2, 0.5f, 0.3125f, {0, 0, 0}}));
  // Head at t = 1: (0, 1, 0.5 + 2 + 5); tail at t = 0.75: (0, 1, 0.5 + 1.5 + 2.8125).
  EXPECT_EQ(v[2], (trace::Vertex{0, 1, 7.5f, {0.5f, 1, 1.5f}}));
  EXPECT_EQ(v[3], (trace::Vertex{0, 1, 4.8125f, {0, 0, 0}}));
  // Age steps first; life then falls by 0.005 times the new age.
  EXPECT_EQ(particles[0].age, 0.5f + 0.05f);
  EXPECT_EQ(particles[0].life, F(0.5 - 0.005 * double(0.5f + 0.05f)));
  EXPECT_EQ(particles[1].life, F(1 - 0.005 * double(1 + 0.05f)));
}

TEST_F(EffetR12, FirstFrameStepIsTheWholeTimeSinceGlutStartedAndStretchesTheTails) {
  StartProgram({3000});  // dt = 1.5, a tail lag of 7.5
  const std::vector<Particle> spawned(particles, particles + kPool);
  const std::vector<trace::Vertex> first = trace::Vertices(trace::Frame());
  std::vector<Particle> aged = spawned;
  for (int n = 0; n < kPool; ++n) {
    ASSERT_EQ(first[2 * n], Head(spawned[n])) << n;
    ASSERT_EQ(first[2 * n + 1], Tail(spawned[n], 1.5f)) << n;
    aged[n].age = 1.5f;
    aged[n].life = F(1 - 0.005 * 1.5);
    ASSERT_EQ(particles[n], aged[n]) << n;
  }
  // The next frame, in the same millisecond, puts every tail on its head.
  const std::vector<trace::Vertex> second = trace::Vertices(trace::Frame());
  for (int n = 0; n < kPool; ++n) {
    ASSERT_EQ(second[2 * n], Head(aged[n])) << n;
    trace::Vertex tail = Head(aged[n]);
    tail.colour = {0, 0, 0};
    ASSERT_EQ(second[2 * n + 1], tail) << n;
  }
}

TEST_F(EffetR12, FrameInTheSameMillisecondAgesNothingButLifeStillFalls) {
  StartProgram({0});
  particles[0] = Particle{0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0.5f, 0.5f};
  trace::Frame();
  EXPECT_EQ(particles[0].age, 0.5f);
  EXPECT_EQ(particles[0].life, F(0.5 - 0.0025));
}

TEST_F(EffetR12, GenerationsLiveInLockStepAndAreRebornTogetherInOneColour) {
  StartProgram({40, 80, 100, 402100});
  for (int f = 1; f <= 3; ++f) {
    trace::Frame();
    for (int n = 1; n < kPool; ++n) {
      ASSERT_EQ(particles[n].age, particles[0].age) << f << ' ' << n;
      ASSERT_EQ(particles[n].life, particles[0].life) << f << ' ' << n;
    }
  }
  EXPECT_GT(particles[0].life, 0.0f);
  trace::Frame();  // a step of 201 age units: every life falls below 0 in this frame
  ExampleRand rand = RandAfterFill();
  for (int n = 0; n < kPool; ++n) {
    ASSERT_EQ(particles[n], Spawn(rand(), 2.0f)) << n;
  }
}

struct LifeCase {
  const char* what;
  float x, life, age;
  int ms;
  bool reborn;
};

void PrintTo(const LifeCase& c, std::ostream* out) { *out << c.what; }

class EffetR12Rebirth : public EffetR12, public testing::WithParamInterface<LifeCase> {};

TEST_P(EffetR12Rebirth, OnLifeBelowZeroOnlyAfterDrawing) {
  const LifeCase& c = GetParam();
  StartProgram({c.ms});
  ParkAll();
  const Particle set_up{c.x, 0, 0, 0, 0, 0, 5, 1, 1, 1, c.life, c.age};
  particles[0] = set_up;
  const std::vector<trace::Vertex> v = trace::Vertices(trace::Frame());
  EXPECT_EQ(v[0].x, c.x) << "drawn before the test";
  if (c.reborn) {
    ExampleRand rand = RandAfterFill();
    EXPECT_EQ(particles[0], Spawn(rand(), 0.5f));
  } else {
    // Left as it was, but for this frame's age step and fall of life.
    Particle kept = set_up;
    kept.age = c.age + c.ms / 2000.0f;
    kept.life = F(c.life - 0.005 * double(kept.age));
    EXPECT_EQ(particles[0], kept);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Life, EffetR12Rebirth,
    testing::Values(LifeCase{"life stays exactly zero", 0, 0, 0, 0, false},
                    // 0.005 * 200 rounds to exactly 1 in double.
                    LifeCase{"a step of 200 from full life leaves exactly zero", 0, 1, 0, 400000, false},
                    // 0.005f lies just below the double 0.005, the next float just above it.
                    LifeCase{"life falls just below zero", 0, 0.005f, 1, 0, true},
                    LifeCase{"life just above the fall", 0, std::nextafter(0.005f, 1.0f), 1, 0, false},
                    LifeCase{"far outside any square", 1000, 1, 0.5f, 0, false}),
    NameFromWhat());

}  // namespace
