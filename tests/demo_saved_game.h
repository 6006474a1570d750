#pragma once
// The demo's saved game as the black-box tests read it: slot 1 of its save
// folder.
#include <gtest/gtest.h>

#include <string>

#include "blackbox/game_session.h"
#include "lua_test_state.h"
#include "saveslot.h"

inline std::string demo_save_folder(game_session& game) { return game.box().user_folder_base() + "2002/"; }

// A text field of the saved game; "" when it holds no text there.
inline std::string saved_text(game_session& game, const char* field) {
  lua_test_state lua;
  push_saveslot_file_value(lua.L, demo_save_folder(game) + "savegame1.dat");
  if (!lua_istable(lua.L, -1)) return "";
  lua_getfield(lua.L, -1, field);
  return lua_type(lua.L, -1) == LUA_TSTRING ? lua_tostring(lua.L, -1) : "";
}
