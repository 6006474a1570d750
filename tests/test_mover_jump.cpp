/*
 * Checks a vertical jump with z growing downwards, so upward speeds are negative: the mover
 * launches the body, lets gravity pull it back and ends in the landed phase.
 */
#include <gtest/gtest.h>

#include "mover_fixture.h"
#include "mover_jump.h"

namespace {

TEST(MoverJump, StartsOnTheInstallingCallAndLandsOnItsBase) {
  lua_test_state lua;
  particle body;
  body.p = {{3, 4, -2}};
  ref<mover> m = make_mover(lua, "{type = 'jump'}");
  m->update(&body, 0);
  EXPECT_EQ(body.v[2], -5);
  EXPECT_EQ(body.p[2], -2);

  double flight = 0;
  double highest = body.p[2];
  // The limit of 1 s ends the loop if the body never lands; the flight should take 10 / 150 =
  // 0.067 s.
  while (static_cast<mover_jump&>(*m).phase != mover_jump::landed && flight < 1) {
    m->update(&body, 0.001);
    flight += 0.001;
    highest = std::min(highest, body.p[2]);
  }
  EXPECT_NEAR(flight, 2 * 5 / 150.0, 0.002);
  EXPECT_EQ(body.p[2], -2);
  EXPECT_EQ(body.v[2], 0);
  EXPECT_NEAR(highest, -2 - 25 / 300.0, 0.005);  // v^2 / 2g above the base
  EXPECT_EQ(body.p[0], 3);

  // Landed for good.
  body.v[2] = 1;
  // The planted speed must survive, since a landed mover leaves the body alone.
  m->update(&body, 0.1);
  EXPECT_EQ(body.p[2], -2);
  EXPECT_EQ(body.v[2], 1);
}

TEST(MoverJump, WithoutAJumpSpeedItNeverLands) {
  lua_test_state lua;
  particle body;
  ref<mover> m = make_mover(lua, "{type = 'jump', jump_speed = 0, gravity = 10}");
  run_mover(m, body, 100, 0.01);
  EXPECT_EQ(static_cast<mover_jump&>(*m).phase, mover_jump::in_the_air);
  // One second at gravity 10 gives speed 10 and a fall of about 5, well past the starting height.
  EXPECT_NEAR(body.v[2], 10, 1e-9);
  EXPECT_GT(body.p[2], 4.9);
}

}  // namespace
