// Script API: sprites. Scripts create, move, delete and query sprites by
// area and sprite name, and give them their movers and renderables.
#include <cmath>
#include <lua.hpp>
#include <set>
#include <string>

#include "area.h"
#include "game.h"
#include "mover.h"
#include "particle.h"
#include "play_explore.h"
#include "renderable.h"
#include "script_api.h"
#include "sprite.h"
#include "util/log.h"
#include "util/luahelp.h"
#include "world.h"

namespace game {

namespace {

// The live sprite of that name in the area, or empty after the '*' line
// prefix + missing + " ``<name>''".
ref<sprite> lookup_sprite(const ref<area>& a, const std::string& prefix, const char* missing, const std::string& name) {
  // The area has to be there already, since it is used without a check. Callers return on an empty
  // area before they get here, and pass the prefix and wording that keep their log lines distinct.
  ref<sprite> found = a->find_sprite(name);
  if (!found) log_line('*', prefix, missing, " ``", name, "''");
  return found;
}

// The sprite found by area and sprite name in one step, or empty after one
// '*' line: prefix + "no current world", or prefix + "couldn't find sprite
// ``<name>'' on area ``<area>''".
ref<sprite> lookup_world_sprite(const std::string& prefix, const std::string& area_name, const std::string& name) {
  if (!cur_world) {
    log_line('*', prefix, "no current world");
    return ref<sprite>();
  }
  // One call covers both steps, so a missing area and a missing sprite give the same line. Use
  // lookup_sprite_not_found where the log should tell the two apart.
  ref<sprite> found = cur_world->find_sprite(area_name, name);
  if (!found) log_line('*', prefix, "couldn't find sprite ``", name, "'' on area ``", area_name, "''");
  return found;
}

// The handlers of the pick and the layer word their lookups their own way.
ref<sprite> lookup_sprite_not_found(const std::string& prefix, const std::string& area_name, const std::string& name) {
  if (!cur_world) {
    log_line('*', prefix, "no current world");
    return ref<sprite>();
  }
  const ref<area> a = cur_world->find_area(area_name);
  if (!a) {
    log_line('*', prefix, "area ``", area_name, "'' not found");
    return ref<sprite>();
  }
  ref<sprite> found = a->find_sprite(name);
  if (!found) log_line('*', prefix, "sprite ``", name, "'' not found on area ``", area_name, "''");
  return found;
}

// Handlers that take a table read the last argument; there may be none.
bool last_is_table(lua_State* L) { return lua_gettop(L) > 0 && lua_istable(L, -1); }

// Straight-line distance over all three axes. Callers that want to ignore height first make both z
// values equal, which turns the third difference into 0.
double distance(const vecco<double, 3>& a, const vecco<double, 3>& b) {
  const vecco<double, 3> d{{a[0] - b[0], a[1] - b[1], a[2] - b[2]}};
  return d.length();
}

}  // namespace

int script_add_sprite(lua_State* L) {
  const std::string area_name = arg_string(L, 1), name = arg_string(L, 2);
  const char* prefix = "script add sprite fatal: ";
  const ref<area> a = lookup_area(prefix, "can't find area", area_name);
  if (!a) return 0;
  const vecco<double, 3> position{{arg_number(L, 3), arg_number(L, 4), arg_number(L, 5)}};
  // Names are the key by which the other handlers find a sprite, so a second one of the same name
  // in an area is refused and the first stays as it is.
  if (a->has_sprite(name)) {
    log_line('*', prefix, "area ``", area_name, "'' already has sprite ``", name, "''");
    return 0;
  }
  // The sprite is created with a plain pointer to its area and then handed to that same area; both
  // calls have to name the same one.
  a->add_sprite(sprite::create(a.get(), name, position));
  return 0;
}

int script_del_sprite(lua_State* L) {
  const std::string area_name = arg_string(L, 1), name = arg_string(L, 2);
  const char* prefix = "script del sprite fatal: ";
  const ref<area> a = lookup_area(prefix, "can't find area", area_name);
  if (!a) return 0;
  const ref<sprite> s = lookup_sprite(a, prefix, "can't find sprite", name);
  // The ref held in s keeps the sprite alive for the length of the call, even when the area lets
  // go of its own.
  if (s) a->del_sprite(s);
  return 0;
}

int script_transfer_sprite(lua_State* L) {
  const std::string source_name = arg_string(L, 1), name = arg_string(L, 2), target_name = arg_string(L, 3);
  const char* prefix = "script transfer sprite fatal: ";
  const ref<area> source = lookup_area(prefix, "can't find source area", source_name);
  if (!source) return 0;
  const ref<sprite> s = lookup_sprite(source, prefix, "can't find sprite", name);
  if (!s) return 0;
  // All three lookups come before the move, so a wrong target name leaves the sprite where it is
  // in the source area.
  const ref<area> target = lookup_area(prefix, "can't find dest area", target_name);
  if (!target) return 0;
  // The height stays.
  const double z = s->particle ? s->particle->p[2] : 0;
  // Arguments 4 and 5 give the new x and y. A sprite at height 3 sent to 10, 20 arrives at 10, 20,
  // 3; one without a particle arrives at height 0.
  source->transfer_sprite(s, target.get(), {{arg_number(L, 4), arg_number(L, 5), z}});
  return 0;
}

int script_has_sprite(lua_State* L) {
  const std::string area_name = arg_string(L, 1), name = arg_string(L, 2);
  const ref<area> a = lookup_area("script has sprite fatal: ", "can't find area", area_name);
  if (!a) return 0;
  // A missing sprite is a normal answer here, so it gives false without a log line. A missing area
  // logs and returns no value.
  lua_pushboolean(L, a->has_sprite(name));
  return 1;
}

int script_set_face_angle(lua_State* L) {
  const std::string area_name = arg_string(L, 1), name = arg_string(L, 2);
  const char* prefix = "int game::script_set_face_angle(lua_State*) fatal: ";
  const ref<area> a = lookup_area(prefix, "can't find area", area_name);
  if (!a) return 0;
  const ref<sprite> s = lookup_sprite(a, prefix, "can't find sprite", name);
  if (!s || !s->particle) return 0;
  // The present angle serves as the default, so a call without a third argument changes nothing.
  s->particle->face_angle = arg_number(L, 3, s->particle->face_angle);
  return 0;
}

// Since last_is_table looks at the top of the stack and not at argument 3, anything after the
// table hides it: with area, name, table and then 1, the 1 is seen and the mover is removed. The
// factory also gets the area, which the one for renderables doesn't.
int script_set_mover(lua_State* L) {
  const std::string area_name = arg_string(L, 1), name = arg_string(L, 2);
  const char* prefix = "script set mover fatal: ";
  const ref<area> a = lookup_area(prefix, "can't find area", area_name);
  if (!a) return 0;
  const ref<sprite> s = lookup_sprite(a, prefix, "can't find sprite", name);
  if (!s) return 0;
  // The table is the last argument; anything else, or none, removes the mover.
  s->set_mover(last_is_table(L) ? generate_mover(a.get(), L) : ref<mover>());
  return 0;
}

int script_set_renderable(lua_State* L) {
  const std::string area_name = arg_string(L, 1), name = arg_string(L, 2);
  const char* prefix = "script set renderable fatal: ";
  const ref<area> a = lookup_area(prefix, "can't find area", area_name);
  if (!a) return 0;
  const ref<sprite> s = lookup_sprite(a, prefix, "can't find sprite", name);
  if (!s) return 0;
  // The rule is the one set_mover follows: a table as the last argument builds a new renderable,
  // and anything else takes the present one away.
  s->set_renderable(last_is_table(L) ? generate_renderable(L) : ref<renderable>());
  return 0;
}

int script_set_pick(lua_State* L) {
  const ref<sprite> s = lookup_sprite_not_found("script set pick fatal: ", arg_string(L, 1), arg_string(L, 2));
  if (s) s->set_pick(arg_bool(L, 3));
  return 0;
}

// The name of the current area's sprite under the mouse, "" when there is
// none; never nil, also before the modes exist or without a world.
int script_pick_sprite(lua_State* L) {
  play_explore* mode = get_explore_mode();
  if (!mode) log_line('*', "script pick sprite fatal: no explore mode");
  const ref<sprite> s = mode ? mode->pick_sprite() : ref<sprite>();
  const std::string name = s ? s->name : std::string();
  // Pushed with its length, so the name arrives whole even if it holds a NUL byte.
  lua_pushlstring(L, name.data(), name.size());
  return 1;
}

int script_set_layer(lua_State* L) {
  const ref<sprite> s = lookup_sprite_not_found("script set layer fatal: ", arg_string(L, 1), arg_string(L, 2));
  if (s) s->set_layer(arg_integer(L, 3));
  return 0;
}

int script_get_sprite_particle(lua_State* L) {
  const std::string area_name = arg_string(L, 1), name = arg_string(L, 2);
  const char* prefix = "script get sprite particle fatal: ";
  const ref<area> a = lookup_area(prefix, "couldn't find area", area_name);
  if (!a) return 0;
  const ref<sprite> s = lookup_sprite(a, prefix, "couldn't find sprite", name);
  // An unknown sprite has been logged by lookup_sprite, but one without a particle ends here
  // silently. In both cases the script gets no value.
  if (!s || !s->particle) return 0;
  push_particle(L, *s->particle);
  return 1;
}

int script_set_sprite_particle(lua_State* L) {
  const std::string area_name = arg_string(L, 1), name = arg_string(L, 2);
  const char* prefix = "script set sprite particle fatal: ";
  const ref<area> a = lookup_area(prefix, "couldn't find area", area_name);
  if (!a) return 0;
  const ref<sprite> s = lookup_sprite(a, prefix, "couldn't find sprite", name);
  if (!s || !s->particle) return 0;
  // The particle's getters index whatever stands last; only a table is read.
  if (!last_is_table(L)) {
    log_line('*', prefix, "particle of sprite ``", name, "'' is not a table");
    return 0;
  }
  // The table is read straight into the sprite's live particle, not into a copy, so the sprite
  // itself has changed once this returns.
  read_particle(L, *s->particle);
  return 0;
}

int script_sprite_point_distance(lua_State* L) {
  const std::string area_name = arg_string(L, 1), name = arg_string(L, 2);
  const char* prefix = "int game::script_sprite_point_distance(lua_State*) fatal: ";
  const ref<area> a = lookup_area(prefix, "can't find area", area_name);
  if (!a) return 0;
  const ref<sprite> s = lookup_sprite(a, prefix, "can't find sprite", name);
  if (!s) return 0;
  vecco<double, 3> point{{arg_number(L, 3), arg_number(L, 4), arg_number(L, 5)}};
  const bool with_height = arg_bool(L, 6);
  if (!s->particle) {
    log_line('*', "script sprite point distance fatal: no body particle");
    return 0;
  }
  // Unless argument 6 asks for height, the point is moved to the sprite's own level. For the point
  // 3, 4, 10 and a sprite at 0, 0, 2 the result is 5; with height it is the root of 9 + 16 + 64,
  // about 9.43.
  if (!with_height) point[2] = s->particle->p[2];
  lua_pushnumber(L, distance(point, s->particle->p));
  return 1;
}

int script_sprite_sprite_distance(lua_State* L) {
  const std::string area_name = arg_string(L, 1), first_name = arg_string(L, 2), second_name = arg_string(L, 3);
  const char* prefix = "int game::script_sprite_sprite_distance(lua_State*) fatal: ";
  const ref<area> a = lookup_area(prefix, "can't find area", area_name);
  if (!a) return 0;
  const ref<sprite> first = lookup_sprite(a, prefix, "can't find sprite", first_name);
  if (!first) return 0;
  // The second sprite is looked up directly and not through lookup_sprite, because its line has a
  // different wording and ends with the Lua traceback.
  const ref<sprite> second = a->find_sprite(second_name);
  if (!second) {
    log_line('*', "script sprite sprite distance fatal: couldn't find sprite ``", second_name, "''", traceback(L));
    return 0;
  }
  if (!first->particle || !second->particle) {
    log_line('*', "script sprite sprite distance fatal: no body particle");
    return 0;
  }
  vecco<double, 3> other = second->particle->p;
  // Only the local copy of the second position is changed, never the sprite. With the first at 0,
  // 0, 1 and the second at 6, 8, 5 the result is 10 without height, and about 10.77 when argument
  // 4 is true.
  if (!arg_bool(L, 4)) other[2] = first->particle->p[2];
  lua_pushnumber(L, distance(other, first->particle->p));
  return 1;
}

int script_get_sprite_bounding_box(lua_State* L) {
  const std::string area_name = arg_string(L, 1), name = arg_string(L, 2);
  const ref<sprite> s = lookup_world_sprite("script get sprite bound fatal: ", area_name, name);
  if (!s) return 0;
  // Without a renderable the box is the sprite's own point.
  vecco<double, 3> lower{{0, 0, 0}}, upper{{0, 0, 0}};
  // Both corners start at zero because they are returned even when there is no renderable to fill
  // them in; the script then gets two equal corners and not a missing value.
  if (s->renderable) s->renderable->get_bounds(lower, upper);
  lua_newtable(L);
  luahelp::table_set_vec3(L, "ulc", lower);
  luahelp::table_set_vec3(L, "brc", upper);
  return 1;
}

int script_set_sprite_event_filter_counter(lua_State* L) {
  const std::string area_name = arg_string(L, 1), name = arg_string(L, 2);
  const ref<sprite> s = lookup_world_sprite("script set sprite event filter counter fatal: ", area_name, name);
  // The counter is passed on as a number that may have a fraction, unlike the layer, which is read
  // as an integer.
  if (s) s->set_event_filter_counter(arg_number(L, 3));
  return 0;
}

int script_spotlight_sprites(lua_State* L) {
  const std::string area_name = arg_string(L, 1);
  const ref<area> a = lookup_area("script spotlight sprites fatal: ", "couldn't load area", area_name);
  if (!a) return 0;
  // Leaving out the table is the way to clear the spotlight: the area then gets an empty list. Any
  // last argument that isn't a table does the same.
  if (last_is_table(L))
    a->set_spotlight_sprites(luahelp::get_strings(L));
  else
    a->set_spotlight_sprites({});
  return 0;
}

int script_scan_event_triggers(lua_State* L) {
  const std::string area_name = arg_string(L, 1), name = arg_string(L, 2);
  const char* prefix = "script scan effect triggers fatal: ";
  const ref<area> a = lookup_area(prefix, "no area", area_name);
  if (!a) return 0;
  const ref<sprite> s = lookup_sprite(a, prefix, "no sprite", name);
  if (!s) return 0;
  // Being a set, it drops repeated events and hands them out in sorted order, so the script's list
  // doesn't show the order in which the scan met them.
  std::set<std::string> events;
  a->scan_event_triggers(s, events);
  lua_createtable(L, static_cast<int>(events.size()), 0);
  int index = 0;
  for (const std::string& event : events) {
    lua_pushstring(L, event.c_str());
    // The index is raised before it is used, so the list starts at 1 as Lua expects. Storing also
    // pops the string, which leaves the table on top for the next round and for the return.
    lua_rawseti(L, -2, ++index);
  }
  return 1;
}

void register_script_api_sprites(lua_State* L) {
  // The names on the left are what scripts call. The null pair has to stay last, as it is what
  // ends the list.
  const luaL_Reg functions[] = {
      {"add_sprite", script_add_sprite},
      {"del_sprite", script_del_sprite},
      {"transfer_sprite", script_transfer_sprite},
      {"has_sprite", script_has_sprite},
      {"set_face_angle", script_set_face_angle},
      {"set_mover", script_set_mover},
      {"set_renderable", script_set_renderable},
      {"set_pick", script_set_pick},
      {"set_layer", script_set_layer},
      {"pick_sprite", script_pick_sprite},
      {"get_sprite_particle", script_get_sprite_particle},
      {"set_sprite_particle", script_set_sprite_particle},
      {"sprite_point_distance", script_sprite_point_distance},
      {"sprite_sprite_distance", script_sprite_sprite_distance},
      {"get_sprite_bounding_box", script_get_sprite_bounding_box},
      {"set_sprite_event_filter_counter", script_set_sprite_event_filter_counter},
      {"spotlight_sprites", script_spotlight_sprites},
      {"scan_event_triggers", script_scan_event_triggers},
      {nullptr, nullptr},
  };
  register_globals(L, functions);
}

}  // namespace game
