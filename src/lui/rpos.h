#pragma once
// Three doubles for UI positions and sizes: x, y, z or w, h, d.
#include <cmath>

struct rpos {
  double x = 0, y = 0, z = 0;

  rpos operator+(const rpos& o) const { return {x + o.x, y + o.y, z + o.z}; }
  rpos operator-(const rpos& o) const { return {x - o.x, y - o.y, z - o.z}; }
  rpos operator*(double s) const { return {x * s, y * s, z * s}; }
  rpos operator/(double s) const { return {x / s, y / s, z / s}; }
  double length() const { return std::sqrt(x * x + y * y + z * z); }
};
