/*
 * Checks that a spin mover adds its rate times dt to the facing and wraps the sum by whole turns,
 * keeping its sign, first in single steps and then over a long run.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "mover_fixture.h"

namespace {

TEST(MoverSpin, TurnsAtItsRateKeepingTheSignOfTheSum) {
  lua_test_state lua;
  const struct {
    const char* table;
    double start, dt, expect;
  } cases[] = {
      {"{type = 'spin', spin_rate = 2}", 1, 0.25, 1.5},
      {"{type = 'spin', spin_rate = 2}", 6, 0.25, std::fmod(6.5, 2 * M_PI)},
      {"{type = 'spin', spin_rate = -2}", 0, 0.25, -0.5},
      {"{type = 'spin', spin_rate = -2}", -6, 0.25, std::fmod(-6.5, 2 * M_PI)},
      {"{type = 'spin', spin_rate = 2}", 7, 0, std::fmod(7, 2 * M_PI)},  // acts on the installing call
      {"{type = 'spin'}", 1, 0.25, 1},
  };
  for (const auto& c : cases) {
    particle body;
    body.face_angle = c.start;
    // The wrap follows fmod: 6 + 2 * 0.25 = 6.5 becomes about 0.217, and -6.5 becomes about
    // -0.217, not a positive angle.
    make_mover(lua, c.table)->update(&body, c.dt);
    EXPECT_NEAR(body.face_angle, c.expect, 1e-12) << c.table << " from " << c.start;
  }
}

TEST(MoverSpin, ANegativeRateStaysWithinOneTurnBelowZero) {
  lua_test_state lua;
  particle body;
  ref<mover> m = make_mover(lua, "{type = 'spin', spin_rate = -3}");
  // The 500 steps add up to -105 radians, more than sixteen turns, so the wrap is crossed many
  // times.
  for (int i = 0; i < 500; ++i) {
    m->update(&body, 0.07);
    EXPECT_GT(body.face_angle, -2 * M_PI);
    EXPECT_LE(body.face_angle, 0);
  }
}

}  // namespace
