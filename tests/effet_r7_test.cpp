// effet_r7 on the trace platform: the first generation, the line of a particle with its fixed
// lag and black tail, the respawn square tested on the tail, and the long first frame.

#include <GL/glut.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "expected.h"
#include "program.h"
#include "shell/particle.h"
#include "shell/random.h"
#include "trace/trace.h"

extern Particle particles[1000];

namespace {

constexpr int kPool = 1000;
const trace::Colour kHead{0.5f, 0.6f, 0.2f};
const trace::Colour kTail{0, 0, 0};

// A particle from (x, y) at velocity (vx, vy), at the given age.
Particle Moving(float x, float y, float vx, float vy, float age) {
  return Particle{x, y, 0, vx, vy, 0, 0, 0, 0, 0, 0, age};
}

class EffetR7 : public testing::Test {
 protected:
  void SetUp() override {
    trace::Reset();
    SeedRand(1);
    previous = 0;
    for (Particle& p : particles) p = Particle{};
  }

  // Fills the pool through main, with the clock readings the frames will see.
  void Start(std::vector<int> readings, int step = 0) {
    trace::SetClock(std::move(readings), step);
    trace::RunProgram(effet_main, 0, {"effet_r7"});
  }
};

TEST_F(EffetR7, FirstGenerationLiesOnTheUnitRingWithNoColourOrLife) {
  Start({0});
  ExampleRand rand;
  for (int n = 0; n < kPool; ++n) {
    const int k = rand();
    const float theta = F((30.0 * k + 30.0) / double(565.4867f));
    const Particle& p = particles[n];
    EXPECT_EQ(p.x, F(std::cos(double(theta)))) << n;
    EXPECT_EQ(p.y, F(std::sin(double(theta)))) << n;
    EXPECT_EQ(p.vx, F(50 * std::cos(double(theta)))) << n;
    EXPECT_EQ(p.vy, F(50 * std::sin(double(theta)))) << n;
    EXPECT_EQ(p.age, 0.0f) << n;
    EXPECT_EQ(p.r, 0.0f) << n;
    EXPECT_EQ(p.life, 0.0f) << n;
  }
}

TEST_F(EffetR7, FrameLooksAtTheSprayAndDrawsEachParticleAsItsOwnLine) {
  Start({0});
  const trace::Calls frame = trace::Frame();
  const std::vector<std::string> names = trace::Names(frame);
  const std::vector<std::string> head(names.begin(), names.begin() + 5);
  EXPECT_EQ(head, (std::vector<std::string>{"glutGet", "glClear", "glMatrixMode", "glLoadIdentity", "gluLookAt"}));
  EXPECT_EQ(frame[2], (trace::Call{"glMatrixMode", {GL_MODELVIEW}}));
  EXPECT_EQ(frame[4], (trace::Call{"gluLookAt", {0.0, 0.0, 50.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0}}));
  ASSERT_EQ(frame.size(), 5 + 6 * std::size_t(kPool) + 2);
  for (int n = 0; n < kPool; ++n) {
    const std::size_t i = 5 + 6 * n;
    EXPECT_EQ(frame[i], (trace::Call{"glBegin", {GL_LINES}})) << n;
    EXPECT_EQ(frame[i + 1], (trace::Call{"glColor3f", {0.5f, 0.6f, 0.2f}})) << n;
    EXPECT_EQ(frame[i + 2].name, "glVertex3f") << n;
    EXPECT_EQ(frame[i + 3], (trace::Call{"glColor3f", {0.0f, 0.0f, 0.0f}})) << n;
    EXPECT_EQ(frame[i + 4].name, "glVertex3f") << n;
    EXPECT_EQ(frame[i + 5].name, "glEnd") << n;
  }
}

TEST_F(EffetR7, FirstFrameDrawsEveryLineThroughTheCentre) {
  Start({16});
  const std::vector<Particle> before(particles, particles + kPool);
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  for (int n = 0; n < kPool; ++n) {
    const Particle& p = before[n];
    EXPECT_EQ(vertices[2 * n], (trace::Vertex{p.x, p.y, 0, kHead})) << n;
    // From (cos, sin) through the centre to -36.5 (cos, sin).
    EXPECT_NEAR(vertices[2 * n + 1].x, -36.5 * p.x, 1e-5) << n;
    EXPECT_NEAR(vertices[2 * n + 1].y, -36.5 * p.y, 1e-5) << n;
    EXPECT_EQ(vertices[2 * n + 1].colour, kTail) << n;
  }
}

TEST_F(EffetR7, HeadAndTailOfTwoParticles) {
  Start({92});  // dt = 0.1, which the lag does not depend on
  particles[0] = Moving(1, 0, 50, 0, 0.5f);
  particles[1] = Moving(0, -1, 0, -50, 2.0f);
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  // (1 + 50 * 0.5, 0) and (1 + 50 * (0.5 - 0.75), 0).
  EXPECT_EQ(vertices[0], (trace::Vertex{26, 0, 0, kHead}));
  EXPECT_EQ(vertices[1], (trace::Vertex{-11.5f, 0, 0, kTail}));
  // (0, -1 - 50 * 2) and (0, -1 - 50 * 1.25): the head is out of the square, the tail is not.
  EXPECT_EQ(vertices[2], (trace::Vertex{0, -101, 0, kHead}));
  EXPECT_EQ(vertices[3], (trace::Vertex{0, -63.5f, 0, kTail}));
  EXPECT_EQ(particles[0].age, 0.6f);
  EXPECT_EQ(particles[1].age, 2.1f);
}

TEST_F(EffetR7, TailIsWorkedInDoublePrecision) {
  Start({92});
  particles[0] = Moving(0.1f, 0, 6.5f, 0, 1.1f);
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  const float in_double = F(double(0.1f) + 6.5 * (double(1.1f) - 0.75));
  volatile float lagged = 1.1f - 0.75f;
  volatile float product = 6.5f * lagged;
  const float in_float = 0.1f + product;
  ASSERT_NE(in_double, in_float) << "the case no longer tells the two apart";
  EXPECT_EQ(vertices[1].x, in_double);
}

struct RespawnCase {
  const char* what;
  float vx, vy, age;
  bool respawns;
};

void PrintTo(const RespawnCase& c, std::ostream* out) { *out << c.what; }

class EffetR7Respawn : public EffetR7, public testing::WithParamInterface<RespawnCase> {};

// A particle from the centre of age 2.75 has its tail at age 2: 50 * 2 = 100 units along its
// velocity, while its head is 137.5 units out.
TEST_P(EffetR7Respawn, OnTheTailDrawnBeforeTheStep) {
  const RespawnCase& c = GetParam();
  Start({92});
  particles[0] = Moving(0, 0, c.vx, c.vy, c.age);
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  EXPECT_EQ(vertices[1].x, F(c.vx * (c.age - 0.75)));
  EXPECT_EQ(vertices[1].y, F(c.vy * (c.age - 0.75)));
  EXPECT_EQ(particles[0].age, c.respawns ? 0.0f : F(c.age + 0.1f));
}

const float kJustOver50 = std::nextafter(50.0f, 60.0f);

INSTANTIATE_TEST_SUITE_P(
    Bounds, EffetR7Respawn,
    testing::Values(RespawnCase{"tail exactly at x 100", 50, 0, 2.75f, false},
                    RespawnCase{"tail just past x 100", kJustOver50, 0, 2.75f, true},
                    RespawnCase{"tail exactly at x -100", -50, 0, 2.75f, false},
                    RespawnCase{"tail just past x -100", -kJustOver50, 0, 2.75f, true},
                    RespawnCase{"tail exactly at y 100", 0, 50, 2.75f, false},
                    RespawnCase{"tail just past y 100", 0, kJustOver50, 2.75f, true},
                    RespawnCase{"tail exactly at y -100", 0, -50, 2.75f, false},
                    RespawnCase{"tail just past y -100", 0, -kJustOver50, 2.75f, true},
                    RespawnCase{"head far out on the diagonal, tail inside", 35, 35, 3.5f, false}),
    [](const testing::TestParamInfo<RespawnCase>& info) {
      std::string name = info.param.what;
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST_F(EffetR7, RespawnPutsTheParticleBackOnTheRingWithTheNextDraw) {
  Start({92});
  particles[3] = Moving(0, 0, 60, 0, 2.75f);  // tail at 120
  ExampleRand rand;
  for (int n = 0; n < kPool; ++n) rand();
  trace::Frame();
  const float theta = F((30.0 * rand() + 30.0) / double(565.4867f));
  EXPECT_EQ(particles[3].x, F(std::cos(double(theta))));
  EXPECT_EQ(particles[3].vy, F(50 * std::sin(double(theta))));
  EXPECT_EQ(particles[3].age, 0.0f);
}

TEST_F(EffetR7, FrameInTheSameMillisecondDrawsTheSameLinesAndAgesNothing) {
  Start({92, 92});
  trace::Frame();
  particles[0] = Moving(1, 0, 50, 0, 0.5f);
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  EXPECT_EQ(vertices[0], (trace::Vertex{26, 0, 0, kHead}));
  EXPECT_EQ(vertices[1], (trace::Vertex{-11.5f, 0, 0, kTail}));
  EXPECT_EQ(particles[0].age, 0.5f);
}

TEST_F(EffetR7, LongFirstFrameRespawnsNoneAndTheNextRespawnsThoseItCarriedOut) {
  // dt = 3000 / 920, about 3.26: the second frame draws tails at about 1 + 50 * 2.51 = 126.5
  // units out, beyond the square along the axes but inside it along the diagonals.
  Start({3000, 3016});
  const float dt = 3000 / 920.0f;
  trace::Frame();
  for (int n = 0; n < kPool; ++n) EXPECT_EQ(particles[n].age, dt) << n;
  const std::vector<Particle> before(particles, particles + kPool);
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  int reborn = 0;
  for (int n = 0; n < kPool; ++n) {
    const trace::Vertex& tail = vertices[2 * n + 1];
    EXPECT_NEAR(std::hypot(double(tail.x), double(tail.y)), 1 + 50 * (double(dt) - 0.75), 1e-3) << n;
    const bool out = std::abs(tail.x) > 100 || std::abs(tail.y) > 100;
    const bool gone = particles[n].age == 0.0f;
    EXPECT_EQ(gone, out) << n;
    if (!gone) {
      EXPECT_EQ(particles[n].x, before[n].x) << n;
    }
    reborn += gone;
  }
  EXPECT_GT(reborn, 0);
  EXPECT_LT(reborn, kPool);
}

}  // namespace
