/*
 * Moves a body to a target by chasing a point on a curve. The first update with a nonzero dt
 * records the start and the rate of progress t; t then advances with time, and the desired
 * velocity derived from it is blended into the body's own before the position steps. x and y head
 * straight for the target, while z follows the curve.
 */
#include "mover_arc.h"

#include "particle.h"
#include "util/luahelp.h"

void mover_arc::init(lua_State* L) {
  target[0] = luahelp::table_get_number(L, "x", 0);
  target[1] = luahelp::table_get_number(L, "y", 0);
  target[2] = luahelp::table_get_number(L, "z", 0);
  speed = luahelp::table_get_number(L, "speed", 1);
  height = luahelp::table_get_number(L, "height", 3);
  disable_turning = luahelp::table_get_bool(L, "disable_turning", false);
  disable_tilting = luahelp::table_get_bool(L, "disable_tilting", false);
  velocity_attenuation_alpha = luahelp::table_get_number(L, "velocity_attenuation_alpha", 0.1);
  bounce_attenuation_alpha = luahelp::table_get_number(L, "bounce_attenuation_alpha", velocity_attenuation_alpha);
}

void mover_arc::update(particle* body, double dt) {
  if (dt == 0) return;
  if (!started) {
    started = true;
    start = body->p;
    vecco<double, 3> path;
    for (int i = 0; i < 3; ++i) path[i] = target[i] - start[i];
    // Straight-line distance: 10 units at speed 2 give rate 0.2, so t reaches 1 after 5 seconds.
    const double distance = path.length();
    // A body already at its target has arrived: no rate (0 / 0 at speed 0).
    if (distance == 0)
      t = 1;
    else
      rate = speed / distance;
  }

  t += rate * dt;
  double a, b;
  if (t > 1) {
    t = 1;
    a = 0;
    b = 0;
  } else {
    a = 1 - t;
    // 0 at both ends and 1 at t = 0.5; t = 0.25 gives 0.75.
    b = 1 - (2 * t - 1) * (2 * t - 1);
  }

  vecco<double, 3> e;
  for (int i = 0; i < 3; ++i) e[i] = target[i] - body->p[i];
  const double gap = e.length();
  // Limits x and y to one step's travel; z is left out because the curve below sets it.
  if (gap > speed * dt && gap > 0) {
    e[0] *= speed * dt / gap;
    e[1] *= speed * dt / gap;
  }
  const vecco<double, 3> desired{{e[0] / dt, e[1] / dt, (start[2] * a + target[2] * t + height * b - body->p[2]) / dt}};
  blend_velocity(body->v, desired, attenuation(velocity_attenuation_alpha, dt),
                 attenuation(bounce_attenuation_alpha, dt));
  for (int i = 0; i < 3; ++i) body->p[i] += body->v[i] * dt;
}
