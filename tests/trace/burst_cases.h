// The tests that the bursts from the unit ring (effet_r1, effet_r2, effet_r3, effet_r4) share.
// They spawn, move, fade and cut their particles by the same formulas and differ only in the
// constants of a BurstProgram row: each program's test file instantiates these suites with its
// row (and adds what is its own).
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
extern float arc_en_ciel;

struct BurstProgram {
  const char* name;
  int pool;
  double life_step;      // life falls by this times the age, every frame
  float cut;             // a particle drawn below this y is reborn
  double distance;       // the camera's step back along z
  int turns;             // glRotated calls a frame: 0 still, 1 about z, 2 about z then x
  GLenum primitive;      // GL_QUADS: a square of four corners a particle; GL_POINTS: one point
  float lift;            // the height is lift times the life; 0: on the plane
  float tell_apart_age;  // an age at which the life step rounds apart in double and in float
  double* angle;         // the turn's global; null for a still program
};

inline void PrintTo(const BurstProgram& row, std::ostream* out) { *out << row.name; }

namespace burst {

inline int Corners(const BurstProgram& row) { return row.primitive == GL_QUADS ? 4 : 1; }

// The height of a particle of this life; an unlifted program passes a literal 0, never -0.
inline float Height(const BurstProgram& row, float life) { return row.lift != 0 ? row.lift * life : 0.0f; }

// The vertices of a particle centred on (px, py) with this size and life: four corners at a
// half-side of 0.1 * size (a double) for squares, the centre itself for points.
inline std::vector<trace::Vertex> Drawn(const BurstProgram& row, float px, float py, float size, float life,
                                        trace::Colour colour) {
  const float z = Height(row, life);
  if (Corners(row) == 1) return {{px, py, z, colour}};
  const double s = 0.1 * size;
  return {{F(px + s), F(py + s), z, colour},
          {F(px + s), F(py - s), z, colour},
          {F(px - s), F(py - s), z, colour},
          {F(px - s), F(py + s), z, colour}};
}

// The vertices of particle n in a frame.
inline std::vector<trace::Vertex> Of(const BurstProgram& row, const std::vector<trace::Vertex>& all, int n) {
  const int k = Corners(row);
  return {all.begin() + k * n, all.begin() + k * (n + 1)};
}

// Life after a frame: the fall is worked in double from the age before the step.
inline float Faded(const BurstProgram& row, float life, float age) {
  return F(double(life) - row.life_step * double(age));
}

// A particle on the y axis, white, at this speed, life and age.
inline Particle OnTheYAxis(float y, float vy, float life, float age) {
  return Particle{0, y, 0, 0, vy, 0, 0, 1, 1, 1, life, age};
}

}  // namespace burst

// The fixture of every burst test: a fresh trace, the generator and globals at load.
class BurstTest : public testing::Test {
 protected:
  virtual const BurstProgram& Row() const = 0;

  void SetUp() override {
    trace::Reset();
    SeedRand(1);
    if (Row().angle != nullptr) *Row().angle = 0;
    arc_en_ciel = 0;
    ResetFrameClock();
  }

  int Corners() const { return burst::Corners(Row()); }
  float Height(float life) const { return burst::Height(Row(), life); }
  std::vector<trace::Vertex> Drawn(float px, float py, float size, float life, trace::Colour colour) const {
    return burst::Drawn(Row(), px, py, size, life, colour);
  }
  std::vector<trace::Vertex> Of(const std::vector<trace::Vertex>& all, int n) const { return burst::Of(Row(), all, n); }
  float Faded(float life, float age) const { return burst::Faded(Row(), life, age); }
};

class Bursts : public BurstTest, public testing::WithParamInterface<BurstProgram> {
 protected:
  const BurstProgram& Row() const override { return GetParam(); }
  const BurstProgram& row = GetParam();
};

TEST_P(Bursts, FirstGenerationLiesOnTheUnitRingInTheColourOfPhaseZero) {
  StartProgram({0});
  ExampleRand rand;
  for (int n = 0; n < row.pool; ++n) {
    const int k = rand();
    const Particle& p = particles[n];
    ExpectLeavingTheUnitRing(p, RingAngleRounded(k), 10, n);
    EXPECT_NEAR(p.x * p.x + p.y * p.y, 1.0, 1e-6) << n;
    EXPECT_EQ(p.r, 1.0f) << n;
    EXPECT_EQ(p.g, 0.0f) << n;
    EXPECT_EQ(p.b, 0.5f) << n;
    EXPECT_EQ(p.life, 1.0f) << n;
    EXPECT_EQ(p.age, 0.0f) << n;
  }
}

TEST_P(Bursts, FrameSetsTheCameraAndDrawsOneBatch) {
  StartProgram({0});
  const trace::Calls frame = trace::Frame();
  const std::vector<std::string> names = trace::Names(frame);
  const std::size_t begin = 5 + row.turns;
  std::vector<std::string> head{"glutGet", "glClear", "glMatrixMode", "glLoadIdentity", "glTranslated"};
  head.insert(head.end(), row.turns, "glRotated");
  head.push_back("glBegin");
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + begin + 1), head);
  EXPECT_EQ(frame[2], (trace::Call{"glMatrixMode", {GL_MODELVIEW}}));
  EXPECT_EQ(frame[4], (trace::Call{"glTranslated", {0.0, 0.0, -row.distance}}));
  if (row.turns > 0) {
    EXPECT_EQ(frame[5], (trace::Call{"glRotated", {0.5, 0.0, 0.0, 1.0}}));
  }
  EXPECT_EQ(frame[begin], (trace::Call{"glBegin", {row.primitive}}));
  EXPECT_EQ(trace::Count(frame, "glBegin"), 1u);
  EXPECT_EQ(trace::Count(frame, "glRotated") + trace::Count(frame, "glRotatef"), std::size_t(row.turns));
  EXPECT_EQ(trace::Count(frame, "glColor3f"), std::size_t(row.pool));
  EXPECT_EQ(trace::Count(frame, "glVertex3f"), std::size_t(Corners() * row.pool));
  EXPECT_EQ(frame[frame.size() - 3].name, "glEnd");
  // Each particle: its colour, then its corners.
  const std::size_t each = 1 + Corners();
  for (std::size_t i = begin + 1; i < begin + 1 + each * row.pool; i += each) {
    EXPECT_EQ(frame[i].name, "glColor3f") << i;
    for (int c = 1; c <= Corners(); ++c) EXPECT_EQ(frame[i + c].name, "glVertex3f") << i;
  }
}

TEST_P(Bursts, FirstFrameDrawsEveryParticleAsAPointAtItsSpawn) {
  StartProgram({0});
  const std::vector<Particle> before(particles, particles + row.pool);
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  ASSERT_EQ(vertices.size(), std::size_t(Corners() * row.pool));
  for (int n = 0; n < row.pool; ++n) {
    for (const trace::Vertex& corner : Of(vertices, n)) {
      EXPECT_EQ(corner, (trace::Vertex{before[n].x, before[n].y, Height(1), {1, 0, 0.5f}})) << n;
    }
  }
}

TEST_P(Bursts, PlaceColourLifeAndAgeOfTwoParticles) {
  StartProgram({92});  // dt = 92 / 920 = 0.1
  particles[0] = Particle{1, 0, 0, 10, 0, 0, 0, 1, 0.5f, 0.25f, 0.5f, 0.25f};
  particles[1] = Particle{0, 2, 0, 0, -4, 0, 0, -0.5f, 1, 1.5f, 0.8f, 0.5f};
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  // Particle 0: centre (1 + 10 * 0.25, 0) = (3.5, 0); size 0.25 / 0.5 = 0.5; colour times 0.5.
  const trace::Colour dimmed{0.5f, 0.25f, 0.125f};
  EXPECT_EQ(Of(vertices, 0), Drawn(3.5f, 0, 0.5f, 0.5f, dimmed));
  // Particle 1: centre (0, 2 - 4 * 0.5) = (0, 0); size 0.5 / 0.8 = 0.625; colour times 0.8, its
  // negative red passed on as it is.
  const trace::Colour dimmed1{-0.4f, 0.8f, 1.2f};
  EXPECT_EQ(Of(vertices, 1), Drawn(0, 0, 0.625f, 0.8f, dimmed1));
  if (Corners() == 4) {
    // Half-sides 0.05 and 0.0625; the height from the life before this frame's fading.
    EXPECT_EQ(vertices[0], (trace::Vertex{3.55f, 0.05f, Height(0.5f), dimmed}));
    EXPECT_EQ(vertices[6], (trace::Vertex{-0.0625f, -0.0625f, Height(0.8f), dimmed1}));
  }
  // Life falls by the step times the age before the step; then the age takes the step.
  EXPECT_EQ(particles[0].life, Faded(0.5f, 0.25f));
  EXPECT_EQ(particles[0].age, 0.35f);
  EXPECT_EQ(particles[1].life, Faded(0.8f, 0.5f));
  EXPECT_EQ(particles[1].age, 0.6f);
}

TEST_P(Bursts, LifeStepIsWorkedInDoublePrecision) {
  // The step times this age in double, taken from 0.01f, rounds to a float other than the one
  // that float arithmetic would give.
  StartProgram({92});
  const float age = row.tell_apart_age;
  particles[0] = Particle{0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0.01f, age};
  trace::Frame();
  const float in_double = F(double(0.01f) - row.life_step * double(age));
  volatile float product = F(row.life_step) * age;
  const float in_float = 0.01f - product;
  ASSERT_NE(in_double, in_float) << "the case no longer tells the two apart";
  EXPECT_EQ(particles[0].life, in_double);
}

TEST_P(Bursts, FrameInTheSameMillisecondAgesNothingButFadesAndTurns) {
  StartProgram({92, 92});
  trace::Frame();
  particles[0] = Particle{1, 0, 0, 10, 0, 0, 0, 1, 1, 1, 1.0f, 0.5f};
  const trace::Calls frame = trace::Frame();
  // Drawn at 1 + 10 * 0.5 = 6, size 0.5 / 1.
  EXPECT_EQ(Of(trace::Vertices(frame), 0), Drawn(6, 0, 0.5f, 1, {1, 1, 1}));
  EXPECT_EQ(particles[0].age, 0.5f);
  EXPECT_EQ(particles[0].life, Faded(1, 0.5f));
  const trace::Calls turns = trace::Named(frame, "glRotated");
  ASSERT_EQ(turns.size(), std::size_t(row.turns));
  for (const trace::Call& turn : turns) EXPECT_EQ(turn.d(0), 1.0);
  if (row.angle != nullptr) {
    EXPECT_EQ(*row.angle, 1.0);
  }
  EXPECT_EQ(arc_en_ciel, 1.0f);
}

TEST_P(Bursts, FirstFrameStepIsTheWholeTimeSinceGlutStarted) {
  StartProgram({1840});  // two age units before the first frame
  trace::Frame();
  for (int n = 0; n < row.pool; ++n) {
    EXPECT_EQ(particles[n].age, 2.0f) << n;
    EXPECT_EQ(particles[n].life, 1.0f) << n;
  }
  // The second frame shows the first generation 1 + 10 * 2 units out, squares with a half-side
  // of 0.1 * 2 / 1; those drawn below the cut are reborn, the others fade by the step times 2.
  const double half = Corners() == 4 ? 0.2 : 0;
  const std::vector<Particle> before(particles, particles + row.pool);
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  int cut = 0;
  for (int n = 0; n < row.pool; ++n) {
    const std::vector<trace::Vertex> drawn = Of(vertices, n);
    EXPECT_NEAR(std::hypot(drawn[0].x - half, drawn[0].y - half), 21.0, 1e-4) << n;
    if (Corners() == 4) {
      EXPECT_NEAR(drawn[0].x - drawn[2].x, 0.4, 1e-5) << n;
    }
    for (const trace::Vertex& corner : drawn) EXPECT_EQ(corner.z, Height(1)) << n;
    const float py = before[n].y + before[n].vy * 2.0f;
    if (py < row.cut) {
      ++cut;
      EXPECT_EQ(particles[n].age, 0.0f) << n;
    } else {
      EXPECT_EQ(particles[n].life, Faded(1, 2)) << n;
      EXPECT_EQ(particles[n].x, before[n].x) << n;
    }
  }
  EXPECT_GT(cut, 0) << "some of the ring lies below the cut";
}

TEST_P(Bursts, TurnsAndPhaseAdvanceEveryFrameAndColourTheReborn) {
  StartProgram({0}, 16);
  for (int frame = 1; frame <= 4; ++frame) {
    if (frame == 3) particles[7].life = -1;
    const trace::Calls turns = trace::Named(trace::Frame(), "glRotated");
    ASSERT_EQ(turns.size(), std::size_t(row.turns));
    for (const trace::Call& turn : turns) EXPECT_EQ(turn.d(0), 0.5 * frame);
    EXPECT_EQ(arc_en_ciel, 0.5f * frame);
    if (frame == 3) {
      EXPECT_NEAR(particles[7].r, std::cos(1.5 / 20), 1e-7);
      EXPECT_NEAR(particles[7].g, std::sin(1.5 / 25), 1e-7);
      EXPECT_NEAR(particles[7].b, 1 - 0.5 * std::cos(1.5 / 17), 1e-7);
    }
  }
}

// The size rule of the squares: age / life while life is above 0.1 (in double), else the size
// of the last brighter particle before it in the frame.
class SquareBursts : public Bursts {};

TEST_P(SquareBursts, FadingParticleTakesTheSizeOfTheLastBrighterOneInTheFrame) {
  StartProgram({92});
  particles[0] = Particle{0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0.5f, 0.25f};  // size 0.5
  particles[1] = Particle{0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0.05f, 1.0f};  // own size would be 20
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  const trace::Colour dim{0.05f, 0.05f, 0.05f};
  EXPECT_EQ(vertices[4], (trace::Vertex{0.05f, 0.05f, Height(0.05f), dim}));
  EXPECT_EQ(vertices[6], (trace::Vertex{-0.05f, -0.05f, Height(0.05f), dim}));
  EXPECT_EQ(Of(vertices, 1), Drawn(0, 0, 0.5f, 0.05f, dim));
}

TEST_P(SquareBursts, FadingFirstParticleOfTheFirstFrameHasNoArea) {
  StartProgram({92});
  particles[0] = Particle{2, 3, 0, 0, 0, 0, 0, 1, 1, 1, 0.05f, 1.0f};
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  for (int corner = 0; corner < 4; ++corner) {
    EXPECT_EQ(vertices[corner], (trace::Vertex{2, 3, Height(0.05f), {0.05f, 0.05f, 0.05f}}));
  }
}

TEST_P(SquareBursts, LifeThresholdIsComparedInDoublePrecision) {
  // 0.1f is slightly above the double 0.1, so this particle still sets its own size:
  // 0.5 / 0.1f rounds to 5, a half-side of 0.5.
  StartProgram({92});
  particles[0] = Particle{0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0.1f, 0.5f};
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  EXPECT_EQ(vertices[0].x, 0.5f);
  EXPECT_EQ(vertices[2].y, -0.5f);
}

// For the programs whose size starts at 0 in every frame, not only in the first.
class SquareSizeEachFrame : public Bursts {};

TEST_P(SquareSizeEachFrame, FadingFirstParticleHasNoAreaAfterALargeSquareTheFrameBefore) {
  StartProgram({92, 184});
  particles[row.pool - 1] = Particle{0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0.5f, 1.0f};
  trace::Frame();  // its last square has size 2
  particles[0] = Particle{2, 3, 0, 0, 0, 0, 0, 1, 1, 1, 0.05f, 1.0f};
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  for (int corner = 0; corner < 4; ++corner) {
    EXPECT_EQ(vertices[corner], (trace::Vertex{2, 3, Height(0.05f), {0.05f, 0.05f, 0.05f}}));
  }
}

// A particle set up on the y axis, and whether the frame (dt = 0.1) that draws it rebirths it.
// The set-ups are worked from the row: the fall of life is the step times the age, and the
// cut is the row's.
struct BurstBoundCase {
  const char* what;
  Particle (*set_up)(const BurstProgram& row);
  bool respawns;
};

inline void PrintTo(const BurstBoundCase& c, std::ostream* out) { *out << c.what; }

inline const BurstBoundCase kBurstBoundCases[] = {
    {"life falls below zero",
     [](const BurstProgram& r) { return burst::OnTheYAxis(0, 0, F(0.4 * r.life_step * 0.5), 0.5f); }, true},
    {"life falls to just above zero",
     [](const BurstProgram& r) { return burst::OnTheYAxis(0, 0, F(1.1 * r.life_step * 0.5), 0.5f); }, false},
    {"life stays exactly zero", [](const BurstProgram&) { return burst::OnTheYAxis(0, 0, 0, 0); }, false},
    {"drawn exactly at the lower cut", [](const BurstProgram& r) { return burst::OnTheYAxis(r.cut, 0, 1, 0); },
     false},
    {"drawn just below the lower cut",
     [](const BurstProgram& r) { return burst::OnTheYAxis(std::nextafter(r.cut, r.cut - 10), 0, 1, 0); }, true},
    // At speed 10 down, the cut is reached at age -cut / 10.
    {"flown below the lower cut",
     [](const BurstProgram& r) { return burst::OnTheYAxis(0, -10, 1, r.cut / -10.0f + 0.5f); }, true},
    {"flown to just above the lower cut",
     [](const BurstProgram& r) { return burst::OnTheYAxis(0, -10, 1, r.cut / -10.0f - 0.0001f); }, false},
};

class BurstBounds : public BurstTest,
                    public testing::WithParamInterface<std::tuple<BurstProgram, BurstBoundCase>> {
 protected:
  const BurstProgram& Row() const override { return std::get<0>(GetParam()); }
};

TEST_P(BurstBounds, RebirthAfterDrawingOnLifeBelowZeroOrBelowTheLowerCut) {
  const BurstBoundCase& c = std::get<1>(GetParam());
  const Particle set_up = c.set_up(Row());
  StartProgram({92});
  particles[0] = set_up;
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  // Drawn where it was, at the height of its life, before it died; a first particle at life
  // 0.1 or below has size 0.
  const float py = set_up.y + set_up.vy * set_up.age;
  const float size = set_up.life > 0.1 ? set_up.age / set_up.life : 0;
  const float l = set_up.life;
  EXPECT_EQ(Of(vertices, 0), Drawn(0, py, size, l, {l, l, l})) << "drawn where it was before it died";
  if (c.respawns) {
    EXPECT_EQ(particles[0].age, 0.0f);
    EXPECT_EQ(particles[0].life, 1.0f);
    EXPECT_NEAR(particles[0].r, std::cos(0.5 / 20), 1e-7) << "the colour of this frame's phase";
  } else {
    EXPECT_EQ(particles[0].age, F(set_up.age + 0.1f));
    EXPECT_EQ(particles[0].life, Faded(set_up.life, set_up.age));
  }
}

inline std::string BurstBoundName(const testing::TestParamInfo<std::tuple<BurstProgram, BurstBoundCase>>& info) {
  return CaseName(std::get<1>(info.param).what);
}
