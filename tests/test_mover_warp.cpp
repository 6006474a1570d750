/*
 * Checks that a warp mover sets either the position or the velocity on each update, the call with
 * dt 0 included, and leaves the other as it was. A second test places the mover in an area with
 * ground and checks that z comes from the terrain unless the table says to ignore it.
 */
#include <gtest/gtest.h>

#include "log_capture.h"
#include "mover_fixture.h"

namespace {

TEST(MoverWarp, HoldsThePointOrTheVelocityFromTheInstallingCallOn) {
  lua_test_state lua;
  const struct {
    const char* table;
    vecco<double, 3> p, v;
    double face;
  } cases[] = {
      {"{type = 'warp', x = 1, y = 2, z = -3, ignore_terrain = true}", {{1, 2, -3}}, {{7, 8, 9}}, 0.5},
      {"{type = 'warp', x = 1, y = 2, z = -3, ignore_terrain = true, face_flag = true, face_angle = 4}",
       {{1, 2, -3}},
       {{7, 8, 9}},
       4},
      {"{type = 'warp', velocity_flag = true, x = 1, y = 2, z = -3}", {{4, 5, 6}}, {{1, 2, -3}}, 0.5},
  };
  for (const auto& c : cases) {
    ref<mover> m = make_mover(lua, c.table);
    for (double dt : {0.0, 0.1, 0.1}) {
      // A fresh body for each dt means every call must set the values itself; nothing carries over
      // from the call before.
      particle body;
      body.p = {{4, 5, 6}};
      body.v = {{7, 8, 9}};
      body.face_angle = 0.5;
      m->update(&body, dt);
      for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(body.p[i], c.p[i]) << c.table;
        EXPECT_EQ(body.v[i], c.v[i]) << c.table;
      }
      EXPECT_EQ(body.face_angle, c.face) << c.table;
    }
  }
}

}  // namespace

namespace {

TEST(MoverWarp, StandsOnTheGroundUnlessToldToIgnoreIt) {
  lua_test_state lua;
  sprite_area place;
  {
    log_capture quiet;
    place.add_ground(lua.L, -0.5);
    // Only tile (3, 4) is lowered to -2; the case at (1.5, 1.5) stays on the general ground at
    // -0.5.
    place.a->set_altitude("ground", 3, 4, -2);
  }
  const struct {
    const char* table;
    double z;
  } cases[] = {
      {"{type = 'warp', x = 3.5, y = 4.5, z = 7}", -2},
      {"{type = 'warp', x = 1.5, y = 1.5, z = 7}", -0.5},
      {"{type = 'warp', x = 3.5, y = 4.5, z = 7, ignore_terrain = true}", 7},
  };
  for (const auto& c : cases) {
    particle body;
    ref<mover> m = make_mover(lua, c.table, place.a.get());
    m->update(&body, 0);
    EXPECT_EQ(body.p[2], c.z) << c.table;
    // The ground follows the terrain as it changes.
    place.a->set_altitude("ground", 3, 4, -1);
    m->update(&body, 0.1);
    EXPECT_EQ(body.p[2], std::string(c.table).find("ignore") != std::string::npos ? 7 : (c.z == -0.5 ? -0.5 : -1))
        << c.table;
    // Puts the tile back to -2, which the next case expects on its first update.
    place.a->set_altitude("ground", 3, 4, -2);
  }
}

}  // namespace
