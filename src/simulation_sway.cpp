/*
 * Moves a point that a sprite's particle pushes around and reports its speed and push to Lua. init
 * reads the settings and seeds the random stream, update looks the particle up by sprite name and
 * hands it to step, and step sums spring, push, noise and breeze into one force for sway_move.
 * Position, velocity, breeze and the timers carry over between steps, so each result depends on
 * the steps before it.
 */
#include "simulation_sway.h"

#include <cmath>

#include "area.h"
#include "swaysim.h"
#include "util/log.h"
#include "util/luahelp.h"
#include "world.h"

void simulation_sway::init(lua_State* L) {
  // The integer part; only its low 32 bits seed, so any number a script
  // gives is folded into that range first.
  const double seed = std::fmod(std::trunc(luahelp::table_get_number(L, "seed", 1)), 4294967296.0);
  // An infinite or NaN seed is NaN after fmod and becomes 0. The signed cast comes first because
  // converting a negative double straight to an unsigned type is undefined.
  random.seed(std::isnan(seed) ? 0 : static_cast<uint64_t>(static_cast<int64_t>(seed)));
  sprite_name = luahelp::table_get_string(L, "sprite_name", "");
  mass = luahelp::table_get_number(L, "mass", 1);
  snapback = luahelp::table_get_number(L, "snapback", 1);
  snapspeed = luahelp::table_get_number(L, "snapspeed", 100);
  dampening = luahelp::table_get_number(L, "dampening", 0.9);
  dampening_timer = 0;
  noise_factor = luahelp::table_get_number(L, "noise_factor", 0.1);
  breeze_factor = luahelp::table_get_number(L, "breeze_factor", 0);
  breeze = sway_initial_breeze(random, breeze_factor);
  breeze_timer = 0;
  max_speed = luahelp::table_get_number(L, "max_speed", 100);
  max_distance = luahelp::table_get_number(L, "max_distance", 0.5);
  position = luahelp::table_get_vec3(L, "position", {{0, 0, 0}});
  velocity = luahelp::table_get_vec3(L, "velocity", {{0, 0, 0}});
}

void simulation_sway::update(double dt) {
  if (!body && cur_world && cur_world->cur_area) {
    const ref<sprite> found = cur_world->cur_area->find_sprite(sprite_name);
    if (found) body = found->particle;
  }
  if (!body) {
    log_line('*', "simulation sway update fatal: no body particle for simulation");
    return;
  }
  step(*body, dt);
}

void simulation_sway::step(const particle& driver, double dt) {
  const vecco<double, 3> spring = sway_spring(position, snapspeed, snapback);
  sway_drift_breeze(random, breeze, breeze_timer, breeze_factor, dt);
  for (int i = 0; i < 3; ++i) acceleration[i] = driver.sway_f[i] / mass;

  vecco<double, 3> noise;
  noise[0] = 2 * random.uniform() - 1;
  noise[1] = 2 * random.uniform() - 1;
  noise[2] = 0;
  // A zero vector has no direction to scale. Otherwise the noise length follows the push: sway
  // force (3, 4, 0) over mass 2 has length 2.5, and a factor of 0.1 makes the noise 0.25 long.
  if (noise.length() == 0)
    noise = {{1, 0, 0}};
  else
    noise.set_length(acceleration.length() * noise_factor);

  vecco<double, 3> force;
  for (int i = 0; i < 3; ++i) force[i] = spring[i] + acceleration[i] + noise[i] + breeze[i];
  sway_move(position, velocity, force, dt, max_speed, max_distance, dampening, dampening_timer);
}

void simulation_sway::get_state(lua_State* L) {
  lua_newtable(L);
  luahelp::table_set_number(L, "velocity", velocity.length());
  // This is the body's push over mass from the last step; spring, noise and breeze are not part of
  // it.
  luahelp::table_set_number(L, "acceleration", acceleration.length());
}
