/*
 * Checks how the drag mover changes a body's speed, by a constant slow_rate per second or by a
 * factor drag_alpha per update, and then moves the body with the speed that results.
 */
#include <gtest/gtest.h>

#include "mover_fixture.h"

namespace {

TEST(MoverDrag, ASlowRateBringsTheBodyToRest) {
  lua_test_state lua;
  particle body;
  body.v = {{0, 1, 0}};
  ref<mover> m = make_mover(lua, "{type = 'drag', slow_rate = 2}");
  m->update(&body, 0);
  EXPECT_EQ(body.v[1], 1);
  // Each frame takes off 2 * 0.125 = 0.25. The second 0 shows that the speed stops there and does
  // not turn negative.
  const double speeds[] = {0.75, 0.5, 0.25, 0, 0};
  double y = 0;
  for (double speed : speeds) {
    m->update(&body, 0.125);
    EXPECT_NEAR(body.v[1], speed, 1e-12);
    y += speed * 0.125;
    EXPECT_NEAR(body.p[1], y, 1e-12);
  }
  EXPECT_EQ(body.v[1], 0);
  EXPECT_EQ(body.v[0], 0);
}

TEST(MoverDrag, TheFactorActsOncePerUpdateWhateverTheFrame) {
  lua_test_state lua;
  ref<mover> m = make_mover(lua, "{type = 'drag', drag_alpha = 0.5}");
  for (double dt : {0.01, 0.5}) {
    particle body;
    body.v = {{-4, 0, 3}};
    m->update(&body, dt);
    EXPECT_DOUBLE_EQ(body.v[0], -2);
    EXPECT_DOUBLE_EQ(body.v[2], 1.5);
    EXPECT_DOUBLE_EQ(body.p[0], -2 * dt);
  }
}

TEST(MoverDrag, AResidualSpeedOfAStillBodyPointsAlongX) {
  lua_test_state lua;
  particle body;
  // A negative slow_rate adds speed: 0 + 1 * 0.5 = 0.5, which then moves the body by 0.5 * 0.5 =
  // 0.25.
  make_mover(lua, "{type = 'drag', slow_rate = -1}")->update(&body, 0.5);
  // A zero velocity has no direction to keep: the speed it gains lies along x.
  EXPECT_EQ(body.v[0], 0.5);
  EXPECT_EQ(body.v[1], 0);
  EXPECT_EQ(body.p[0], 0.25);
}

}  // namespace
