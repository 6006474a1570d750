#include "mover_warp.h"

#include "area.h"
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
    // The ground answer becomes the stored z: over a block stack, the next
    // frame looks for the standing level nearest the last one.
    if (!ignore_terrain && owner) owner->ground_altitude(target, target[2]);
    body->p = target;
  }
  if (face_flag) body->face_angle = face_angle;
}
