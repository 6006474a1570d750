/*
 * Reads a region from a Lua table, registers an empty script table for it, and tests sprite
 * positions against it. A set parent means open: init sets it, close clears it, and destruction
 * before close logs a warning.
 */
#include "trigger.h"

#include <cmath>

#include "area.h"
#include "sprite.h"
#include "util/log.h"
#include "util/luahelp.h"

trigger::~trigger() {
  if (parent) log_line('!', "trigger dtor warning: trigger ``", name, "'' still open");
}

ref<trigger> trigger::create(area* parent, const std::string& name, lua_State* L) {
  ref<trigger> t(new trigger);
  t->init(parent, name, L);
  return t;
}

void trigger::init(area* a, const std::string& trigger_name, lua_State* L) {
  parent = a;
  name = trigger_name;
  event_type = luahelp::table_get_string(L, "event_type", "");
  player_only = luahelp::table_get_bool(L, "player_only", false);

  if (a) {
    lua_State* S = a->ctx ? a->ctx : L;
    const int base = lua_gettop(S);
    const char* const path[] = {"world", a->name.c_str(), "triggers", nullptr};
    luahelp::get_path_table(S, path);
    if (lua_istable(S, -1)) {
      luahelp::table_set_new_table(S, name);
    } else {
      log_line('!', "trigger init warning: no table world.", a->name, ".triggers for trigger ``", name, "''");
    }
    // When S is L, this brings the description table back to the top, where the reads below expect
    // it.
    lua_settop(S, base);
  }

  const std::string kind = luahelp::table_get_string(L, "type", "");
  if (kind == "none") {
    type = 0;
  } else if (kind == "box") {
    type = 1;
    ulc = luahelp::table_get_vec3(L, "ulc", {{0, 0, 0}});
    brc = luahelp::table_get_vec3(L, "brc", {{0, 0, 0}});
  } else if (kind == "tile") {
    type = 2;
    center = luahelp::table_get_vec3(L, "center", {{0, 0, 0}});
  } else {
    // Falls back to a trigger that never fires.
    log_line('!', "trigger init warning: unknown type ``", kind, "''");
    type = 0;
  }
}

bool trigger::check(const sprite& s) const {
  if (player_only && s.name != "player") return false;
  // A sprite without a particle has no position to test.
  if (!s.particle) return false;
  const vecco<double, 3>& p = s.particle->p;
  switch (type) {
    case 1:
      // The edges count as inside; corners given the wrong way round match nothing.
      return ulc[0] <= p[0] && p[0] <= brc[0] && ulc[1] <= p[1] && p[1] <= brc[1];
    case 2:
      // Flooring compares tiles: 4.2 and 4.9 are both on tile 4, while -0.3 is on tile -1.
      return std::floor(center[0]) == std::floor(p[0]) && std::floor(center[1]) == std::floor(p[1]) &&
             std::fabs(p[2] - center[2]) <= 0.5;
    default:
      return false;
  }
}

void trigger::close() {
  if (!parent) {
    log_line('*', "trigger close fatal: trigger ``", name, "'' isn't open");
    return;
  }
  parent = nullptr;
}
