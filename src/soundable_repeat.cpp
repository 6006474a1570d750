/*
 * Counts down to each play, then scales the base rate, delay and volume and draws the next wait.
 * The counter, the remaining plays and the scaled values carry the state between updates.
 */
#include "soundable_repeat.h"

#include "util/luahelp.h"

void soundable_repeat::init(lua_State* L) {
  sound_name = luahelp::table_get_string(L, "sound_name", "");
  delay = luahelp::table_get_number(L, "delay", 0.25);
  rate = luahelp::table_get_number(L, "rate", 1);
  volume = luahelp::table_get_number(L, "volume", 1);
  delay_swing = luahelp::table_get_number(L, "delay_swing", 0);
  rate_swing = luahelp::table_get_number(L, "rate_swing", 0);
  volume_swing = luahelp::table_get_number(L, "volume_swing", 0);
  delay_mutate = luahelp::table_get_number(L, "delay_mutate", 1);
  rate_mutate = luahelp::table_get_number(L, "rate_mutate", 1);
  volume_mutate = luahelp::table_get_number(L, "volume_mutate", 1);
  set_count = luahelp::table_get_int(L, "set_count", 0);
  max_count = luahelp::table_get_int(L, "max_count", 0);
  limited = max_count > 0;
  remaining = max_count;
  // Drawn whether or not the script gives the first wait, so the stream
  // advances the same either way: a random part of one delay.
  const double first_delay = swing(delay, delay_swing);
  const double u = random.uniform();
  // A delay of 0.25 without swing and a draw of 0.5 give a first wait of 0.125.
  const float fallback = static_cast<float>(u) * static_cast<float>(first_delay);
  counter = luahelp::table_get_number(L, "init_counter", fallback);
}

void soundable_repeat::update(sstate* listener, double dt) {
  if (limited && remaining <= 0) return;
  counter -= dt;
  // At most one play happens per update, however long the frame was.
  if (counter >= 0) return;
  const std::string name = variant_name(sound_name, set_count);
  const double r = swing(rate, rate_swing);
  const double v = swing(volume, volume_swing);
  play(listener, name, r, v, 0.5);
  // The factors compound on the base values, not on the swung ones: delay 1 with factor 0.5
  // becomes 0.5, then 0.25. The delay changes before the counter is set, so the very next wait
  // already uses it.
  rate *= rate_mutate;
  delay *= delay_mutate;
  volume *= volume_mutate;
  // The overshoot below 0 is dropped.
  counter = swing(delay, delay_swing);
  if (limited) --remaining;
}

bool soundable_repeat::is_finished() { return limited && remaining == 0 && last_voice_free(); }
