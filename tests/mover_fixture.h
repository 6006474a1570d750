#pragma once
// Movers built from Lua source as a script installs them, and stepped with
// a fixed frame time.
#include <gtest/gtest.h>

#include <cmath>
#include <lua.hpp>
#include <string>

#include "area.h"
#include "lua_test_state.h"
#include "mover.h"
#include "particle.h"
#include "sprite.h"
#include "terrain.h"

// The mover of the Lua table expression, for the area (none by default).
inline ref<mover> make_mover(lua_test_state& lua, const std::string& table, area* owner = nullptr) {
  lua.push(table);
  ref<mover> made = generate_mover(owner, lua.L);
  lua_pop(lua.L, 1);
  return made;
}

// The installing call (dt 0), then `steps` frames of dt.
inline void run_mover(const ref<mover>& m, particle& body, int steps, double dt) {
  m->update(&body, 0);
  for (int i = 0; i < steps; ++i) m->update(&body, dt);
}

inline bool has_nan(const particle& b) {
  for (int i = 0; i < 3; ++i)
    if (std::isnan(b.p[i]) || std::isnan(b.v[i]) || std::isnan(b.sway_f[i])) return true;
  return std::isnan(b.face_angle);
}

// An area of its own with named sprites, for the kinds that look sprites up.
class sprite_area {
 public:
  sprite_area() { a->init(nullptr, "movers", {{49, 49}}); }
  ~sprite_area() {
    for (const ref<sprite>& s : a->sprites)
      if (s->parent) s->close();
  }
  // The new sprite's body.
  particle& add(const std::string& name, const vecco<double, 3>& position) {
    ref<sprite> s = sprite::create(a.get(), name, position);
    a->add_sprite(s);
    return *s->particle;
  }

  // A terrain "ground" over the whole area at the altitude; tiles are then
  // raised or lowered with a->set_altitude("ground", x, y, z).
  void add_ground(lua_State* L, double altitude) {
    lua_newtable(L);
    lua_pushnumber(L, altitude);
    lua_setfield(L, -2, "init_altitude");
    a->add_terrain(terrain::create(a.get(), "ground", a->size[0], a->size[1], L));
    lua_pop(L, 1);
    a->refresh_terrasurfs();
  }

  ref<area> a{new area};
};
