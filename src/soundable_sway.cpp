/*
 * Runs its own sway simulation and turns the strength of the push into the volume of a sample.
 */
#include "soundable_sway.h"

#include "util/luahelp.h"

void soundable_sway::init(lua_State* L) {
  variation = luahelp::table_get_int(L, "variation", 0);
  sound_name = luahelp::table_get_string(L, "sound_name", "");
  volume_factor = luahelp::table_get_number(L, "volume_factor", 1);
  const int seed = luahelp::table_get_int(L, "seed", 1);
  sounding = false;
  sway.init(L, seed);
}

void soundable_sway::update(sstate* listener, double dt) {
  const double old_speed = sway.velocity[0];
  sway.update(source_particle.get(), dt);
  const double new_speed = sway.velocity[0];
  // After a push too weak to sound, each update tries again without waiting for a reversal.
  if (!(old_speed * new_speed < 0) && sounding) return;
  const double a = sway.acceleration.length() * volume_factor / 100;
  double volume = a;
  // With factor 1, an acceleration of 50 plays at 0.5; a value that is not a number stays silent.
  if (a > 1) {
    volume = 1;
  } else if (!(a > 0.025)) {
    sounding = false;
    return;
  }
  const std::string name = variant_name(sound_name, variation);
  const double rate = 1 + 0.1 * jitter.uniform();
  group_play(listener, "sway", name, rate, volume, 0.5);
  sounding = true;
}
