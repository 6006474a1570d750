#pragma once
// Movers built from Lua source as a script installs them, and stepped with
// a fixed frame time.
#include <gtest/gtest.h>

#include <cmath>
#include <lua.hpp>
#include <string>

#include "lua_test_state.h"
#include "mover.h"
#include "particle.h"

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
