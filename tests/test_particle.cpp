/*
 * Checks the particle's starting values, its changes between local and world coordinates, and its
 * exchange with Lua as one flat table. The script tests push a body or a handwritten table, read
 * it into another body and compare field by field, popping the table themselves since reading
 * leaves it on the stack.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "lua_test_state.h"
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
  // The point is changed in place: a quarter turn takes (1, 0, 0) to (0, 1, 0), and adding the
  // position gives (10, 21, -1).
  b.local_to_world(point);
  EXPECT_NEAR(point[0], 10, 1e-12);
  EXPECT_NEAR(point[1], 21, 1e-12);
  EXPECT_NEAR(point[2], -1, 1e-12);
  // Despite its name this also takes off the position before turning back, so it fully undoes
  // local_to_world.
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

TEST(Particle, ScriptsSeeOneFlatTable) {
  lua_test_state lua;
  particle b;
  b.p = {{1, 2, 3}};
  b.v = {{4, 5, 6}};
  b.radius = 0.75;
  b.face_angle = 1.5;
  b.prev_p = {{7, 8, 9}};
  b.prev_face_angle = 2.5;
  b.sway_f = {{10, 11, 12}};
  game::push_particle(lua.L, b);
  lua.push(
      "{p_x = 1, p_y = 2, p_z = 3, v_x = 4, v_y = 5, v_z = 6, radius = 0.75, face_angle = 1.5,"
      " prev_p_x = 7, prev_p_y = 8, prev_p_z = 9, sway_f_x = 10, sway_f_y = 11, sway_f_z = 12}");
  EXPECT_TRUE(lua.pop_equal_pair());

  // Read back into a fresh body: all but the previous facing, which keeps its own value.
  game::push_particle(lua.L, b);
  particle c;
  // The table has no key for the previous facing; the -1 shows that reading leaves that field
  // alone.
  c.prev_face_angle = -1;
  game::read_particle(lua.L, c);
  lua_pop(lua.L, 1);
  EXPECT_EQ(lua_gettop(lua.L), 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(c.p[i], b.p[i]);
    EXPECT_EQ(c.v[i], b.v[i]);
    EXPECT_EQ(c.prev_p[i], b.prev_p[i]);
    EXPECT_EQ(c.sway_f[i], b.sway_f[i]);
  }
  EXPECT_EQ(c.radius, 0.75);
  EXPECT_EQ(c.face_angle, 1.5);
  EXPECT_EQ(c.prev_face_angle, -1);
}

TEST(Particle, MissingKeysReadAsZeroRadiusIncluded) {
  lua_test_state lua;
  // Only the flat keys count: a nested table under "p" is not read.
  lua.push("{p_x = 5, v = {x = 1, y = 2, z = 3}, face_angle = 'left', sway_f = {1, 1, 1}}");
  particle b;
  // The nines make sure the zeros checked below were written by the read. The radius likewise
  // drops from its starting 1 to 0, and the text 'left' reads as 0.
  b.v = {{9, 9, 9}};
  b.sway_f = {{9, 9, 9}};
  game::read_particle(lua.L, b);
  lua_pop(lua.L, 1);
  EXPECT_EQ(b.p[0], 5);
  EXPECT_EQ(b.p[1], 0);
  EXPECT_EQ(b.v[0], 0);
  EXPECT_EQ(b.radius, 0);
  EXPECT_EQ(b.face_angle, 0);
  EXPECT_EQ(b.sway_f[2], 0);
  EXPECT_EQ(b.prev_p[0], 0);
}

}  // namespace
