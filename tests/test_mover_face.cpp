#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "log_capture.h"
#include "mover_face.h"
#include "mover_fixture.h"

namespace {

TEST(MoverFace, TurnsTowardsItsTarget) {
  lua_test_state lua;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* table;
    double face0, dt, expect;
  } cases[] = {
      // Compass names, on the installing call with the warp.
      {"{type = 'face', direction = 'n', warp_flag = true}", 0, 0, 1.5 * M_PI},
      {"{type = 'face', direction = 'w', warp_flag = true}", 0, 0, M_PI},
      {"{type = 'face', direction = 's', warp_flag = true}", 0, 0, 0.5 * M_PI},
      {"{type = 'face', direction = 'e', warp_flag = true, angle = 0.25}", 1, 0, 0},
      // Turns of a circle when the direction is none of the four.
      {"{type = 'face', angle = 0.25, direction = 'north', warp_flag = true}", 0, 0, M_PI / 2},
      {"{type = 'face', angle = 0.25, angle_delta = 0.5, warp_flag = true}", 0, 0, M_PI / 2 + 0.5},
      // The turn closes turn_rate dt of the gap.
      {"{type = 'face', angle = 0.25}", 0, 0.1, 0.2 * M_PI / 2},
      // Within turn_rate dt it snaps, at most as well as below.
      {"{type = 'face', angle = 0.25, turn_rate = math.pi}", 0, 0.5, M_PI / 2},
      {"{type = 'face', angle = 0.25, turn_rate = math.pi}", 0, 0.6, M_PI / 2},
      // A heading that is no number jumps to the target.
      {"{type = 'face', angle = 0.25}", nan, 0.1, M_PI / 2},
      // A point to face; straight above it gives heading 0.
      {"{type = 'face', face_position_x = 4, face_position_y = 5, warp_flag = true}", 0, 0, std::atan2(4, 3)},
      {"{type = 'face', face_position_x = 1, face_position_y = 1, face_position_z = 9, warp_flag = true}", 2, 0, 0},
      // On the point itself it does not turn at all.
      {"{type = 'face', face_position_x = 1, face_position_y = 1, face_position_z = 1, warp_flag = true}", 2, 0, 2},
  };
  for (const auto& c : cases) {
    particle body;
    body.p = {{1, 1, 1}};
    body.face_angle = c.face0;
    make_mover(lua, c.table)->update(&body, c.dt);
    EXPECT_NEAR(body.face_angle, c.expect, 1e-12) << c.table;
  }
}

TEST(MoverFace, KeepsThePointsHeadingOnceThereAndApproachesItOverFrames) {
  lua_test_state lua;
  particle body;
  ref<mover> m = make_mover(lua, "{type = 'face', face_position_x = -5, face_position_y = 0, turn_rate = 4}");
  run_mover(m, body, 30, 0.05);
  EXPECT_NEAR(body.face_angle, M_PI, 1e-3);
  // Standing on the point, the kept heading stays as it was.
  body.p = {{-5, 0, 0}};
  const double before = body.face_angle;
  m->update(&body, 0.05);
  EXPECT_EQ(body.face_angle, before);
  EXPECT_NEAR(static_cast<mover_face&>(*m).target_heading, M_PI, 1e-12);
}

}  // namespace

namespace {

TEST(MoverFace, FacesASpriteOfItsAreaFoundAnewEachFrame) {
  lua_test_state lua;
  sprite_area place;
  particle body;
  body.p = {{1, 1, 0}};
  body.face_angle = 2;
  // The sprite wins over the point.
  ref<mover> m =
      make_mover(lua, "{type = 'face', sprite = 'bird', face_position_x = 1, face_position_y = 9, warp_flag = true}",
                 place.a.get());
  m->update(&body, 0);
  EXPECT_EQ(body.face_angle, 2) << "no sprite yet: no turn";
  particle& bird = place.add("bird", {{4, 5, 0}});
  m->update(&body, 0);
  EXPECT_NEAR(body.face_angle, std::atan2(4, 3), 1e-12);
  bird.p = {{1, -3, 0}};
  m->update(&body, 0);
  EXPECT_NEAR(body.face_angle, std::atan2(-4, 0), 1e-12);
  // A deleted sprite is gone at once.
  body.face_angle = 2;
  {
    log_capture quiet;
    place.a->del_sprite(place.a->find_sprite("bird"));
  }
  m->update(&body, 0);
  EXPECT_EQ(body.face_angle, 2);
}

}  // namespace
