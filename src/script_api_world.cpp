// Script API: the world and its areas. Scripts create and drop the world,
// open, close, save and reload areas by name, join them to each other and
// ask for their folders.
#include <cmath>
#include <lua.hpp>
#include <string>
#include <vector>

#include "area.h"
#include "direction.h"
#include "folders.h"
#include "screen.h"
#include "script_api.h"
#include "util/filesys.h"
#include "util/loader.h"
#include "util/log.h"
#include "util/luahelp.h"
#include "util/stringutil.h"
#include "world.h"

namespace game {

namespace {

// A side of an area is at most this many tiles: the surfaces an area makes
// grow with its tile count.
constexpr int max_area_side = 1024;

// The main script state: the world and areas keep it beyond the call, and a
// coroutine that calls in may be collected.
lua_State* main_state(lua_State* L) {
  // The registry keeps the main thread at this fixed index, so a coroutine can reach it too. The
  // pop restores the caller's stack, and the pointer stays good because the registry still holds
  // the thread.
  lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_MAINTHREAD);
  lua_State* main = lua_tothread(L, -1);
  lua_pop(L, 1);
  // lua_tothread gives null if the slot holds no thread; the calling state then stands in.
  return main ? main : L;
}

}  // namespace

// Creates the world only when none is set, but calls open on it every time.
int script_open_world(lua_State* L) {
  if (!cur_world) {
    log_line('-', "script open world: no world set, so creating it");
    // Stored in cur_world before init runs, so code that init reaches can already find the world
    // through it.
    cur_world = new world;
    cur_world->init(main_state(L));
  }
  cur_world->open();
  return 0;
}

int script_close_world(lua_State*) {
  log_line('-', "script close world: clearing world (", static_cast<const void*>(cur_world), ")");
  // Cleared first: nothing reached while the world is taken down finds it half gone.
  world* w = cur_world;
  cur_world = nullptr;
  // Deleting null does nothing, so closing with no world set has no effect beyond the log line.
  delete w;
  return 0;
}

int script_world_save(lua_State*) {
  world* w = current_world("world save");
  if (w) w->save();
  return 0;
}

int script_clear_caches(lua_State*) {
  if (loader_instance) loader_instance->clear_caches();
  return 0;
}

// The checks come before the area is built, so a refused call opens nothing: a world must be set,
// the name must not be open already, must stay within the folder and must not clash with a world
// file, and the size must be in range.
int script_open_area(lua_State* L) {
  const std::string name = arg_string(L, 1);
  // These numbers serve just the log line; the size that counts is read again as integers below.
  const double width = arg_number(L, 2), height = arg_number(L, 3);
  log_line('-', "script open area: opening ", name, ", size ", width, ", ", height);
  world* w = current_world("open area");
  if (!w) return 0;
  if (w->is_area_open(name)) {
    log_line('*', "script open area fatal: area ``", name, "'' is already open");
    return 0;
  }
  // The name becomes the area's folder under "world/".
  if (!is_name_within_folder(name)) {
    log_line('*', "script open area fatal: area name ``", name, "'' can't be a folder name");
    return 0;
  }
  if (world::is_world_file_name(name)) {
    log_line('*', "script open area fatal: area name ``", name, "'' is a file the world keeps in its folder");
    return 0;
  }
  const int w_tiles = arg_integer(L, 2), h_tiles = arg_integer(L, 3);
  // Both limits are included: 0 and 1024 pass, -1 and 1025 are refused. The largest area thus has
  // 1024 * 1024 = 1048576 tiles.
  if (w_tiles < 0 || h_tiles < 0 || w_tiles > max_area_side || h_tiles > max_area_side) {
    log_line('*', "script open area fatal: area ``", name, "'' size ", w_tiles, ", ", h_tiles, " is outside 0 to ",
             max_area_side, " a side");
    return 0;
  }
  ref<area> a(new area);
  a->init(main_state(L), name, {{w_tiles, h_tiles}});
  w->open_area(a);
  return 0;
}

int script_close_area(lua_State* L) {
  const std::string name = arg_string(L, 1);
  ref<area> a = lookup_area("script close area fatal: ", "can't find area", name);
  // Uses cur_world unchecked, which relies on lookup_area giving an area only while a world is
  // set.
  if (a) cur_world->close_area(a);
  return 0;
}

int script_clean_areas(lua_State*) {
  world* w = current_world("clean areas");
  if (w) w->clean_areas();
  return 0;
}

int script_is_area_open(lua_State* L) {
  const std::string name = arg_string(L, 1);
  // With no world the answer is plain false, without a log line; the && also keeps the null
  // pointer from being followed.
  lua_pushboolean(L, cur_world && cur_world->is_area_open(name));
  return 1;
}

// The third argument is read only once the area and side are accepted. The neighbour is passed on
// by name and isn't looked up here, so this function doesn't itself require it to be open.
int script_set_area_neighbour(lua_State* L) {
  const std::string name = arg_string(L, 1);
  ref<area> a = lookup_area("script set area neighbour fatal: ", "can't find area", name);
  if (!a) return 0;
  const std::string side = arg_string(L, 2);
  const int direction = direction_from_name(side);
  if (direction < 0) {
    log_line('*', "script set area neighbour fatal: uknown side type ``", side, "''");
    return 0;
  }
  a->set_neighbour(direction, arg_string(L, 3));
  return 0;
}

int script_set_cur_area(lua_State* L) {
  const std::string name = arg_string(L, 1);
  world* w = current_world("set cur area");
  if (w) w->set_cur_area(name);
  return 0;
}

int script_get_cur_area(lua_State* L) {
  // Having no current area gets a warning here, not a fatal line, and a string is still returned,
  // so the script receives the same type either way.
  if (!cur_world || !cur_world->cur_area) {
    log_line('!', "script get cur area warning: no cur world or no cur area");
    lua_pushstring(L, "");
    return 1;
  }
  const std::string& name = cur_world->cur_area->name;
  lua_pushlstring(L, name.data(), name.size());
  return 1;
}

int script_area_reload(lua_State* L) {
  ref<area> a = lookup_area("script area reload fatal: ", "can't find area", arg_string(L, 1));
  if (a) a->reload();
  return 0;
}

int script_area_save(lua_State* L) {
  ref<area> a = lookup_area("script area save fatal: ", "can't find area", arg_string(L, 1));
  if (a) a->save();
  return 0;
}

int script_area_save_table_version(lua_State* L) {
  ref<area> a = lookup_area("script area save table version fatal: ", "can't find area", arg_string(L, 1));
  if (!a) return 0;
  lua_pushnumber(L, a->save_table_version());
  return 1;
}

int script_area_restore_table_version(lua_State* L) {
  ref<area> a = lookup_area("script area restore table version fatal: ", "can't find area", arg_string(L, 1));
  if (!a) return 0;
  lua_pushnumber(L, a->restore_table());
  return 1;
}

int script_get_area_dir(lua_State* L) {
  ref<area> a = lookup_area("script get area dir fatal: ", "couldn't find area", arg_string(L, 1));
  if (!a) return 0;
  const std::string dir = a->get_dir();
  lua_pushlstring(L, dir.data(), dir.size());
  return 1;
}

// Lists areas from the world folder's entries named tag_x_y, whether or not they are open.
// "b2_10_5" splits into three pieces and becomes {x = 10, y = 5, z = -2}; "ow_3_4" gives z = 0 and
// "h1_3_4" gives z = 1. The rows keep the order in which the folder was listed.
int script_scan_all_area_tags(lua_State* L) {
  lua_newtable(L);
  std::vector<std::string> entries;
  // The table is already on the stack, so a folder that can't be listed yields an empty array, not
  // nil.
  if (!list_dir_entries(get_world_prefix(), entries)) return 1;
  int row = 0;
  for (const std::string& entry : entries) {
    const std::vector<std::string> pieces = split_string(entry, "_");
    // Entries of another shape are passed over silently; the warning below is for names with three
    // pieces but an unknown tag.
    if (pieces.size() != 3) continue;
    const std::string& tag = pieces[0];
    double level;
    if (tag == "ow") {
      level = 0;
    } else if (!tag.empty() && tag[0] == 'b') {
      // Converted to double before the sign changes, because negating the smallest int would
      // overflow. Only the first letter picks this branch; what follows it is the depth.
      level = -static_cast<double>(parse_int_prefix(tag.substr(1)));
    } else if (!tag.empty() && tag[0] == 'h') {
      level = parse_int_prefix(tag.substr(1));
    } else {
      log_line('!', "script scan all area tags warning: unrecognized path ", entry, ", not scanning");
      continue;
    }
    lua_newtable(L);
    luahelp::table_set_number(L, "x", parse_int_prefix(pieces[1]));
    luahelp::table_set_number(L, "y", parse_int_prefix(pieces[2]));
    luahelp::table_set_number(L, "z", level);
    // row grows just for accepted entries, so skipped ones leave no holes in the array.
    lua_rawseti(L, -2, ++row);
  }
  return 1;
}

int script_add_req(lua_State* L) {
  const std::string name = arg_string(L, 1);
  ref<area> a = lookup_area("script add req fatal: ", "can't find area", name);
  if (a) a->reqs.insert(arg_string(L, 2));
  return 0;
}

int script_del_req(lua_State* L) {
  const std::string name = arg_string(L, 1);
  ref<area> a = lookup_area("script del req fatal: ", "can't find area", name);
  if (!a) return 0;
  const std::string req = arg_string(L, 2);
  // erase returns how many entries it removed, so 0 means the req wasn't there.
  if (a->reqs.erase(req) == 0)
    log_line('*', "script del req fatal: can't find req ``", req, "'' on area ``", name, "''");
  return 0;
}

// Both areas must be found and both sides in range before anything is copied. If both sides are
// bad, the log names just the source side, which is tested first.
int script_copy_map_edge(lua_State* L) {
  const std::string source_name = arg_string(L, 1);
  const int source_side = arg_integer(L, 2);
  const std::string dest_name = arg_string(L, 3);
  const int dest_side = arg_integer(L, 4);
  ref<area> source = lookup_area("script copy map edge fatal: ", "couldn't find source area", source_name);
  if (!source) return 0;
  ref<area> dest = lookup_area("script copy map edge fatal: ", "couldn't find dest area", dest_name);
  if (!dest) return 0;
  // Only the four edges n, e, s and w have tiles to copy.
  for (int side : {source_side, dest_side})
    if (side < 0 || side > 3) {
      log_line('*', "script copy map edge fatal: side ", side, " isn't one of 0 to 3");
      return 0;
    }
  cur_world->copy_map_edge(source, source_side, dest, dest_side);
  return 0;
}

int script_set_world_offset(lua_State* L) {
  const std::string name = arg_string(L, 1);
  const vecco<double, 3> offset{{arg_number(L, 2), arg_number(L, 3), arg_number(L, 4)}};
  ref<area> a = lookup_area("script set terrain world offset fatal: ", "couldn't find area", name);
  if (a) a->set_world_offset(offset);
  return 0;
}

int script_refresh_shadows(lua_State* L) {
  lookup_area("script refresh shadows fatal: ", "couldn't find area", arg_string(L, 1));
  return 0;
}

int script_get_player_inside(lua_State* L) {
  ref<area> a = lookup_cur_area("script get player inside fatal: ");
  if (!a) return 0;
  lua_pushboolean(L, a->get_player_inside());
  return 1;
}

int script_set_clear_color(lua_State* L) {
  // Needs no world or area. Lua's doubles are narrowed to float, and alpha isn't left to the
  // script but fixed at 1.
  screen_set_clear_color(static_cast<float>(arg_number(L, 1)), static_cast<float>(arg_number(L, 2)),
                         static_cast<float>(arg_number(L, 3)), 1.0f);
  return 0;
}

void register_script_api_world(lua_State* L) {
  // Each entry pairs the name a script calls with its function; the null pair ends the list, so
  // additions go before it.
  static const luaL_Reg functions[] = {
      {"open_area", script_open_area},
      {"close_area", script_close_area},
      {"clean_areas", script_clean_areas},
      {"is_area_open", script_is_area_open},
      {"set_area_neighbour", script_set_area_neighbour},
      {"set_cur_area", script_set_cur_area},
      {"get_cur_area", script_get_cur_area},
      {"set_clear_color", script_set_clear_color},
      {"area_reload", script_area_reload},
      {"area_save", script_area_save},
      {"area_save_table_version", script_area_save_table_version},
      {"area_restore_table_version", script_area_restore_table_version},
      {"open_world", script_open_world},
      {"close_world", script_close_world},
      {"scan_all_area_tags", script_scan_all_area_tags},
      {"add_req", script_add_req},
      {"del_req", script_del_req},
      {"refresh_shadows", script_refresh_shadows},
      {"copy_map_edge", script_copy_map_edge},
      {"set_world_offset", script_set_world_offset},
      {"get_area_dir", script_get_area_dir},
      {"clear_caches", script_clear_caches},
      {"world_save", script_world_save},
      {"get_player_inside", script_get_player_inside},
      {nullptr, nullptr},
  };
  register_globals(L, functions);
}

}  // namespace game
