#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "log_capture.h"
#include "mover_fixture.h"
#include "mover_line.h"

namespace {

// The blend weight of the default alpha 0.1 for a frame of 0.1 s.
const double w = static_cast<float>(1 - std::pow(0.9, 4));

TEST(MoverLine, OneFrameFollowsTheFormulas) {
  lua_test_state lua;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* table;
    vecco<double, 3> p0;
    double face0;
    vecco<double, 3> v, p;
    double face;
  } cases[] = {
      // Far target: the desired velocity is the speed towards it.
      {"{type = 'line', x = 10}", {{0, 0, 0}}, 0, {{w, 0, 0}}, {{0.1 * w, 0, 0}}, 0},
      // Scaled in all three components; the heading closes 8 dt of its gap.
      {"{type = 'line', y = 3, z = 4, speed = 10}",
       {{0, 0, 0}},
       0,
       {{0, 6 * w, 8 * w}},
       {{0, 0.6 * w, 0.8 * w}},
       0.8 * M_PI / 2},
      // Within reach: the rest of the way in one frame.
      {"{type = 'line', x = 1.05}", {{1, 0, 0}}, 0, {{0.5 * w, 0, 0}}, {{1 + 0.05 * w, 0, 0}}, 0},
      {"{type = 'line', direction_flag = true, x = -1, speed = 2}",
       {{5, 5, 5}},
       M_PI,
       {{-2 * w, 0, 0}},
       {{5 - 0.2 * w, 5, 5}},
       M_PI},
      // Gravity drives z by the line's own vertical speed; v z is blended as ever.
      {"{type = 'line', gravity = 10, vz = -2}", {{0, 0, 0}}, 0, {{0, 0, 0}}, {{0, 0, -0.1}}, 0},
      {"{type = 'line', x = 10, disable_turning = true}", {{0, 0, 0}}, 2, {{w, 0, 0}}, {{0.1 * w, 0, 0}}, 2},
      // A body that does not move keeps its heading.
      {"{type = 'line', x = 3, y = 4}", {{3, 4, 0}}, 2, {{0, 0, 0}}, {{3, 4, 0}}, 2},
      // A heading that is no number starts from 0 (half a turn away: either way round is short).
      {"{type = 'line', x = -10}", {{0, 0, 0}}, nan, {{-w, 0, 0}}, {{-0.1 * w, 0, 0}}, 2 * M_PI - 0.8 * M_PI},
  };
  for (const auto& c : cases) {
    particle body;
    body.p = c.p0;
    body.face_angle = c.face0;
    ref<mover> m = make_mover(lua, c.table);
    m->update(&body, 0);
    m->update(&body, 0.1);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(body.v[i], c.v[i], 1e-12) << c.table << " v " << i;
      EXPECT_NEAR(body.p[i], c.p[i], 1e-12) << c.table << " p " << i;
    }
    EXPECT_NEAR(body.face_angle, c.face, 1e-12) << c.table;
  }
}

TEST(MoverLine, TheInstallingCallDoesNothing) {
  lua_test_state lua;
  particle body;
  body.v = {{1, 1, 1}};
  make_mover(lua, "{type = 'line', x = 10, gravity = 5}")->update(&body, 0);
  EXPECT_EQ(body.p[0], 0);
  EXPECT_EQ(body.v[0], 1);
  EXPECT_EQ(body.face_angle, 0);
}

TEST(MoverLine, SpeedsUpSmoothlyNeverFasterThanItsSpeedAndSettles) {
  lua_test_state lua;
  particle body;
  ref<mover> m = make_mover(lua, "{type = 'line', x = 10, speed = 2}");
  double last_speed = 0;
  for (int frame = 0; frame < 40; ++frame) {
    m->update(&body, 0.05);
    EXPECT_LE(body.v.length(), 2 + 1e-12);
    EXPECT_GT(body.v.length(), last_speed);
    last_speed = body.v.length();
  }
  for (int frame = 0; frame < 400; ++frame) m->update(&body, 0.05);
  EXPECT_NEAR(body.p[0], 10, 1e-6);
  EXPECT_NEAR(body.v.length(), 0, 1e-5);
}

TEST(MoverLine, ADirectionNeverStops) {
  lua_test_state lua;
  particle body;
  ref<mover> m = make_mover(lua, "{type = 'line', direction_flag = true, y = 1, speed = 3}");
  run_mover(m, body, 200, 0.05);
  EXPECT_NEAR(body.v[1], 3, 1e-9);
  const double y = body.p[1];
  m->update(&body, 0.05);
  EXPECT_NEAR(body.p[1] - y, 0.15, 1e-9);
  EXPECT_NEAR(body.face_angle, M_PI / 2, 1e-12);
}

TEST(MoverLine, KeysDefault) {
  lua_test_state lua;
  ref<mover> m = make_mover(lua, "{type = 'line', speed = 4}");
  auto& line = static_cast<mover_line&>(*m);
  EXPECT_EQ(line.climb_rate, 8);
  EXPECT_EQ(line.velocity_attenuation_alpha, 0.1);
  EXPECT_FALSE(line.disable_altitude);
  EXPECT_EQ(line.gravity, 0);
}

}  // namespace

namespace {

// Tile column 5 rises 3 above the level ground (z grows downward).
class MoverLineGround : public testing::Test {
 protected:
  void SetUp() override {
    log_capture quiet;
    place.add_ground(lua.L, 0);
    for (int y = 0; y < 49; ++y) place.a->set_altitude("ground", 5, y, -3);
  }
  lua_test_state lua;
  sprite_area place;
};

TEST_F(MoverLineGround, RisingGroundStopsTheBodyButNotItsTurnOrVelocity) {
  for (bool disabled : {false, true}) {
    particle body;
    body.p = {{3.5, 0.5, 0}};
    body.face_angle = 1;
    ref<mover> m = make_mover(lua,
                              std::string("{type = 'line', x = 8.5, y = 0.5, speed = 2, disable_altitude = ") +
                                  (disabled ? "true}" : "false}"),
                              place.a.get());
    run_mover(m, body, 200, 0.05);
    if (disabled) {
      EXPECT_NEAR(body.p[0], 8.5, 1e-6) << "walks through without the ground check";
    } else {
      EXPECT_LT(body.p[0], 5) << "stops before the wall";
      EXPECT_GT(body.p[0], 4.5);
      EXPECT_GT(body.v[0], 1.9) << "still wants to go on";
      EXPECT_NEAR(body.face_angle, 0, 1e-12) << "still turns towards its motion";
    }
  }
}

TEST_F(MoverLineGround, AStepMayNotEndMoreThanTwoBelowTheGround) {
  const struct {
    vecco<double, 3> from;
    const char* direction;
    bool moves;
  } cases[] = {
      {{{1.5, 1.5, 1.9}}, "y = 1", true},
      {{{1.5, 1.5, 2.1}}, "y = 1", false},
      {{{1.5, 1.5, -5}}, "y = 1", true},     // high above the ground
      {{{1.5, 1.5, 2.02}}, "z = -1", true},  // rising out of too deep
      // Inside the wall (3 below its top): along it, or out over its edge.
      {{{5.5, 1.5, 0}}, "y = 1", false},
      {{{5.02, 1.5, 0}}, "x = -1", true},
  };
  for (const auto& c : cases) {
    particle body;
    body.p = c.from;
    ref<mover> m =
        make_mover(lua, std::string("{type = 'line', direction_flag = true, ") + c.direction + "}", place.a.get());
    run_mover(m, body, 5, 0.1);
    const bool moved = body.p[0] != c.from[0] || body.p[1] != c.from[1] || body.p[2] != c.from[2];
    EXPECT_EQ(moved, c.moves) << c.from[0] << " " << c.from[2] << " " << c.direction;
  }
}

}  // namespace
