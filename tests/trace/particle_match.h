// Field-by-field equality and printing of the particle records, so a test can compare a whole
// particle with the one the formulas give and read the difference when it fails.
#pragma once

#include <ostream>

#include "shell/particle.h"

inline bool operator==(const Particle& a, const Particle& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.vx == b.vx && a.vy == b.vy && a.vz == b.vz &&
         a.param == b.param && a.r == b.r && a.g == b.g && a.b == b.b && a.life == b.life && a.age == b.age;
}

inline bool operator==(const Particle2D& a, const Particle2D& b) {
  return a.x == b.x && a.y == b.y && a.vx == b.vx && a.vy == b.vy && a.r == b.r && a.g == b.g && a.b == b.b &&
         a.life == b.life && a.age == b.age;
}

inline void PrintTo(const Particle& p, std::ostream* out) {
  const auto precision = out->precision(9);
  *out << "{pos (" << p.x << ", " << p.y << ", " << p.z << ") v (" << p.vx << ", " << p.vy << ", " << p.vz
       << ") param " << p.param << " rgb (" << p.r << ", " << p.g << ", " << p.b << ") life " << p.life << " age "
       << p.age << '}';
  out->precision(precision);
}

inline void PrintTo(const Particle2D& p, std::ostream* out) {
  const auto precision = out->precision(9);
  *out << "{pos (" << p.x << ", " << p.y << ") v (" << p.vx << ", " << p.vy << ") rgb (" << p.r << ", " << p.g
       << ", " << p.b << ") life " << p.life << " age " << p.age << '}';
  out->precision(precision);
}

