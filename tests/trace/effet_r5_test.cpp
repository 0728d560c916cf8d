// effet_r5 on the trace platform: the three draws of a spawn, the sized points of a frame, the
// sign drawn for every particle in every frame, the respawn rule on the point as drawn with
// that sign, and the colour phase.

#include <GL/glut.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "expected.h"
#include "first_generation.h"
#include "program.h"
#include "shell/particle.h"
#include "shell/random.h"
#include "trace/trace.h"

extern SizedParticle particles[500];
extern float arc_en_ciel;
void InitParticle(SizedParticle* p);

namespace {

constexpr int kPool = 500;

// A still particle with the given fields, the colour white.
SizedParticle Still(float x, float y, float param, float size, float life, float age) {
  return SizedParticle{x, y, 0, 0, 0, 0, param, size, 1, 1, 1, life, age};
}

class EffetR5 : public testing::Test {
 protected:
  void SetUp() override {
    trace::Reset();
    SeedRand(1);
    arc_en_ciel = 0;
    ResetFrameClock();
  }

  // The generator as it stands after main has filled the pool.
  static ExampleRand AfterStart() {
    ExampleRand rand(1);
    rand.Skip(3 * kPool);
    return rand;
  }
};

TEST_F(EffetR5, FirstGenerationTakesDirectionAccelerationAndSizeFromThreeDrawsInTurn) {
  StartProgram({0});
  ExampleRand rand(1);
  for (int n = 0; n < kPool; ++n) {
    const int k = rand();
    const int k_param = rand();
    const int k_size = rand();
    const SizedParticle& p = particles[n];
    ExpectLeavingTheUnitRing(p, RingAngleRounded(k), 10, n);
    EXPECT_EQ(p.param, F(0.001 * k_param - 10)) << n;
    EXPECT_EQ(p.size, F(0.0003 * k_size)) << n;
    EXPECT_EQ(p.r, 1.0f) << n;
    EXPECT_EQ(p.g, 0.0f) << n;
    EXPECT_EQ(p.b, 0.5f) << n;
    EXPECT_EQ(p.life, 1.0f) << n;
    EXPECT_EQ(p.age, 0.0f) << n;
  }
}

TEST_F(EffetR5, SizeDrawOfZeroGivesSizeZero) {
  // Seeded so that the third draw of the spawn, the size, comes from a state whose draw is 0.
  const std::uint32_t before_size = ExampleRand::StateBefore(0x80000000u);
  const std::uint32_t seed = ExampleRand::StateBefore(ExampleRand::StateBefore(before_size));
  ExampleRand rand(seed);
  const int k = rand();
  const int k_param = rand();
  ASSERT_EQ(rand(), 0);
  SeedRand(seed);
  InitParticle(&particles[0]);
  EXPECT_EQ(particles[0].x, F(std::cos(double(RingAngleRounded(k)))));
  EXPECT_EQ(particles[0].param, F(0.001 * k_param - 10));
  EXPECT_EQ(particles[0].size, 0.0f);
}

TEST_F(EffetR5, SizeZeroIsPassedToGlAsItIs) {
  StartProgram({92});
  particles[0] = Still(0, 0, 0, 0.0f, 1, 0);
  particles[1] = Still(0, 0, 0, 0.5f, 1, 0);
  const trace::Calls sizes = trace::Named(trace::Frame(), "glPointSize");
  ASSERT_EQ(sizes.size(), std::size_t(kPool));
  EXPECT_EQ(sizes[0], (trace::Call{"glPointSize", {0.0f}}));
  EXPECT_EQ(sizes[1], (trace::Call{"glPointSize", {0.5f}}));
}

TEST_F(EffetR5, EveryPointIsItsOwnBatchWithItsSize) {
  StartProgram({0});
  const trace::Calls frame = trace::Frame();
  const std::vector<std::string> names = trace::Names(frame);
  const std::vector<std::string> head(names.begin(), names.begin() + 5);
  EXPECT_EQ(head, (std::vector<std::string>{"glutGet", "glClear", "glMatrixMode", "glLoadIdentity", "glTranslated"}));
  EXPECT_EQ(frame[2], (trace::Call{"glMatrixMode", {GL_MODELVIEW}}));
  EXPECT_EQ(frame[4], (trace::Call{"glTranslated", {0.0, 0.0, -30.0}}));
  ASSERT_EQ(frame.size(), 5 + 5 * std::size_t(kPool) + 2);
  for (int n = 0; n < kPool; ++n) {
    const std::size_t i = 5 + 5 * n;
    EXPECT_EQ(frame[i], (trace::Call{"glPointSize", {particles[n].size}})) << n;
    EXPECT_EQ(frame[i + 1], (trace::Call{"glBegin", {GL_POINTS}})) << n;
    EXPECT_EQ(frame[i + 2].name, "glColor3f") << n;
    EXPECT_EQ(frame[i + 3].name, "glVertex3f") << n;
    EXPECT_EQ(frame[i + 4].name, "glEnd") << n;
  }
}

TEST_F(EffetR5, PointOfOneParticleWithEitherSign) {
  StartProgram({92});  // dt = 0.1
  ExampleRand rand = AfterStart();
  // From (1, 0) at velocity (10, 0), acceleration 2, at age 0.5: x = 1 + 5 + 2 * 0.25 = 6.5;
  // y = 0 - (+-2) * 0.25.
  particles[0] = SizedParticle{1, 0, 0, 10, 0, 0, 2, 4, 1, 0.5f, 0.25f, 0.5f, 0.5f};
  // From (0, 1) at velocity (0, 4), acceleration -1, at age 0.25: x = -1 * 0.0625;
  // y = 1 + 1 - (-+1) * 0.0625.
  particles[1] = SizedParticle{0, 1, 0, 0, 4, 0, -1, 2, -1, 1, 1.5f, 0.5f, 0.25f};
  const int k0 = rand();
  const int k1 = rand();
  const float sign0 = k0 % 2 == 0 ? 1 : -1;
  const float sign1 = k1 % 2 == 0 ? 1 : -1;
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  EXPECT_EQ(vertices[0], (trace::Vertex{6.5f, -0.5f * sign0, 0, {0.5f, 0.25f, 0.125f}}));
  EXPECT_EQ(vertices[1], (trace::Vertex{-0.0625f, 2 + 0.0625f * sign1, 0, {-0.5f, 0.5f, 0.75f}}));
  // Life falls by 0.02 times the age before the step; then the age takes the step.
  EXPECT_EQ(particles[0].life, 0.49f);
  EXPECT_EQ(particles[0].age, 0.6f);
  EXPECT_EQ(particles[1].life, 0.495f);
  EXPECT_EQ(particles[1].age, 0.35f);
}

TEST_F(EffetR5, SignIsDrawnForEveryParticleInEveryFrame) {
  StartProgram({92}, 92);
  ExampleRand rand = AfterStart();
  for (int frame = 0; frame < 3; ++frame) {
    // Every particle still at the centre, acceleration 4, age 0.5: drawn at y = -+1.
    for (int n = 0; n < kPool; ++n) particles[n] = Still(0, 0, 4, 1, 1, 0.5f);
    const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
    int up = 0;
    for (int n = 0; n < kPool; ++n) {
      const float expected_y = rand() % 2 == 0 ? -1.0f : 1.0f;
      EXPECT_EQ(vertices[n].y, expected_y) << "frame " << frame << ", particle " << n;
      EXPECT_EQ(vertices[n].x, 1.0f) << "frame " << frame << ", particle " << n;
      up += expected_y > 0;
    }
    EXPECT_GT(up, 0);
    EXPECT_LT(up, kPool);
  }
}

TEST_F(EffetR5, RespawnIsDecidedByThisFramesSign) {
  StartProgram({92});
  ExampleRand rand = AfterStart();
  // At y = -9.5 with acceleration 2.5 at age 0.5 a particle is drawn at -9.5 -+ 0.625: below
  // the cut with the sign +1, above it with -1.
  for (int n = 0; n < kPool; ++n) particles[n] = Still(0, -9.5f, 2.5f, 1, 1, 0.5f);
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  int reborn = 0;
  for (int n = 0; n < kPool; ++n) {
    const bool down = rand() % 2 == 0;
    EXPECT_EQ(vertices[n].y, down ? -10.125f : -8.875f) << n;
    if (down) {
      ++reborn;
      const int k = rand();
      const int k_param = rand();
      const int k_size = rand();
      const float theta = RingAngleRounded(k);
      EXPECT_EQ(particles[n].y, F(std::sin(double(theta)))) << n;
      EXPECT_EQ(particles[n].param, F(0.001 * k_param - 10)) << n;
      EXPECT_EQ(particles[n].size, F(0.0003 * k_size)) << n;
      EXPECT_EQ(particles[n].age, 0.0f) << n;
      EXPECT_NEAR(particles[n].r, std::cos(0.5 / 20), 1e-7) << n;
    } else {
      EXPECT_EQ(particles[n].age, 0.6f) << n;
      EXPECT_EQ(particles[n].y, -9.5f) << n;
    }
  }
  EXPECT_GT(reborn, 0);
  EXPECT_LT(reborn, kPool);
}

struct RespawnCase {
  const char* what;
  float y, life, age;
  bool respawns;
};

void PrintTo(const RespawnCase& c, std::ostream* out) { *out << c.what; }

class EffetR5Respawn : public EffetR5, public testing::WithParamInterface<RespawnCase> {};

// With no acceleration both signs draw the particle at the same place.
TEST_P(EffetR5Respawn, AfterDrawingOnLifeBelowZeroOrBelowTheLowerCut) {
  const RespawnCase& c = GetParam();
  StartProgram({92});
  particles[0] = Still(0, c.y, 0, 1, c.life, c.age);
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  EXPECT_EQ(vertices[0].y, c.y) << "drawn where it was before it died";
  if (c.respawns) {
    EXPECT_EQ(particles[0].age, 0.0f);
    EXPECT_EQ(particles[0].life, 1.0f);
  } else {
    EXPECT_EQ(particles[0].age, F(c.age + 0.1f));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, EffetR5Respawn,
    testing::Values(RespawnCase{"life falls below zero", 0, 0.004f, 0.5f, true},
                    RespawnCase{"life falls to just above zero", 0, 0.011f, 0.5f, false},
                    RespawnCase{"life stays exactly zero", 0, 0.0f, 0.0f, false},
                    RespawnCase{"drawn exactly at the lower cut", -10, 1, 0, false},
                    RespawnCase{"drawn just below the lower cut", std::nextafter(-10.0f, -20.0f), 1, 0, true}),
    NameFromWhat());

TEST_F(EffetR5, LifeStepIsWorkedInDoublePrecision) {
  StartProgram({92});
  particles[0] = Still(0, 0, 0, 1, 0.01f, 0.4f);
  trace::Frame();
  const float in_double = F(double(0.01f) - 0.02 * double(0.4f));
  volatile float product = 0.02f * 0.4f;
  const float in_float = 0.01f - product;
  ASSERT_NE(in_double, in_float) << "the case no longer tells the two apart";
  EXPECT_EQ(particles[0].life, in_double);
}

TEST_F(EffetR5, FrameInTheSameMillisecondAgesNothingButFadesDrawsSignsAndAdvancesThePhase) {
  StartProgram({92, 92});
  trace::Frame();
  particles[0] = Still(1, 0, 0, 1, 1.0f, 0.5f);
  trace::Frame();
  EXPECT_EQ(particles[0].age, 0.5f);
  EXPECT_EQ(particles[0].life, 0.99f);
  EXPECT_EQ(arc_en_ciel, 1.0f);
  // No particle died in either frame, and the generator moved on by one draw per particle in
  // each of them.
  ExampleRand rand = AfterStart();
  rand.Skip(2 * kPool);
  EXPECT_EQ(Rand(), rand());
}

TEST_F(EffetR5, FirstFrameStepIsTheWholeTimeSinceGlutStarted) {
  StartProgram({1840});  // two age units before the first frame
  trace::Frame();
  for (int n = 0; n < kPool; ++n) {
    EXPECT_EQ(particles[n].age, 2.0f) << n;
    EXPECT_EQ(particles[n].life, 1.0f) << n;
  }
  // The second frame draws the first generation at age 2, along x at x + 20 cos(theta) + 4 param.
  const std::vector<SizedParticle> before(particles, particles + kPool);
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  for (int n = 0; n < kPool; ++n) {
    const SizedParticle& p = before[n];
    EXPECT_NEAR(vertices[n].x, p.x + p.vx * 2.0 + p.param * 4.0, 1e-4) << n;
    EXPECT_NEAR(std::abs(vertices[n].y - (p.y + p.vy * 2.0)), std::abs(p.param * 4.0), 1e-4) << n;
  }
}

TEST_F(EffetR5, PhaseAdvancesEveryFrameAndColoursTheReborn) {
  StartProgram({0}, 16);
  for (int frame = 1; frame <= 4; ++frame) {
    if (frame == 3) particles[7].life = -1;
    trace::Frame();
    EXPECT_EQ(arc_en_ciel, 0.5f * frame);
    if (frame == 3) {
      EXPECT_NEAR(particles[7].r, std::cos(1.5 / 20), 1e-7);
      EXPECT_NEAR(particles[7].g, std::sin(1.5 / 25), 1e-7);
      EXPECT_NEAR(particles[7].b, 1 - 0.5 * std::cos(1.5 / 17), 1e-7);
    }
  }
}

}  // namespace
