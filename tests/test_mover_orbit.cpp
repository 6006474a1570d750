/*
 * Checks the mover that leads a body around a centre. It keeps its own angle, radius and altitude,
 * which advance each frame and give a desired point on the circle; the body's velocity is only a
 * weighted part of what would reach that point. So the tests check the mover's state tightly and
 * the body's distance from the centre loosely.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "log_capture.h"
#include "mover_fixture.h"
#include "mover_orbit.h"
#include "util/periodic.h"

namespace {

TEST(MoverOrbit, EasesItsRadiusAndHeightWhileCircling) {
  lua_test_state lua;
  // Started 3 (or 8) from the centre: the radius moves 2.5 a second to 5,
  // and the height 1 a second to the absolute base, whatever the centre's z.
  const struct { double x, z, radius_step, height_step; } cases[] = {{13, -4, 0.25, 0.1}, {18, 2, -0.25, -0.1}};
  for (const auto& c : cases) {
    particle body;
    body.p = {{c.x, 10, c.z}};
    // The table is a fixed string, so the centre's z reaches it through a Lua global, which must
    // be set before make_mover runs the table.
    lua_pushnumber(lua.L, c.z);
    lua_setglobal(lua.L, "start_z");
    ref<mover> m = make_mover(lua, "{type = 'orbit', center_x = 10, center_y = 10, center_z = start_z}");
    auto& orbit = static_cast<mover_orbit&>(*m);
    m->update(&body, 0);
    EXPECT_FALSE(orbit.started);
    const double dt = 0.1;
    const double radius0 = c.x - 10;
    // 40 frames cover both approaches: the radius needs 8 frames from 3 or 12 from 8, the height
    // 30 either way. After that both must hold their goal without overshooting.
    for (int frame = 1; frame <= 40; ++frame) {
      m->update(&body, dt);
      const double radius = radius0 + c.radius_step * frame, height = c.z + c.height_step * frame;
      EXPECT_NEAR(orbit.radius, c.radius_step > 0 ? std::min(radius, 5.0) : std::max(radius, 5.0), 1e-9) << frame;
      EXPECT_NEAR(orbit.altitude, c.height_step > 0 ? std::min(height, -1.0) : std::max(height, -1.0), 1e-9) << frame;
      EXPECT_NEAR(orbit.theta, std::fmod(M_PI / 2 * dt * frame, 2 * M_PI), 1e-9) << frame;
    }
    // Long after, the body flies the circle of radius 5 at height -1. (Long
    // frames give the desired velocity little weight, and the body swings wide.)
    for (int frame = 0; frame < 2000; ++frame) m->update(&body, 0.02);
    const double r = std::hypot(body.p[0] - 10, body.p[1] - 10);
    EXPECT_NEAR(r, 5, 0.1);
    EXPECT_NEAR(body.p[2], -1, 1e-6);
  }
}

TEST(MoverOrbit, OneFrameFollowsTheFormulas) {
  lua_test_state lua;
  const double dt = 0.05;
  const double w = static_cast<float>(std::pow(0.5, 2));
  for (bool face_center : {false, true}) {
    particle body;
    // The body starts on the default circle, at radius 5 and height -1, so nothing needs easing
    // and only the turn of pi/2 * 0.05 moves the desired point.
    body.p = {{5, 0, -1}};
    body.face_angle = 1;
    ref<mover> m = make_mover(lua, face_center ? "{type = 'orbit', face_center_flag = true}" : "{type = 'orbit'}");
    m->update(&body, dt);
    const double theta = M_PI / 2 * dt;
    const double qx = 5 * std::cos(theta), qy = 5 * std::sin(theta);
    const double dx = (qx - 5) / dt, dy = qy / dt;
    EXPECT_NEAR(body.v[0], w * dx, 1e-12);
    EXPECT_NEAR(body.v[1], w * dy, 1e-12);
    EXPECT_NEAR(body.v[2], 0, 1e-12);
    EXPECT_NEAR(body.p[0], 5 + w * dx * dt, 1e-12);
    // By default the goal is the direction of the desired velocity. With the flag it points to the
    // centre from the desired point, not from the body. Either way the heading is blended with the
    // same weight as the velocity, 0.5^2 = 0.25.
    const double heading = face_center ? std::atan2(-qy, -qx) : std::atan2(dy, dx);
    EXPECT_NEAR(body.face_angle, wrapped_lerp(1, heading, w, 2 * M_PI), 1e-12) << face_center;
  }
}

}  // namespace

namespace {

TEST(MoverOrbit, CirclesItsCentreSpriteWhileItExists) {
  lua_test_state lua;
  sprite_area place;
  particle body;
  body.p = {{25, 20, -1}};
  ref<mover> m = make_mover(lua, "{type = 'orbit', center_sprite = 'tower', center_x = 3, center_y = 3, center_z = -1}",
                            place.a.get());
  place.add("tower", {{20, 20, -1}});
  run_mover(m, body, 1, 0.02);
  // A radius of 5 proves that the tower is the centre: measured from the point (3, 3) it would
  // start near 27.8.
  EXPECT_NEAR(static_cast<mover_orbit&>(*m).radius, 5, 1e-12);
  for (int frame = 0; frame < 1000; ++frame) m->update(&body, 0.02);
  EXPECT_NEAR(std::hypot(body.p[0] - 20, body.p[1] - 20), 5, 0.1);
  // Without its sprite it circles the centre point.
  {
    log_capture quiet;
    place.a->del_sprite(place.a->find_sprite("tower"));
  }
  // The centre jumps from (20, 20) to (3, 3), about 24 away, so the body gets 40 s to cross over
  // and settle on the new circle.
  for (int frame = 0; frame < 2000; ++frame) m->update(&body, 0.02);
  EXPECT_NEAR(std::hypot(body.p[0] - 3, body.p[1] - 3), 5, 0.1);
}

}  // namespace
