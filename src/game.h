#pragma once
// The game's Lua runtime: once-only inclusion of script files through the
// loader, and the protocol through which engine code calls a function of a
// global script table:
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
#include <string_view>
#include <vector>

namespace game {

// The file of the game script `name`: "game/" + name + ".lua".
std::string script_path(const std::string& name);

// Loads and runs the file once: a path whose LIB entry is not nil is skipped,
// and only a successful run marks it. Always 0; failures are logged.
int include_file(lua_State* L, const std::string& path);
// The script `name`.
void include(lua_State* L, const std::string& name);
// The script "lib/" + name.
void include_lib(lua_State* L, const std::string& name);

// 0 with the globals table, the table and the function pushed; -1 with the
// stack untouched after a '*' line. The names are copied for the call's
// warnings into storage that is reused, so a call allocates nothing.
int call_func(lua_State* L, std::string_view table, std::string_view function);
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

}  // namespace game
