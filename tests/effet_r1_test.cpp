// effet_r1 on the trace platform: the first generation, the squares of a frame, the life and
// age updates, the respawn rule and the per-frame counters.

#include <GL/glut.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "expected.h"
#include "program.h"
#include "shell/particle.h"
#include "shell/random.h"
#include "trace/trace.h"

// Runs the effect's main with no frames to fill the shared pool, then steps it frame by frame and
// compares the recorded GL calls and the particles left behind with values worked out here. A test
// places its own particles after Start, since main overwrites the pool, and looks at them after
// the frame, since a frame draws from the old life and age before changing them. The stored
// position stays the spawn point: a square is centred on spawn plus velocity times age.
extern Particle particles[200];
extern double angle;
extern float arc_en_ciel;

namespace {

constexpr int kPool = 200;

class EffetR1 : public testing::Test {
 protected:
  // The pool, the counters and the clock mark are globals that outlive a test. Zeroing previous
  // makes the first frame's step equal its whole clock reading, and seeding with 1 lets a test
  // replay the same draws through ExampleRand.
  void SetUp() override {
    trace::Reset();
    SeedRand(1);
    angle = 0;
    arc_en_ciel = 0;
    previous = 0;
  }

  // Fills the pool through main, with the clock readings the frames will see.
  void Start(std::vector<int> readings, int step = 0) {
    // The readings must be in place before any frame asks for the time. Zero frames means main
    // only sets up, so a test can still alter particles before calling trace::Frame.
    trace::SetClock(std::move(readings), step);
    trace::RunProgram(effet_main, 0, {"effet_r1"});
  }

  // Makes particle n a still particle at the origin, so that it stays out of a test's way.
  static void Park(int n) { particles[n] = Particle{0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0}; }
};

TEST_F(EffetR1, FirstGenerationLiesOnTheUnitRingInTheColourOfPhaseZero) {
  Start({0});
  ExampleRand rand;
  for (int n = 0; n < kPool; ++n) {
    const int k = rand();
    // One draw per particle, in pool order. The angle is worked in double and rounded to float
    // before the cosine and sine: a draw of 0 would give 30 / 565.4867, about 0.05305, and a spawn
    // near (0.9986, 0.0530).
    const float theta = F((30.0 * k + 30.0) / double(565.4867f));
    const Particle& p = particles[n];
    EXPECT_EQ(p.x, F(std::cos(double(theta)))) << n;
    EXPECT_EQ(p.y, F(std::sin(double(theta)))) << n;
    // Ten times the double cosine, rounded once. Ten times the already rounded p.x could differ in
    // the last bit and fail the exact comparison.
    EXPECT_EQ(p.vx, F(10 * std::cos(double(theta)))) << n;
    EXPECT_EQ(p.vy, F(10 * std::sin(double(theta)))) << n;
    EXPECT_NEAR(p.x * p.x + p.y * p.y, 1.0, 1e-6) << n;
    EXPECT_EQ(p.r, 1.0f);
    EXPECT_EQ(p.g, 0.0f);
    EXPECT_EQ(p.b, 0.5f);
    EXPECT_EQ(p.life, 1.0f);
    EXPECT_EQ(p.age, 0.0f);
  }
}

TEST_F(EffetR1, FrameSetsTheTurningCameraAndDrawsOneBatchOfSquares) {
  Start({0});
  const trace::Calls frame = trace::Frame();
  const std::vector<std::string> names = trace::Names(frame);
  const std::vector<std::string> head(names.begin(), names.begin() + 7);
  EXPECT_EQ(head, (std::vector<std::string>{"glutGet", "glClear", "glMatrixMode", "glLoadIdentity", "glTranslated",
                                            "glRotated", "glBegin"}));
  EXPECT_EQ(frame[2], (trace::Call{"glMatrixMode", {GL_MODELVIEW}}));
  EXPECT_EQ(frame[4], (trace::Call{"glTranslated", {0.0, 0.0, -50.0}}));
  // Already 0.5 in the first frame, so the angle advances before it is used.
  EXPECT_EQ(frame[5], (trace::Call{"glRotated", {0.5, 0.0, 0.0, 1.0}}));
  EXPECT_EQ(frame[6], (trace::Call{"glBegin", {GL_QUADS}}));
  EXPECT_EQ(trace::Count(frame, "glBegin"), 1u);
  EXPECT_EQ(trace::Count(frame, "glColor3f"), std::size_t(kPool));
  // Two more calls follow glEnd, which puts it third from last.
  EXPECT_EQ(frame[frame.size() - 3].name, "glEnd");
}

TEST_F(EffetR1, FirstFrameDrawsEverySquareAsAPointAtItsSpawn) {
  Start({0});
  // Copied before the frame, because the frame changes the pool.
  const std::vector<Particle> before(particles, particles + kPool);
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  ASSERT_EQ(vertices.size(), 4u * kPool);
  for (int n = 0; n < kPool; ++n) {
    for (int corner = 0; corner < 4; ++corner) {
      // Age 0 over life 1 gives size 0, so all four corners fall on the spawn point.
      EXPECT_EQ(vertices[4 * n + corner], (trace::Vertex{before[n].x, before[n].y, 0, {1, 0, 0.5f}})) << n;
    }
  }
}

TEST_F(EffetR1, SquareCornersLifeAndAgeOfOneParticle) {
  Start({92});  // dt = 92 / 920 = 0.1
  particles[0] = Particle{1, 0, 0, 10, 0, 0, 0, 1, 0.5f, 0.25f, 0.5f, 0.25f};
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  // Centre (1 + 10 * 0.25, 0) = (3.5, 0); size = age / life = 0.5, half-side 0.05; colour * 0.5.
  const trace::Colour dimmed{0.5f, 0.25f, 0.125f};
  EXPECT_EQ(vertices[0], (trace::Vertex{3.55f, 0.05f, 0, dimmed}));
  EXPECT_EQ(vertices[1], (trace::Vertex{3.55f, -0.05f, 0, dimmed}));
  EXPECT_EQ(vertices[2], (trace::Vertex{3.45f, -0.05f, 0, dimmed}));
  EXPECT_EQ(vertices[3], (trace::Vertex{3.45f, 0.05f, 0, dimmed}));
  // Life falls by 0.05 times the age before the step; then the age takes the step.
  EXPECT_EQ(particles[0].life, 0.4875f);
  EXPECT_EQ(particles[0].age, 0.35f);
}

struct RespawnCase {
  const char* what;
  float y, vy, life, age;
  bool respawns;
};

// GoogleTest calls this to show a failing parameter; without it the struct would be printed as raw
// bytes.
void PrintTo(const RespawnCase& c, std::ostream* out) { *out << c.what; }

class EffetR1Respawn : public EffetR1, public testing::WithParamInterface<RespawnCase> {};

TEST_P(EffetR1Respawn, AfterDrawingOnLifeBelowZeroOrBelowTheLowerCut) {
  const RespawnCase& c = GetParam();
  Start({92});
  particles[0] = Particle{0, c.y, 0, 0, c.vy, 0, 0, 1, 1, 1, c.life, c.age};
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  // The first two corners are the upper and lower right ones, so their mean cancels the half-side
  // whatever the size.
  const double drawn_y = (double(vertices[0].y) + vertices[1].y) / 2;  // the square's centre
  EXPECT_NEAR(drawn_y, c.y + c.vy * c.age, 1e-5) << "drawn where it was before it died";
  if (c.respawns) {
    // Zero and not 0.1: a reborn particle does not take this frame's step.
    EXPECT_EQ(particles[0].age, 0.0f);
    EXPECT_EQ(particles[0].life, 1.0f);
    EXPECT_NEAR(particles[0].r, std::cos(0.5 / 20), 1e-7) << "the colour of this frame's phase";
  } else {
    EXPECT_EQ(particles[0].age, F(c.age + 0.1f));
  }
}

// Both limits are strict. Life 0.01 - 0.05 * 0.5 = -0.015 respawns while exactly 0 does not; a
// flight of -10 * 2.5 = -25 passes the cut at -20 while -10 * 1.9999 = -19.999 stops short. The
// case with life and age both 0 also shows that no 0 / 0 reaches the corners.
INSTANTIATE_TEST_SUITE_P(
    Bounds, EffetR1Respawn,
    testing::Values(RespawnCase{"life falls below zero", 0, 0, 0.01f, 0.5f, true},
                    RespawnCase{"life stays exactly zero", 0, 0, 0.0f, 0.0f, false},
                    RespawnCase{"drawn exactly at the lower cut", -20, 0, 1, 0, false},
                    RespawnCase{"drawn just below the lower cut", std::nextafter(-20.0f, -30.0f), 0, 1, 0, true},
                    RespawnCase{"flown below the lower cut", 0, -10, 1, 2.5f, true},
                    RespawnCase{"flown to just above the lower cut", 0, -10, 1, 1.9999f, false}),
    [](const testing::TestParamInfo<RespawnCase>& info) {
      std::string name = info.param.what;
      // Test names may hold only letters, digits and underscores and must be unique, so two cases
      // may not share a text. The cast keeps a negative char out of isalnum, where it would be
      // undefined.
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST_F(EffetR1, FadingParticleTakesTheSizeOfTheLastBrighterOneInTheFrame) {
  Start({92});
  particles[0] = Particle{0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0.5f, 0.25f};  // size 0.5
  particles[1] = Particle{0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0.05f, 1.0f};  // own size would be 20
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  const trace::Colour dim{0.05f, 0.05f, 0.05f};
  // Vertex 4 is the first corner of particle 1. Its half-side is 0.1 * 0.5 = 0.05, taken from
  // particle 0; its own size would have made it 2.
  EXPECT_EQ(vertices[4], (trace::Vertex{0.05f, 0.05f, 0, dim}));
  EXPECT_EQ(vertices[6], (trace::Vertex{-0.05f, -0.05f, 0, dim}));
}

TEST_F(EffetR1, FadingFirstParticleHasNoAreaBeforeAnyBrighterOne) {
  Start({92});
  particles[0] = Particle{2, 3, 0, 0, 0, 0, 0, 1, 1, 1, 0.05f, 1.0f};
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  for (int corner = 0; corner < 4; ++corner) {
    EXPECT_EQ(vertices[corner], (trace::Vertex{2, 3, 0, {0.05f, 0.05f, 0.05f}}));
  }
}

TEST_F(EffetR1, LifeThresholdIsComparedInDoublePrecision) {
  // 0.1f is slightly above the double 0.1, so this particle still sets its own size:
  // 0.5 / 0.1f rounds to 5, a half-side of 0.5.
  Start({92});
  particles[0] = Particle{0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0.1f, 0.5f};
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  EXPECT_EQ(vertices[0].x, 0.5f);
  EXPECT_EQ(vertices[2].y, -0.5f);
}

TEST_F(EffetR1, FrameInTheSameMillisecondAgesNothingButFadesAndTurns) {
  Start({92, 92});
  trace::Frame();
  // Set after the first frame, so only the frame with a zero step touches it.
  particles[0] = Particle{0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1.0f, 0.5f};
  const trace::Calls frame = trace::Frame();
  EXPECT_EQ(particles[0].age, 0.5f);
  // The fade depends on age and not on the time step: 1 - 0.05 * 0.5 = 0.975 although no time
  // passed.
  EXPECT_EQ(particles[0].life, 0.975f);
  EXPECT_EQ(trace::Named(frame, "glRotated")[0].d(0), 1.0);
  EXPECT_EQ(angle, 1.0);
  EXPECT_EQ(arc_en_ciel, 1.0f);
}

TEST_F(EffetR1, FirstFrameStepIsTheWholeTimeSinceGlutStarted) {
  Start({1840});  // two age units before the first frame
  trace::Frame();
  for (int n = 0; n < kPool; ++n) {
    EXPECT_EQ(particles[n].age, 2.0f) << n;
    // Still 1 because the fade used the age before the step, which was 0.
    EXPECT_EQ(particles[n].life, 1.0f) << n;
  }
  // The second frame shows the first generation at once 1 + 10 * 2 units out, with squares of
  // half-side 0.1 * 2 / 1.
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  for (int n = 0; n < kPool; ++n) {
    // The first corner lies one half-side, 0.2, right of and above the centre, so taking it off
    // gives the centre back.
    const double cx = vertices[4 * n].x - 0.2;
    const double cy = vertices[4 * n].y - 0.2;
    EXPECT_NEAR(std::sqrt(cx * cx + cy * cy), 21.0, 1e-4) << n;
    EXPECT_NEAR(vertices[4 * n].x - vertices[4 * n + 2].x, 0.4, 1e-5) << n;
  }
}

TEST_F(EffetR1, TurnAndPhaseAdvanceEveryFrameAndColourTheReborn) {
  Start({0}, 16);
  for (int frame = 1; frame <= 4; ++frame) {
    // A life below zero forces a respawn in this frame, which draws the particle first.
    if (frame == 3) particles[7].life = -1;
    const trace::Calls calls = trace::Frame();
    EXPECT_EQ(trace::Named(calls, "glRotated")[0].d(0), 0.5 * frame);
    EXPECT_EQ(arc_en_ciel, 0.5f * frame);
    if (frame == 3) {
      // The phase advances before the respawn, so the third frame colours with 1.5 and not 1.0:
      // red is cos(0.075), about 0.99719.
      EXPECT_NEAR(particles[7].r, std::cos(1.5 / 20), 1e-7);
      EXPECT_NEAR(particles[7].g, std::sin(1.5 / 25), 1e-7);
      EXPECT_NEAR(particles[7].b, 1 - 0.5 * std::cos(1.5 / 17), 1e-7);
    }
  }
}

}  // namespace
