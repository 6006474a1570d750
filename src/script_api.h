#pragma once
// The game API: the Lua globals that scripts call, registered one API area
// at a time, each area's handlers in its own script_api_<area>.cpp. Each
// handler is game::script_<global name>, a C function without upvalues.
#include <array>
#include <lua.hpp>
#include <string>

#include "util/ref.h"

class area;
class world;

namespace game {

// The script library, included from "game/lib/" in this order.
inline constexpr std::array<const char*, 9> library_scripts = {"std",   "rn",      "debug",  "class", "matrix",
                                                               "color", "memoize", "bitops", "crc32"};

// Registers the API's globals, sets LIB to a new table and includes the
// script library.
void register_script_api(lua_State* L);

// Sets each entry of the list (ended by a null name) as a global.
void register_globals(lua_State* L, const luaL_Reg* functions);

void register_script_api_rn(lua_State* L);
void register_script_api_log(lua_State* L);
void register_script_api_files(lua_State* L);
void register_script_api_reset(lua_State* L);
void register_script_api_daytime(lua_State* L);
void register_script_api_world(lua_State* L);
void register_script_api_places(lua_State* L);
void register_script_api_sprites(lua_State* L);
void register_script_api_blockgrid(lua_State* L);
void register_script_api_sound(lua_State* L);
void register_script_api_terrain(lua_State* L);
void register_script_api_paths(lua_State* L);
void register_script_api_playmodes(lua_State* L);

// Handler argument readers: an absent or nil argument gives the default; a
// value of an unconvertible kind raises Lua's argument error.
std::string arg_string(lua_State* L, int index);
double arg_number(lua_State* L, int index, double fallback = 0);
// A number truncated toward zero, saturated to 32 bits (NaN gives 0).
int arg_integer(lua_State* L, int index, int fallback = 0);
// Lua truth: absent, nil and false are false.
bool arg_bool(lua_State* L, int index);

// The world, or null after the '*' line "script <handler> fatal: no current world".
world* current_world(const char* handler);
// The open area of that name (closing ones included), or empty after one '*'
// line: `prefix` + "no current world" without a world, else `prefix` +
// `missing` + " ``<name>''". For example lookup_area("script close area
// fatal: ", "can't find area", name).
ref<area> lookup_area(const std::string& prefix, const char* missing, const std::string& name);
// The world's current area, or empty after the '*' line `prefix` + "no
// current world" or `prefix` + "no current area".
ref<area> lookup_cur_area(const std::string& prefix);

}  // namespace game
