// Where the programs that spawn on a ring send draw k: the angle, in the precision each program
// divides in, and the check that a particle sits on the unit ring at that angle.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "expected.h"

// 180π as a float: the programs divide a draw by it to make an angle in radians.
constexpr float kDrawsPerRadian = 565.4867f;

// The angle of draw k where a program divides the raw draw as a float.
inline float DrawAngle(int k) { return float(k) / kDrawsPerRadian; }

// The ring's angle of draw k, (30k + 30) over the divisor, divided in double.
inline double RingAngle(int k) { return (30.0 * k + 30.0) / double(kDrawsPerRadian); }

// The same angle where the program keeps it in a float.
inline float RingAngleRounded(int k) { return F(RingAngle(k)); }

// Particle n lies on the unit ring at theta: each coordinate the double cosine or sine of the
// float angle, rounded to a float.
template <typename P>
void ExpectOnTheUnitRing(const P& p, float theta, int n) {
  EXPECT_EQ(p.x, F(std::cos(double(theta)))) << n;
  EXPECT_EQ(p.y, F(std::sin(double(theta)))) << n;
}

// ... and leaves it at `speed`: each speed that many times the double cosine or sine, rounded
// once.
template <typename P>
void ExpectLeavingTheUnitRing(const P& p, float theta, double speed, int n) {
  ExpectOnTheUnitRing(p, theta, n);
  EXPECT_EQ(p.vx, F(speed * std::cos(double(theta)))) << n;
  EXPECT_EQ(p.vy, F(speed * std::sin(double(theta)))) << n;
}
