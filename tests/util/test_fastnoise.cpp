/*
 * Checks fastnoise against its own table of 4096 values: how a seed fills it, that whole
 * coordinates return table values unchanged, and that the noise repeats with period 16 along the
 * axes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "util/fastnoise.h"
#include "util/rngen.h"

namespace {

// Reads the table with x running fastest: point (3, 7, 11) is entry 11 * 256 + 7 * 16 + 3 = 2931.
// The factor is 1/32768, which brings an int16 into [-1, 1).
double lattice(const fastnoise& noise, int x, int y, int z) {
  return noise.values[z * 256 + y * 16 + x] * 0.000030517578125;
}

TEST(Fastnoise, FillsFromItsSeededStream) {
  fastnoise a, b;
  a.init(-1);
  b.init(-1);
  ASSERT_EQ(a.values.size(), 4096u);
  EXPECT_EQ(a.values, b.values);

  // -1 widens with its sign: the stream sees the low word 0xffffffff.
  rngen stream;
  stream.seed(0xffffffffffffffffull);
  for (int i = 0; i < 4096; ++i)
    ASSERT_EQ(a.values[i], static_cast<int16_t>(std::trunc((2.0 * stream.uniform() - 1.0) * 32768.0))) << i;

  fastnoise other;
  other.init(2);
  EXPECT_NE(other.values, a.values);
}

TEST(Fastnoise, LatticePointsAreExact) {
  fastnoise noise;
  noise.init(42);
  const int points[][3] = {{0, 0, 0}, {3, 7, 11}, {15, 15, 15}, {15, 0, 9}};
  for (const auto& p : points)
    EXPECT_EQ(noise.get(vecco<double, 3>{{double(p[0]), double(p[1]), double(p[2])}}), lattice(noise, p[0], p[1], p[2]))
        << p[0] << "," << p[1] << "," << p[2];
  // Halfway between two lattice points along x is their mean.
  EXPECT_DOUBLE_EQ(noise.get(vecco<double, 3>{{2.5, 4, 6}}), (lattice(noise, 2, 4, 6) + lattice(noise, 3, 4, 6)) / 2);
}

TEST(Fastnoise, RepeatsEvery16Units) {
  fastnoise noise;
  noise.init(7);
  auto at = [&](double x, double y, double z) { return noise.get(vecco<double, 3>{{x, y, z}}); };
  EXPECT_EQ(at(16.25, 3.5, 9.75), at(0.25, 3.5, 9.75));
  EXPECT_EQ(at(-0.25, 0, 0), at(15.75, 0, 0));
  // Whole periods drop out: -14.5 + 16 = 1.5 and 40.125 - 32 = 8.125.
  EXPECT_EQ(at(2.5, -14.5, 40.125), at(2.5, 1.5, 8.125));
  // Continuous across the wrap: 15.99... blends toward lattice point 0.
  EXPECT_NEAR(at(15.999999, 5, 5), lattice(noise, 0, 5, 5), 1e-4);
  for (double x = -20; x < 20; x += 0.37) {
    double v = at(x, x * 0.5, -x);
    ASSERT_GE(v, -1.0);
    // The bound is strict because the largest table value, 32767, scales to just under 1.
    ASSERT_LT(v, 1.0);
  }
}

}  // namespace
