/*
 * Turns a phase into a curve point, statelessly; callers advance the phase.
 */
#include "noclear/curve.h"

#include <cmath>

PlanePoint CurvePoint(double phase) {
  PlanePoint p;
  // Equals 12.5·sin 2φ, so x stays within ±12.5.
  p.x = 25 * std::cos(phase) * std::sin(phase);
  p.y = 5 * std::cos(3 * phase) - 5 * std::sin(phase);
  return p;
}
