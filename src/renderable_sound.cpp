#include "renderable_sound.h"

#include "aurex_mixer.h"
#include "particle.h"
#include "terrain.h"
#include "util/loader.h"
#include "util/log.h"
#include "util/luahelp.h"
#include "world.h"

void renderable_sound::lua_init(lua_State* L) {
  const std::string name = luahelp::table_get_string(L, "base_sample", "");
  if (!name.empty()) {
    sample = loader_instance->load_sample(name);
    if (!sample) {
      log_line('*', "renderable sound lua init fatal: couldn't load sample ``", name, "''");
      return;
    }
  }
  rate = luahelp::table_get_number(L, "rate", 1);
  volume = luahelp::table_get_number(L, "volume", 1);
  pan = luahelp::table_get_number(L, "pan", 0);
  delay = luahelp::table_get_number(L, "delay", 0);
  swing_flag = luahelp::table_get_bool(L, "swing_flag", false);
  swing_rate_range = luahelp::table_get_number(L, "swing_rate_range", 0);
  swing_volume_range = luahelp::table_get_number(L, "swing_volume_range", 0);
  swing_pan_range = luahelp::table_get_number(L, "swing_pan_range", 0);
  repeat_flag = luahelp::table_get_bool(L, "repeat_flag", false);
  repeat_counter = luahelp::table_get_number(L, "repeat_counter", 0);
  const double repeat_time = luahelp::table_get_number(L, "repeat_time", 1);
  repeat_rate = luahelp::table_get_number(L, "repeat_rate", 1 / repeat_time);
  terrain_step_flag = luahelp::table_get_bool(L, "terrain_step_flag", false);
  rng.seed(1000);  // every sound swings through the same sequence
}

void renderable_sound::update(particle* body, double dt) {
  if (delay > 0) {
    delay -= dt;
  } else if (repeat_flag) {
    repeat_counter += dt * repeat_rate;
    if (repeat_counter >= 1) {
      play(body);
      repeat_counter -= 1;  // a surplus carries over
    }
  } else if (!played) {
    play(body);
    played = true;
  }
}

void renderable_sound::play(particle* body) {
  if (terrain_step_flag) {
    if (!body) {
      log_line('*', "renderable sound play fatal: no body particle");
      return;
    }
    // No ground to step on without a current area: the step is silent.
    if (!cur_world || !cur_world->cur_area) return;
    const ref<terrain> ground = cur_world->cur_area->get_top_terrain(luahelp::truncate_to_int(body->p[0]),
                                                                     luahelp::truncate_to_int(body->p[1]));
    if (!ground) return;
    // A terrain without a step sample of its own keeps the one played last.
    if (!ground->step_sample.empty()) sample = loader_instance->load_sample(ground->step_sample);
  }
  if (!sample) return;
  // The held voice is used again while it still sounds, even when another
  // sound took it over meanwhile; otherwise a fresh one.
  if (!voice || voice->is_free()) voice = mixer_instance ? mixer_instance->allocate_voice() : ref<aurex_voice>();
  if (!voice) return;  // no voice free: this play is skipped
  voice->set_sample(sample);
  double r = rate, v = volume, n = pan;
  if (swing_flag) {
    r += (2 * rng.uniform() - 1) * swing_rate_range;
    v += (2 * rng.uniform() - 1) * swing_volume_range;
    n += (2 * rng.uniform() - 1) * swing_pan_range;
  }
  voice->set_params(false, static_cast<float>(r), static_cast<float>(v), static_cast<float>(n));
  voice->ready();
}
