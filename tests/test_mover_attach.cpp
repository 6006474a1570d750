/*
 * Pins a body to a leader: its position is the leader's plus an offset turned by the leader's
 * heading, and its velocity is the leader's. The first test hands the leader to attach() directly,
 * while the second goes through update(), which finds the leader by name in the area.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "mover_attach.h"
#include "mover_fixture.h"

namespace {

TEST(MoverAttach, SitsAtTheOffsetInTheLeadersFrameAndCopiesItsMotion) {
  lua_test_state lua;
  particle leader;
  leader.p = {{2, 3, -1}};
  leader.v = {{0.5, 0.25, -2}};
  leader.face_angle = M_PI / 2;
  // The leader faces +y, so an offset of 1 along x gives y = 4, and one along y gives x = 1.
  // angle_delta turns the offset too: in the second row pi/2 + pi/2 = pi points it to -x, hence
  // (1, 3).
  const struct {
    const char* table;
    vecco<double, 3> p;
    double face;
    bool sway;
  } cases[] = {
      {"{type = 'attach', offset_x = 1}", {{2, 4, -1}}, M_PI / 2, false},
      {"{type = 'attach', offset_x = 1, offset_z = -2, angle_delta = math.pi / 2}", {{1, 3, -3}}, M_PI, false},
      {"{type = 'attach', offset_y = 1, disable_facing = true, attach_sway_flag = true}", {{1, 3, -1}}, 0.3, true},
  };
  for (const auto& c : cases) {
    particle body;
    body.face_angle = 0.3;
    // 9 is a marker that must survive unless attach_sway_flag is set.
    body.sway_f = {{9, 9, 9}};
    ref<mover> m = make_mover(lua, c.table);
    static_cast<mover_attach&>(*m).attach(&body, leader);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(body.p[i], c.p[i], 1e-12) << c.table;
      EXPECT_EQ(body.v[i], leader.v[i]) << c.table;
      EXPECT_EQ(body.sway_f[i], c.sway ? leader.v[i] : 9) << c.table;
    }
    EXPECT_NEAR(body.face_angle, c.face, 1e-12) << c.table;
  }
}

}  // namespace

namespace {

TEST(MoverAttach, FollowsItsLeaderFromTheInstallingCallOn) {
  lua_test_state lua;
  sprite_area place;
  particle body;
  body.p = {{9, 9, 9}};
  ref<mover> m = make_mover(lua, "{type = 'attach', attach_sprite = 'cart', offset_x = -1}", place.a.get());
  m->update(&body, 0);
  EXPECT_EQ(body.p[0], 9) << "no leader: untouched";
  particle& cart = place.add("cart", {{2, 2, 0}});
  cart.face_angle = M_PI;
  // A frame of length 0 already places the body. The cart faces -x, so an offset of -1 lies at x =
  // 2 + 1 = 3.
  m->update(&body, 0);
  EXPECT_NEAR(body.p[0], 3, 1e-12);
  EXPECT_NEAR(body.p[1], 2, 1e-12);
  EXPECT_EQ(body.face_angle, M_PI);
}

}  // namespace
