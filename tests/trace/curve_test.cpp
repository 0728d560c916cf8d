// CurvePoint: the shared curve of the no-clear effects, against values worked out by hand from
// the identities x = 12.5·sin 2φ and y = 5·cos 3φ − 5·sin φ, and its float rounding.

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "expected.h"
#include "noclear/curve.h"

namespace {

const double kPi = std::acos(-1.0);

struct CurveCase {
  const char* what;
  double phi;
  double x, y;  // by hand
  double tolerance;
};

void PrintTo(const CurveCase& c, std::ostream* out) { *out << c.what << " (phi " << c.phi << ')'; }

class CurvePointAt : public testing::TestWithParam<CurveCase> {};

TEST_P(CurvePointAt, LiesWhereTheHandWorkingPutsIt) {
  const CurveCase& c = GetParam();
  const PlanePoint p = CurvePoint(c.phi);
  EXPECT_NEAR(p.x, c.x, c.tolerance);
  EXPECT_NEAR(p.y, c.y, c.tolerance);
}

TEST_P(CurvePointAt, IsWorkedOutInDoubleAndRoundedOnceToFloat) {
  const double phi = GetParam().phi;
  const PlanePoint p = CurvePoint(phi);
  EXPECT_EQ(p.x, F(25.0 * std::cos(phi) * std::sin(phi)));
  EXPECT_EQ(p.y, F(5.0 * std::cos(3.0 * phi) - 5.0 * std::sin(phi)));
}

// sin 0.112 = 0.111766, cos 0.168 = 0.985922, sin 0.056 = 0.055971; sin 0.56 = 0.531186,
// cos 0.84 = 0.667463, sin 0.28 = 0.276356. Far along, 100π is a whole number of periods.
INSTANTIATE_TEST_SUITE_P(
    HandWorked, CurvePointAt,
    testing::Values(CurveCase{"top of the curve", 0.0, 0.0, 5.0, 0.0},
                    CurveCase{"one step of 0.056", 0.056, 12.5 * 0.111766, 5 * 0.985922 - 5 * 0.055971, 1e-5},
                    CurveCase{"the comet's first tail", -0.28, -12.5 * 0.531186, 5 * 0.667463 + 5 * 0.276356, 1e-5},
                    CurveCase{"a quarter turn, fifty loops on", 100 * kPi + kPi / 2, 0.0, -5.0, 1e-4},
                    CurveCase{"widest point, fifty loops on", 100 * kPi + kPi / 4, 12.5, -5 * std::sqrt(2.0), 1e-4}),
    NameFromWhat());

TEST(CurvePoint, StaysInItsBoundsAndRepeatsEveryFullTurn) {
  for (int n = 0; n <= 10000; ++n) {
    const double phi = 2 * kPi * n / 10000;
    const PlanePoint p = CurvePoint(phi);
    ASSERT_LE(std::fabs(p.x), 12.5f) << phi;
    ASSERT_LE(std::fabs(p.y), 9.4f) << phi;
    const PlanePoint later = CurvePoint(phi + 2 * kPi);
    ASSERT_NEAR(later.x, p.x, 1e-5) << phi;
    ASSERT_NEAR(later.y, p.y, 1e-5) << phi;
  }
}

TEST(CurvePoint, TakesItsPhaseInDouble) {
  // Far along, a float phase is off by some 1e-5 radians: enough to move the point.
  const double phi = 300.0 - 0.28;
  ASSERT_NE(F(5.0 * std::cos(3.0 * phi) - 5.0 * std::sin(phi)),
            F(5.0 * std::cos(3.0 * double(F(phi))) - 5.0 * std::sin(double(F(phi)))));
  EXPECT_EQ(CurvePoint(phi).y, F(5.0 * std::cos(3.0 * phi) - 5.0 * std::sin(phi)));
}

}  // namespace
