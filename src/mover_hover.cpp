#include "mover_hover.h"

#include <cmath>

#include "particle.h"
#include "util/luahelp.h"

void mover_hover::init(lua_State* L) {
  base_altitude = luahelp::table_get_number(L, "base_altitude", 0);
  lua_getfield(L, -1, "layers");
  // Anything but a table is an empty list, and a layer that is not a table is left out.
  const int count = lua_istable(L, -1) ? static_cast<int>(lua_rawlen(L, -1)) : 0;
  for (int i = 1; i <= count; ++i) {
    lua_rawgeti(L, -1, i);
    if (lua_istable(L, -1))
      layers.push_back({luahelp::table_get_number(L, "rate", 0), luahelp::table_get_number(L, "range", 0),
                        luahelp::table_get_number(L, "phase", 0)});
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
}

void mover_hover::update(particle* body, double dt) {
  if (dt == 0) return;
  double z = base_altitude;
  for (layer& l : layers) {
    l.phase = std::fmod(l.phase + l.rate * dt, 2 * M_PI);
    z += l.range * std::sin(l.phase);
  }
  body->p[2] = z;
}
