/*
 * Steers a body along a circle by giving it a velocity that aims at a moving orbit point instead
 * of setting its position outright. init reads the settings; update picks the centre and hands it
 * to orbit, which advances theta, radius and altitude, blends the velocity, moves the body and
 * then turns it. Those three values carry over between frames and are seeded from the body on the
 * first step.
 */
#include "mover_orbit.h"

#include <cmath>

#include "area.h"
#include "particle.h"
#include "util/luahelp.h"
#include "util/periodic.h"

void mover_orbit::init(lua_State* L) {
  center = luahelp::table_get_vec3(L, "center", {{0, 0, 0}});
  center_sprite = luahelp::table_get_string(L, "center_sprite", "");
  theta_rate = luahelp::table_get_number(L, "theta_rate", M_PI / 2);
  range_base = luahelp::table_get_number(L, "range_base", 5);
  range_rate = luahelp::table_get_number(L, "range_rate", 2.5);
  altitude_base = luahelp::table_get_number(L, "altitude_base", -1);
  altitude_rate = luahelp::table_get_number(L, "altitude_rate", 1);
  velocity_attenuation_alpha = luahelp::table_get_number(L, "velocity_attenuation_alpha", 0.5);
  face_attenuation_alpha = luahelp::table_get_number(L, "face_attenuation_alpha", 0.5);
  face_center_flag = luahelp::table_get_bool(L, "face_center_flag", false);
}

void mover_orbit::update(particle* body, double dt) {
  // orbit divides by dt, so a step of zero length must not reach it.
  if (dt == 0) return;
  if (!center_sprite.empty() && owner) {
    const ref<sprite> middle = owner->find_sprite(center_sprite);
    if (middle && middle->particle) {
      // Copied: the centre may be the body itself.
      const vecco<double, 3> o = middle->particle->p;
      orbit(body, o, dt);
      return;
    }
  }
  orbit(body, center, dt);
}

namespace {

// Moves value by at most step towards goal, landing on it when closer.
void ease(double& value, double goal, double step) {
  const double gap = goal - value;
  // With goal 5 and step 0.25, a value of 4 becomes 4.25, while 4.9 lands on 5 instead of swinging
  // past it.
  if (step > std::fabs(gap))
    value = goal;
  else
    value += gap >= 0 ? step : -step;
}

}  // namespace

void mover_orbit::orbit(particle* body, const vecco<double, 3>& o, double dt) {
  if (!started) {
    started = true;
    const vecco<double, 3> r{{body->p[0] - o[0], body->p[1] - o[1], body->p[2] - o[2]}};
    theta = std::atan2(r[1], r[0]);
    radius = r.length();
    altitude = body->p[2];
  }
  theta = std::fmod(theta + theta_rate * dt, 2 * M_PI);
  ease(radius, range_base, range_rate * dt);
  ease(altitude, altitude_base, altitude_rate * dt);

  const double qx = o[0] + radius * std::cos(theta), qy = o[1] + radius * std::sin(theta);
  // The velocity that would reach the orbit point in exactly this step: 0.5 tiles away with dt 0.1
  // asks for 5 per second.
  const vecco<double, 3> desired{{(qx - body->p[0]) / dt, (qy - body->p[1]) / dt, (altitude - body->p[2]) / dt}};
  blend_velocity(body->v, desired, attenuation(velocity_attenuation_alpha, dt));
  for (int i = 0; i < 3; ++i) body->p[i] += body->v[i] * dt;

  // Measured from the orbit point rather than from the body, which may lag behind it.
  const double heading = face_center_flag ? std::atan2(o[1] - qy, o[0] - qx) : std::atan2(desired[1], desired[0]);
  body->face_angle =
      wrapped_lerp(body->face_angle, heading, static_cast<float>(attenuation(face_attenuation_alpha, dt)), 2 * M_PI);
}
