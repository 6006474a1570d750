#include <gtest/gtest.h>

#include <cmath>

#include "particle.h"

namespace {

TEST(Particle, StartsAtRestWithUnitRadius) {
  particle b;
  EXPECT_EQ(b.radius, 1.0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(b.p[i], 0);
    EXPECT_EQ(b.v[i], 0);
    EXPECT_EQ(b.prev_p[i], 0);
    EXPECT_EQ(b.sway_f[i], 0);
  }
  EXPECT_EQ(b.face_angle, 0);
  EXPECT_EQ(b.prev_face_angle, 0);
}

TEST(Particle, FrameTransformsTurnAboutZAndInvert) {
  particle b;
  b.p = {{10, 20, -1}};
  b.face_angle = M_PI / 2;
  vecco<double, 3> point{{1, 0, 0}};
  b.local_to_world(point);
  EXPECT_NEAR(point[0], 10, 1e-12);
  EXPECT_NEAR(point[1], 21, 1e-12);
  EXPECT_NEAR(point[2], -1, 1e-12);
  b.rotate_to_local(point);
  EXPECT_NEAR(point[0], 1, 1e-12);
  EXPECT_NEAR(point[1], 0, 1e-12);
  EXPECT_NEAR(point[2], 0, 1e-12);

  // The previous pose uses its own position and facing.
  b.prev_p = {{1, 2, 3}};
  b.prev_face_angle = 0;
  vecco<double, 3> q{{1, 1, 1}};
  b.prev_local_to_world(q);
  EXPECT_EQ(q[0], 2);
  EXPECT_EQ(q[1], 3);
  EXPECT_EQ(q[2], 4);
}

}  // namespace
