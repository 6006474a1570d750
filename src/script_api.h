#pragma once
// Registration of the game API's globals, one function per API area. Each
// handler is game::script_<global name>, a C function without upvalues.
#include <lua.hpp>

namespace game {

// Sets each entry of the list (ended by a null name) as a global.
void register_globals(lua_State* L, const luaL_Reg* functions);

void register_script_api_rn(lua_State* L);
void register_script_api_log(lua_State* L);
void register_script_api_files(lua_State* L);
void register_script_api_reset(lua_State* L);

}  // namespace game
