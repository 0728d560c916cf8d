// The rainbow colour of a phase, shared by the particle effects and the string-figure scenes.
#pragma once

struct Rgb {
  float r, g, b;
};

// (cos(p/20), sin(p/25), 1 - 0.5 cos(p/17)), the divisions in single precision.
Rgb RainbowColor(float phase);

// (cos(0.05 p), sin(0.04 p), 1 - 0.5 cos(0.0588 p)), the products in double precision.
Rgb RainbowColorMultiply(float phase);
