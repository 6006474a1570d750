#include "util/fastnoise.h"

#include <cassert>
#include <cmath>

#include "util/rngen.h"

namespace {

constexpr int side = fastnoise::lattice_size;

struct axis {
  int i, i1;
  double f;
};

axis lattice_axis(double c) {
  if (c < 0) c = side - std::fmod(-c, double(side));
  // The integer part modulo 16 taken from fmod, which is exact and never
  // leaves the range a cast to int can hold, even for huge or NaN positions.
  double wrapped = std::fmod(c, double(side));
  int i = (wrapped >= 0.0 && wrapped < side) ? static_cast<int>(wrapped) : 0;
  return {i, (i + 1) % side, c - std::floor(c)};
}

}  // namespace

void fastnoise::init(int seed) {
  rngen stream;
  stream.seed(static_cast<uint64_t>(static_cast<int64_t>(seed)));
  values.assign(side * side * side, 0);
  for (int16_t& value : values) {
    int32_t v = static_cast<int32_t>((2.0 * stream.uniform() - 1.0) * 32768.0);
    // A draw of exactly 1 gives 32768, which wraps to -32768 in 16 bits.
    value = static_cast<int16_t>(v == 32768 ? -32768 : v);
  }
}

double fastnoise::get(const vecco<double, 3>& position) const {
  assert(values.size() == size_t(side * side * side));
  axis x = lattice_axis(position[0]), y = lattice_axis(position[1]), z = lattice_axis(position[2]);
  auto at = [this](int ix, int iy, int iz) { return double(values[iz * side * side + iy * side + ix]); };
  auto along_x = [&](int iy, int iz) { return (1.0 - x.f) * at(x.i, iy, iz) + x.f * at(x.i1, iy, iz); };
  auto along_y = [&](int iz) { return (1.0 - y.f) * along_x(y.i, iz) + y.f * along_x(y.i1, iz); };
  double blend = (1.0 - z.f) * along_y(z.i) + z.f * along_y(z.i1);
  return blend * 0.000030517578125;
}
