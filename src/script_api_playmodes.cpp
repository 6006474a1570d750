// Script API: the play mode, the explore camera, screen transitions, the
// lens effects over the explore and story views, the automaps, and the keys
// held down.
#include <lua.hpp>
#include <string>

#include "area.h"
#include "automap.h"
#include "game.h"
#include "keys.h"
#include "lenseffect.h"
#include "play.h"
#include "play_explore.h"
#include "play_story.h"
#include "playcontroller.h"
#include "script_api.h"
#include "trans.h"
#include "util/log.h"
#include "world.h"

namespace game {

namespace {

// The explore mode, or null after a '*' line: scripts run before the first
// reset makes the modes.
play_explore* explore(const char* handler) {
  // Looked up afresh on each call and not cached, so a handler sees the mode as it is at that
  // moment.
  play_explore* mode = get_explore_mode();
  if (!mode) log_line('*', "script ", handler, " fatal: no explore mode");
  return mode;
}

// The counterpart of explore() for the story mode: a handler that gets null has already been
// logged for and just skips its work.
play_story* story(const char* handler) {
  play_story* mode = get_story_mode();
  if (!mode) log_line('*', "script ", handler, " fatal: no story mode");
  return mode;
}

}  // namespace

int script_set_playmode(lua_State* L) {
  const std::string name = arg_string(L, 1);
  // playmode_none is what an unknown name maps to, so it doubles as the error value here.
  const int id = playmode_from_name(name);
  // The loop needs a current mode: an unknown name must not close this one.
  if (id == playmode_none) {
    log_line('*', "script set playmode fatal: unknown play mode ``", name, "''");
    return 0;
  }
  switch_playmode(id);
  return 0;
}

int script_set_cur_track(lua_State* L) {
  const std::string name = arg_string(L, 1);
  play_explore* mode = explore("set cur track");
  if (!mode) return 0;
  // Only the current area is searched. With no world or no area the ref stays empty, and the
  // script gets the same log line as for an unknown sprite.
  const ref<sprite> s = cur_world && cur_world->cur_area ? cur_world->cur_area->find_sprite(name) : ref<sprite>();
  if (!s) {
    log_line('*', "script set cur track fatal: couldn't find sprite ``", name, "''");
    return 0;
  }
  mode->camera.track(s);
  return 0;
}

int script_clear_cur_track(lua_State*) {
  // The pointer is declared inside the condition, so the body runs only with a mode; explore() has
  // already logged the other case.
  if (play_explore* mode = explore("clear cur track")) mode->camera.untrack();
  return 0;
}

int script_warp_camera(lua_State*) {
  if (play_explore* mode = explore("warp camera")) mode->warp_camera();
  return 0;
}

int script_set_camera_shaking(lua_State* L) {
  // The third component is fixed at 0, so the shake has no z part. Arguments 1 and 2 are the x and
  // y amplitudes, 3 and 4 the matching frequencies.
  const vecco<double, 3> amplitude{{arg_number(L, 1), arg_number(L, 2), 0}};
  const vecco<double, 3> frequency{{arg_number(L, 3), arg_number(L, 4), 0}};
  if (play_explore* mode = explore("set camera shaking")) mode->camera.set_shake(amplitude, frequency);
  return 0;
}

int script_get_camera_center(lua_State* L) {
  play_explore* mode = explore("get camera center");
  if (!mode) return 0;
  const vecco<double, 3> eye = mode->camera.eye_position();
  // Returned as three separate values, not a table, so a script writes local x, y, z =
  // get_camera_center().
  for (int i = 0; i < 3; ++i) lua_pushnumber(L, eye[i]);
  return 3;
}

int script_add_lenseffect(lua_State* L) {
  const std::string name = arg_string(L, 1);
  play_explore* mode = explore("add lenseffect");
  if (!mode) return 0;
  // A table that fails to build removes the name.
  mode->add_lenseffect(name, generate_lenseffect(L));
  return 0;
}

int script_del_lenseffect(lua_State* L) {
  const std::string name = arg_string(L, 1);
  // An empty ref under a name is how an effect is removed, the same path add_lenseffect takes when
  // its table fails to build.
  if (play_explore* mode = explore("del lenseffect")) mode->add_lenseffect(name, ref<lenseffect>());
  return 0;
}

int script_has_lenseffect(lua_State* L) {
  const std::string name = arg_string(L, 1);
  play_explore* mode = explore("has lenseffect");
  // With no explore mode this still returns a boolean, false, after the log line.
  lua_pushboolean(L, mode && mode->has_lenseffect(name));
  return 1;
}

int script_add_story_lenseffect(lua_State* L) {
  // The story view has one effect and no names, so a new one replaces the old. The table is only
  // read once the mode is known to exist.
  if (play_story* mode = story("add story lenseffect")) mode->lenseffect = generate_lenseffect(L);
  return 0;
}

int script_del_story_lenseffect(lua_State*) {
  if (play_story* mode = story("del story lenseffect")) mode->lenseffect.release();
  return 0;
}

int script_set_story_show_sky_flag(lua_State* L) {
  const bool flag = arg_bool(L, 1);
  if (play_story* mode = story("set story show sky flag")) mode->show_sky_flag = flag;
  return 0;
}

int script_set_trans(lua_State* L) {
  world* w = current_world("set trans");
  // Tested before generate_trans runs, so no transition is built when there is no world to take
  // it.
  if (!w) return 0;
  // A table that fails to build leaves the world without a transition.
  w->set_trans(generate_trans(L));
  return 0;
}

int script_is_trans(lua_State* L) {
  world* w = current_world("is trans");
  // No world counts as no transition, so a script waiting for one to end isn't held up.
  lua_pushboolean(L, w && w->is_trans());
  return 1;
}

int script_get_automap_fill(lua_State* L) {
  const ref<area> a =
      lookup_area("int game::script_get_automap_fill(lua_State*) fatal: ", "can't find area", arg_string(L, 1));
  if (!a) return 0;
  const vecco<int, 2> start{{arg_integer(L, 2), arg_integer(L, 3)}};
  const double altitude = arg_number(L, 4);
  const std::string rep = arg_string(L, 5);
  // A scratch map for this call only: the explore mode's own automapper isn't touched. What was
  // filled before comes in as `rep` and goes back out as the returned string, so a script can pass
  // each result into the next call to add to it.
  automap map;
  // The order matters: the map takes the area's size first, then the earlier state, and the fill
  // is added on top of that.
  map.init(a->size);
  // An empty rep means starting from the freshly sized map.
  if (!rep.empty()) map.init_from_rep(rep);
  map.fill_from_area(a, start, altitude);
  const std::string filled = map.get_rep();
  lua_pushlstring(L, filled.data(), filled.size());
  return 1;
}

int script_set_automapper(lua_State* L) {
  const double altitude = arg_number(L, 1);
  const std::string rep = arg_string(L, 2);
  play_explore* mode = explore("set automapper");
  // current_world is called only to check and log that a world exists; its result isn't used
  // further.
  if (mode && current_world("set automapper")) mode->set_automapper(rep, altitude);
  return 0;
}

int script_get_automapper_rep(lua_State* L) {
  play_explore* mode = explore("get automapper rep");
  // Without a mode the script gets an empty string, not nil, which get_automap_fill accepts as a
  // fresh start.
  const std::string rep = mode ? mode->get_automapper_rep() : std::string();
  lua_pushlstring(L, rep.data(), rep.size());
  return 1;
}

int script_get_key_state(lua_State* L) {
  const int32_t scancode = get_sdl_key_from_key_name(arg_string(L, 1));
  // A negative scancode stands for a key name that isn't known. It is tested first, so is_key_down
  // never sees it, and the script simply reads false.
  lua_pushboolean(L, scancode >= 0 && playcontroller_instance && playcontroller_instance->is_key_down(scancode));
  return 1;
}

void register_script_api_playmodes(lua_State* L) {
  // Closed by the null pair, since register_globals receives no length.
  static const luaL_Reg functions[] = {
      {"set_playmode", script_set_playmode},
      {"set_cur_track", script_set_cur_track},
      {"clear_cur_track", script_clear_cur_track},
      {"warp_camera", script_warp_camera},
      {"set_camera_shaking", script_set_camera_shaking},
      {"add_lenseffect", script_add_lenseffect},
      {"del_lenseffect", script_del_lenseffect},
      {"has_lenseffect", script_has_lenseffect},
      {"get_camera_center", script_get_camera_center},
      {"set_trans", script_set_trans},
      {"is_trans", script_is_trans},
      {"add_story_lenseffect", script_add_story_lenseffect},
      {"del_story_lenseffect", script_del_story_lenseffect},
      {"set_story_show_sky_flag", script_set_story_show_sky_flag},
      {"get_automap_fill", script_get_automap_fill},
      {"set_automapper", script_set_automapper},
      {"get_automapper_rep", script_get_automapper_rep},
      {"get_key_state", script_get_key_state},
      {nullptr, nullptr},
  };
  register_globals(L, functions);
}

}  // namespace game
