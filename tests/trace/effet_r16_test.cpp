// effet_r16 on the trace platform: 1000 falling sparks on the flat particle record, sent in one
// batch of lines, reborn on life or on the tail below -20 or right of 20.

#include <GL/glut.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "expected.h"
#include "first_generation.h"
#include "particle_match.h"
#include "program.h"
#include "shell/particle.h"
#include "shell/random.h"
#include "trace/trace.h"

extern Particle2D particles[1000];
extern float arc_en_ciel;

namespace {

constexpr int kPool = 1000;

// The spark that draw k spawns at the given phase: the angle a float quotient of the raw draw,
// its cosine and sine rounded to floats before they are scaled by 15.
Particle2D Spawn(int k, float phase) {
  const float theta = DrawAngle(k);
  const float c = F(std::cos(double(theta)));
  const float s = F(std::sin(double(theta)));
  return Particle2D{0,
                    0,
                    F(15.0 * c),
                    F(15.0 * s),
                    F(std::cos(0.05 * phase)),
                    F(std::sin(0.04 * phase)),
                    F(1 - 0.5 * std::cos(0.0588 * phase)),
                    1,
                    0};
}

// The head at the spark's float age: x in single precision; y's linear part too, then the fall
// 9.8 t² (no half) with the double square, rounded once.
trace::Vertex Head(const Particle2D& p) {
  const float ly = p.y + p.vy * p.age;
  return {p.x + p.vx * p.age, F(ly - 9.8 * std::pow(double(p.age), 2)), 0,
          {p.life * p.r, p.life * p.g, p.life * p.b}};
}

// The tail 0.1 earlier: that time is a double, so every sum is in double.
trace::Vertex Tail(const Particle2D& p) {
  const double t = double(p.age) - 0.1;
  return {F(p.x + p.vx * t), F(p.y + p.vy * t - 9.8 * std::pow(t, 2)), 0, {0, 0, 0}};
}

class EffetR16 : public testing::Test {
 protected:
  void SetUp() override {
    trace::Reset();
    SeedRand(1);
    arc_en_ciel = 0;
    ResetFrameClock();
  }

  static void ParkAll() {
    for (Particle2D& p : particles) p = Particle2D{0, 0, 0, 0, 1, 1, 1, 1, 0};
  }

  // The generator after the pool's fill: the next draw is the first rebirth's.
  static ExampleRand RandAfterFill() {
    ExampleRand rand;
    for (int n = 0; n < kPool; ++n) rand();
    return rand;
  }
};

TEST_F(EffetR16, FirstGenerationStartsAtTheCentreInTheColourOfPhaseZero) {
  StartProgram({0});
  ExampleRand rand;
  for (int n = 0; n < kPool; ++n) {
    const Particle2D& p = particles[n];
    ASSERT_EQ(p, Spawn(rand(), 0)) << n;
    EXPECT_EQ(p.r, 1.0f);
    EXPECT_EQ(p.g, 0.0f);
    EXPECT_EQ(p.b, 0.5f);
    EXPECT_NEAR(std::hypot(double(p.vx), double(p.vy)), 15.0, 1e-5) << n;
  }
}

TEST_F(EffetR16, FrameMakesItsCallsInOrderInOneBatchOfLines) {
  StartProgram({0});
  const trace::Calls frame = trace::Frame();
  std::vector<std::string> expected{"glutGet", "glClear", "glMatrixMode", "glLoadIdentity", "gluLookAt", "glBegin"};
  for (int n = 0; n < kPool; ++n) expected.insert(expected.end(), {"glColor3f", "glVertex3f", "glColor3f", "glVertex3f"});
  expected.insert(expected.end(), {"glEnd", "glutSwapBuffers", "glutPostRedisplay"});
  ASSERT_EQ(trace::Names(frame), expected);
  EXPECT_EQ(frame[1], (trace::Call{"glClear", {GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT}}));
  EXPECT_EQ(frame[2], (trace::Call{"glMatrixMode", {GL_MODELVIEW}}));
  EXPECT_EQ(frame[4], (trace::Call{"gluLookAt", {0.0, 0.0, 30.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0}}));
  EXPECT_EQ(frame[5], (trace::Call{"glBegin", {GL_LINES}}));
}

TEST_F(EffetR16, HeadsAndTailsOfSparksSetUpByHand) {
  StartProgram({100});  // dt = 0.05
  ParkAll();
  // At speed (2, 3), half its life left, at age 0.5.
  particles[0] = Particle2D{0, 0, 2, 3, 1, 0.5f, 0.25f, 0.5f, 0.5f};
  // A new spark in direction (0.6, 0.8).
  particles[1] = Particle2D{0, 0, 9, 12, 0.5f, 1, 1.5f, 1, 0};
  const std::vector<trace::Vertex> v = trace::Vertices(trace::Frame());
  ASSERT_EQ(v.size(), 2u * kPool);
  // Head (1, 1.5 - 9.8 / 4); tail at t = 0.4: (0.8, 1.2 - 9.8 * 0.16).
  EXPECT_EQ(v[0], (trace::Vertex{1, F(-0.95), 0, {0.5f, 0.25f, 0.125f}}));
  EXPECT_EQ(v[1], (trace::Vertex{F(0.8), F(-0.368), 0, {0, 0, 0}}));
  // The new spark's first stroke runs back from the centre to (-1.5 * 0.6, -1.5 * 0.8 - 0.098).
  EXPECT_EQ(v[2], (trace::Vertex{0, 0, 0, {0.5f, 1, 1.5f}}));
  EXPECT_EQ(v[3], (trace::Vertex{F(-0.9), F(-1.298), 0, {0, 0, 0}}));
  // Age steps first; life then falls by a hundredth of the new age.
  EXPECT_EQ(particles[0].age, 0.5f + 0.05f);
  EXPECT_EQ(particles[0].life, F(0.5 - 0.01 * double(0.5f + 0.05f)));
  EXPECT_EQ(particles[1].life, F(1 - 0.01 * double(0.05f)));
}

TEST_F(EffetR16, FrameInTheSameMillisecondAgesNothingButLifeStillFalls) {
  StartProgram({0});
  particles[0] = Particle2D{0, 0, 0, 0, 1, 1, 1, 0.5f, 0.5f};
  trace::Frame();
  EXPECT_EQ(particles[0].age, 0.5f);
  EXPECT_EQ(particles[0].life, F(0.5 - 0.005));
  EXPECT_EQ(arc_en_ciel, 0.5f);
}

TEST_F(EffetR16, FirstFrameStepIsTheWholeTimeSinceGlutStartedAndRecyclesNone) {
  StartProgram({3000});  // one and a half age units before the first frame
  const std::vector<Particle2D> spawned(particles, particles + kPool);
  const std::vector<trace::Vertex> first = trace::Vertices(trace::Frame());
  std::vector<Particle2D> aged = spawned;
  for (int n = 0; n < kPool; ++n) {
    // Every first stroke runs from the centre back to (-1.5 c, -1.5 s - 0.098).
    const double c = spawned[n].vx / 15.0;
    const double s = spawned[n].vy / 15.0;
    ASSERT_EQ(first[2 * n], (trace::Vertex{0, 0, 0, {1, 0, 0.5f}})) << n;
    ASSERT_EQ(first[2 * n + 1], Tail(spawned[n])) << n;
    EXPECT_NEAR(first[2 * n + 1].x, -1.5 * c, 1e-6) << n;
    EXPECT_NEAR(first[2 * n + 1].y, -1.5 * s - 0.098, 1e-6) << n;
    aged[n].age = 1.5f;
    aged[n].life = F(1 - 0.01 * 1.5);
    ASSERT_EQ(particles[n], aged[n]) << n;
  }
  const std::vector<trace::Vertex> second = trace::Vertices(trace::Frame());
  for (int n = 0; n < kPool; ++n) {
    ASSERT_EQ(second[2 * n], Head(aged[n])) << n;
    ASSERT_EQ(second[2 * n + 1], Tail(aged[n])) << n;
  }
}

TEST_F(EffetR16, RebornSparkTakesThisFramesColourAndIsDrawnFromTheNextFrame) {
  StartProgram({0}, 16);
  trace::Frame();
  trace::Frame();
  particles[7].life = -1;
  const Particle2D before = particles[7];
  const std::vector<trace::Vertex> dying = trace::Vertices(trace::Frame());
  EXPECT_EQ(dying[14], Head(before)) << "drawn where it was before it died";
  EXPECT_EQ(dying[15], Tail(before));
  ExampleRand rand = RandAfterFill();
  const Particle2D reborn = Spawn(rand(), 1.5f);
  ASSERT_EQ(particles[7], reborn);
  const std::vector<trace::Vertex> next = trace::Vertices(trace::Frame());
  EXPECT_EQ(next[14], (trace::Vertex{0, 0, 0, {reborn.r, reborn.g, reborn.b}}));
  EXPECT_EQ(next[15], Tail(reborn));
}

struct BoundCase {
  const char* what;
  float x, y, vx, life, age;
  int ms;
  bool reborn;
};

void PrintTo(const BoundCase& c, std::ostream* out) { *out << c.what; }

class EffetR16Bounds : public EffetR16, public testing::WithParamInterface<BoundCase> {};

TEST_P(EffetR16Bounds, RebirthAfterDrawingOnLifeBelowZeroOrTheTailBelowOrRightOfTheLimits) {
  const BoundCase& c = GetParam();
  StartProgram({c.ms});
  ParkAll();
  const Particle2D set_up{c.x, c.y, c.vx, 0, 1, 1, 1, c.life, c.age};
  particles[0] = set_up;
  const std::vector<trace::Vertex> v = trace::Vertices(trace::Frame());
  EXPECT_EQ(v[1], Tail(set_up)) << "the tail drawn is the one tested";
  if (c.reborn) {
    ExampleRand rand = RandAfterFill();
    EXPECT_EQ(particles[0], Spawn(rand(), 0.5f));
  } else {
    // Left as it was, but for this frame's age step and fall of life.
    Particle2D kept = set_up;
    kept.age = c.age + c.ms / 2000.0f;
    kept.life = F(c.life - 0.01 * double(kept.age));
    EXPECT_EQ(particles[0], kept);
  }
}

// At age 0.1f the tail lies on the spark's spawn point (0.1f is a hair above 0.1), while the
// head has fallen 0.098 below it.
constexpr float kTenth = 0.1f;
const float kInf = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Limits, EffetR16Bounds,
    testing::Values(
        BoundCase{"tail exactly on the bottom limit head below", 0, -20, 0, 1, kTenth, 0, false},
        BoundCase{"tail just below the bottom limit", 0, std::nextafter(-20.0f, -kInf), 0, 1, kTenth, 0, true},
        BoundCase{"tail exactly on the right hand limit", 20, 0, 0, 1, kTenth, 0, false},
        BoundCase{"tail just past the right hand limit", std::nextafter(20.0f, kInf), 0, 0, 1, kTenth, 0, true},
        BoundCase{"head past the right hand limit tail not", 19.95f, 0, 1, 1, kTenth, 0, false},
        // Only the right-hand limit is tested on x, and nothing above.
        BoundCase{"far out on the left", -1000, 0, 0, 1, kTenth, 0, false},
        BoundCase{"far out above", 0, 1000, 0, 1, kTenth, 0, false},
        // The tail tested is the one drawn, before this frame's step.
        BoundCase{"right of the limit only after the step", 19, 0, 1, 1, 0.5f, 2000, false},
        // Life is tested after it falls by a hundredth of the new age, in double precision.
        BoundCase{"life stays exactly zero", 0, 0, 0, 0, 0, 0, false},
        BoundCase{"life falls just below zero", 0, 0, 0, 0.01f, 1, 0, true},  // 0.01f is below 0.01
        BoundCase{"life stays just above zero", 0, 0, 0, std::nextafter(0.01f, 1.0f), 1, 0, false},
        BoundCase{"life falls below zero with the new age", 0, 0, 0, 0.008f, 0.5f, 1000, true}),
    NameFromWhat());

}  // namespace
