// The closed plane curve that the no-clear effects trace, one point per frame.
#pragma once

// A point of the curve in its plane (z is always 0), as single-precision floats ready for GL.
struct PlanePoint {
  float x, y;
};

// The curve at phase φ in radians: x = 25·cos φ·sin φ, y = 5·cos 3φ − 5·sin φ. Worked out in
// double precision, then stored as floats. Period 2π, through (0, 5) at φ = 0.
PlanePoint CurvePoint(double phase);
