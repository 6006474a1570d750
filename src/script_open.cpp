/*
 * Brings up the Lua state in a fixed order: standard libraries, then the ui and game functions,
 * then the scripts, which can therefore call all of these as they load.
 */
#include "script_open.h"

#include "game.h"
#include "lui/ui_table.h"
#include "script_api.h"
#include "util/log.h"

lua_State* main_lua_state = nullptr;

int script_open() {
  log_line('-', "script open: creating state");
  main_lua_state = luaL_newstate();
  if (!main_lua_state) {
    log_line('*', "script open fatal: couldn't create state");
    return -1;
  }
  log_line('-', "script open: opening lua libs");
  luaL_openlibs(main_lua_state);
  log_line('-', "script open: registering ui callbacks");
  lui::register_functions(main_lua_state, "ui");
  log_line('-', "script open: registering game callbacks");
  game::register_script_api(main_lua_state);
  log_line('-', "script open: including ui init");
  // Neither include reports back here, so the final 0 says only that the state was created.
  game::include(main_lua_state, "ui_init");
  log_line('-', "script open: including game");
  game::include(main_lua_state, "game");
  return 0;
}
