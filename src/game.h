#pragma once
// The script side of the game: registration of the game API, once-only
// inclusion of script files through the loader, and the protocol through
// which engine code calls a function of a global script table:
//
//   if (game::call_func(L, "explore", "update") == 0) {  // globals, table, function
//     lua_pushnumber(L, dt);                               // + arguments
//     game::call(L, 1, 0);                                 // globals, table, results
//     game::call_end(L);                                   // as before
//   }
//
// No Lua error ever reaches engine code: every run of script code is protected.
#include <lua.hpp>
#include <string>
#include <vector>

namespace game {

// Registers the API's globals, sets LIB to a new table and includes the
// script library.
void register_script_api(lua_State* L);

// Loads and runs the file once: a path whose LIB entry is not nil is skipped,
// and only a successful run marks it. Always 0; failures are logged.
int include_file(lua_State* L, const std::string& path);
// "game/" + name + ".lua".
void include(lua_State* L, const std::string& name);
// "game/lib/" + name + ".lua".
void include_lib(lua_State* L, const std::string& name);

// 0 with the globals table, the table and the function pushed; -1 with the
// stack untouched after a '*' line.
int call_func(lua_State* L, const std::string& table, const std::string& function);
// Protected call of the value below the top nargs values. 0 with nresults
// results pushed; -1 with nothing pushed after two '!' lines.
int call(lua_State* L, int nargs, int nresults);
// Pops the table and the globals table left by call_func.
void call_end(lua_State* L);
// Lua's traceback of the running script, "" when debug.traceback is gone.
std::string traceback(lua_State* L);

// Loads bytes as a chunk named `chunk_name` and runs it protected, dropping
// its results. false with the error text in `error` on failure.
bool run_chunk(lua_State* L, const std::vector<char>& bytes, const std::string& chunk_name, std::string& error);
// The error value on top as text (a string as it is, a number converted, nil
// as "", anything else as its type name), popped.
std::string pop_error_text(lua_State* L);

// Handler argument readers of the game API: an absent or nil argument gives
// the default; a value of an unconvertible kind raises Lua's argument error.
std::string arg_string(lua_State* L, int index);
double arg_number(lua_State* L, int index, double fallback = 0);
// A number truncated toward zero, saturated to 32 bits (NaN gives 0).
int arg_integer(lua_State* L, int index, int fallback = 0);
// Lua truth: absent, nil and false are false.
bool arg_bool(lua_State* L, int index);

}  // namespace game
