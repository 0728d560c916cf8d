// effet_r13 on the trace platform: 500 particles on the tilted ellipse, their heads and tails
// cut three at a time into one batch of triangles.

#include "streak_cases.h"

namespace {

const StreakProgram kRow{"effet_r13", 500, 50, 5.0f, 100, GL_TRIANGLES, true, false};

INSTANTIATE_TEST_SUITE_P(EffetR13, Streaks, testing::Values(kRow));
INSTANTIATE_TEST_SUITE_P(EffetR13, StreakBounds,
                         testing::Combine(testing::Values(kRow), testing::ValuesIn(kStreakBoundCases)), BoundName);

class EffetR13 : public StreakTest {
 protected:
  const StreakProgram& Row() const override { return kRow; }

  // A still particle at (n, 0, 0), in a colour of its own, at full life.
  static Particle Marked(int n) { return Particle{float(n), 0, 0, 0, 0, 0, 0, 1, float(n % 7) / 8, 1, 1, 0}; }
};

TEST_F(EffetR13, TrianglesTakeThreeVerticesAtATimeAndTheLastTailCompletesNone) {
  StartProgram({100});
  for (int n = 0; n < kRow.pool; ++n) particles[n] = Marked(n);
  const trace::Calls frame = trace::Frame();
  const std::vector<trace::Vertex> v = trace::Vertices(frame);
  ASSERT_EQ(v.size(), 1000u);  // 333 triangles and one vertex over
  const auto head = [](int n) { return trace::Vertex{float(n), 0, 0, {1, float(n % 7) / 8, 1}}; };
  const auto tail = [](int n) { return trace::Vertex{float(n), 0, 0, {0, 0, 0}}; };
  // Particles 3q, 3q + 1 and 3q + 2 make two triangles: one bright at two corners, one at one.
  for (int q : {0, 1, 165}) {
    EXPECT_EQ(v[6 * q], head(3 * q)) << q;
    EXPECT_EQ(v[6 * q + 1], tail(3 * q)) << q;
    EXPECT_EQ(v[6 * q + 2], head(3 * q + 1)) << q;
    EXPECT_EQ(v[6 * q + 3], tail(3 * q + 1)) << q;
    EXPECT_EQ(v[6 * q + 4], head(3 * q + 2)) << q;
    EXPECT_EQ(v[6 * q + 5], tail(3 * q + 2)) << q;
  }
  // The last triangle ends on the head of particle 499; its tail is the vertex left over.
  EXPECT_EQ(v[996], head(498));
  EXPECT_EQ(v[997], tail(498));
  EXPECT_EQ(v[998], head(499));
  EXPECT_EQ(v[999], tail(499));
}

TEST_F(EffetR13, LastParticleAgesDiesAndIsRebornLikeTheOthers) {
  StartProgram({100});
  ParkAll();
  particles[499] = Particle{11, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0.25f};  // its undrawn tail is outside
  const trace::Calls frame = trace::Frame();
  EXPECT_EQ(trace::Vertices(frame)[998], (trace::Vertex{11, 0, 0, {1, 1, 1}}));
  ExampleRand rand = RandAfter(1);
  EXPECT_EQ(particles[499], Spawn(rand(), 0.5f));
  // Particle 498 was aged in the same frame.
  EXPECT_EQ(particles[498].age, 0.05f);
}

}  // namespace
