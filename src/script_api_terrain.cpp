// Script API: an area's terrains, their altitudes, the top terrain of a
// tile and the regions that share one, and the drop and placement heights
// that the terrain and block surfaces give together.
#include <lua.hpp>
#include <string>

#include "area.h"
#include "script_api.h"
#include "terrain.h"
#include "util/filesys.h"
#include "util/log.h"
#include "world.h"

namespace game {

// The checks come before anything is made: the area must exist, the terrain name must be new to it
// and must be usable as a file name. Each refusal returns no value and leaves the area's terrains
// as they were.
int script_add_terrain(lua_State* L) {
  const std::string area_name = arg_string(L, 1);
  ref<area> a = lookup_area("script add terrain fatal: ", "can't find area", area_name);
  if (!a) return 0;
  const std::string name = arg_string(L, 2);
  if (a->has_terrain(name)) {
    log_line('*', "script add terrain fatal: area ``", area_name, "'' already has terrain ``", name, "''");
    return 0;
  }
  // The name becomes "<name>.altimap" in the area's folder.
  if (!is_name_within_folder(name)) {
    log_line('*', "script add terrain fatal: terrain name ``", name, "'' can't be a file name");
    return 0;
  }
  a->add_terrain(terrain::create(a.get(), name, a->size[0], a->size[1], L));
  return 0;
}

// Runs the surface refresh that script_add_terrain doesn't call itself, so a script can add
// several terrains and then ask for one refresh.
int script_last_terrain_added(lua_State* L) {
  ref<area> a =
      lookup_area("int game::script_last_terrain_added(lua_State*) fatal: ", "can't find area", arg_string(L, 1));
  if (a) a->refresh_terrasurfs();
  return 0;
}

// Works on the current area and takes a terrain name first, where the top-terrain functions take
// an area name. Without a current area it returns no value, which an assignment in Lua sees as
// nil, not as altitude 0.
int script_get_terrain_altitude(lua_State* L) {
  const std::string name = arg_string(L, 1);
  const int x = arg_integer(L, 2), y = arg_integer(L, 3);
  ref<area> a = lookup_cur_area("script get terrain altitude fatal: ");
  if (!a) return 0;
  lua_pushnumber(L, a->get_altitude(name, x, y));
  return 1;
}

int script_set_terrain_altitude(lua_State* L) {
  const std::string name = arg_string(L, 1);
  const int x = arg_integer(L, 2), y = arg_integer(L, 3);
  const double z = arg_number(L, 4);
  ref<area> a = lookup_cur_area("script set terrain altitude fatal: ");
  if (a) a->set_altitude(name, x, y, z);
  return 0;
}

int script_get_top_terrain(lua_State* L) {
  ref<area> a = lookup_area("script get top terrain fatal: ", "couldn't load area", arg_string(L, 1));
  if (!a) return 0;
  const std::string name = a->get_top_terrain_name(arg_integer(L, 2), arg_integer(L, 3));
  // Lua copies the bytes here, so the local string may go out of scope afterwards.
  lua_pushlstring(L, name.data(), name.size());
  return 1;
}

int script_get_top_terrain_altitude(lua_State* L) {
  ref<area> a = lookup_area("script get top terrain altitude fatal: ", "couldn't load area", arg_string(L, 1));
  if (!a) return 0;
  lua_pushnumber(L, a->get_top_terrain_altitude(arg_integer(L, 2), arg_integer(L, 3)));
  return 1;
}

int script_get_top_terrain_blocking(lua_State* L) {
  ref<area> a = lookup_area("script get top terrain blocking fatal: ", "couldn't load area", arg_string(L, 1));
  if (!a) return 0;
  lua_pushboolean(L, a->get_top_terrain_blocking(arg_integer(L, 2), arg_integer(L, 3)));
  return 1;
}

// Returns the tiles as one flat array, x then y, in the set's own order. Tiles (3, 4) and (3, 5)
// come back as {3, 4, 3, 5}, so tile n sits at keys 2n-1 and 2n; an empty set gives an empty
// table.
int script_get_terrain_fill_set(lua_State* L) {
  ref<area> a = lookup_area("script get terrain fill set fatal: ", "couldn't load area", arg_string(L, 1));
  if (!a) return 0;
  const int x = arg_integer(L, 2), y = arg_integer(L, 3);
  tile_set tiles;
  a->get_terrain_fill_set(x, y, tiles);
  lua_createtable(L, static_cast<int>(tiles.size() * 2), 0);
  int key = 0;
  for (const vecco<int, 2>& tile : tiles) {
    lua_pushinteger(L, tile[0]);
    // The number is on top and the table below it at -2; lua_rawseti pops the number, which leaves
    // the table on top for the next push and for the return. The increment comes first because Lua
    // arrays start at 1.
    lua_rawseti(L, -2, ++key);
    lua_pushinteger(L, tile[1]);
    lua_rawseti(L, -2, ++key);
  }
  return 1;
}

// Takes a full position, height included, whereas script_get_placement_altitude takes just a
// tile's x and y.
int script_get_drop_altitude(lua_State* L) {
  const std::string name = arg_string(L, 1);
  const vecco<double, 3> position{{arg_number(L, 2), arg_number(L, 3), arg_number(L, 4)}};
  ref<area> a = lookup_area("script get drop altitude fatal: ", "couldn't find area", name);
  if (!a) return 0;
  lua_pushnumber(L, a->get_drop_altitude(position));
  return 1;
}

int script_get_placement_altitude(lua_State* L) {
  const std::string name = arg_string(L, 1);
  const int x = arg_integer(L, 2), y = arg_integer(L, 3);
  ref<area> a = lookup_area("script get placement altitude fatal: ", "couldn't find area", name);
  if (!a) return 0;
  lua_pushnumber(L, a->get_placement_altitude(x, y));
  return 1;
}

void register_script_api_terrain(lua_State* L) {
  // Scripts see these names, without the script_ prefix. The null pair marks the end of the list,
  // so new entries go above it.
  static const luaL_Reg functions[] = {
      {"add_terrain", script_add_terrain},
      {"last_terrain_added", script_last_terrain_added},
      {"get_terrain_altitude", script_get_terrain_altitude},
      {"set_terrain_altitude", script_set_terrain_altitude},
      {"get_top_terrain", script_get_top_terrain},
      {"get_top_terrain_altitude", script_get_top_terrain_altitude},
      {"get_top_terrain_blocking", script_get_top_terrain_blocking},
      {"get_terrain_fill_set", script_get_terrain_fill_set},
      {"get_drop_altitude", script_get_drop_altitude},
      {"get_placement_altitude", script_get_placement_altitude},
      {nullptr, nullptr},
  };
  register_globals(L, functions);
}

}  // namespace game
