/*
 * Turns a body's face_angle step by step towards a heading kept in target_heading. init sets that
 * heading from a compass letter or an angle; update replaces it with the direction to
 * face_position and then, if a sprite is named, with the direction to that sprite. Position and
 * velocity are not touched.
 */
#include "mover_face.h"

#include <cmath>

#include "area.h"
#include "particle.h"
#include "util/luahelp.h"
#include "util/periodic.h"

void mover_face::init(lua_State* L) {
  turn_rate = luahelp::table_get_number(L, "turn_rate", 2);
  const std::string direction = luahelp::table_get_string(L, "direction", "");
  // In whole turns, unlike angle_delta, which is in radians: 0.25 means pi / 2. Used only when
  // direction is none of the four letters.
  const double turns = luahelp::table_get_number(L, "angle", 0);
  if (direction == "e")
    target_heading = 0;
  else if (direction == "n")
    target_heading = 1.5 * M_PI;
  else if (direction == "w")
    target_heading = M_PI;
  else if (direction == "s")
    target_heading = 0.5 * M_PI;
  else
    target_heading = turns * 2 * M_PI;
  face_position = luahelp::table_get_vec3(L, "face_position", {{0, 0, 0}});
  sprite = luahelp::table_get_string(L, "sprite", "");
  warp_flag = luahelp::table_get_bool(L, "warp_flag", false);
  angle_delta = luahelp::table_get_number(L, "angle_delta", 0);
}

namespace {

// The heading from the body to the point; false when the body is on it.
bool heading_to(const particle& body, const vecco<double, 3>& point, double& heading) {
  const double dx = point[0] - body.p[0], dy = point[1] - body.p[1], dz = point[2] - body.p[2];
  // A point straight above or below passes this test and gets the heading atan2(0, 0) = 0.
  if (dx == 0 && dy == 0 && dz == 0) return false;
  heading = std::atan2(dy, dx);
  return true;
}

}  // namespace

void mover_face::update(particle* body, double dt) {
  if (face_position[0] != 0 || face_position[1] != 0 || face_position[2] != 0) {
    if (!heading_to(*body, face_position, target_heading)) return;
  }
  if (sprite.empty()) {
    face(body, nullptr, dt);
    return;
  }
  const ref<::sprite> other = owner ? owner->find_sprite(sprite) : ref<::sprite>();
  // A named sprite that is not there means no turn at all, even with a face_position set.
  if (!other || !other->particle) return;
  face(body, &other->particle->p, dt);
}

void mover_face::face(particle* body, const vecco<double, 3>* toward, double dt) {
  if (toward && !heading_to(*body, *toward, target_heading)) return;
  // A NaN heading would otherwise pass into face_angle.
  if (std::isnan(target_heading)) target_heading = 0;
  const double heading = target_heading + angle_delta;
  const double weight = turn_rate * dt;
  // A NaN face_angle is replaced outright, because blending from it would keep it NaN.
  if (wrapped_distance(body->face_angle, heading, 2 * M_PI) <= weight || std::isnan(body->face_angle) || warp_flag)
    body->face_angle = heading;
  else
    body->face_angle = wrapped_lerp(body->face_angle, heading, weight, 2 * M_PI);
}
