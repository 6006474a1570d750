#include <gtest/gtest.h>

#include <cmath>

#include "util/periodic.h"

namespace {

const double two_pi = 6.283185307179586;

TEST(Periodic, WrapMod) {
  const double cases[][3] = {{-0.25, 1, 0.75}, {0, 1, 1}, {1.25, 1, 0.25}, {-2, 1, 1}, {7, two_pi, 7 - two_pi}};
  for (const auto& c : cases) EXPECT_NEAR(wrap_mod(c[0], c[1]), c[2], 1e-12) << c[0];
}

TEST(Periodic, WrappedDistance) {
  const double cases[][4] = {
      {0.1, 0.9, 1, 0.8},  // both candidates give 0.8, not 0.2 across the wrap
      {-0.1, 0.1, 1, 0.2},
      {0.3, 0.3, 1, 0},
      {0.5, 2.5, 1, 0},
  };
  for (const auto& c : cases) EXPECT_NEAR(wrapped_distance(c[0], c[1], c[2]), c[3], 1e-12) << c[0] << " " << c[1];
}

TEST(Periodic, WrappedLerpTakesTheShortWay) {
  const double cases[][5] = {
      {0.9, 0.1, 0.5, 1, 0},  // through the wrap: r = 1, taken modulo 1
      {0.2, 0.4, 0.5, 1, 0.3},   {0.1, 0.9, 0.5, 1, 0},
      {0.1, 0.9, 0.25, 1, 0.05}, {0.2, 0.4, 0, 1, 0.2},
      {0.2, 0.4, 1, 1, 0.4},     {6.0, 0.2, 0.5, two_pi, std::fmod(6.0 + (0.2 + two_pi - 6.0) / 2, two_pi)},
  };
  for (const auto& c : cases) {
    double got = wrapped_lerp(c[0], c[1], c[2], c[3]);
    EXPECT_NEAR(got, c[4], 1e-12) << c[0] << " to " << c[1] << " by " << c[2];
    EXPECT_GE(got, 0);
    EXPECT_LT(got, c[3]);
  }
}

TEST(Periodic, WrappedLerpNearestPicksTheCloserTarget) {
  // Period 1; the fourth argument is the fraction.
  EXPECT_NEAR(wrapped_lerp_nearest(0.1, 0.2, 0.5, 0.5), 0.15, 1e-12);
  EXPECT_NEAR(wrapped_lerp_nearest(0.1, 0.5, 0.2, 0.5), 0.15, 1e-12);
  // The distance does not look across the wrap here (0.9 is 0.8 from 0.1), so b wins.
  EXPECT_NEAR(wrapped_lerp_nearest(0.1, 0.5, 0.9, 0.5), 0.3, 1e-12);
  EXPECT_NEAR(wrapped_lerp_nearest(0.5, 0.4, 0.6, 0.5), 0.55, 1e-12);  // a tie picks c
}

}  // namespace
