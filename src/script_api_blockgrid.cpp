// Script API: block grids in areas, their stacks, and the block surface's
// solid levels and barriers. The handlers named "blockgrid_..." take a grid
// of the world's current area; the others name their area.
#include <lua.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "area.h"
#include "blockgrid.h"
#include "blocklabel.h"
#include "blocksurf.h"
#include "game.h"
#include "script_api.h"
#include "util/filesys.h"
#include "util/log.h"
#include "world.h"

namespace game {

namespace {

// The main script state: a grid keeps it for its texgen calls beyond this
// one, and a coroutine that called in may be collected.
lua_State* main_state(lua_State* L) {
  // The registry holds the main thread, so the pointer stays good after the pop.
  lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_MAINTHREAD);
  lua_State* main = lua_tothread(L, -1);
  lua_pop(L, 1);
  return main ? main : L;
}

// Leaves one new table on top of the stack, with the names at 1, 2 and so on in the vector's
// order; an empty vector gives an empty table, not nil.
void push_names(lua_State* L, const std::vector<std::string>& names) {
  lua_createtable(L, static_cast<int>(names.size()), 0);
  for (size_t i = 0; i < names.size(); ++i) {
    // Pushed with its length, so a name holding a zero byte isn't cut short.
    lua_pushlstring(L, names[i].data(), names[i].size());
    lua_rawseti(L, -2, static_cast<int>(i + 1));
  }
}

}  // namespace

// Adds a grid as large as the area to a named open area. The area, the grid name and the type
// table are checked in that order before anything is created, so a failed call leaves the area as
// it was and returns nothing.
int script_add_blockgrid(lua_State* L) {
  const std::string area_name = arg_string(L, 1);
  const std::string grid_name = arg_string(L, 2);
  const std::string prefix = "script add blockgrid fatal: ";
  ref<area> a = lookup_area(prefix, "couldn't find area", area_name);
  if (!a) return 0;
  // The name becomes the grid's file in the area folder.
  if (!is_name_within_folder(grid_name)) {
    log_line('*', prefix, "grid name ``", grid_name, "'' can't be a file name");
    return 0;
  }
  // The types: a table given last, or else the global "blockgrid_<name>".
  const std::string types_global = "blockgrid_" + grid_name;
  // A third argument that is not a table is passed over without a message, and the global is
  // tried: for a grid named "floor" that is "blockgrid_floor". Either way exactly one value is
  // pushed, which the pops below count on.
  if (lua_istable(L, 3))
    lua_pushvalue(L, 3);
  else
    lua_getglobal(L, types_global.c_str());
  if (!lua_istable(L, -1)) {
    // Without its types every block of the grid's file would be dropped, and
    // the next save would write the loss.
    log_line('*', prefix, "no block type table for grid ``", grid_name, "'' (none given and no table ``", types_global,
             "'')");
    lua_pop(L, 1);
    return 0;
  }
  lua_State* main = main_state(L);
  // When the caller is the main state itself, lua_xmove does nothing and the table is already on
  // top of its stack. In both cases the table ends on top of main for create, and the pop after it
  // must therefore be made on main, not on L.
  lua_xmove(L, main, 1);
  ref<blockgrid> grid = blockgrid::create(grid_name, a->size[0], a->size[1], main);
  lua_pop(main, 1);
  a->add_blockgrid(grid);
  return 0;
}

// The arguments are read before the area is looked up, so one of the wrong kind raises Lua's error
// even when there is no current area. The coordinates go on to the area unchecked, and the script
// gets no result.
int script_blockgrid_push(lua_State* L) {
  const std::string grid = arg_string(L, 1);
  const int x = arg_integer(L, 2), y = arg_integer(L, 3);
  const std::string type = arg_string(L, 4);
  if (ref<area> a = lookup_cur_area("script blockgrid push fatal: ")) a->push_block(grid, x, y, type);
  return 0;
}

int script_blockgrid_pop(lua_State* L) {
  const std::string grid = arg_string(L, 1);
  const int x = arg_integer(L, 2), y = arg_integer(L, 3);
  if (ref<area> a = lookup_cur_area("script blockgrid pop fatal: ")) a->pop_block(grid, x, y);
  return 0;
}

// Takes two tiles as x1, y1, x2, y2 after the grid name; a coordinate left out reads as 0, not as
// an error.
int script_blockgrid_copy(lua_State* L) {
  const std::string grid = arg_string(L, 1);
  const int x1 = arg_integer(L, 2), y1 = arg_integer(L, 3), x2 = arg_integer(L, 4), y2 = arg_integer(L, 5);
  if (ref<area> a = lookup_cur_area("script blockgrid copy fatal: ")) a->copy_block(grid, x1, y1, x2, y2);
  return 0;
}

int script_blockgrid_fill(lua_State* L) {
  const std::string grid = arg_string(L, 1);
  const int x1 = arg_integer(L, 2), y1 = arg_integer(L, 3), x2 = arg_integer(L, 4), y2 = arg_integer(L, 5);
  if (ref<area> a = lookup_cur_area("script blockgrid fill fatal: ")) a->fill_blocks(grid, x1, y1, x2, y2);
  return 0;
}

// Collects the block names from the table in argument 4 and hands them to the area in one call. A
// missing or non-table argument changes nothing, while an empty table still reaches set_stack,
// with no names.
int script_blockgrid_set_stack(lua_State* L) {
  const std::string grid = arg_string(L, 1);
  const int x = arg_integer(L, 2), y = arg_integer(L, 3);
  if (!lua_istable(L, 4)) {
    log_line('!', "script blockgrid set stack warning: no current stack");
    return 0;
  }
  std::vector<std::string> names;
  lua_pushnil(L);
  // Elements that are neither strings nor numbers are dropped and the rest close up: {"stone", 7,
  // true} gives the two names "stone" and "7" and one warning.
  while (lua_next(L, 4)) {
    if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER) {
      // Converted from a copy, so a number value in the table stays a number.
      lua_pushvalue(L, -1);
      size_t length = 0;
      const char* text = lua_tolstring(L, -1, &length);
      names.emplace_back(text, length);
      // Takes off only the converted copy; the element itself goes with the pop at the loop's end,
      // which leaves the key on top as lua_next needs it for the next step.
      lua_pop(L, 1);
    } else {
      log_line('!', "script blockgrid set stack warning: encountered non-string element, skipping");
    }
    lua_pop(L, 1);
  }
  if (ref<area> a = lookup_cur_area("script blockgrid set stack fatal: ")) a->set_stack(grid, x, y, names);
  return 0;
}

// Without a current area the script gets no value at all; with one it gets a table, empty when the
// area added no names.
int script_blockgrid_get_stack(lua_State* L) {
  const std::string grid = arg_string(L, 1);
  const int x = arg_integer(L, 2), y = arg_integer(L, 3);
  ref<area> a = lookup_cur_area("script blockgrid get stack fatal: ");
  if (!a) return 0;
  std::vector<std::string> names;
  a->get_stack(grid, x, y, names);
  push_names(L, names);
  return 1;
}

// Returns the tiles as one flat list of alternating x and y, not as pairs. The set orders them by
// x and then y and holds no tile twice, so the tiles (2, 5) and (1, 7) come out as {1, 7, 2, 5}.
int script_blockgrid_get_fill_set(lua_State* L) {
  const std::string grid = arg_string(L, 1);
  const int x = arg_integer(L, 2), y = arg_integer(L, 3);
  ref<area> a = lookup_cur_area("script blockgrid get fill set fatal: ");
  if (!a) return 0;
  std::set<std::pair<int, int>> tiles;
  a->get_fill_set(grid, x, y, tiles);
  // Two slots for each tile: three tiles make a list of six numbers.
  lua_createtable(L, static_cast<int>(2 * tiles.size()), 0);
  int i = 0;
  for (const auto& [tx, ty] : tiles) {
    lua_pushnumber(L, tx);
    lua_rawseti(L, -2, ++i);
    lua_pushnumber(L, ty);
    lua_rawseti(L, -2, ++i);
  }
  return 1;
}

// Nothing may be left on the stack before the grid is called, since it expects the script's last
// argument on top; the reads and lookups here leave the stack's height alone.
int script_blockgrid_transform_loc(lua_State* L) {
  const std::string grid_name = arg_string(L, 1);
  ref<area> a = lookup_cur_area("script blockgrid transform loc fatal: ");
  if (!a) return 0;
  ref<blockgrid> grid = a->find_blockgrid(grid_name);
  if (!grid) {
    log_line('*', "script blockgrid transform loc fatal: can't find blockgrid ``", grid_name, "''");
    return 0;
  }
  // The function is the last argument, on top of the stack.
  grid->transform_loc(L);
  return 0;
}

int script_is_solid(lua_State* L) {
  const std::string area_name = arg_string(L, 1);
  ref<area> a = lookup_area("int game::script_is_solid(lua_State*) fatal: ", "can't find area", area_name);
  if (!a) return 0;
  const int x = arg_integer(L, 2), y = arg_integer(L, 3);
  const double z = arg_number(L, 4);
  lua_pushboolean(L, a->is_solid(x, y, z));
  return 1;
}

int script_inc_barrier(lua_State* L) {
  const std::string area_name = arg_string(L, 1);
  const int x = arg_integer(L, 2), y = arg_integer(L, 3), level = arg_integer(L, 4);
  const std::string label = arg_string(L, 5), barrier = arg_string(L, 6);
  ref<area> a = lookup_area("script inc barrier fatal: ", "couldn't find area", area_name);
  // An area without a solid block surface is passed over silently; only a failed area lookup logs
  // a line.
  if (a && a->solid_blocksurf()) a->solid_blocksurf()->inc_barrier(x, y, level, label, barrier);
  return 0;
}

// Takes no label, so the barrier name is argument 5 here, while inc_barrier has it as argument 6
// after the label.
int script_dec_barrier(lua_State* L) {
  const std::string area_name = arg_string(L, 1);
  const int x = arg_integer(L, 2), y = arg_integer(L, 3), level = arg_integer(L, 4);
  const std::string barrier = arg_string(L, 5);
  ref<area> a = lookup_area("script dec barrier fatal: ", "couldn't find area", area_name);
  if (a && a->solid_blocksurf()) a->solid_blocksurf()->dec_barrier(x, y, level, barrier);
  return 0;
}

// Returns two values, the label's kind as a number and its name. Coordinates left out read as 0
// and a missing fifth argument as false.
int script_get_block_label(lua_State* L) {
  ref<area> a = lookup_area("script get step surface fatal: ", "couldn't find area name", arg_string(L, 1));
  if (!a) return 0;
  const vecco<double, 3> position{{arg_number(L, 2), arg_number(L, 3), arg_number(L, 4)}};
  const blocklabel label = blocklabel::get_label(a->get_block_label(position, arg_bool(L, 5)));
  lua_pushnumber(L, label.kind);
  lua_pushlstring(L, label.name.data(), label.name.size());
  return 2;
}

// Scripts pass x, y, z and then the optional w and h, whereas the area's method takes z last.
// Without w and h a single tile, 1 by 1, is asked about.
int script_sense_barrier(lua_State* L) {
  ref<area> a = lookup_area("int game::script_sense_barrier(lua_State*) fatal: ", "can't find area", arg_string(L, 1));
  if (!a) return 0;
  const int x = arg_integer(L, 2), y = arg_integer(L, 3);
  const double z = arg_number(L, 4);
  const int w = arg_integer(L, 5, 1), h = arg_integer(L, 6, 1);
  const vecco<double, 3> away = a->sense_barrier(x, y, w, h, z);
  // Only the first two of the vector's three components go back to the script.
  lua_pushnumber(L, away[0]);
  lua_pushnumber(L, away[1]);
  return 2;
}

void register_script_api_blockgrid(lua_State* L) {
  // A new handler needs its entry ahead of the null one, where register_globals stops reading. The
  // name on the left is the global that scripts call.
  static const luaL_Reg functions[] = {{"add_blockgrid", script_add_blockgrid},
                                       {"blockgrid_push", script_blockgrid_push},
                                       {"blockgrid_pop", script_blockgrid_pop},
                                       {"blockgrid_copy", script_blockgrid_copy},
                                       {"blockgrid_get_stack", script_blockgrid_get_stack},
                                       {"blockgrid_set_stack", script_blockgrid_set_stack},
                                       {"blockgrid_transform_loc", script_blockgrid_transform_loc},
                                       {"blockgrid_fill", script_blockgrid_fill},
                                       {"blockgrid_get_fill_set", script_blockgrid_get_fill_set},
                                       {"get_block_label", script_get_block_label},
                                       {"sense_barrier", script_sense_barrier},
                                       {"is_solid", script_is_solid},
                                       {"inc_barrier", script_inc_barrier},
                                       {"dec_barrier", script_dec_barrier},
                                       {nullptr, nullptr}};
  register_globals(L, functions);
}

}  // namespace game
