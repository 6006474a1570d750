/*
 * Counts down a delay, starts one randomly varied sample and then ignores further updates.
 */
#include "soundable_once.h"

#include "util/luahelp.h"

void soundable_once::init(lua_State* L) {
  sound_name = luahelp::table_get_string(L, "sound_name", "");
  rate = luahelp::table_get_number(L, "rate", 1);
  volume = luahelp::table_get_number(L, "volume", 1);
  rate_swing = luahelp::table_get_number(L, "rate_swing", 0);
  volume_swing = luahelp::table_get_number(L, "volume_swing", 0);
  set_count = luahelp::table_get_int(L, "set_count", 0);
  pre_delay = luahelp::table_get_number(L, "pre_delay", 0);
  played = false;
}

void soundable_once::update(sstate* listener, double dt) {
  if (played) return;
  if (pre_delay > 0) {
    // The update that uses up the delay still returns, so the sound starts on the next one.
    pre_delay -= dt;
    return;
  }
  // The draws come in this order: variant, rate, volume.
  const std::string name = variant_name(sound_name, set_count);
  const double r = swing(rate, rate_swing);
  const double v = swing(volume, volume_swing);
  play(listener, name, r, v, 0.5);
  // Set even when no voice was free, so the sound is not tried again.
  played = true;
}

bool soundable_once::is_finished() { return played && last_voice_free(); }
