// effet_r3 on the trace platform: the first generation, the lifted squares of a frame, the two
// turns in their order, the fading, the respawn rule with its lower cut and the per-frame
// counters.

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

// Fills the pool through the effect's main, then steps single frames and checks both the GL calls
// recorded and the state each frame leaves in the shared globals. A frame advances the turns and
// the phase, draws each square from its old life and age, and only then fades, ages or respawns
// the particle, so expected pictures use the values from before the frame. Life sets a square's
// height as well as its colour and size, and the respawn cut looks at y before the two turns are
// applied.
extern Particle particles[500];
extern double angle;
extern float arc_en_ciel;

namespace {

// Must equal the length in the extern declaration above, since the tests index and copy the whole
// pool with it.
constexpr int kPool = 500;

class EffetR3 : public testing::Test {
 protected:
  // These globals survive from one test to the next in the same process. With previous at zero,
  // the first frame's step is its full clock reading over 920.
  void SetUp() override {
    trace::Reset();
    SeedRand(1);
    angle = 0;
    arc_en_ciel = 0;
    previous = 0;
  }

  // Fills the pool through main, with the clock readings the frames will see.
  void Start(std::vector<int> readings, int step = 0) {
    trace::SetClock(std::move(readings), step);
    // Runs main without drawing, so the pool holds the first generation and the first reading is
    // still to be used by the first frame.
    trace::RunProgram(effet_main, 0, {"effet_r3"});
  }
};

TEST_F(EffetR3, FirstGenerationLiesOnTheUnitRingInTheColourOfPhaseZero) {
  Start({0});
  ExampleRand rand;
  for (int n = 0; n < kPool; ++n) {
    const int k = rand();
    // The float rounding of the angle matters: the cosine and sine below are taken from the
    // rounded value, and a double angle could change their last bit.
    const float theta = F((30.0 * k + 30.0) / double(565.4867f));
    const Particle& p = particles[n];
    EXPECT_EQ(p.x, F(std::cos(double(theta)))) << n;
    EXPECT_EQ(p.y, F(std::sin(double(theta)))) << n;
    EXPECT_EQ(p.vx, F(10 * std::cos(double(theta)))) << n;
    EXPECT_EQ(p.vy, F(10 * std::sin(double(theta)))) << n;
    EXPECT_EQ(p.r, 1.0f) << n;
    EXPECT_EQ(p.g, 0.0f) << n;
    // The phase formulas at 0 give cos 0 = 1, sin 0 = 0 and 1 - 0.5 * cos 0 = 0.5.
    EXPECT_EQ(p.b, 0.5f) << n;
    EXPECT_EQ(p.life, 1.0f) << n;
    EXPECT_EQ(p.age, 0.0f) << n;
  }
}

TEST_F(EffetR3, FrameTurnsAboutZThenTiltsAboutXAndDrawsOneBatchOfSquares) {
  Start({0});
  const trace::Calls frame = trace::Frame();
  const std::vector<std::string> names = trace::Names(frame);
  const std::vector<std::string> head(names.begin(), names.begin() + 8);
  EXPECT_EQ(head, (std::vector<std::string>{"glutGet", "glClear", "glMatrixMode", "glLoadIdentity", "glTranslated",
                                            "glRotated", "glRotated", "glBegin"}));
  EXPECT_EQ(frame[2], (trace::Call{"glMatrixMode", {GL_MODELVIEW}}));
  EXPECT_EQ(frame[4], (trace::Call{"glTranslated", {0.0, 0.0, -50.0}}));
  // The turn about z is applied to the matrix first, so the squares are tilted about x first.
  EXPECT_EQ(frame[5], (trace::Call{"glRotated", {0.5, 0.0, 0.0, 1.0}}));
  // Both turns carry the same name and the same 0.5, so the axis arguments alone tell their order
  // apart; the list of names would not notice a swap.
  EXPECT_EQ(frame[6], (trace::Call{"glRotated", {0.5, 1.0, 0.0, 0.0}}));
  EXPECT_EQ(frame[7], (trace::Call{"glBegin", {GL_QUADS}}));
  EXPECT_EQ(trace::Count(frame, "glBegin"), 1u);
  EXPECT_EQ(trace::Count(frame, "glColor3f"), std::size_t(kPool));
  // Four corners to each colour: 2000 vertices for 500 colours.
  EXPECT_EQ(trace::Count(frame, "glVertex3f"), std::size_t(4 * kPool));
  EXPECT_EQ(frame[frame.size() - 3].name, "glEnd");
}

TEST_F(EffetR3, FirstFrameDrawsEverySquareAsAPointFifteenUnitsUp) {
  Start({0});
  // The frame ages and may respawn particles, so the spawn points are saved first.
  const std::vector<Particle> before(particles, particles + kPool);
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  ASSERT_EQ(vertices.size(), 4u * kPool);
  for (int n = 0; n < kPool; ++n) {
    for (int corner = 0; corner < 4; ++corner) {
      // Height is 15 times life, here 15 * 1, and a square of age 0 has no size, so its corners
      // coincide.
      EXPECT_EQ(vertices[4 * n + corner], (trace::Vertex{before[n].x, before[n].y, 15, {1, 0, 0.5f}})) << n;
    }
  }
}

TEST_F(EffetR3, LiftedSquareCornersAndTheFadingOfOneParticle) {
  Start({92});  // dt = 92 / 920 = 0.1
  particles[0] = Particle{1, 0, 0, 10, 0, 0, 0, 1, 0.5f, 0.25f, 0.5f, 0.25f};
  particles[1] = Particle{0, 2, 0, 0, -4, 0, 0, 0.5f, 1, 0.5f, 0.8f, 0.5f};
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  // Particle 0: centre (1 + 10 * 0.25, 0) = (3.5, 0); size 0.25 / 0.5 = 0.5, half-side 0.05;
  // height 15 * 0.5, from the life before this frame's fading.
  const trace::Colour dimmed{0.5f, 0.25f, 0.125f};
  EXPECT_EQ(vertices[0], (trace::Vertex{3.55f, 0.05f, 7.5f, dimmed}));
  EXPECT_EQ(vertices[1], (trace::Vertex{3.55f, -0.05f, 7.5f, dimmed}));
  EXPECT_EQ(vertices[2], (trace::Vertex{3.45f, -0.05f, 7.5f, dimmed}));
  EXPECT_EQ(vertices[3], (trace::Vertex{3.45f, 0.05f, 7.5f, dimmed}));
  // Particle 1: centre (0, 2 - 4 * 0.5) = (0, 0); size 0.5 / 0.8 = 0.625, half-side 0.0625;
  // height 15 * 0.8.
  const trace::Colour dimmed1{0.4f, 0.8f, 0.4f};
  EXPECT_EQ(vertices[4], (trace::Vertex{0.0625f, 0.0625f, 12, dimmed1}));
  EXPECT_EQ(vertices[6], (trace::Vertex{-0.0625f, -0.0625f, 12, dimmed1}));
  // Life falls by 0.02 times the age before the step; then the age takes the step.
  EXPECT_EQ(particles[0].life, 0.495f);
  EXPECT_EQ(particles[0].age, 0.35f);
  // 0.8 - 0.02 * 0.5 = 0.79, with the old age 0.5 and not the new 0.6.
  EXPECT_EQ(particles[1].life, 0.79f);
  EXPECT_EQ(particles[1].age, 0.6f);
}

TEST_F(EffetR3, LifeStepIsWorkedInDoublePrecision) {
  // 0.02 * 0.4f in double, taken from 0.01f, rounds to a float other than the one that float
  // arithmetic would give.
  Start({92});
  // The result, about 0.01 - 0.008 = 0.002, stays above zero; a negative one would respawn the
  // particle and reset its life to 1.
  particles[0] = Particle{0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0.01f, 0.4f};
  trace::Frame();
  const float in_double = F(double(0.01f) - 0.02 * double(0.4f));
  // Volatile forces the product to be stored as a float. Otherwise the compiler could keep it
  // wider or fuse it with the subtraction, and in_float would not show plain float arithmetic.
  volatile float product = 0.02f * 0.4f;
  const float in_float = 0.01f - product;
  // If both ways rounded alike, the check below would pass for either and prove nothing.
  ASSERT_NE(in_double, in_float) << "the case no longer tells the two apart";
  EXPECT_EQ(particles[0].life, in_double);
}

struct RespawnCase {
  const char* what;
  float y, vy, life, age;
  bool respawns;
};

// Found by GoogleTest through the parameter's type, so that a failure shows the case's text and
// not the bytes of the struct.
void PrintTo(const RespawnCase& c, std::ostream* out) { *out << c.what; }

// Deriving from the plain fixture gives every case the same reset and the same Start.
class EffetR3Respawn : public EffetR3, public testing::WithParamInterface<RespawnCase> {};

TEST_P(EffetR3Respawn, AfterDrawingOnLifeBelowZeroOrBelowTheLowerCut) {
  const RespawnCase& c = GetParam();
  Start({92});
  particles[0] = Particle{0, c.y, 0, 0, c.vy, 0, 0, 1, 1, 1, c.life, c.age};
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  // Mean of the upper and lower right corners, which is the centre's y for any half-side.
  const double drawn_y = (double(vertices[0].y) + vertices[1].y) / 2;  // the square's centre
  EXPECT_NEAR(drawn_y, c.y + c.vy * c.age, 1e-5) << "drawn where it was before it died";
  EXPECT_EQ(vertices[0].z, 15 * c.life) << "drawn at the height of its life before it died";
  if (c.respawns) {
    // The rebirth replaces this frame's ageing, so the age is 0 and not 0.1.
    EXPECT_EQ(particles[0].age, 0.0f);
    EXPECT_EQ(particles[0].life, 1.0f);
    EXPECT_NEAR(particles[0].r, std::cos(0.5 / 20), 1e-7) << "the colour of this frame's phase";
  } else {
    EXPECT_EQ(particles[0].age, F(c.age + 0.1f));
  }
}

// At age 0.5 the fade is 0.01, so life 0.004 ends at -0.006 and respawns while 0.011 ends near
// 0.001 and lives on. A fall of -10 * 1.2 = -12 passes the cut at -10; -10 * 0.9999 = -9.999 does
// not. The exact -10 and the next float below it pin the comparison as strict.
INSTANTIATE_TEST_SUITE_P(
    Bounds, EffetR3Respawn,
    testing::Values(RespawnCase{"life falls below zero", 0, 0, 0.004f, 0.5f, true},
                    RespawnCase{"life falls to just above zero", 0, 0, 0.011f, 0.5f, false},
                    RespawnCase{"life stays exactly zero", 0, 0, 0.0f, 0.0f, false},
                    RespawnCase{"drawn exactly at the lower cut", -10, 0, 1, 0, false},
                    RespawnCase{"drawn just below the lower cut", std::nextafter(-10.0f, -20.0f), 0, 1, 0, true},
                    RespawnCase{"flown below the lower cut", 0, -10, 1, 1.2f, true},
                    RespawnCase{"flown to just above the lower cut", 0, -10, 1, 0.9999f, false}),
    [](const testing::TestParamInfo<RespawnCase>& info) {
      std::string name = info.param.what;
      // GoogleTest accepts only letters, digits and underscores here, so "life falls below zero"
      // becomes life_falls_below_zero. Distinct texts must stay distinct after this.
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST_F(EffetR3, FadingParticleTakesTheSizeOfTheLastBrighterOneAtItsOwnHeight) {
  Start({92});
  particles[0] = Particle{0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0.5f, 0.25f};  // size 0.5
  particles[1] = Particle{0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0.05f, 1.0f};  // own size would be 20
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  const trace::Colour dim{0.05f, 0.05f, 0.05f};
  // Only the size is borrowed from particle 0. The height is its own, 15 * 0.05 = 0.75.
  EXPECT_EQ(vertices[4], (trace::Vertex{0.05f, 0.05f, 0.75f, dim}));
  EXPECT_EQ(vertices[6], (trace::Vertex{-0.05f, -0.05f, 0.75f, dim}));
}

TEST_F(EffetR3, FadingFirstParticleHasNoAreaBeforeAnyBrighterOne) {
  Start({92, 184});
  // The last particle of the pool leaves the largest possible trap: a size of 1 / 0.5 = 2 that
  // would show in the next frame if it were carried over.
  particles[kPool - 1] = Particle{0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0.5f, 1.0f};
  trace::Frame();  // its last square has size 2
  particles[0] = Particle{2, 3, 0, 0, 0, 0, 0, 1, 1, 1, 0.05f, 1.0f};
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  for (int corner = 0; corner < 4; ++corner) {
    // All corners on (2, 3) mean the size starts from zero again in each frame.
    EXPECT_EQ(vertices[corner], (trace::Vertex{2, 3, 0.75f, {0.05f, 0.05f, 0.05f}}));
  }
}

TEST_F(EffetR3, FrameInTheSameMillisecondAgesNothingButFadesAndTurns) {
  Start({92, 92});
  trace::Frame();
  particles[0] = Particle{0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1.0f, 0.5f};
  const trace::Calls frame = trace::Frame();
  EXPECT_EQ(particles[0].age, 0.5f);
  // 1 - 0.02 * 0.5: the fade runs on age, even when the step is zero.
  EXPECT_EQ(particles[0].life, 0.99f);
  const trace::Calls turns = trace::Named(frame, "glRotated");
  EXPECT_EQ(turns[0].d(0), 1.0);
  EXPECT_EQ(turns[1].d(0), 1.0);
  EXPECT_EQ(angle, 1.0);
  EXPECT_EQ(arc_en_ciel, 1.0f);
}

TEST_F(EffetR3, FirstFrameStepIsTheWholeTimeSinceGlutStarted) {
  Start({1840});  // two age units before the first frame
  trace::Frame();
  for (int n = 0; n < kPool; ++n) {
    EXPECT_EQ(particles[n].age, 2.0f) << n;
    EXPECT_EQ(particles[n].life, 1.0f) << n;
  }
  // The second frame shows the first generation 1 + 10 * 2 units out, still 15 units up, with
  // squares of half-side 0.1 * 2 / 1; those drawn below the cut are reborn, the others fade by
  // 0.02 * 2.
  const std::vector<Particle> before(particles, particles + kPool);
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  int cut = 0;
  for (int n = 0; n < kPool; ++n) {
    const double cx = vertices[4 * n].x - 0.2;
    const double cy = vertices[4 * n].y - 0.2;
    EXPECT_NEAR(std::sqrt(cx * cx + cy * cy), 21.0, 1e-4) << n;
    EXPECT_NEAR(vertices[4 * n].x - vertices[4 * n + 2].x, 0.4, 1e-5) << n;
    EXPECT_EQ(vertices[4 * n].z, 15.0f) << n;
    // The same sum the drawing uses, at age 2. On a circle of radius 21, the part with y below -10
    // is about a third.
    const float py = before[n].y + before[n].vy * 2.0f;
    if (py < -10) {
      ++cut;
      EXPECT_EQ(particles[n].age, 0.0f) << n;
    } else {
      EXPECT_EQ(particles[n].life, 0.96f) << n;
    }
  }
  // Keeps the respawn branch above from being skipped for the whole pool without notice.
  EXPECT_GT(cut, 0) << "some of the ring lies below the cut";
}

TEST_F(EffetR3, TurnsAndPhaseAdvanceEveryFrameAndColourTheReborn) {
  Start({0}, 16);
  for (int frame = 1; frame <= 4; ++frame) {
    // Changed just before the third frame, so the rebirth happens at phase 1.5.
    if (frame == 3) particles[7].life = -1;
    const trace::Calls turns = trace::Named(trace::Frame(), "glRotated");
    EXPECT_EQ(turns[0].d(0), 0.5 * frame);
    EXPECT_EQ(turns[1].d(0), 0.5 * frame);
    EXPECT_EQ(arc_en_ciel, 0.5f * frame);
    if (frame == 3) {
      // Float rounding just below 1 is at most about 3e-8, which the tolerance of 1e-7 covers.
      EXPECT_NEAR(particles[7].r, std::cos(1.5 / 20), 1e-7);
      EXPECT_NEAR(particles[7].g, std::sin(1.5 / 25), 1e-7);
      EXPECT_NEAR(particles[7].b, 1 - 0.5 * std::cos(1.5 / 17), 1e-7);
    }
  }
}

}  // namespace
