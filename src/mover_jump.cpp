/*
 * Runs a single jump through three phases; after landing, update does nothing.
 */
#include "mover_jump.h"

#include "particle.h"
#include "util/luahelp.h"

void mover_jump::init(lua_State* L) {
  jump_speed = luahelp::table_get_number(L, "jump_speed", -5);
  gravity = luahelp::table_get_number(L, "gravity", 150);
}

void mover_jump::update(particle* body, double dt) {
  if (phase == landed) return;
  if (phase == waiting) {
    // Added to the vertical speed the body already has.
    body->v[2] += jump_speed;
    base_height = body->p[2];
    phase = in_the_air;
  }
  body->v[2] += gravity * dt;
  body->p[2] += body->v[2] * dt;
  // Back past the base, on the side opposite the throw.
  if ((body->p[2] - base_height) * jump_speed < 0) {
    phase = landed;
    body->p[2] = base_height;
    body->v[2] = 0;
  }
}
