#pragma once
// Flies the body in a circle around a point or another sprite of the area,
// easing its radius and height towards set values and turning it along its
// way or towards the centre.
#include <string>

#include "mover.h"

class mover_orbit : public mover {
 public:
  void init(lua_State* L) override;
  void update(particle* body, double dt) override;
  // One step around the centre o.
  void orbit(particle* body, const vecco<double, 3>& o, double dt);

  vecco<double, 3> center{{0, 0, 0}};
  std::string center_sprite;
  double theta_rate = M_PI / 2;
  double range_base = 5;
  double range_rate = 2.5;
  double altitude_base = -1;  // absolute, whatever the centre's z
  double altitude_rate = 1;
  double velocity_attenuation_alpha = 0.5;
  double face_attenuation_alpha = 0.5;
  bool face_center_flag = false;

  bool started = false;
  double theta = 0;
  double radius = 0;
  double altitude = 0;
};
