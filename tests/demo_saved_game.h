#pragma once
// The demo's saved game as the black-box tests read it: slot 1 of its save
// folder, and the map the game traces whole once a game has begun.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "blackbox/game_session.h"
#include "lua_test_state.h"
#include "saveslot.h"

inline std::string demo_save_folder(game_session& game) { return game.box().user_folder_base() + "2002/"; }

// Pushes a field of the saved game (nil when the slot holds no table).
inline void push_saved_field(lua_test_state& lua, game_session& game, const char* field) {
  push_saveslot_file_value(lua.L, demo_save_folder(game) + "savegame1.dat");
  if (lua_istable(lua.L, -1))
    lua_getfield(lua.L, -1, field);
  else
    lua_pushnil(lua.L);
}

// A text field of the saved game; "" when it holds no text there.
inline std::string saved_text(game_session& game, const char* field) {
  lua_test_state lua;
  push_saved_field(lua, game, field);
  return lua_type(lua.L, -1) == LUA_TSTRING ? lua_tostring(lua.L, -1) : "";
}

// A number field of the saved game; NaN when it holds no number there.
inline double saved_number(game_session& game, const char* field) {
  lua_test_state lua;
  push_saved_field(lua, game, field);
  return lua_type(lua.L, -1) == LUA_TNUMBER ? lua_tonumber(lua.L, -1) : std::nan("");
}

// The first map the game traces from line `from` on, waited for; "" when
// none came. A game begun traces its map once, when the fill has gone over it.
inline std::string map_traced_after(game_session& game, int from) {
  const std::string map_line = "^- demo automap: [X.?]+$";
  int before = 0;
  for (int at = game.find_line(map_line); at >= 0 && at < from; at = game.find_line(map_line, at + 1)) ++before;
  if (!game.wait_for_line(map_line, before + 1)) return "";
  return game.lines()[game.find_line(map_line, from)].substr(std::string("- demo automap: ").size());
}

// Every tile the saved map of the vale (49 tiles a row) shows blocked is
// blocked in `now` too.
inline testing::AssertionResult keeps_blocked(const std::string& saved, const std::string& now) {
  const size_t side = 49;
  if (now.size() != saved.size()) return testing::AssertionFailure() << "a map of " << now.size() << " tiles";
  for (size_t i = 0; i < saved.size(); ++i)
    if (saved[i] == 'X' && now[i] != 'X')
      return testing::AssertionFailure() << "tile " << i % side << " " << i / side << " is '" << now[i] << "'";
  return testing::AssertionSuccess();
}
