/*
 * Drives a swaying simulation whose parameters and start state come from a Lua table. Most tests
 * call step() with a local particle as the body, so the motion is tested without a world; the
 * later ones call update(), which has to find the body through the current world. Setting
 * noise_factor to 0 takes out the random part, which lets the expected numbers be worked out by
 * hand.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "log_capture.h"
#include "lua_test_state.h"
#include "mover_fixture.h"
#include "simulation_sway.h"
#include "util/rngen.h"
#include "world.h"

namespace {

ref<simulation> make_sway(lua_test_state& lua, const std::string& table) {
  lua.push(table);
  ref<simulation> s = generate_simulation("sway", lua.L);
  // The keys have been read by now, so the table can go, and the stack is left as it was found.
  lua_pop(lua.L, 1);
  return s;
}

// The cast is unchecked: it is valid just for a non-empty ref whose table had type 'sway'.
simulation_sway& as_sway(const ref<simulation>& s) { return static_cast<simulation_sway&>(*s); }

// The reported state as numbers.
void state(lua_test_state& lua, simulation& s, double& velocity, double& acceleration) {
  s.get_state(lua.L);
  lua_getfield(lua.L, -1, "velocity");
  // Velocity now lies on top, so the reported table has moved from -1 to -2.
  lua_getfield(lua.L, -2, "acceleration");
  velocity = lua_tonumber(lua.L, -2);
  acceleration = lua_tonumber(lua.L, -1);
  lua_pop(lua.L, 3);
}

TEST(SimulationSway, ReadsItsKeysAndDrawsTheBreezeFromItsSeed) {
  lua_test_state lua;
  ref<simulation> s = make_sway(lua,
                                "{type = 'sway', seed = 9.7, sprite_name = 'reed', mass = 3, breeze_factor = 0.4,"
                                " position_x = 0.1, velocity_y = -2, max_distance = 2}");
  const simulation_sway& sw = as_sway(s);
  EXPECT_EQ(sw.sprite_name, "reed");
  EXPECT_EQ(sw.mass, 3);
  // Keys absent from the table take defaults, here and for the dampening, noise and speed limit
  // below.
  EXPECT_EQ(sw.snapspeed, 100);
  EXPECT_EQ(sw.dampening, 0.9);
  EXPECT_EQ(sw.noise_factor, 0.1);
  EXPECT_EQ(sw.max_speed, 100);
  EXPECT_EQ(sw.max_distance, 2);
  EXPECT_EQ(sw.position[0], 0.1);
  EXPECT_EQ(sw.velocity[1], -2);
  EXPECT_NEAR(sw.breeze.length(), 0.4, 1e-12);
  // Creating the simulation does not look up the sprite; that waits for an update.
  EXPECT_FALSE(sw.body);

  // The breeze took the first three draws of the seed's integer part.
  rngen r;
  // 9.7 is cut to 9. The draws are spread from 0..1 to -1..1, scaled to length 1 and then
  // multiplied by the breeze_factor 0.4.
  r.seed(9);
  const double x = 2 * r.uniform() - 1, y = 2 * r.uniform() - 1, z = 2 * r.uniform() - 1;
  const double length = std::sqrt(x * x + y * y + z * z);
  EXPECT_NEAR(sw.breeze[0], x / length * 0.4, 1e-12);
  EXPECT_NEAR(sw.breeze[2], z / length * 0.4, 1e-12);
  // An equal next draw shows that exactly three were used up. One more or fewer would shift all
  // later noise.
  EXPECT_EQ(as_sway(s).random.uniform(), r.uniform());
}

TEST(SimulationSway, AStepUsesTheWholeFrameAndTheWholePush) {
  lua_test_state lua;
  particle body;
  body.sway_f = {{0.5, 0, 0}};
  ref<simulation> s = make_sway(lua, "{type = 'sway', noise_factor = 0, position_x = 0.1}");
  as_sway(s).step(body, 0.2);
  // Spring 100 (0.1)^2 back, push 0.5 on: -0.5 for 0.2 s, then damped twice.
  EXPECT_NEAR(as_sway(s).position[0], 0.08, 1e-12);
  // The move used the undamped velocity of -0.1: 0.1 - 0.1 * 0.2 = 0.08. Damping comes after it,
  // 0.9 twice, leaving -0.081.
  EXPECT_NEAR(as_sway(s).velocity[0], -0.1 * 0.81, 1e-12);
  EXPECT_EQ(as_sway(s).position[1], 0);

  // A push of 5 moves as 5, not cut to 2.
  body.sway_f = {{5, 0, 0}};
  ref<simulation> strong = make_sway(lua, "{type = 'sway', noise_factor = 0, dampening = 1}");
  as_sway(strong).step(body, 0.05);
  // 5 for 0.05 s gives 0.25, kept whole by a dampening of 1; a push cut to 2 would give 0.1.
  EXPECT_NEAR(as_sway(strong).velocity[0], 0.25, 1e-12);
}

TEST(SimulationSway, ReportsTheLengthsOfItsVelocityAndAcceleration) {
  lua_test_state lua;
  particle body;
  body.sway_f = {{2, 0, 0}};
  ref<simulation> s = make_sway(lua, "{type = 'sway', mass = 2, noise_factor = 0, dampening = 1}");
  as_sway(s).step(body, 0.1);
  double velocity, acceleration;
  state(lua, *s, velocity, acceleration);
  // Push 2 over mass 2 gives 1, and 0.1 s of that gives velocity 0.1. The start at position 0
  // keeps the spring out of it.
  EXPECT_EQ(acceleration, 1);
  EXPECT_NEAR(velocity, 0.1, 1e-12);
  EXPECT_EQ(lua_gettop(lua.L), 0);
}

TEST(SimulationSway, TheSpringAloneSwingsThroughZeroWithinTheLimit) {
  lua_test_state lua;
  particle body;
  ref<simulation> s =
      make_sway(lua, "{type = 'sway', noise_factor = 0, dampening = 1, position_x = 0.3, max_distance = 0.5}");
  bool crossed = false;
  for (int frame = 0; frame < 400; ++frame) {
    as_sway(s).step(body, 0.01);
    // Remembers a single frame below zero. With no push and no damping, only the spring can carry
    // the position across.
    crossed = crossed || as_sway(s).position[0] < 0;
    EXPECT_LE(as_sway(s).position.length(), 0.5);
  }
  EXPECT_TRUE(crossed);
}

TEST(SimulationSway, TheSameSeedAndFramesGiveTheSameMotion) {
  lua_test_state lua;
  const char* table = "{type = 'sway', seed = 4, breeze_factor = 0.3, noise_factor = 0.5}";
  // Each has its own generator. If they shared one, the alternating steps below would hand them
  // different draws.
  ref<simulation> a = make_sway(lua, table), b = make_sway(lua, table);
  particle body;
  for (int frame = 0; frame < 50; ++frame) {
    body.sway_f = {{std::sin(frame * 0.3), 0.5, 0}};
    as_sway(a).step(body, 0.033);
    as_sway(b).step(body, 0.033);
  }
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(as_sway(a).position[i], as_sway(b).position[i]);
    EXPECT_EQ(as_sway(a).velocity[i], as_sway(b).velocity[i]);
  }
  // Rules out an empty success, where two simulations that never moved would be equal too.
  EXPECT_GT(as_sway(a).position.length(), 0);
}

TEST(SimulationSway, WithoutABodyItLogsEveryFrameAndKeepsItsState) {
  lua_test_state lua;
  ref<simulation> s = make_sway(lua, "{type = 'sway', position_x = 0.2}");
  log_capture log;
  s->update(0.1);
  s->update(0.1);
  EXPECT_EQ(log.text(),
            "* simulation sway update fatal: no body particle for simulation\n"
            "* simulation sway update fatal: no body particle for simulation\n");
  // A step without a body is skipped entirely: even the spring does not act on the 0.2.
  EXPECT_EQ(as_sway(s).position[0], 0.2);
  EXPECT_EQ(as_sway(s).velocity[0], 0);
}

}  // namespace

namespace {

// A world whose current area is the given one, for as long as it lives.
class current_world {
 public:
  // Publishes the address of its own member, so the object must not be copied or moved, and has to
  // outlive the updates that use it.
  explicit current_world(const ref<area>& a) {
    cur_world = &world_;
    world_.areas.push_back(a);
    world_.cur_area = a;
  }
  // Resets to null, not to an earlier world, so two of these must not be nested.
  ~current_world() { cur_world = nullptr; }

 private:
  world world_;
};

TEST(SimulationSway, FindsItsSpriteInTheCurrentAreaOnceItExistsAndKeepsItsBody) {
  lua_test_state lua;
  sprite_area place;
  current_world here(place.a);
  ref<simulation> s = make_sway(lua, "{type = 'sway', sprite_name = 'reed', noise_factor = 0, position_x = 0.1}");
  {
    log_capture log;
    s->update(0.1);
    s->update(0.1);
    EXPECT_EQ(log.text(),
              "* simulation sway update fatal: no body particle for simulation\n"
              "* simulation sway update fatal: no body particle for simulation\n");
    EXPECT_EQ(as_sway(s).position[0], 0.1) << "the state from the keys waits";
  }
  // The sprite appears only after two failed updates, so the lookup has to be repeated until it
  // succeeds.
  particle& reed = place.add("reed", {{1, 1, 0}});
  reed.sway_f = {{0.5, 0, 0}};
  log_capture log;
  s->update(0.2);
  EXPECT_EQ(log.text(), "");
  // As one whole step of 0.2 (see AStepUsesTheWholeFrameAndTheWholePush).
  EXPECT_NEAR(as_sway(s).position[0], 0.08, 1e-12);
  // The body is held even after its sprite is gone.
  place.a->del_sprite(place.a->find_sprite("reed"));
  place.a->clean_sprites();
  s->update(0.1);
  EXPECT_EQ(log.text(), "");
  // Still reads the push of 0.5 through the held body. The spring is not part of this value,
  // although the position is no longer 0.
  EXPECT_EQ(as_sway(s).acceleration[0], 0.5);
}

}  // namespace
