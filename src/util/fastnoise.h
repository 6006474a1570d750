#pragma once
// Periodic 3D value noise: a 16x16x16 lattice of values filled from one
// seeded stream, blended trilinearly. Repeats every 16 units on each axis.
#include <cstdint>
#include <vector>

#include "util/tracer.h"
#include "util/vecco.h"

class fastnoise {
 public:
  TRACED_CLASS(fastnoise);

  // Fills the 4096 lattice values; the same seed gives the same field.
  void init(int seed);
  // In [-1, 1). Needs init first.
  double get(const vecco<double, 3>& position) const;

  static constexpr int lattice_size = 16;
  // Indexed z * 256 + y * 16 + x; empty before init.
  std::vector<int16_t> values;
};
