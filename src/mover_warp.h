#pragma once
// Pins the body to a point (or to a velocity) every frame, on the ground
// unless told otherwise, and optionally to a heading.
#include "mover.h"

class mover_warp : public mover {
 public:
  void init(lua_State* L) override;
  void update(particle* body, double dt) override;

  bool velocity_flag = false;
  // The point or the velocity; z is replaced by each ground answer.
  vecco<double, 3> target{{0, 0, 0}};
  bool ignore_terrain = false;
  bool face_flag = false;
  double face_angle = 0;
};
