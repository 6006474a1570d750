// Script API: paths and simulations. Scripts test single steps, find tile
// paths inside an area and routes across the world's gateway graph, and add,
// remove and read the simulations an area runs.
#include <lua.hpp>
#include <set>
#include <string>
#include <vector>

#include "area.h"
#include "gateway_graph.h"
#include "script_api.h"
#include "simulation.h"
#include "util/log.h"
#include "util/luahelp.h"
#include "world.h"

namespace game {

namespace {

// The barrier names of a table given as the last argument; none without one.
std::set<std::string> barrier_argument(lua_State* L) {
  if (lua_gettop(L) == 0 || !lua_istable(L, -1)) return {};
  return luahelp::get_strings(L);
}

void push_point(lua_State* L, const vecco<double, 3>& p) {
  lua_newtable(L);
  luahelp::table_set_number(L, "x", p[0]);
  luahelp::table_set_number(L, "y", p[1]);
  luahelp::table_set_number(L, "z", p[2]);
}

}  // namespace

int script_area_check_path_step(lua_State* L) {
  const std::string name = arg_string(L, 1);
  ref<area> a = lookup_area("script area check path step fatal: ", "can't find area", name);
  if (!a) return 0;
  vecco<double, 3> p{{arg_number(L, 2), arg_number(L, 3), arg_number(L, 4)}};
  const bool ok = a->check_path_step(p, {});
  lua_pushboolean(L, ok);
  lua_pushnumber(L, p[2]);
  return 2;
}

int script_area_build_path(lua_State* L) {
  const std::string name = arg_string(L, 1);
  ref<area> a = lookup_area("script area restore tabel version fatal: ", "can't find area", name);
  if (!a) return 0;
  const vecco<double, 3> from{{arg_number(L, 2), arg_number(L, 3), arg_number(L, 4)}};
  const vecco<double, 3> to{{arg_number(L, 5), arg_number(L, 6), arg_number(L, 7)}};
  const int radius = lua_isnumber(L, 8) ? luahelp::truncate_to_int(lua_tonumber(L, 8)) : 0;
  const std::set<std::string> barriers = barrier_argument(L);
  std::vector<vecco<double, 3>> path;
  a->find_path(from, to, path, radius, barriers);
  lua_createtable(L, static_cast<int>(path.size()), 0);
  for (size_t i = 0; i < path.size(); ++i) {
    push_point(L, path[i]);
    lua_rawseti(L, -2, static_cast<int>(i + 1));
  }
  return 1;
}

int script_world_build_path(lua_State* L) {
  const std::string from_name = arg_string(L, 1), to_name = arg_string(L, 2);
  if (from_name.empty()) log_line('!', "script world build path warning: from node not specified");
  if (to_name.empty()) log_line('!', "script world build path warning: to node not specified");
  world* w = current_world("world build path");
  if (!w) return 0;
  const std::set<std::string> barriers = barrier_argument(L);
  const gateway::map& graph = w->gateway_map;
  const ref<gateway::node> from = graph.find_node(from_name);
  if (!from) {
    log_line('*', "script world build path fatal: can't find from node ``", from_name, "''");
    return 0;
  }
  const ref<gateway::node> to = graph.find_node(to_name);
  if (!to) {
    log_line('*', "script world build path fatal: can't find to node ``", to_name, "''");
    return 0;
  }
  std::vector<ref<gateway::node>> route;
  graph.find_path(from, to, barriers, route);
  if (route.empty()) {
    log_line('*', "script world build path fatal: can't build a path from ``", from_name, "'' to ``", to_name, "''");
    return 0;
  }

  // One entry {area, steps} for each stretch of the route inside one area,
  // the steps being the walked points of its edges in walking order.
  lua_newtable(L);
  const int result = lua_gettop(L);
  std::string current_area;
  bool entry_open = false;
  int entries = 0, steps = 0;
  for (size_t i = 0; i + 1 < route.size(); ++i) {
    // The edge the search walked: one the traveller may pass.
    const gateway::edge* e = graph.find_edge(route[i], route[i + 1], barriers);
    if (!e) {
      log_line('!', "script world build path warning: couldn't find an edge, internal pathfinding error");
      continue;
    }
    if (e->path.empty() || e->a->parent_area != e->b->parent_area) continue;
    const std::string& edge_area = e->a->parent_area;
    if (!entry_open || edge_area != current_area) {
      if (entry_open) lua_settop(L, result);
      lua_newtable(L);
      luahelp::table_set_string(L, "area", edge_area);
      lua_newtable(L);
      lua_pushvalue(L, -1);
      lua_setfield(L, -3, "steps");
      // Stack: result, entry, steps.
      lua_pushvalue(L, -2);
      lua_rawseti(L, result, ++entries);
      current_area = edge_area;
      entry_open = true;
      steps = 0;
    }
    const bool forwards = e->a == route[i];
    const size_t n = e->path.size();
    for (size_t k = 0; k < n; ++k) {
      push_point(L, e->path[forwards ? k : n - 1 - k]);
      lua_rawseti(L, -2, ++steps);
    }
  }
  lua_settop(L, result);
  return 1;
}

int script_world_get_node(lua_State* L) {
  const std::string name = arg_string(L, 1);
  world* w = current_world("world get node");
  if (!w) return 0;
  const ref<gateway::node> n = w->gateway_map.find_node(name);
  if (!n) {
    log_line('*', "script world build path fatal: can't find from node ``", name, "''");
    return 0;
  }
  lua_pushlstring(L, n->parent_area.data(), n->parent_area.size());
  lua_pushnumber(L, n->p[0]);
  lua_pushnumber(L, n->p[1]);
  lua_pushnumber(L, n->p[2]);
  return 4;
}

int script_add_simulation(lua_State* L) {
  const std::string area_name = arg_string(L, 1);
  ref<area> a = lookup_area("script del simulation fatal: ", "no area", area_name);
  if (!a) return 0;
  const std::string name = arg_string(L, 2);
  // The factory reports a missing table or an unknown type itself.
  ref<simulation> made = generate_simulation(name, L);
  if (made) a->add_simulation(made);
  return 0;
}

namespace {

// The live simulation of that name on the area, or empty after the '*' line
// `prefix` + "no area ..." or `prefix` + "no simulation ... on area".
ref<simulation> lookup_simulation(lua_State* L, const std::string& prefix) {
  const std::string area_name = arg_string(L, 1);
  ref<area> a = lookup_area(prefix, "no area", area_name);
  if (!a) return ref<simulation>();
  const std::string name = arg_string(L, 2);
  ref<simulation> found = a->find_simulation(name);
  if (!found) log_line('*', prefix, "no simulation ``", name, "'' on area");
  return found;
}

}  // namespace

int script_del_simulation(lua_State* L) {
  // The area drops it at its next update.
  if (ref<simulation> s = lookup_simulation(L, "script del simulation fatal: ")) s->finished = true;
  return 0;
}

int script_get_simulation_state(lua_State* L) {
  ref<simulation> s = lookup_simulation(L, "script get simulation state fatal: ");
  if (!s) return 0;
  s->get_state(L);
  return 1;
}

void register_script_api_paths(lua_State* L) {
  static const luaL_Reg functions[] = {
      {"area_check_path_step", script_area_check_path_step},
      {"area_build_path", script_area_build_path},
      {"world_build_path", script_world_build_path},
      {"world_get_node", script_world_get_node},
      {"add_simulation", script_add_simulation},
      {"del_simulation", script_del_simulation},
      {"get_simulation_state", script_get_simulation_state},
      {nullptr, nullptr},
  };
  register_globals(L, functions);
}

}  // namespace game
