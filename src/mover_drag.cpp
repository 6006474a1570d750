/*
 * Scales the velocity, takes off a fixed deceleration, then moves the body.
 */
#include "mover_drag.h"

#include "particle.h"
#include "util/luahelp.h"

void mover_drag::init(lua_State* L) {
  drag_alpha = luahelp::table_get_number(L, "drag_alpha", 1);
  slow_rate = luahelp::table_get_number(L, "slow_rate", 0);
}

void mover_drag::update(particle* body, double dt) {
  if (dt == 0) return;
  for (int i = 0; i < 3; ++i) body->v[i] *= drag_alpha;
  // A length of 10 with drag_alpha 0.5, slow_rate 20 and dt 0.1 leaves 5 - 2 = 3; a result of 0 or
  // less stops the body instead of reversing it.
  const double speed = body->v.length() - slow_rate * dt;
  if (speed <= 0)
    body->v = {{0, 0, 0}};
  else
    body->v.set_length(speed);
  for (int i = 0; i < 3; ++i) body->p[i] += body->v[i] * dt;
}
