// effet_r4 on the trace platform: the first generation, the points of a frame, the fading, the
// respawn rule with its lower cut and the colour phase.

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

// Lets the effect's main fill the pool, then runs one frame at a time and compares the recorded
// points and the updated particles with hand-worked values. Every particle gives one colour and
// one vertex, placed at spawn plus velocity times age and dimmed by its life; after that the frame
// fades and ages it or starts it anew. Nothing accumulates in the stored position, so a test can
// predict a picture from the pool as it stood before the frame.
extern Particle particles[500];
extern float arc_en_ciel;

namespace {

// Has to agree with the array length declared above, as copies and loops run to this bound.
constexpr int kPool = 500;

class EffetR4 : public testing::Test {
 protected:
  // Clears what an earlier test left in the program's globals. A leftover previous would shorten
  // or turn negative the first frame's time step, and a leftover phase would change the spawn
  // colours.
  void SetUp() override {
    trace::Reset();
    SeedRand(1);
    arc_en_ciel = 0;
    previous = 0;
  }

  // Fills the pool through main, with the clock readings the frames will see.
  void Start(std::vector<int> readings, int step = 0) {
    trace::SetClock(std::move(readings), step);
    // No frame is run yet, which leaves room to replace particles between main's filling of the
    // pool and the first draw.
    trace::RunProgram(effet_main, 0, {"effet_r4"});
  }
};

TEST_F(EffetR4, FirstGenerationLiesOnTheUnitRingInTheColourOfPhaseZero) {
  Start({0});
  ExampleRand rand;
  for (int n = 0; n < kPool; ++n) {
    // Exactly one draw for each particle; an extra or missing one in the program would shift every
    // later particle against this replay.
    const int k = rand();
    const float theta = F((30.0 * k + 30.0) / double(565.4867f));
    const Particle& p = particles[n];
    EXPECT_EQ(p.x, F(std::cos(double(theta)))) << n;
    EXPECT_EQ(p.y, F(std::sin(double(theta)))) << n;
    // Speed 10 along the same direction as the spawn point, so the drawn distance from the origin
    // grows as 1 + 10 * age.
    EXPECT_EQ(p.vx, F(10 * std::cos(double(theta)))) << n;
    EXPECT_EQ(p.vy, F(10 * std::sin(double(theta)))) << n;
    EXPECT_EQ(p.r, 1.0f) << n;
    EXPECT_EQ(p.g, 0.0f) << n;
    EXPECT_EQ(p.b, 0.5f) << n;
    EXPECT_EQ(p.life, 1.0f) << n;
    EXPECT_EQ(p.age, 0.0f) << n;
  }
}

TEST_F(EffetR4, FrameSetsAStillCameraAndDrawsOneBatchOfPoints) {
  Start({0});
  const trace::Calls frame = trace::Frame();
  const std::vector<std::string> names = trace::Names(frame);
  const std::vector<std::string> head(names.begin(), names.begin() + 6);
  EXPECT_EQ(head, (std::vector<std::string>{"glutGet", "glClear", "glMatrixMode", "glLoadIdentity", "glTranslated",
                                            "glBegin"}));
  EXPECT_EQ(frame[2], (trace::Call{"glMatrixMode", {GL_MODELVIEW}}));
  EXPECT_EQ(frame[4], (trace::Call{"glTranslated", {0.0, 0.0, -30.0}}));
  EXPECT_EQ(frame[5], (trace::Call{"glBegin", {GL_POINTS}}));
  EXPECT_EQ(trace::Count(frame, "glBegin"), 1u);
  // Both the double and the float form are counted, so a rotation of either kind would fail.
  EXPECT_EQ(trace::Count(frame, "glRotated") + trace::Count(frame, "glRotatef"), 0u);
  EXPECT_EQ(trace::Count(frame, "glColor3f"), std::size_t(kPool));
  EXPECT_EQ(trace::Count(frame, "glVertex3f"), std::size_t(kPool));
  EXPECT_EQ(frame[frame.size() - 3].name, "glEnd");
  // Each particle: its colour, then its point.
  for (std::size_t i = 6; i < 6 + 2 * kPool; i += 2) {
    // Index 5 is glBegin, so the pairs start at 6, and the colour must come before the vertex
    // because GL gives a vertex the colour current at that moment.
    EXPECT_EQ(frame[i].name, "glColor3f") << i;
    EXPECT_EQ(frame[i + 1].name, "glVertex3f") << i;
  }
}

TEST_F(EffetR4, FirstFrameDrawsEveryPointAtItsSpawn) {
  Start({0});
  // Saved first, since the frame may alter the particles.
  const std::vector<Particle> before(particles, particles + kPool);
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  ASSERT_EQ(vertices.size(), std::size_t(kPool));
  for (int n = 0; n < kPool; ++n) {
    // At age 0 the velocity adds nothing, and life 1 leaves the colour undimmed.
    EXPECT_EQ(vertices[n], (trace::Vertex{before[n].x, before[n].y, 0, {1, 0, 0.5f}})) << n;
  }
}

TEST_F(EffetR4, PointsLivesAndAgesOfTwoParticles) {
  Start({92});  // dt = 92 / 920 = 0.1
  particles[0] = Particle{1, 0, 0, 10, 0, 0, 0, 1, 0.5f, 0.25f, 0.5f, 0.25f};
  particles[1] = Particle{0, 2, 0, 0, -4, 0, 0, -0.5f, 1, 1.5f, 0.8f, 0.5f};
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  // (1 + 10 * 0.25, 0) in the colour times 0.5; (0, 2 - 4 * 0.5) in the colour times 0.8, its
  // negative red passed on as it is.
  EXPECT_EQ(vertices[0], (trace::Vertex{3.5f, 0, 0, {0.5f, 0.25f, 0.125f}}));
  // Blue, 1.5 * 0.8 = 1.2, also goes out above one: the effect does not limit the colour before
  // handing it to GL.
  EXPECT_EQ(vertices[1], (trace::Vertex{0, 0, 0, {-0.4f, 0.8f, 1.2f}}));
  // Life falls by 0.02 times the age before the step; then the age takes the step.
  EXPECT_EQ(particles[0].life, 0.495f);
  EXPECT_EQ(particles[0].age, 0.35f);
  EXPECT_EQ(particles[1].life, 0.79f);
  EXPECT_EQ(particles[1].age, 0.6f);
}

TEST_F(EffetR4, LifeStepIsWorkedInDoublePrecision) {
  // 0.02 * 0.4f in double, taken from 0.01f, rounds to a float other than the one that float
  // arithmetic would give.
  Start({92});
  particles[0] = Particle{0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0.01f, 0.4f};
  trace::Frame();
  // The double result rounded once to float, about 0.002, which is still positive and so triggers
  // no respawn.
  const float in_double = F(double(0.01f) - 0.02 * double(0.4f));
  // A volatile float must really be rounded and stored, which rules out a wider or fused
  // calculation.
  volatile float product = 0.02f * 0.4f;
  const float in_float = 0.01f - product;
  // Guards the choice of numbers: with equal results the last check could not tell double from
  // float work.
  ASSERT_NE(in_double, in_float) << "the case no longer tells the two apart";
  EXPECT_EQ(particles[0].life, in_double);
}

struct RespawnCase {
  const char* what;
  float y, vy, life, age;
  bool respawns;
};

// GoogleTest's hook for printing a parameter in its messages.
void PrintTo(const RespawnCase& c, std::ostream* out) { *out << c.what; }

// Each case goes through the base fixture's SetUp, so no case sees the particles or phase of
// another.
class EffetR4Respawn : public EffetR4, public testing::WithParamInterface<RespawnCase> {};

TEST_P(EffetR4Respawn, AfterDrawingOnLifeBelowZeroOrBelowTheLowerCut) {
  const RespawnCase& c = GetParam();
  Start({92});
  particles[0] = Particle{0, c.y, 0, 0, c.vy, 0, 0, 1, 1, 1, c.life, c.age};
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  // A point has no half-side, so its y can be compared exactly, without averaging corners.
  EXPECT_EQ(vertices[0].y, c.y + c.vy * c.age) << "drawn where it was before it died";
  if (c.respawns) {
    EXPECT_EQ(particles[0].age, 0.0f);
    EXPECT_EQ(particles[0].life, 1.0f);
    // The first frame has already moved the phase to 0.5, giving cos(0.025), about 0.99969.
    EXPECT_NEAR(particles[0].r, std::cos(0.5 / 20), 1e-7) << "the colour of this frame's phase";
  } else {
    EXPECT_EQ(particles[0].age, F(c.age + 0.1f));
  }
}

// Each limit is tried on both sides. Life 0.004 - 0.02 * 0.5 = -0.006 respawns, 0.011 - 0.01 =
// 0.001 does not, and exact zero survives. For the cut, -10 stays but the next lower float goes;
// flights end at -12 and -9.999.
INSTANTIATE_TEST_SUITE_P(
    Bounds, EffetR4Respawn,
    testing::Values(RespawnCase{"life falls below zero", 0, 0, 0.004f, 0.5f, true},
                    RespawnCase{"life falls to just above zero", 0, 0, 0.011f, 0.5f, false},
                    RespawnCase{"life stays exactly zero", 0, 0, 0.0f, 0.0f, false},
                    RespawnCase{"drawn exactly at the lower cut", -10, 0, 1, 0, false},
                    RespawnCase{"drawn just below the lower cut", std::nextafter(-10.0f, -20.0f), 0, 1, 0, true},
                    RespawnCase{"flown below the lower cut", 0, -10, 1, 1.2f, true},
                    RespawnCase{"flown to just above the lower cut", 0, -10, 1, 0.9999f, false}),
    [](const testing::TestParamInfo<RespawnCase>& info) {
      std::string name = info.param.what;
      // Spaces are not allowed in a test name, so they become underscores; isalnum needs the
      // unsigned value, as a negative char is undefined there.
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST_F(EffetR4, FrameInTheSameMillisecondAgesNothingButFadesAndAdvancesThePhase) {
  Start({92, 92});
  trace::Frame();
  particles[0] = Particle{1, 0, 0, 10, 0, 0, 0, 1, 1, 1, 1.0f, 0.5f};
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  // 1 + 10 * 0.5 = 6: the place comes from the age alone, so a zero step still draws the point
  // away from its spawn.
  EXPECT_EQ(vertices[0].x, 6.0f);
  EXPECT_EQ(particles[0].age, 0.5f);
  // 1 - 0.02 * 0.5, a fade by age although the clock stood still.
  EXPECT_EQ(particles[0].life, 0.99f);
  EXPECT_EQ(arc_en_ciel, 1.0f);
}

TEST_F(EffetR4, FirstFrameStepIsTheWholeTimeSinceGlutStarted) {
  Start({1840});  // two age units before the first frame
  trace::Frame();
  for (int n = 0; n < kPool; ++n) {
    EXPECT_EQ(particles[n].age, 2.0f) << n;
    // The fade multiplies the age from before the step, which was 0, so even a long first step
    // costs no life.
    EXPECT_EQ(particles[n].life, 1.0f) << n;
  }
  // The second frame shows the first generation 1 + 10 * 2 units out; those drawn below the cut
  // are reborn, the others fade by 0.02 * 2.
  const std::vector<Particle> before(particles, particles + kPool);
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  int cut = 0;
  for (int n = 0; n < kPool; ++n) {
    EXPECT_NEAR(std::hypot(double(vertices[n].x), double(vertices[n].y)), 21.0, 1e-4) << n;
    // The cut is applied to the y that was just drawn, so the vertex itself tells which particles
    // must be reborn.
    if (vertices[n].y < -10) {
      ++cut;
      EXPECT_EQ(particles[n].age, 0.0f) << n;
    } else {
      EXPECT_EQ(particles[n].life, 0.96f) << n;
      // A survivor's stored x is unchanged by the frame, so flight is never added into the
      // position.
      EXPECT_EQ(particles[n].x, before[n].x) << n;
    }
  }
  // The circle of radius 21 dips below -10 over about a third of its length; with no hit the
  // respawn checks would never have run.
  EXPECT_GT(cut, 0) << "some of the ring lies below the cut";
}

TEST_F(EffetR4, PhaseAdvancesEveryFrameAndColoursTheReborn) {
  Start({0}, 16);
  for (int frame = 1; frame <= 4; ++frame) {
    // Dead before the frame begins, so it is drawn once more and then reborn in the same frame.
    if (frame == 3) particles[7].life = -1;
    trace::Frame();
    EXPECT_EQ(arc_en_ciel, 0.5f * frame);
    if (frame == 3) {
      EXPECT_NEAR(particles[7].r, std::cos(1.5 / 20), 1e-7);
      EXPECT_NEAR(particles[7].g, std::sin(1.5 / 25), 1e-7);
      // 1 - 0.5 * cos(1.5 / 17) is about 0.50194, up from 0.5 at phase 0.
      EXPECT_NEAR(particles[7].b, 1 - 0.5 * std::cos(1.5 / 17), 1e-7);
    }
  }
}

}  // namespace
