/*
 * Places a body at a fixed offset from a leader sprite, looked up by name on each update. The
 * position is set afresh rather than accumulated, so dt plays no part. While the area or the
 * leader is absent, the body stays as it is.
 */
#include "mover_attach.h"

#include "area.h"
#include "particle.h"
#include "util/luahelp.h"
#include "util/rmatrix.h"

void mover_attach::init(lua_State* L) {
  attach_sprite = luahelp::table_get_string(L, "attach_sprite", "");
  attach_sway_flag = luahelp::table_get_bool(L, "attach_sway_flag", false);
  offset = luahelp::table_get_vec3(L, "offset", {{0, 0, 0}});
  angle_delta = luahelp::table_get_number(L, "angle_delta", 0);
  disable_facing = luahelp::table_get_bool(L, "disable_facing", false);
}

void mover_attach::update(particle* body, double) {
  if (!owner) return;
  const ref<sprite> leader = owner->find_sprite(attach_sprite);
  if (leader && leader->particle) attach(body, *leader->particle);
}

void mover_attach::attach(particle* body, const particle& leader) {
  // angle_delta also turns the offset about the leader, even with disable_facing set.
  const double heading = leader.face_angle + angle_delta;
  rmatrix turn;
  turn.build_rotation(0, 0, 1, heading);
  double x = offset[0], y = offset[1], z = offset[2];
  turn.transform_point(x, y, z);
  body->p = {{leader.p[0] + x, leader.p[1] + y, leader.p[2] + z}};
  body->v = leader.v;
  if (!disable_facing) body->face_angle = heading;
  if (attach_sway_flag) body->sway_f = leader.v;
}
