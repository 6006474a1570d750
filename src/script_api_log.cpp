// Script API: the log, the process, the instance tracer and script loading.
#include <lua.hpp>

#include "game.h"
#include "script_api.h"
#include "shell_flags.h"
#include "util/commandline.h"
#include "util/loader.h"
#include "util/log.h"
#include "util/tracer.h"

namespace game {

int script_WARN(lua_State* L) {
  // The first argument is the line's mark: '!' here, as for this file's own failures, and '-' for
  // traces.
  log_line('!', arg_string(L, 1));
  return 0;
}

int script_TRACE(lua_State* L) {
  log_line('-', arg_string(L, 1));
  return 0;
}

int script_TRACE_GETTOP(lua_State* L) {
  // Taken before anything is pushed, so it counts just the arguments the script passed.
  int own_top = lua_gettop(L);
  std::string text = arg_string(L, 1);
  // The registry keeps the main thread in this fixed slot. It is read through the stack and popped
  // again; the pointer stays good because the registry still holds the thread.
  lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_MAINTHREAD);
  lua_State* main_thread = lua_tothread(L, -1);
  lua_pop(L, 1);
  // The two counts differ only when the script runs in a coroutine; on the main thread the count
  // taken above is reused.
  int main_top = main_thread == L ? own_top : lua_gettop(main_thread);
  log_line('-', text, ": top ", own_top, " top2 ", main_top);
  return 0;
}

int script_lib(lua_State* L) {
  include_lib(L, arg_string(L, 1));
  return 0;
}

int script_include(lua_State* L) {
  include(L, arg_string(L, 1));
  return 0;
}

int script_dofile(lua_State* L) {
  std::string path = script_path(arg_string(L, 1));
  std::vector<char> bytes;
  // Reading is kept apart from running, so a file that can't be read and a chunk that fails leave
  // different log lines.
  if (!loader_instance || loader_instance->read(bytes, path) != 0) {
    log_line('!', "script dofile fatal: couldn't load block for  ``", path, "''");
    return 0;
  }
  std::string error;
  // A failing chunk is logged and the calling script goes on: no Lua error is raised here, and no
  // values are returned.
  if (!run_chunk(L, bytes, path, error)) {
    log_line('!', "game script dofile warning: couldn't dofile ``", path, "''");
    log_line('!', "--- ", error);
  }
  return 0;
}

int script_exit(lua_State*) {
  // Only sets a flag, so the calling script carries on past exit().
  quit_flag = true;
  return 0;
}

int script_tracer_dump(lua_State*) {
  tracer::dump(false);
  return 0;
}

int script_tracer_count(lua_State* L) {
  lua_pushnumber(L, tracer::count(arg_string(L, 1)));
  return 1;
}

int script_is_development_version(lua_State* L) {
  lua_pushboolean(L, 0);
  return 1;
}

int script_get_commandline_args(lua_State* L) {
  std::string option = arg_string(L, 1);
  // An option that wasn't given returns nothing, while one given without arguments returns an
  // empty table, so scripts can tell them apart.
  if (!the_commandline || !the_commandline->has(option)) return 0;
  std::vector<std::string> args = the_commandline->get_args(option);
  lua_createtable(L, static_cast<int>(args.size()), 0);
  for (size_t i = 0; i < args.size(); ++i) {
    lua_pushlstring(L, args[i].data(), args[i].size());
    lua_rawseti(L, -2, static_cast<int>(i + 1));
  }
  return 1;
}

void register_script_api_log(lua_State* L) {
  const luaL_Reg functions[] = {
      {"WARN", script_WARN},
      {"TRACE", script_TRACE},
      {"TRACE_GETTOP", script_TRACE_GETTOP},
      {"lib", script_lib},
      {"include", script_include},
      {"dofile", script_dofile},
      {"exit", script_exit},
      {"tracer_dump", script_tracer_dump},
      {"tracer_count", script_tracer_count},
      {"is_development_version", script_is_development_version},
      {"get_commandline_args", script_get_commandline_args},
      {nullptr, nullptr},
  };
  register_globals(L, functions);
}

}  // namespace game
