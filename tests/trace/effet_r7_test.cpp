// effet_r7 on the trace platform: 1000 particles, each a line from its place back to a black
// tail a fixed 0.75 age units behind, whatever the frame rate.

#include "spray_cases.h"

namespace {

// The lag is a double constant, so the tail is worked in double and rounded once.
float Tail(float start, float speed, float age, float) { return F(start + speed * (age - 0.75)); }

const SprayProgram kRow{"effet_r7", 1000, GL_LINES, {0, 0, 0}, 0.75f, Tail};

INSTANTIATE_TEST_SUITE_P(EffetR7, Sprays, testing::Values(kRow));
INSTANTIATE_TEST_SUITE_P(EffetR7, SprayBounds,
                         testing::Combine(testing::Values(kRow), testing::ValuesIn(kSprayBoundCases)),
                         SprayBoundName);

class EffetR7 : public SprayTest {
 protected:
  const SprayProgram& Row() const override { return kRow; }
};

TEST_F(EffetR7, FirstFrameDrawsEveryLineThroughTheCentre) {
  StartProgram({16});
  const std::vector<Particle> before(particles, particles + kRow.pool);
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  for (int n = 0; n < kRow.pool; ++n) {
    const Particle& p = before[n];
    EXPECT_EQ(vertices[2 * n], (trace::Vertex{p.x, p.y, 0, spray::kHead})) << n;
    // From (cos, sin) through the centre to -36.5 (cos, sin).
    EXPECT_NEAR(vertices[2 * n + 1].x, -36.5 * p.x, 1e-5) << n;
    EXPECT_NEAR(vertices[2 * n + 1].y, -36.5 * p.y, 1e-5) << n;
    EXPECT_EQ(vertices[2 * n + 1].colour, kRow.second) << n;
  }
}

TEST_F(EffetR7, TailIsWorkedInDoublePrecision) {
  StartProgram({92});
  particles[0] = spray::Moving(0.1f, 0, 6.5f, 0, 1.1f);
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  const float in_double = F(double(0.1f) + 6.5 * (double(1.1f) - 0.75));
  volatile float lagged = 1.1f - 0.75f;
  volatile float product = 6.5f * lagged;
  const float in_float = 0.1f + product;
  ASSERT_NE(in_double, in_float) << "the case no longer tells the two apart";
  EXPECT_EQ(vertices[1].x, in_double);
}

TEST_F(EffetR7, LongFirstFrameRespawnsNoneAndTheNextRespawnsThoseItCarriedOut) {
  // dt = 3000 / 920, about 3.26: the second frame draws tails at about 1 + 50 * 2.51 = 126.5
  // units out, beyond the square along the axes but inside it along the diagonals.
  StartProgram({3000, 3016});
  const float dt = 3000 / 920.0f;
  trace::Frame();
  for (int n = 0; n < kRow.pool; ++n) EXPECT_EQ(particles[n].age, dt) << n;
  const std::vector<Particle> before(particles, particles + kRow.pool);
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  int reborn = 0;
  for (int n = 0; n < kRow.pool; ++n) {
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
  EXPECT_LT(reborn, kRow.pool);
}

}  // namespace
