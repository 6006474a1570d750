// Script API: sound and music. Soundables on sprites, the step-sound
// profiles, soundable groups, plain sounds on mixer voices, the mixer's rate
// and the song stack.
#include <lua.hpp>
#include <string>

#include "area.h"
#include "audio.h"
#include "aurex_mixer.h"
#include "aurex_music.h"
#include "folders.h"
#include "script_api.h"
#include "soundable.h"
#include "soundable_group.h"
#include "soundable_step.h"
#include "sprite.h"
#include "terrain.h"
#include "util/loader.h"
#include "util/log.h"
#include "world.h"

namespace game {

namespace {

// The live sprite of that name in the area found by name, or empty after
// one '*' line: prefix + "can't find area ``<area>''" or prefix + "can't
// find sprite ``<name>''" (prefix + "no current world" without a world).
ref<sprite> lookup_sprite(const std::string& prefix, const std::string& area_name, const std::string& name) {
  // lookup_area has already logged its own line when it comes back empty, so returning quietly
  // here keeps the promise of one line for each failure.
  const ref<area> a = lookup_area(prefix, "can't find area", area_name);
  if (!a) return ref<sprite>();
  ref<sprite> found = a->find_sprite(name);
  if (!found) log_line('*', prefix, "can't find sprite ``", name, "''");
  return found;
}

// A string argument whose default is not "".
std::string arg_string_or(lua_State* L, int index, const char* fallback) {
  // Only a missing argument or nil takes the fallback. An explicit "" goes through arg_string and
  // stays "", so a script can still pass an empty name on purpose.
  return lua_isnoneornil(L, index) ? std::string(fallback) : arg_string(L, index);
}

// The voice of that id in the pool, or empty after the mixer's own line and
// the handler's "script <handler> fatal: couldn't find voice".
ref<aurex_voice> lookup_voice(lua_State* L, const char* handler) {
  // Without a mixer the id is still read from the stack, and the caller gets the same empty voice
  // and the same log line as for an unknown id.
  const int id = arg_integer(L, 1);
  ref<aurex_voice> voice = mixer_instance ? mixer_instance->get_voice(id) : ref<aurex_voice>();
  if (!voice) log_line('*', "script ", handler, " fatal: couldn't find voice");
  return voice;
}

}  // namespace

int script_set_soundable(lua_State* L) {
  const std::string area_name = arg_string(L, 1), name = arg_string(L, 2);
  const ref<sprite> s = lookup_sprite("int game::script_set_soundable(lua_State*) fatal: ", area_name, name);
  if (!s) return 0;
  // The table is the last argument; without any the factory meets nil.
  if (lua_gettop(L) == 0) lua_pushnil(L);
  // The factory gets no index, so it works on what stands last on the stack. The sprite is looked
  // up first, which means that no soundable is built for a sprite that isn't there.
  const ref<soundable> made = generate_soundable(L);
  if (!made) {
    log_line('*', "script set soundable fatal: couldn't generate soundable");
    return 0;
  }
  // Reached only with a finished soundable: a table the factory turns down leaves the sprite with
  // the soundable it had.
  s->set_soundable(made);
  return 0;
}

int script_clear_soundable(lua_State* L) {
  const std::string area_name = arg_string(L, 1), name = arg_string(L, 2);
  const ref<sprite> s = lookup_sprite("int game::script_clear_soundable(lua_State*) fatal: ", area_name, name);
  // An empty ref is how a soundable is taken away; there is no separate call for it.
  if (s) s->set_soundable(ref<soundable>());
  return 0;
}

int script_is_soundable_finished(lua_State* L) {
  const std::string area_name = arg_string(L, 1), name = arg_string(L, 2);
  const ref<sprite> s = lookup_sprite("int game::script_is_soundable_finished(lua_State*) fatal: ", area_name, name);
  // No value is returned for an unknown sprite, which a script reads as nil. A plain false
  // therefore means that the sprite exists and its soundable isn't finished.
  if (!s) return 0;
  lua_pushboolean(L, s->is_soundable_finished());
  return 1;
}

int script_add_step_soundable_profile_layer(lua_State* L) {
  // Both names fall back to "none", and the numbers to rate 1, volume 0.25 and no swing. A call
  // without arguments thus adds a layer "none" to the profile "none" with these values.
  const std::string profile = arg_string_or(L, 1, "none"), layer = arg_string_or(L, 2, "none");
  const double rate = arg_number(L, 3, 1), rate_swing = arg_number(L, 4, 0);
  const double volume = arg_number(L, 5, 0.25), volume_swing = arg_number(L, 6, 0);
  soundable_step::add_profile_layer(profile, layer, rate, rate_swing, volume, volume_swing);
  return 0;
}

int script_set_step_soundable_profile(lua_State* L) {
  const std::string area_name = arg_string(L, 1), name = arg_string(L, 2), profile = arg_string(L, 3);
  const char* prefix = "script set step soundable profile fatal: ";
  world* w = current_world("set step soundable profile");
  if (!w) return 0;
  // Area and sprite are looked up one after the other, not through lookup_sprite, because this
  // handler words its log lines differently and names the area in the sprite's line too.
  const ref<area> a = w->find_area(area_name);
  if (!a) {
    log_line('*', prefix, "area ``", area_name, "'' not found");
    return 0;
  }
  const ref<sprite> s = a->find_sprite(name);
  if (!s) {
    log_line('*', prefix, "sprite ``", name, "'' not found on area ``", area_name, "''");
    return 0;
  }
  s->set_step_soundable_profile(profile);
  return 0;
}

int script_get_step_sample(lua_State* L) {
  const std::string area_name = arg_string(L, 1);
  const ref<area> a = lookup_area("script get step sample fatal: ", "couldn't load area", area_name);
  if (!a) return 0;
  const int x = arg_integer(L, 2), y = arg_integer(L, 3);
  arg_number(L, 4);  // z: read, so a bad kind is still refused, but the top terrain needs none
  // A place without terrain and a terrain without a step sample both end as nil. An unknown area
  // returned earlier with no value at all, after a log line.
  const ref<terrain> top = a->get_top_terrain(x, y);
  if (top && !top->step_sample.empty())
    lua_pushlstring(L, top->step_sample.data(), top->step_sample.size());
  else
    lua_pushnil(L);
  return 1;
}

int script_init_soundable_groups(lua_State*) {
  soundable_group::registry_init();
  return 0;
}

int script_add_soundable_group(lua_State* L) {
  const std::string name = arg_string(L, 1);
  // Left out, the limit is 1 voice and the gap 0.125; only the name has no default here.
  const int max_voices = arg_integer(L, 2, 1);
  const float min_gap = static_cast<float>(arg_number(L, 3, 0.125));
  soundable_group::registry_add(name, max_voices, min_gap);
  return 0;
}

int script_play_sound(lua_State* L) {
  const std::string name = arg_string(L, 1);
  const double rate = arg_number(L, 2), volume = arg_number(L, 3), pan = arg_number(L, 4);
  // Having no mixer and getting no voice from it look the same to the script: no id comes back and
  // nothing is logged here, unlike in script_raw_play_sound.
  ref<aurex_voice> voice = mixer_instance ? mixer_instance->allocate_voice() : ref<aurex_voice>();
  if (!voice) return 0;
  voice->init(name);
  voice->set_params(false, static_cast<float>(rate), static_cast<float>(volume), static_cast<float>(pan));
  voice->ready();
  // This id is the script's only handle on the sound. is_voice_done and stop_voice take it as
  // their first argument and find the voice again through lookup_voice.
  lua_pushnumber(L, voice->id);
  return 1;
}

int script_raw_play_sound(lua_State* L) {
  const std::string name = arg_string(L, 1);
  // With sound effects off the call ends before the sample is loaded, so a wrong name goes
  // unreported in that state.
  if (!use_sfx_flag) return 0;
  // The sample is loaded before a voice is asked for, so a name that can't be loaded never takes a
  // voice from the pool.
  const ref<sample> loaded = loader_instance ? loader_instance->load_sample(name) : ref<sample>();
  if (!loaded) {
    log_line('*', "script raw play sound fatal: could not load sample ``", name, "''");
    return 0;
  }
  ref<aurex_voice> voice = mixer_instance ? mixer_instance->allocate_voice() : ref<aurex_voice>();
  if (!voice) {
    log_line('*', "script raw play sound fatal: could not allocate voice");
    return 0;
  }
  voice->set_sample(loaded);
  // In the order script_play_sound uses, these are rate 1, volume 0.25 and pan 0.5. The script
  // can't change them here and gets no id back.
  voice->set_params(false, 1.0f, 0.25f, 0.5f);
  voice->ready();
  return 0;
}

int script_is_voice_done(lua_State* L) {
  const ref<aurex_voice> voice = lookup_voice(L, "is voice done");
  if (!voice) return 0;
  lua_pushboolean(L, voice->is_free());
  return 1;
}

int script_stop_voice(lua_State* L) {
  const ref<aurex_voice> voice = lookup_voice(L, "stop voice");
  if (voice) voice->stop();
  return 0;
}

int script_set_mixer_sample_rate(lua_State* L) {
  const float factor = static_cast<float>(arg_number(L, 1));
  if (mixer_instance) mixer_instance->set_sample_rate(factor);
  return 0;
}

int script_push_song(lua_State* L) {
  std::string name = arg_string(L, 1);
  const double loop_start = arg_number(L, 2), loop_end = arg_number(L, 3);
  // Only a real name gets the music folder in front. An empty one must reach push_song still
  // empty; with the prefix added it would turn into the path of the folder itself.
  if (!name.empty()) name = get_music_prefix() + name;
  if (music_instance) music_instance->push_song(name, loop_start, loop_end);
  return 0;
}

int script_pop_song(lua_State*) {
  if (music_instance) music_instance->pop_song();
  return 0;
}

int script_clear_songs(lua_State*) {
  if (music_instance) music_instance->clear_songs();
  return 0;
}

int script_set_music_mute(lua_State* L) {
  // Only the boolean true mutes; 1 or "yes" do not.
  const bool mute = lua_type(L, 1) == LUA_TBOOLEAN && lua_toboolean(L, 1);
  if (music_instance) music_instance->set_mute(mute);
  return 0;
}

void register_script_api_sound(lua_State* L) {
  // The pair of null pointers at the end marks where the list stops, so new handlers have to go
  // above it.
  static const luaL_Reg functions[] = {
      {"set_soundable", script_set_soundable},
      {"clear_soundable", script_clear_soundable},
      {"is_soundable_finished", script_is_soundable_finished},
      {"add_step_soundable_profile_layer", script_add_step_soundable_profile_layer},
      {"set_step_soundable_profile", script_set_step_soundable_profile},
      {"get_step_sample", script_get_step_sample},
      {"init_soundable_groups", script_init_soundable_groups},
      {"add_soundable_group", script_add_soundable_group},
      {"play_sound", script_play_sound},
      {"raw_play_sound", script_raw_play_sound},
      {"is_voice_done", script_is_voice_done},
      {"stop_voice", script_stop_voice},
      {"set_mixer_sample_rate", script_set_mixer_sample_rate},
      {"push_song", script_push_song},
      {"pop_song", script_pop_song},
      {"clear_songs", script_clear_songs},
      {"set_music_mute", script_set_music_mute},
      {nullptr, nullptr},
  };
  register_globals(L, functions);
}

}  // namespace game
