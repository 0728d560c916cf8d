// effet_r6 on the trace platform: 5000 particles, each a pair of points, the pink one 15 frame
// steps behind; a long first frame throws the pink points far back.

#include "spray_cases.h"

namespace {

// The lag is 15 of this frame's steps, worked in float.
float Trailing(float start, float speed, float age, float dt) {
  const float t = age - 15 * dt;
  return start + speed * t;
}

const SprayProgram kRow{"effet_r6", 5000, GL_POINTS, {0.9f, 0.2f, 0.6f}, 1.5f, Trailing};

INSTANTIATE_TEST_SUITE_P(EffetR6, Sprays, testing::Values(kRow));
INSTANTIATE_TEST_SUITE_P(EffetR6, SprayBounds,
                         testing::Combine(testing::Values(kRow), testing::ValuesIn(kSprayBoundCases)),
                         SprayBoundName);

// At age 0 the trailing point lies at (1 - 750 dt) times the direction: beyond the square along
// an axis once a frame takes 124 ms (dt > 0.1347), beyond it in every direction once it takes
// 175 ms (dt > 0.1899).
struct LongFrameCase {
  int milliseconds;
  bool axis_respawns;
  bool diagonal_respawns;
};

void PrintTo(const LongFrameCase& c, std::ostream* out) { *out << c.milliseconds << " ms"; }

class EffetR6LongFirstFrame : public SprayTest, public testing::WithParamInterface<LongFrameCase> {
 protected:
  const SprayProgram& Row() const override { return kRow; }
};

TEST_P(EffetR6LongFirstFrame, ThrowsTrailingPointsOutOfTheSquare) {
  const LongFrameCase& c = GetParam();
  StartProgram({c.milliseconds});
  const float diagonal = F(std::sqrt(0.5));
  particles[0] = spray::Moving(1, 0, 50, 0, 0);
  particles[1] = spray::Moving(0, -1, 0, -50, 0);
  particles[2] = spray::Moving(diagonal, diagonal, 50 * diagonal, 50 * diagonal, 0);
  const std::vector<Particle> before(particles, particles + kRow.pool);
  const float dt = c.milliseconds / 920.0f;
  const std::vector<trace::Vertex> vertices = trace::Vertices(trace::Frame());
  int reborn = 0;
  for (int n = 0; n < kRow.pool; ++n) {
    const bool gone = particles[n].age == 0.0f;
    reborn += gone;
    EXPECT_EQ(vertices[2 * n], (trace::Vertex{before[n].x, before[n].y, 0, spray::kHead})) << n;
    const double behind = 1 - 750.0 * dt;  // the trailing point's distance, along the direction
    EXPECT_NEAR(vertices[2 * n + 1].x, before[n].x * behind, 1e-3) << n;
    const bool out = std::abs(vertices[2 * n + 1].x) > 100 || std::abs(vertices[2 * n + 1].y) > 100;
    EXPECT_EQ(gone, out) << n;
  }
  EXPECT_EQ(particles[0].age == 0.0f, c.axis_respawns);
  EXPECT_EQ(particles[1].age == 0.0f, c.axis_respawns);
  EXPECT_EQ(particles[2].age == 0.0f, c.diagonal_respawns);
  if (c.diagonal_respawns) {
    EXPECT_EQ(reborn, kRow.pool);
  } else if (c.axis_respawns) {
    EXPECT_GT(reborn, 2);
    EXPECT_LT(reborn, kRow.pool);
  } else {
    EXPECT_EQ(reborn, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Clock, EffetR6LongFirstFrame,
                         testing::Values(LongFrameCase{100, false, false}, LongFrameCase{123, false, false},
                                         LongFrameCase{125, true, false}, LongFrameCase{174, true, false},
                                         LongFrameCase{176, true, true}));

}  // namespace
