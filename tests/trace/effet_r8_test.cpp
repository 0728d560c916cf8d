// effet_r8 on the trace platform: the first generation, the streak of a particle with its
// unscaled colour and short lag, the dimming after the age step, the band tested on the tail
// only, the unclamped life, and the plane of the streaks on the far clipping plane.

#include <GL/glut.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "expected.h"
#include "first_generation.h"
#include "program.h"
#include "shell/particle.h"
#include "shell/random.h"
#include "trace/trace.h"

extern Particle2D particles[1000];
extern float arc_en_ciel;

namespace {

constexpr int kPool = 1000;
const trace::Colour kBlack{0, 0, 0};

// A white particle from (x, y) at velocity (vx, vy), at the given life and age.
Particle2D Moving(float x, float y, float vx, float vy, float life, float age) {
  return Particle2D{x, y, vx, vy, 1, 1, 1, life, age};
}

class EffetR8 : public testing::Test {
 protected:
  void SetUp() override {
    trace::Reset();
    SeedRand(1);
    arc_en_ciel = 0;
    ResetFrameClock();
  }
};

TEST_F(EffetR8, FirstGenerationLiesOnTheUnitRingInTheColourOfPhaseZero) {
  StartProgram({0});
  ExampleRand rand;
  for (int n = 0; n < kPool; ++n) {
    const int k = rand();
    const Particle2D& p = particles[n];
    ExpectOnTheUnitRing(p, RingAngleRounded(k), n);
    EXPECT_EQ(p.vx, 50 * p.x) << n;
    EXPECT_EQ(p.vy, 50 * p.y) << n;
    EXPECT_EQ(p.r, 1.0f) << n;
    EXPECT_EQ(p.g, 0.0f) << n;
    EXPECT_EQ(p.b, 0.5f) << n;
    EXPECT_EQ(p.life, 1.0f) << n;
    EXPECT_EQ(p.age, 0.0f) << n;
  }
}

TEST_F(EffetR8, FrameLooksFromTheFarPlaneAndDrawsEachParticleAsItsOwnLine) {
  StartProgram({0});
  const trace::Calls frame = trace::Frame();
  const std::vector<std::string> names = trace::Names(frame);
  const std::vector<std::string> head(names.begin(), names.begin() + 5);
  EXPECT_EQ(head, (std::vector<std::string>{"glutGet", "glClear", "glMatrixMode", "glLoadIdentity", "gluLookAt"}));
  EXPECT_EQ(frame[2], (trace::Call{"glMatrixMode", {GL_MODELVIEW}}));
  EXPECT_EQ(frame[4], (trace::Call{"gluLookAt", {0.0, 0.0, 100.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0}}));
  ASSERT_EQ(frame.size(), 5 + 6 * std::size_t(kPool) + 2);
  for (int n = 0; n < kPool; ++n) {
    const std::size_t i = 5 + 6 * n;
    EXPECT_EQ(frame[i], (trace::Call{"glBegin", {GL_LINES}})) << n;
    EXPECT_EQ(frame[i + 1].name, "glColor3f") << n;
    EXPECT_EQ(frame[i + 2].name, "glVertex3f") << n;
    EXPECT_EQ(frame[i + 3], (trace::Call{"glColor3f", {0.0f, 0.0f, 0.0f}})) << n;
    EXPECT_EQ(frame[i + 4].name, "glVertex3f") << n;
    EXPECT_EQ(frame[i + 5].name, "glEnd") << n;
  }
}

TEST_F(EffetR8, PlaneOfTheStreaksLiesExactlyOnTheFarClippingPlane) {
  const trace::Run run = StartProgram({0});
  const trace::Calls perspective = trace::Named(run.reshape, "gluPerspective");
  ASSERT_EQ(perspective.size(), 1u);
  const trace::Call look = trace::Named(trace::Frame(), "gluLookAt").at(0);
  // The eye stands on the z axis looking at the origin, and every vertex has z = 0.
  EXPECT_EQ(look.d(2) - look.d(5), perspective[0].d(3));
  EXPECT_EQ(perspective[0].d(3), 100.0);
}

TEST_F(EffetR8, FirstFrameDrawsEveryStreakFromItsSpawnThroughTheCentre) {
  StartProgram({16});
  const std::vector<Particle2D> before(particles, particles + kPool);
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  for (int n = 0; n < kPool; ++n) {
    const Particle2D& p = before[n];
    EXPECT_EQ(vertices[2 * n], (trace::Vertex{p.x, p.y, 0, {1, 0, 0.5f}})) << n;
    // The tail 2.75 units beyond the centre on the other side.
    EXPECT_NEAR(vertices[2 * n + 1].x, -2.75 * p.x, 1e-6) << n;
    EXPECT_NEAR(vertices[2 * n + 1].y, -2.75 * p.y, 1e-6) << n;
    EXPECT_EQ(vertices[2 * n + 1].colour, kBlack) << n;
  }
}

TEST_F(EffetR8, StreakOfOneParticleAndItsDimmingAfterTheAgeStep) {
  StartProgram({92});  // dt = 0.1
  particles[0] = Particle2D{1, 0, 50, 0, 1, -0.5f, 1.5f, 0.5f, 0.5f};
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  // Head (1 + 50 * 0.5, 0) in the colour times the life, negative green and all; tail
  // (1 + 50 * (0.5 - 0.075), 0) in black.
  EXPECT_EQ(vertices[0], (trace::Vertex{26, 0, 0, {0.5f, -0.25f, 0.75f}}));
  EXPECT_EQ(vertices[1], (trace::Vertex{22.25f, 0, 0, kBlack}));
  // The age takes its step first; then life falls by 0.01 times the new age, 0.6.
  EXPECT_EQ(particles[0].age, 0.6f);
  EXPECT_EQ(particles[0].life, 0.494f);
}

TEST_F(EffetR8, TailAndLifeStepAreWorkedInDoublePrecision) {
  StartProgram({92});
  particles[0] = Moving(0.1f, 0.1f, 1.3f, 1.3f, 0.01f, 1.1f);
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  const float tail_in_double = F(double(0.1f) + double(1.3f) * (double(1.1f) - 0.075));
  volatile float lagged = 1.1f - 0.075f;
  volatile float product = 1.3f * lagged;
  const float tail_in_float = 0.1f + product;
  ASSERT_NE(tail_in_double, tail_in_float) << "the case no longer tells the two apart";
  EXPECT_EQ(vertices[1].x, tail_in_double);
  EXPECT_EQ(vertices[1].y, tail_in_double);
  const float age = 1.1f + 0.1f;
  const float life_in_double = F(double(0.01f) - 0.01 * double(age));
  volatile float loss = 0.01f * age;
  const float life_in_float = 0.01f - loss;
  ASSERT_NE(life_in_double, life_in_float) << "the case no longer tells the two apart";
  EXPECT_EQ(particles[0].life, life_in_double);
}

struct RespawnCase {
  const char* what;
  float x, y, vx, vy, age;
  bool respawns;
};

void PrintTo(const RespawnCase& c, std::ostream* out) { *out << c.what; }

class EffetR8Respawn : public EffetR8, public testing::WithParamInterface<RespawnCase> {};

TEST_P(EffetR8Respawn, OnTheTailsYDrawnBeforeTheStep) {
  const RespawnCase& c = GetParam();
  StartProgram({92});
  particles[0] = Moving(c.x, c.y, c.vx, c.vy, 1, c.age);
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  EXPECT_EQ(vertices[1].y, F(c.y + c.vy * (c.age - 0.075)));
  EXPECT_EQ(particles[0].age, c.respawns ? 0.0f : F(c.age + 0.1f));
}

const float kJustOver40 = std::nextafter(40.0f, 50.0f);

INSTANTIATE_TEST_SUITE_P(
    Bounds, EffetR8Respawn,
    testing::Values(RespawnCase{"tail exactly at y 40", 0, 40, 0, 0, 0.5f, false},
                    RespawnCase{"tail just above y 40", 0, kJustOver40, 0, 0, 0.5f, true},
                    RespawnCase{"tail exactly at y -40", 0, -40, 0, 0, 0.5f, false},
                    RespawnCase{"tail just below y -40", 0, -kJustOver40, 0, 0, 0.5f, true},
                    // From y 1 at 50 a unit: the tail at age 0.775 - 0.075 is at 36, the head at 39.75.
                    RespawnCase{"flying up, tail inside", 0, 1, 0, 50, 0.775f, false},
                    // At age 0.875 the tail is at 41, past the band.
                    RespawnCase{"flying up, tail past the band", 0, 1, 0, 50, 0.875f, true},
                    // The head at 41 is past the band, the tail at 37.25 is not.
                    RespawnCase{"head past the band, tail inside", 0, 1, 0, 50, 0.8f, false},
                    RespawnCase{"far out sideways, never tested on x", 1, 0, 50, 0, 20.0f, false}),
    NameFromWhat());

TEST_F(EffetR8, LifeGoesNegativeUnclampedAndTheHeadTurnsNegative) {
  StartProgram({92, 184});  // dt = 0.1, 0.1, then 0
  // Still at the centre, so only life could end it, and life ends nothing here.
  particles[0] = Particle2D{0, 0, 0, 0, 1, 0.5f, 1.5f, 0.011f, 0.9f};
  trace::Frame();
  const float age_one = 0.9f + 0.1f;
  const float life_one = F(double(0.011f) - 0.01 * double(age_one));  // about 0.001
  EXPECT_EQ(particles[0].age, age_one);
  EXPECT_EQ(particles[0].life, life_one);
  EXPECT_GT(life_one, 0.0f);
  const std::vector<trace::Vertex> second = trace::Vertices(trace::Frame());
  const float age_two = age_one + 0.1f;
  const float life_two = F(double(life_one) - 0.01 * double(age_two));  // about -0.01
  EXPECT_LT(life_two, 0.0f);
  EXPECT_EQ(particles[0].age, age_two) << "still alive with life below zero";
  EXPECT_EQ(particles[0].life, life_two);
  EXPECT_EQ(second[0].colour, (trace::Colour{life_one, life_one * 0.5f, life_one * 1.5f}));
  const std::vector<trace::Vertex> third = trace::Vertices(trace::Frame());
  EXPECT_EQ(third[0].colour, (trace::Colour{life_two, life_two * 0.5f, life_two * 1.5f}))
      << "a negative colour is passed to GL as it is";
  EXPECT_EQ(particles[0].life, F(double(life_two) - 0.01 * double(age_two))) << "and keeps falling";
}

TEST_F(EffetR8, RespawnTakesTheUnscaledColourOfThisFramesPhase) {
  StartProgram({0}, 16);
  for (int frame = 1; frame <= 4; ++frame) {
    if (frame == 3) particles[7].y = 50;
    trace::Frame();
    EXPECT_EQ(arc_en_ciel, 0.5f * frame);
  }
  // Reborn in frame 3, at phase 1.5 radians.
  EXPECT_EQ(particles[7].r, F(std::cos(1.5)));
  EXPECT_EQ(particles[7].g, F(std::sin(1.5)));
  EXPECT_EQ(particles[7].b, F(1 - 0.5 * std::cos(1.5)));
  EXPECT_EQ(particles[7].life, F(1 - 0.01 * (16 / 920.0f)));
}

TEST_F(EffetR8, FrameInTheSameMillisecondMovesNothingButDimsAndAdvancesThePhase) {
  StartProgram({92, 92});
  trace::Frame();
  particles[0] = Moving(1, 0, 50, 0, 1, 0.5f);
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  EXPECT_EQ(vertices[0].x, 26.0f);
  EXPECT_EQ(particles[0].age, 0.5f);
  EXPECT_EQ(particles[0].life, 0.995f);
  EXPECT_EQ(arc_en_ciel, 1.0f);
}

TEST_F(EffetR8, LongFirstFrameMovesTheWholeGenerationOutTogether) {
  // dt = 920 / 920 = 1: the second frame draws every head 51 units out, its tail 47.25 out.
  StartProgram({920, 936});
  trace::Frame();
  for (int n = 0; n < kPool; ++n) {
    EXPECT_EQ(particles[n].age, 1.0f) << n;
    EXPECT_EQ(particles[n].life, 0.99f) << n;
  }
  const std::vector<Particle2D> before(particles, particles + kPool);
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  int reborn = 0;
  for (int n = 0; n < kPool; ++n) {
    EXPECT_NEAR(std::hypot(double(vertices[2 * n].x), double(vertices[2 * n].y)), 51, 1e-4) << n;
    EXPECT_NEAR(std::hypot(double(vertices[2 * n + 1].x), double(vertices[2 * n + 1].y)), 47.25, 1e-4) << n;
    const bool gone = particles[n].age == 0.0f;
    EXPECT_EQ(gone, std::abs(vertices[2 * n + 1].y) > 40) << n;
    if (!gone) {
      EXPECT_EQ(particles[n].x, before[n].x) << n;
    }
    reborn += gone;
  }
  EXPECT_GT(reborn, 0);
  EXPECT_LT(reborn, kPool);
}

}  // namespace
