#include "mover_line.h"

#include <cmath>

#include "area.h"
#include "particle.h"
#include "util/luahelp.h"

void mover_line::init(lua_State* L) {
  target[0] = luahelp::table_get_number(L, "x", 0);
  target[1] = luahelp::table_get_number(L, "y", 0);
  target[2] = luahelp::table_get_number(L, "z", 0);
  vz = luahelp::table_get_number(L, "vz", 0);
  direction_flag = luahelp::table_get_bool(L, "direction_flag", false);
  speed = luahelp::table_get_number(L, "speed", 1);
  climb_rate = luahelp::table_get_number(L, "climb_rate", 2 * speed);
  disable_turning = luahelp::table_get_bool(L, "disable_turning", false);
  disable_altitude = luahelp::table_get_bool(L, "disable_altitude", false);
  velocity_attenuation_alpha = luahelp::table_get_number(L, "velocity_attenuation_alpha", 0.1);
  gravity = luahelp::table_get_number(L, "gravity", 0);
}

void mover_line::update(particle* body, double dt) {
  if (dt == 0) return;

  vecco<double, 3> desired;
  if (direction_flag) {
    for (int i = 0; i < 3; ++i) desired[i] = target[i] * speed;
  } else {
    vecco<double, 3> e;
    for (int i = 0; i < 3; ++i) e[i] = target[i] - body->p[i];
    if (e.length() > speed * dt) e.set_length(speed * dt);
    for (int i = 0; i < 3; ++i) desired[i] = e[i] / dt;
  }
  blend_velocity(body->v, desired, 1 - attenuation(1 - velocity_attenuation_alpha, dt));

  vecco<double, 3> step;
  for (int i = 0; i < 3; ++i) step[i] = body->v[i] * dt;
  if (gravity != 0) {
    vz += gravity * dt;
    step[2] = vz * dt;
  }

  if (!disable_turning && (step[0] != 0 || step[1] != 0 || step[2] != 0)) {
    double heading = std::atan2(step[1], step[0]);
    if (std::isnan(heading)) heading = 0;
    if (std::isnan(body->face_angle)) body->face_angle = 0;
    turn(body->face_angle, heading, 8 * dt, false);
  }

  if (!disable_altitude && ground_refuses(*body, step)) return;
  for (int i = 0; i < 3; ++i) body->p[i] += step[i];
}

// The ground never moves the body: it only refuses a step that would end
// more than 2 below the ground there (z grows downward), as into a wall of
// rising ground. Judged where the step ends, a body stops at the wall rather
// than entering it and sticking there.
bool mover_line::ground_refuses(const particle& body, const vecco<double, 3>& step) const {
  if (!owner) return false;
  const vecco<double, 3> end{{body.p[0] + step[0], body.p[1] + step[1], body.p[2] + step[2]}};
  double ground = 0;
  owner->ground_altitude(end, ground);
  return end[2] - ground > 2.0;
}
