// effet_r11 on the trace platform: the moving particles of effet_r10, 500 of them, all sent in
// one batch of quads, two neighbours of the pool to a quad.

#include "streak_cases.h"

namespace {

const StreakProgram kRow{"effet_r11", 500, 50, 5.0f, 100, GL_QUADS, true, false};

INSTANTIATE_TEST_SUITE_P(EffetR11, Streaks, testing::Values(kRow));
INSTANTIATE_TEST_SUITE_P(EffetR11, StreakBounds,
                         testing::Combine(testing::Values(kRow), testing::ValuesIn(kStreakBoundCases)), BoundName);

class EffetR11 : public StreakTest {
 protected:
  const StreakProgram& Row() const override { return kRow; }
};

TEST_F(EffetR11, EachQuadJoinsTwoNeighboursOfThePoolEvenAcrossARebirth) {
  StartProgram({100, 100});
  ParkAll();
  particles[0] = Particle{1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0};
  particles[1] = Particle{0, 2, 0, 0, 0, 0, 0, 0, 1, 0, -1, 0};  // dies in the first frame
  particles[2] = Particle{-3, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0};
  particles[3] = Particle{0, -4, 0, 0, 0, 0, 0, 1, 1, 0, 1, 0};
  const trace::Calls frame = trace::Frame();
  const std::vector<trace::Vertex> v = trace::Vertices(frame);
  ASSERT_EQ(v.size(), 1000u);  // 250 quads
  // Quad 0: head 0, tail 0, head 1, tail 1; quad 1 the same for particles 2 and 3.
  EXPECT_EQ(v[0], (trace::Vertex{1, 0, 0, {1, 0, 0}}));
  EXPECT_EQ(v[1], (trace::Vertex{1, 0, 0, {0, 0, 0}}));
  EXPECT_EQ(v[2], (trace::Vertex{0, 2, 0, {-0.0f, -1, -0.0f}}));
  EXPECT_EQ(v[3], (trace::Vertex{0, 2, 0, {0, 0, 0}}));
  EXPECT_EQ(v[4], (trace::Vertex{-3, 0, 0, {0, 0, 1}}));
  EXPECT_EQ(v[6], (trace::Vertex{0, -4, 0, {1, 1, 0}}));

  // Reborn inside the batch, particle 1 is still the second corner pair of quad 0.
  ExampleRand rand = RandAfter(1);
  const Particle reborn = Spawn(rand(), 0.5f);
  const std::vector<trace::Vertex> next = trace::Vertices(trace::Frame());
  const float life = F(1 - 0.001 * double(0.05f));  // after one step of 0.05
  EXPECT_EQ(next[0], (trace::Vertex{1, 0, 0, {life, 0, 0}}));
  EXPECT_EQ(next[2], (trace::Vertex{reborn.x, reborn.y, reborn.z, {reborn.r, reborn.g, reborn.b}}));
  EXPECT_EQ(next[3], streak::Tail(reborn));
  EXPECT_EQ(next[4], (trace::Vertex{-3, 0, 0, {0, 0, life}}));
}

}  // namespace
