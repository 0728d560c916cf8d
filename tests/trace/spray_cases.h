// The tests that the radial sprays (effet_r6, effet_r7) share. They spawn and move their
// particles by the same formulas and draw each as a pair of vertices, the second lagging behind
// the first; they differ in the pool, the primitive, the second vertex's colour and how far it
// lags, which a SprayProgram row gives. Each program's test file instantiates these suites with
// its row (and adds what is its own).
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
#include "program.h"
#include "shell/particle.h"
#include "shell/random.h"
#include "trace/trace.h"

extern Particle particles[];

struct SprayProgram {
  const char* name;
  int pool;
  GLenum primitive;
  trace::Colour second;  // the colour of the lagging vertex
  float lag_at_tenth;    // how many age units the lagging vertex is behind in a frame of dt = 0.1
  // One coordinate of the lagging vertex, from the particle's start, speed and age and the
  // frame's step, in the program's own precision.
  float (*lagging)(float start, float speed, float age, float dt);
};

inline void PrintTo(const SprayProgram& row, std::ostream* out) { *out << row.name; }

namespace spray {

inline const trace::Colour kHead{0.5f, 0.6f, 0.2f};

// A particle from (x, y) at velocity (vx, vy), at the given age.
inline Particle Moving(float x, float y, float vx, float vy, float age) {
  return Particle{x, y, 0, vx, vy, 0, 0, 0, 0, 0, 0, age};
}

}  // namespace spray

// The fixture of every spray test: a fresh trace, the generator and globals at load.
class SprayTest : public testing::Test {
 protected:
  virtual const SprayProgram& Row() const = 0;

  void SetUp() override {
    trace::Reset();
    SeedRand(1);
    ResetFrameClock();
    for (int n = 0; n < Row().pool; ++n) particles[n] = Particle{};
  }

  // The lagging vertex of a particle in a frame of step dt.
  trace::Vertex Lagging(const Particle& p, float dt) const {
    return {Row().lagging(p.x, p.vx, p.age, dt), Row().lagging(p.y, p.vy, p.age, dt), 0, Row().second};
  }
};

class Sprays : public SprayTest, public testing::WithParamInterface<SprayProgram> {
 protected:
  const SprayProgram& Row() const override { return GetParam(); }
  const SprayProgram& row = GetParam();
};

TEST_P(Sprays, FirstGenerationLiesOnTheUnitRingWithNoColourOrLife) {
  StartProgram({0});
  ExampleRand rand;
  for (int n = 0; n < row.pool; ++n) {
    const int k = rand();
    const Particle& p = particles[n];
    ExpectLeavingTheUnitRing(p, RingAngleRounded(k), 50, n);
    EXPECT_EQ(p.age, 0.0f) << n;
    // The colour and life fields are never written: the spray has no colour phase.
    EXPECT_EQ(p.r, 0.0f) << n;
    EXPECT_EQ(p.g, 0.0f) << n;
    EXPECT_EQ(p.b, 0.0f) << n;
    EXPECT_EQ(p.life, 0.0f) << n;
  }
}

TEST_P(Sprays, FrameLooksAtTheSprayAndDrawsEachParticleAsItsOwnPair) {
  StartProgram({0});
  const trace::Calls frame = trace::Frame();
  const std::vector<std::string> names = trace::Names(frame);
  const std::vector<std::string> head(names.begin(), names.begin() + 5);
  EXPECT_EQ(head, (std::vector<std::string>{"glutGet", "glClear", "glMatrixMode", "glLoadIdentity", "gluLookAt"}));
  EXPECT_EQ(frame[2], (trace::Call{"glMatrixMode", {GL_MODELVIEW}}));
  EXPECT_EQ(frame[4], (trace::Call{"gluLookAt", {0.0, 0.0, 50.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0}}));
  ASSERT_EQ(frame.size(), 5 + 6 * std::size_t(row.pool) + 2);
  for (int n = 0; n < row.pool; ++n) {
    const std::size_t i = 5 + 6 * n;
    EXPECT_EQ(frame[i], (trace::Call{"glBegin", {row.primitive}})) << n;
    EXPECT_EQ(frame[i + 1], (trace::Call{"glColor3f", {0.5f, 0.6f, 0.2f}})) << n;
    EXPECT_EQ(frame[i + 2].name, "glVertex3f") << n;
    EXPECT_EQ(frame[i + 3], (trace::Call{"glColor3f", {row.second.r, row.second.g, row.second.b}})) << n;
    EXPECT_EQ(frame[i + 4].name, "glVertex3f") << n;
    EXPECT_EQ(frame[i + 5].name, "glEnd") << n;
  }
}

TEST_P(Sprays, HeadAndLaggingVertexOfTwoParticles) {
  StartProgram({92});  // dt = 0.1
  particles[0] = spray::Moving(1, 0, 50, 0, 0.5f);
  particles[1] = spray::Moving(0, -1, 0, -50, 2.0f);
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  const float lag = row.lag_at_tenth;
  // (1 + 50 * 0.5, 0) and (1 + 50 * (0.5 - lag), 0).
  EXPECT_EQ(vertices[0], (trace::Vertex{26, 0, 0, spray::kHead}));
  EXPECT_EQ(vertices[1], (trace::Vertex{1 + 50 * (0.5f - lag), 0, 0, row.second}));
  // (0, -1 - 50 * 2) and (0, -1 - 50 * (2 - lag)).
  EXPECT_EQ(vertices[2], (trace::Vertex{0, -101, 0, spray::kHead}));
  EXPECT_EQ(vertices[3], (trace::Vertex{0, -1 - 50 * (2.0f - lag), 0, row.second}));
  // The row's own formula agrees with these.
  EXPECT_EQ(vertices[1], Lagging(spray::Moving(1, 0, 50, 0, 0.5f), 0.1f));
  EXPECT_EQ(particles[0].age, 0.6f);
  EXPECT_EQ(particles[1].age, 2.1f) << "its head is out of the square but its lagging vertex is in";
}

TEST_P(Sprays, RespawnPutsTheParticleBackOnTheRingWithTheNextDraw) {
  StartProgram({92});
  particles[3] = spray::Moving(0, 0, 60, 0, 2 + row.lag_at_tenth);  // lagging vertex at 120
  ExampleRand rand;
  for (int n = 0; n < row.pool; ++n) rand();
  trace::Frame();
  const float theta = RingAngleRounded(rand());
  EXPECT_EQ(particles[3].x, F(std::cos(double(theta))));
  EXPECT_EQ(particles[3].vy, F(50 * std::sin(double(theta))));
  EXPECT_EQ(particles[3].age, 0.0f);
}

TEST_P(Sprays, FrameInTheSameMillisecondDrawsThePairAndAgesNothing) {
  StartProgram({92, 92});
  trace::Frame();
  particles[0] = spray::Moving(1, 0, 50, 0, 0.5f);
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  EXPECT_EQ(vertices[0], (trace::Vertex{26, 0, 0, spray::kHead}));
  EXPECT_EQ(vertices[1], Lagging(particles[0], 0));
  EXPECT_EQ(particles[0].age, 0.5f);
}

TEST_P(Sprays, ShortFirstFrameAgesTheWholeGenerationTogether) {
  StartProgram({46, 62});  // dt = 0.05, then about 0.0174
  trace::Frame();
  for (int n = 0; n < row.pool; ++n) EXPECT_EQ(particles[n].age, 0.05f) << n;
  const std::vector<Particle> before(particles, particles + row.pool);
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  for (int n = 0; n < row.pool; ++n) {
    const Particle& p = before[n];
    EXPECT_EQ(vertices[2 * n].x, p.x + p.vx * 0.05f) << n;
    EXPECT_NEAR(std::hypot(double(vertices[2 * n].x), double(vertices[2 * n].y)), 3.5, 1e-5) << n;
  }
}

// A particle whose lagging vertex, in a frame of dt = 0.1, lies at trail_age along its
// velocity from (x, y), and whether that frame rebirths it.
struct SprayBoundCase {
  const char* what;
  float x, y, vx, vy, trail_age;
  bool respawns;
};

inline void PrintTo(const SprayBoundCase& c, std::ostream* out) { *out << c.what; }

inline const float kJustOver50 = std::nextafter(50.0f, 60.0f);

// At trail_age 2, 50 * 2 = 100 units along the velocity, while the head is further out.
inline const SprayBoundCase kSprayBoundCases[] = {
    {"lagging vertex exactly at x 100", 0, 0, 50, 0, 2, false},
    {"lagging vertex just past x 100", 0, 0, kJustOver50, 0, 2, true},
    {"lagging vertex exactly at x -100", 0, 0, -50, 0, 2, false},
    {"lagging vertex just past x -100", 0, 0, -kJustOver50, 0, 2, true},
    {"lagging vertex exactly at y 100", 0, 0, 0, 50, 2, false},
    {"lagging vertex just past y 100", 0, 0, 0, kJustOver50, 2, true},
    {"lagging vertex exactly at y -100", 0, 0, 0, -50, 2, false},
    {"lagging vertex just past y -100", 0, 0, 0, -kJustOver50, 2, true},
    {"head far out on the diagonal, lagging vertex inside", 1, 1, 35, 35, 2.5f, false},
};

class SprayBounds : public SprayTest,
                    public testing::WithParamInterface<std::tuple<SprayProgram, SprayBoundCase>> {
 protected:
  const SprayProgram& Row() const override { return std::get<0>(GetParam()); }
};

TEST_P(SprayBounds, RebirthOnTheLaggingVertexDrawnBeforeTheStep) {
  const SprayBoundCase& c = std::get<1>(GetParam());
  const float age = c.trail_age + Row().lag_at_tenth;
  StartProgram({92});
  particles[0] = spray::Moving(c.x, c.y, c.vx, c.vy, age);
  const Particle set_up = particles[0];
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  EXPECT_EQ(vertices[1], Lagging(set_up, 0.1f));
  EXPECT_EQ(particles[0].age, c.respawns ? 0.0f : F(age + 0.1f));
}

inline std::string SprayBoundName(const testing::TestParamInfo<std::tuple<SprayProgram, SprayBoundCase>>& info) {
  return CaseName(std::get<1>(info.param).what);
}
