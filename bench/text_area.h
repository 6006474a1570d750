/*
 * Builds an area from text rows through a temporary Lua state, closed before the area is returned.
 */
#pragma once
// Areas drawn as text for the path benchmarks: '#' a blocking wall, anything
// else level ground.
#include <lua.hpp>
#include <string>
#include <vector>

#include "area.h"
#include "terrain.h"

inline ref<area> make_text_area(const std::string& name, const std::vector<std::string>& rows) {
  // The first row sets the width: there must be one, and no later row may be shorter.
  const int h = static_cast<int>(rows.size()), w = static_cast<int>(rows[0].size());
  lua_State* L = luaL_newstate();
  ref<area> a(new area);
  a->init(L, name, {{w, h}});
  lua_newtable(L);
  a->add_terrain(terrain::create(a.get(), "ground", w, h, L));
  lua_pushboolean(L, 1);
  lua_setfield(L, -2, "blocking_flag");
  // The wall terrain keeps this altitude wherever the text has no '#'; the loop below gives '#'
  // cells -1.
  lua_pushnumber(L, 5);
  lua_setfield(L, -2, "init_altitude");
  a->add_terrain(terrain::create(a.get(), "wall", w, h, L));
  lua_pop(L, 1);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (rows[y][x] == '#') a->set_altitude("wall", x, y, -1);
  a->refresh_terrasurfs();
  a->ctx = nullptr;
  lua_close(L);
  return a;
}
