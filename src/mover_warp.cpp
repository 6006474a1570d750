#include "mover_warp.h"

#include "particle.h"
#include "util/luahelp.h"

void mover_warp::init(lua_State* L) {
  velocity_flag = luahelp::table_get_bool(L, "velocity_flag", false);
  target[0] = luahelp::table_get_number(L, "x", 0);
  target[1] = luahelp::table_get_number(L, "y", 0);
  target[2] = luahelp::table_get_number(L, "z", 0);
  ignore_terrain = luahelp::table_get_bool(L, "ignore_terrain", false);
  face_flag = luahelp::table_get_bool(L, "face_flag", false);
  face_angle = luahelp::table_get_number(L, "face_angle", 0);
}

void mover_warp::update(particle* body, double) {
  if (velocity_flag) {
    body->v = target;
  } else {
    body->p = target;
  }
  if (face_flag) body->face_angle = face_angle;
}
