// effet_r3 on the trace platform: 500 squares lifted by 15 times their life, fading by 0.02
// times the age, cut below y = -10, and a second turn about x after the turn about z.

#include "burst_cases.h"

extern double angle;

namespace {

const BurstProgram kRow{"effet_r3", 500, 0.02, -10, 50, 2, GL_QUADS, 15.0f, 0.4f, &angle};

INSTANTIATE_TEST_SUITE_P(EffetR3, Bursts, testing::Values(kRow));
INSTANTIATE_TEST_SUITE_P(EffetR3, SquareBursts, testing::Values(kRow));
INSTANTIATE_TEST_SUITE_P(EffetR3, SquareSizeEachFrame, testing::Values(kRow));
INSTANTIATE_TEST_SUITE_P(EffetR3, BurstBounds,
                         testing::Combine(testing::Values(kRow), testing::ValuesIn(kBurstBoundCases)),
                         BurstBoundName);

class EffetR3 : public BurstTest {
 protected:
  const BurstProgram& Row() const override { return kRow; }
};

TEST_F(EffetR3, FrameTurnsAboutZThenTiltsAboutX) {
  StartProgram({0});
  const trace::Calls frame = trace::Frame();
  // The turn about z is applied to the matrix first, so the squares are tilted about x first.
  EXPECT_EQ(frame[5], (trace::Call{"glRotated", {0.5, 0.0, 0.0, 1.0}}));
  EXPECT_EQ(frame[6], (trace::Call{"glRotated", {0.5, 1.0, 0.0, 0.0}}));
}

TEST_F(EffetR3, SquaresStandFifteenTimesTheirLifeBeforeThisFramesFadingUp) {
  StartProgram({92});
  particles[0] = Particle{1, 0, 0, 10, 0, 0, 0, 1, 0.5f, 0.25f, 0.5f, 0.25f};
  particles[1] = Particle{0, 2, 0, 0, -4, 0, 0, 0.5f, 1, 0.5f, 0.8f, 0.5f};
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  // 15 * 0.5 and 15 * 0.8, though both lives fall in this frame.
  for (int corner = 0; corner < 4; ++corner) {
    EXPECT_EQ(vertices[corner].z, 7.5f) << corner;
    EXPECT_EQ(vertices[4 + corner].z, 12.0f) << corner;
  }
  EXPECT_LT(particles[0].life, 0.5f);
}

}  // namespace
