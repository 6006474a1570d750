/*
 * Advances the body's facing with elapsed time; fmod keeps the sign, so a negative angle stays
 * negative.
 */
#include "mover_spin.h"

#include <cmath>

#include "particle.h"
#include "util/luahelp.h"

void mover_spin::init(lua_State* L) { spin_rate = luahelp::table_get_number(L, "spin_rate", 0); }

void mover_spin::update(particle* body, double dt) {
  body->face_angle = std::fmod(body->face_angle + spin_rate * dt, 2 * M_PI);
}
