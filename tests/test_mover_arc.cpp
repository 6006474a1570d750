/*
 * Steps the mover built from a Lua table of type 'arc', which carries a body from its start to a
 * target along a straight line with a parabola added to z. The tests drive update() with fixed
 * frames and compare the body, and the mover's own progress t, with closed formulas. The casts to
 * mover_arc rely on the table's type being 'arc'.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "mover_arc.h"
#include "mover_fixture.h"

namespace {

// Expected weights go through float as well: 0.8^4 = 0.4096 can shift by about 1.5e-8 there, far
// more than the tolerance of 1e-12.
double single(double x) { return static_cast<float>(x); }

TEST(MoverArc, OneFrameFollowsTheFormulas) {
  lua_test_state lua;
  const double dt = 0.1;
  // From the origin to (5, 0, 0) at speed 1: t = 0.02 after one frame.
  const double t = 0.02, b = 1 - (2 * t - 1) * (2 * t - 1);
  // Each velocity is a weight times the path's offset over dt. With b = 1 - 0.96^2 = 0.0784, the
  // first row wants 0.1 / 0.1 = 1 along x and 3 * 0.0784 / 0.1 = 2.352 along z, both scaled by
  // 0.1^4 = 0.0001.
  const struct {
    const char* table;
    vecco<double, 3> v;
  } cases[] = {
      {"{type = 'arc', x = 5}", {{single(std::pow(0.1, 4)), 0, single(std::pow(0.1, 4)) * (3 * b) / dt}}},
      {"{type = 'arc', x = 5, height = -2, velocity_attenuation_alpha = 0.5, bounce_attenuation_alpha = 0.8}",
       {{single(std::pow(0.5, 4)), 0, single(std::pow(0.8, 4)) * (-2 * b) / dt}}},
  };
  for (const auto& c : cases) {
    particle body;
    ref<mover> m = make_mover(lua, c.table);
    m->update(&body, 0);
    EXPECT_FALSE(static_cast<mover_arc&>(*m).started) << "the installing call does nothing";
    m->update(&body, dt);
    EXPECT_NEAR(static_cast<mover_arc&>(*m).t, t, 1e-15);
    EXPECT_NEAR(static_cast<mover_arc&>(*m).rate, 0.2, 1e-15);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(body.v[i], c.v[i], 1e-12) << c.table << " v " << i;
      EXPECT_NEAR(body.p[i], c.v[i] * dt, 1e-12) << c.table << " p " << i;
    }
  }
}

TEST(MoverArc, TheDesiredHeightRisesByHeightAtTheMiddle) {
  lua_test_state lua;
  particle body;
  body.p = {{0, 0, 2}};
  // Weights of 1: the velocity is the desired one, so z lands on the path.
  ref<mover> m = make_mover(lua,
                            "{type = 'arc', x = 5, z = 2, height = -3,"
                            " velocity_attenuation_alpha = 1, bounce_attenuation_alpha = 1}");
  auto& arc = static_cast<mover_arc&>(*m);
  // t gains 0.1 / 5 = 0.02 a frame, so 25 frames give 0.5.
  for (int frame = 0; frame < 25; ++frame) m->update(&body, 0.1);
  EXPECT_NEAR(arc.t, 0.5, 1e-12);
  // The path lifts the straight line's z by 3 at the middle (z grows downwards).
  EXPECT_NEAR(body.p[2], -1, 1e-9);
  // 25 more frames would do; the others show that t is held at exactly 1 and the body rests on the
  // target.
  for (int frame = 0; frame < 200; ++frame) m->update(&body, 0.1);
  EXPECT_EQ(arc.t, 1);
  EXPECT_NEAR(body.p[0], 5, 1e-9);
  EXPECT_NEAR(body.p[2], 2, 1e-9);
}

TEST(MoverArc, ATargetAtTheStartIsReachedOnTheFirstFrame) {
  lua_test_state lua;
  // With no distance to cover, speed / distance is not finite, and at speed 0 it is 0 / 0. t must
  // still become 1 and no NaN may reach the position.
  for (const char* table : {"{type = 'arc', x = 1, y = 1, z = 1}", "{type = 'arc', x = 1, y = 1, z = 1, speed = 0}"}) {
    particle body;
    body.p = {{1, 1, 1}};
    ref<mover> m = make_mover(lua, table);
    m->update(&body, 0.1);
    EXPECT_EQ(static_cast<mover_arc&>(*m).t, 1) << table;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(body.p[i], 1) << table;
  }
}

}  // namespace
