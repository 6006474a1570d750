/*
 * Converts points between a body's own frame and area coordinates, and copies a particle to and
 * from a Lua table. The conversions share rotate_about_z and differ in the pose they use and in
 * the order of turning and shifting. push_particle and read_particle have to agree on their keys.
 */
#include "particle.h"

#include "util/luahelp.h"
#include "util/rmatrix.h"

namespace {

void rotate_about_z(vecco<double, 3>& point, double angle) {
  if (angle == 0) return;
  rmatrix r;
  r.build_rotation(0, 0, 1, angle);
  r.transform_vecco(point);
}

}  // namespace

particle::particle()
    : p{{0, 0, 0}},
      v{{0, 0, 0}},
      radius(1.0),
      face_angle(0),
      prev_p{{0, 0, 0}},
      prev_face_angle(0),
      sway_f{{0, 0, 0}} {}

void particle::local_to_world(vecco<double, 3>& point) const {
  // Turning comes before shifting, since the rotation is about the origin. At p (10, 5, 0) facing
  // pi, the point (1, 0, 0) becomes (-1, 0, 0) and then (9, 5, 0).
  rotate_about_z(point, face_angle);
  for (int i = 0; i < 3; ++i) point[i] += p[i];
}

void particle::prev_local_to_world(vecco<double, 3>& point) const {
  rotate_about_z(point, prev_face_angle);
  for (int i = 0; i < 3; ++i) point[i] += prev_p[i];
}

void particle::rotate_to_local(vecco<double, 3>& point) const {
  // The reverse order undoes local_to_world: (9, 5, 0) shifts to (-1, 0, 0) and turns back to (1,
  // 0, 0).
  for (int i = 0; i < 3; ++i) point[i] -= p[i];
  rotate_about_z(point, -face_angle);
}

namespace game {

void push_particle(lua_State* L, const particle& body) {
  lua_newtable(L);
  luahelp::table_set_vec3(L, "p", body.p);
  luahelp::table_set_vec3(L, "v", body.v);
  luahelp::table_set_number(L, "radius", body.radius);
  luahelp::table_set_number(L, "face_angle", body.face_angle);
  luahelp::table_set_vec3(L, "prev_p", body.prev_p);
  luahelp::table_set_vec3(L, "sway_f", body.sway_f);
}

void read_particle(lua_State* L, particle& body) {
  const vecco<double, 3> zero{{0, 0, 0}};
  body.p = luahelp::table_get_vec3(L, "p", zero);
  body.v = luahelp::table_get_vec3(L, "v", zero);
  // Falls back to 0, not to the constructor's 1.0.
  body.radius = luahelp::table_get_number(L, "radius", 0);
  body.face_angle = luahelp::table_get_number(L, "face_angle", 0);
  body.prev_p = luahelp::table_get_vec3(L, "prev_p", zero);
  body.sway_f = luahelp::table_get_vec3(L, "sway_f", zero);
}

}  // namespace game
