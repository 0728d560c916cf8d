/*
 * Turns a phase into a colour whose channels swing at different rates; red and green reach -1 and
 * blue 1.5, unclamped.
 */
#include "rainbow.h"

#include <cmath>

Rgb RainbowColor(float phase) {
  Rgb colour;
  colour.r = std::cos(double(phase / 20.0f));
  colour.g = std::sin(double(phase / 25.0f));
  colour.b = 1 - 0.5 * std::cos(double(phase / 17.0f));
  return colour;
}

Rgb RainbowColorMultiply(float phase) {
  Rgb colour;
  colour.r = std::cos(0.05 * phase);
  colour.g = std::sin(0.04 * phase);
  colour.b = 1 - 0.5 * std::cos(0.0588 * phase);
  return colour;
}
