#include <gtest/gtest.h>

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
