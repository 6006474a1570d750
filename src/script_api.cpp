/*
 * Puts the game's functions into a Lua state and gives the handlers behind them their shared
 * argument readers and lookups. Registration adds the globals of each API area first and includes
 * the library scripts last, so those scripts find the API in place while they load. A handler
 * reads its arguments through the arg_ functions, then asks for its world or area; these lookups
 * go through the shared cur_world, log one line on failure and return an empty result that the
 * handler tests before going on.
 */
#include "script_api.h"

#include "game.h"
#include "util/log.h"
#include "util/luahelp.h"
#include "world.h"

namespace game {

void register_script_api(lua_State* L) {
  register_script_api_rn(L);
  register_script_api_log(L);
  register_script_api_files(L);
  register_script_api_reset(L);
  register_script_api_daytime(L);
  register_script_api_world(L);
  register_script_api_places(L);
  register_script_api_sprites(L);
  register_script_api_blockgrid(L);
  register_script_api_sound(L);
  register_script_api_terrain(L);
  register_script_api_paths(L);
  register_script_api_playmodes(L);

  // The setfield pops the new table and the last pop the globals table, so the stack ends at its
  // old height.
  lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
  lua_newtable(L);
  lua_setfield(L, -2, "LIB");
  lua_pop(L, 1);

  for (const char* name : library_scripts) include_lib(L, name);
}

void register_globals(lua_State* L, const luaL_Reg* functions) {
  for (; functions->name; ++functions) {
    lua_pushcclosure(L, functions->func, 0);
    lua_setglobal(L, functions->name);
  }
}

std::string arg_string(lua_State* L, int index) {
  size_t length = 0;
  // The length comes from Lua, so text with zero bytes inside is kept whole.
  const char* text = luaL_optlstring(L, index, "", &length);
  return std::string(text, length);
}

double arg_number(lua_State* L, int index, double fallback) { return luaL_optnumber(L, index, fallback); }

int arg_integer(lua_State* L, int index, int fallback) {
  // Truncation goes toward zero both ways: 2.9 gives 2 and -2.9 gives -2.
  return luahelp::truncate_to_int(luaL_optnumber(L, index, fallback));
}

bool arg_bool(lua_State* L, int index) { return lua_toboolean(L, index) != 0; }

world* current_world(const char* handler) {
  if (!cur_world) log_line('*', "script ", handler, " fatal: no current world");
  return cur_world;
}

ref<area> lookup_area(const std::string& prefix, const char* missing, const std::string& name) {
  if (!cur_world) {
    log_line('*', prefix, "no current world");
    return ref<area>();
  }
  ref<area> found = cur_world->find_area(name);
  if (!found) log_line('*', prefix, missing, " ``", name, "''");
  return found;
}

ref<area> lookup_cur_area(const std::string& prefix) {
  if (!cur_world) {
    log_line('*', prefix, "no current world");
    return ref<area>();
  }
  if (!cur_world->cur_area) log_line('*', prefix, "no current area");
  return cur_world->cur_area;
}
}  // namespace game
