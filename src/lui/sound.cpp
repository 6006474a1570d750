/*
 * Reads a sound's settings from Lua and plays it by handing them to a newly allocated mixer voice.
 */
#include "lui/sound.h"

#include "aurex_mixer.h"
#include "util/loader.h"
#include "util/luahelp.h"

namespace lui {

void sound::lua_init(lua_State* L) {
  const std::string name = luahelp::table_get_string(L, "sample", "");
  if (loader_instance) sample = loader_instance->load_sample(name);
  rate = luahelp::table_get_number(L, "rate", 1);
  volume = luahelp::table_get_number(L, "volume", 0.1);
  pan = luahelp::table_get_number(L, "pan", 0.5);
}

void sound::play() {
  if (!mixer_instance) return;
  ref<aurex_voice> voice = mixer_instance->allocate_voice();
  if (!voice) return;
  // The voice gets its sample and parameters first; ready comes last.
  voice->set_sample(sample);
  voice->set_params(false, static_cast<float>(rate), static_cast<float>(volume), static_cast<float>(pan));
  voice->ready();
}

ref<sound> read_sound(lua_State* L, const std::string& key) {
  lua_getfield(L, -1, key.c_str());
  ref<sound> result;
  if (lua_istable(L, -1)) {
    result = ref<sound>(new sound);
    // lua_init reads the table on top of the stack, so it has to run before the pop below.
    result->lua_init(L);
  }
  lua_pop(L, 1);
  return result;
}

}  // namespace lui
