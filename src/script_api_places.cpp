// Script API: the places of an area (named sets of tiles) and its triggers
// (named regions that report sprites arriving), and the gateway node the
// world built for a place.
#include <lua.hpp>
#include <string>

#include "area.h"
#include "script_api.h"
#include "util/log.h"
#include "util/luahelp.h"
#include "world.h"

namespace game {

namespace {

// Reads three arguments in a row: with first = 3 these are arguments 3, 4 and 5.
vecco<double, 3> arg_position(lua_State* L, int first) {
  return {{arg_number(L, first), arg_number(L, first + 1), arg_number(L, first + 2)}};
}

// {1 = {x =, y =, z =}, 2 = ...} in the place's order.
void push_tile_list(lua_State* L, const place& p) {
  // Sized for the array part, one slot per tile; each tile below is sized for three keyed fields
  // instead.
  lua_createtable(L, static_cast<int>(p.tiles.size()), 0);
  int index = 0;
  for (const vecco<double, 3>& t : p.tiles) {
    lua_createtable(L, 0, 3);
    luahelp::table_set_number(L, "x", t[0]);
    luahelp::table_set_number(L, "y", t[1]);
    luahelp::table_set_number(L, "z", t[2]);
    // Stores the finished tile and pops it, leaving the outer list on top. The increment comes
    // first, so the first tile lands at index 1.
    lua_rawseti(L, -2, ++index);
  }
}

void push_string(lua_State* L, const std::string& text) { lua_pushlstring(L, text.data(), text.size()); }

// The place of that name in the area, or empty after `prefix` + "can't find place ``<name>''".
ref<place> lookup_place(const area& a, const std::string& name, const char* prefix) {
  ref<place> p = a.find_place(name);
  // The prefix names the calling handler, so the shared lookup still logs under that handler's
  // name.
  if (!p) log_line('*', prefix, "can't find place ``", name, "''");
  return p;
}

// (area, place, x, y, z, add): every argument is read before the lookups.
int change_place_tiles(lua_State* L, const char* prefix, void (place::*change)(const vecco<double, 3>&, bool)) {
  // Shared by the handlers that set one tile or fill from one: they differ only in the log prefix
  // and in the member function passed as `change`, which receives the tile and the add flag.
  const std::string area_name = arg_string(L, 1), name = arg_string(L, 2);
  const vecco<double, 3> tile = arg_position(L, 3);
  const bool add = arg_bool(L, 6);
  ref<area> a = lookup_area(prefix, "can't find area", area_name);
  if (!a) return 0;
  ref<place> p = lookup_place(*a, name, prefix);
  // The parentheses are needed, since a call binds tighter than ->* does.
  if (p) (p.get()->*change)(tile, add);
  return 0;
}

}  // namespace

int script_add_place(lua_State* L) {
  const std::string area_name = arg_string(L, 1), name = arg_string(L, 2);
  ref<area> a = lookup_area("script add place fatal: ", "can't find area", area_name);
  if (!a) return 0;
  ref<place> p(new place);
  // The place is named before the area gets it, so the area never holds one without its name.
  p->init(name);
  a->add_place(p);
  return 0;
}

int script_del_place(lua_State* L) {
  const std::string area_name = arg_string(L, 1), name = arg_string(L, 2);
  ref<area> a = lookup_area("script del place fatal: ", "can't find area", area_name);
  if (!a) return 0;
  ref<place> p = lookup_place(*a, name, "script del place fatal: ");
  // Deletion takes the place itself, not its name, hence the lookup first; an unknown name is
  // logged and changes nothing.
  if (p) a->del_place(p);
  return 0;
}

int script_set_place_tile(lua_State* L) {
  return change_place_tiles(L, "script set place tile fatal: ", &place::set_tile);
}

int script_fill_place_tiles(lua_State* L) {
  return change_place_tiles(L, "script fill place tiles fatal: ", &place::fill_tiles);
}

int script_set_place_render(lua_State* L) {
  const std::string area_name = arg_string(L, 1), name = arg_string(L, 2);
  ref<area> a = lookup_area("script set place render fatal: ", "no area", area_name);
  // Only the name is stored, and no place is looked up, so a name that matches no place is
  // accepted without a log line.
  if (a) a->place_render = name;
  return 0;
}

int script_get_places(lua_State* L) {
  ref<area> a = lookup_area("script get places fatal: ", "can't find area", arg_string(L, 1));
  if (!a) return 0;
  // The result is keyed by place name, each value being that place's tile list. Should two places
  // share a name, the later one in the area's order replaces the earlier.
  lua_newtable(L);
  for (const ref<place>& p : a->places) {
    push_string(L, p->name);
    push_tile_list(L, *p);
    // Takes the name at -2 and the tile list at -1, pops both and leaves the outer table on top
    // for the next place.
    lua_rawset(L, -3);
  }
  return 1;
}

int script_get_place(lua_State* L) {
  const std::string area_name = arg_string(L, 1), name = arg_string(L, 2);
  ref<area> a = lookup_area("script get place fatal: ", "can't find area", area_name);
  if (!a) return 0;
  // Uses find_place directly instead of lookup_place, because this log line names the area as
  // well.
  ref<place> p = a->find_place(name);
  if (!p) {
    log_line('*', "script get place fatal: can't find place ``", name, "'' in area ``", area_name, "''");
    return 0;
  }
  push_tile_list(L, *p);
  return 1;
}

int script_check_place(lua_State* L) {
  const std::string area_name = arg_string(L, 1);
  ref<area> a = lookup_area("script check place fatal: ", "couldn't load area", area_name);
  if (!a) return 0;
  const std::string name = arg_string(L, 2);
  ref<place> p = a->find_place(name);
  if (!p) {
    log_line('*', "script check place fatal: couldn't find place ``", name, "'' on area ``", area_name, "''");
    return 0;
  }
  // A position outside the place returns nothing rather than false. In a condition both count as
  // false, but a script comparing the result with false would not match.
  if (!p->contains(arg_position(L, 3))) return 0;
  lua_pushboolean(L, 1);
  return 1;
}

int script_detect_place(lua_State* L) {
  ref<area> a = lookup_area("int game::script_detect_place(lua_State*) fatal: ", "can't find area", arg_string(L, 1));
  if (!a) return 0;
  ref<place> p = a->detect_place(arg_position(L, 2));
  // A position in no place is an ordinary answer, so it returns nothing and writes no log line,
  // unlike an unknown area.
  if (!p) return 0;
  push_string(L, p->name);
  return 1;
}

int script_get_place_node(lua_State* L) {
  const std::string name = arg_string(L, 1);
  // A missing world gives an empty ref, so it shares the log line of a name the gateway map
  // doesn't know.
  ref<gateway::node> n = cur_world ? cur_world->gateway_map.find_node(name) : ref<gateway::node>();
  if (!n) {
    log_line('*', "script get place area fatal: can't find place ``", name, "'' in gateway map");
    return 0;
  }
  // Built field by field and left on top of the stack as the single result. `wp` is filled from
  // the node's area_offset, `p` from its own p.
  lua_newtable(L);
  luahelp::table_set_string(L, "name", n->name);
  luahelp::table_set_vec3(L, "p", n->p);
  luahelp::table_set_string(L, "parent_area", n->parent_area);
  luahelp::table_set_vec3(L, "wp", n->area_offset);
  return 1;
}

int script_add_trigger(lua_State* L) {
  const std::string area_name = arg_string(L, 1), name = arg_string(L, 2);
  ref<area> a = lookup_area("script add trigger fatal: ", "can't find area", area_name);
  if (!a) return 0;
  // The keys are the last argument.
  if (!lua_istable(L, -1)) {
    // Stops before anything is created, so a call with bad keys leaves the area's triggers as they
    // were.
    log_line('*', "script add trigger fatal: the keys of trigger ``", name, "'' aren't a table");
    return 0;
  }
  // create gets L because the keys are still on top of the stack, where the test above found them;
  // nothing may be pushed in between.
  a->add_trigger(trigger::create(a.get(), name, L));
  return 0;
}

int script_del_trigger(lua_State* L) {
  const std::string area_name = arg_string(L, 1), name = arg_string(L, 2);
  ref<area> a = lookup_area("script del trigger fatal: ", "can't find area", area_name);
  if (!a) return 0;
  ref<trigger> t = a->find_trigger(name);
  // The trigger is resolved first because del_trigger takes the object, not the name.
  if (!t) {
    log_line('*', "script del trigger fatal: can't find trigger ``", name, "''");
    return 0;
  }
  a->del_trigger(t);
  return 0;
}

void register_script_api_places(lua_State* L) {
  // The null pair ends the list for register_globals. Each entry ties the global name scripts call
  // to its handler, so renaming one here breaks the scripts that use it.
  static const luaL_Reg functions[] = {
      {"add_trigger", script_add_trigger},
      {"del_trigger", script_del_trigger},
      {"add_place", script_add_place},
      {"del_place", script_del_place},
      {"set_place_tile", script_set_place_tile},
      {"fill_place_tiles", script_fill_place_tiles},
      {"set_place_render", script_set_place_render},
      {"get_places", script_get_places},
      {"get_place", script_get_place},
      {"check_place", script_check_place},
      {"detect_place", script_detect_place},
      {"get_place_node", script_get_place_node},
      {nullptr, nullptr},
  };
  register_globals(L, functions);
}

}  // namespace game
