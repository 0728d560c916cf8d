// effet_r6 on the trace platform: the first generation, the two points of a particle, the
// trailing point's lag of 15 frame steps, the respawn square tested on the trailing point, and
// the long first frame.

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

extern Particle particles[5000];

namespace {

constexpr int kPool = 5000;
const trace::Colour kHead{0.5f, 0.6f, 0.2f};
const trace::Colour kTrail{0.9f, 0.2f, 0.6f};

// A particle from (x, y) at velocity (vx, vy), at the given age.
Particle Moving(float x, float y, float vx, float vy, float age) {
  return Particle{x, y, 0, vx, vy, 0, 0, 0, 0, 0, 0, age};
}

class EffetR6 : public testing::Test {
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
    trace::RunProgram(effet_main, 0, {"effet_r6"});
  }
};

TEST_F(EffetR6, FirstGenerationLiesOnTheUnitRingWithNoColourOrLife) {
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
    // The colour and life fields are never written: the spray has no colour phase.
    EXPECT_EQ(p.r, 0.0f) << n;
    EXPECT_EQ(p.g, 0.0f) << n;
    EXPECT_EQ(p.b, 0.0f) << n;
    EXPECT_EQ(p.life, 0.0f) << n;
  }
}

TEST_F(EffetR6, FrameLooksAtTheSprayAndDrawsEachParticleAsItsOwnPairOfPoints) {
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
    EXPECT_EQ(frame[i], (trace::Call{"glBegin", {GL_POINTS}})) << n;
    EXPECT_EQ(frame[i + 1], (trace::Call{"glColor3f", {0.5f, 0.6f, 0.2f}})) << n;
    EXPECT_EQ(frame[i + 2].name, "glVertex3f") << n;
    EXPECT_EQ(frame[i + 3], (trace::Call{"glColor3f", {0.9f, 0.2f, 0.6f}})) << n;
    EXPECT_EQ(frame[i + 4].name, "glVertex3f") << n;
    EXPECT_EQ(frame[i + 5].name, "glEnd") << n;
  }
}

TEST_F(EffetR6, HeadAndTrailingPointOfTwoParticles) {
  Start({92});  // dt = 0.1: the trailing point is 1.5 age units behind
  particles[0] = Moving(1, 0, 50, 0, 0.5f);
  particles[1] = Moving(0, -1, 0, -50, 2.0f);
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  // (1 + 50 * 0.5, 0) and (1 + 50 * (0.5 - 1.5), 0).
  EXPECT_EQ(vertices[0], (trace::Vertex{26, 0, 0, kHead}));
  EXPECT_EQ(vertices[1], (trace::Vertex{-49, 0, 0, kTrail}));
  // (0, -1 - 50 * 2) and (0, -1 - 50 * 0.5).
  EXPECT_EQ(vertices[2], (trace::Vertex{0, -101, 0, kHead}));
  EXPECT_EQ(vertices[3], (trace::Vertex{0, -26, 0, kTrail}));
  EXPECT_EQ(particles[0].age, 0.6f);
  EXPECT_EQ(particles[1].age, 2.1f) << "its head is out of the square but its trailing point is in";
}

struct RespawnCase {
  const char* what;
  float x, y, vx, vy, age;
  bool respawns;
};

void PrintTo(const RespawnCase& c, std::ostream* out) { *out << c.what; }

class EffetR6Respawn : public EffetR6, public testing::WithParamInterface<RespawnCase> {};

// With dt = 0.1 a particle of age 3.5 has its trailing point at age 2: 50 * 2 = 100 units along
// its velocity, while its head is 175 units out.
TEST_P(EffetR6Respawn, OnTheTrailingPointDrawnBeforeTheStep) {
  const RespawnCase& c = GetParam();
  Start({92});
  particles[0] = Moving(c.x, c.y, c.vx, c.vy, c.age);
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  const float t = c.age - 1.5f;
  EXPECT_EQ(vertices[1].x, c.x + c.vx * t);
  EXPECT_EQ(vertices[1].y, c.y + c.vy * t);
  EXPECT_EQ(particles[0].age, c.respawns ? 0.0f : F(c.age + 0.1f));
}

const float kJustOver50 = std::nextafter(50.0f, 60.0f);

INSTANTIATE_TEST_SUITE_P(
    Bounds, EffetR6Respawn,
    testing::Values(RespawnCase{"trailing point exactly at x 100", 0, 0, 50, 0, 3.5f, false},
                    RespawnCase{"trailing point just past x 100", 0, 0, kJustOver50, 0, 3.5f, true},
                    RespawnCase{"trailing point exactly at x -100", 0, 0, -50, 0, 3.5f, false},
                    RespawnCase{"trailing point just past x -100", 0, 0, -kJustOver50, 0, 3.5f, true},
                    RespawnCase{"trailing point exactly at y 100", 0, 0, 0, 50, 3.5f, false},
                    RespawnCase{"trailing point just past y 100", 0, 0, 0, kJustOver50, 3.5f, true},
                    RespawnCase{"trailing point exactly at y -100", 0, 0, 0, -50, 3.5f, false},
                    RespawnCase{"trailing point just past y -100", 0, 0, 0, -kJustOver50, 3.5f, true},
                    RespawnCase{"head far out on the diagonal, trailing point inside", 1, 1, 35, 35, 4.0f, false}),
    [](const testing::TestParamInfo<RespawnCase>& info) {
      std::string name = info.param.what;
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST_F(EffetR6, RespawnPutsTheParticleBackOnTheRingWithTheNextDraw) {
  Start({92});
  particles[3] = Moving(0, 0, 60, 0, 3.5f);  // trailing point at 120
  ExampleRand rand;
  for (int n = 0; n < kPool; ++n) rand();
  trace::Frame();
  const float theta = F((30.0 * rand() + 30.0) / double(565.4867f));
  EXPECT_EQ(particles[3].x, F(std::cos(double(theta))));
  EXPECT_EQ(particles[3].vy, F(50 * std::sin(double(theta))));
  EXPECT_EQ(particles[3].age, 0.0f);
}

TEST_F(EffetR6, FrameInTheSameMillisecondDrawsBothPointsTogetherAndAgesNothing) {
  Start({92, 92});
  trace::Frame();
  particles[0] = Moving(1, 0, 50, 0, 0.5f);
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  EXPECT_EQ(vertices[0], (trace::Vertex{26, 0, 0, kHead}));
  EXPECT_EQ(vertices[1], (trace::Vertex{26, 0, 0, kTrail}));
  EXPECT_EQ(particles[0].age, 0.5f);
}

// At age 0 the trailing point lies at (1 - 750 dt) times the direction: beyond the square along
// an axis once a frame takes 124 ms (dt > 0.1347), beyond it in every direction once it takes
// 175 ms (dt > 0.1899).
struct LongFrameCase {
  int milliseconds;
  bool axis_respawns;
  bool diagonal_respawns;
};

void PrintTo(const LongFrameCase& c, std::ostream* out) { *out << c.milliseconds << " ms"; }

class EffetR6LongFirstFrame : public EffetR6, public testing::WithParamInterface<LongFrameCase> {};

TEST_P(EffetR6LongFirstFrame, ThrowsTrailingPointsOutOfTheSquare) {
  const LongFrameCase& c = GetParam();
  Start({c.milliseconds});
  const float diagonal = F(std::sqrt(0.5));
  particles[0] = Moving(1, 0, 50, 0, 0);
  particles[1] = Moving(0, -1, 0, -50, 0);
  particles[2] = Moving(diagonal, diagonal, 50 * diagonal, 50 * diagonal, 0);
  const std::vector<Particle> before(particles, particles + kPool);
  const float dt = c.milliseconds / 920.0f;
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  int reborn = 0;
  for (int n = 0; n < kPool; ++n) {
    const bool gone = particles[n].age == 0.0f;
    reborn += gone;
    EXPECT_EQ(vertices[2 * n], (trace::Vertex{before[n].x, before[n].y, 0, kHead})) << n;
    const double behind = 1 - 750.0 * dt;  // the trailing point's distance, along the direction
    EXPECT_NEAR(vertices[2 * n + 1].x, before[n].x * behind, 1e-3) << n;
    const bool out = std::abs(vertices[2 * n + 1].x) > 100 || std::abs(vertices[2 * n + 1].y) > 100;
    EXPECT_EQ(gone, out) << n;
  }
  EXPECT_EQ(particles[0].age == 0.0f, c.axis_respawns);
  EXPECT_EQ(particles[1].age == 0.0f, c.axis_respawns);
  EXPECT_EQ(particles[2].age == 0.0f, c.diagonal_respawns);
  if (c.diagonal_respawns) {
    EXPECT_EQ(reborn, kPool);
  } else if (c.axis_respawns) {
    EXPECT_GT(reborn, 2);
    EXPECT_LT(reborn, kPool);
  } else {
    EXPECT_EQ(reborn, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Clock, EffetR6LongFirstFrame,
                         testing::Values(LongFrameCase{100, false, false}, LongFrameCase{123, false, false},
                                         LongFrameCase{125, true, false}, LongFrameCase{174, true, false},
                                         LongFrameCase{176, true, true}));

TEST_F(EffetR6, ShortFirstFrameAgesTheWholeGenerationTogether) {
  Start({46, 62});  // dt = 0.05, then about 0.0174
  trace::Frame();
  for (int n = 0; n < kPool; ++n) EXPECT_EQ(particles[n].age, 0.05f) << n;
  const std::vector<Particle> before(particles, particles + kPool);
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  for (int n = 0; n < kPool; ++n) {
    const Particle& p = before[n];
    EXPECT_EQ(vertices[2 * n].x, p.x + p.vx * 0.05f) << n;
    EXPECT_NEAR(std::hypot(double(vertices[2 * n].x), double(vertices[2 * n].y)), 3.5, 1e-5) << n;
  }
}

}  // namespace
