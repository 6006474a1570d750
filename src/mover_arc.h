#pragma once
// Carries the body along a parabola-shaped path to a target point, the
// path's z offset by "height" at its middle (z grows downwards).
#include "mover.h"

class mover_arc : public mover {
 public:
  void init(lua_State* L) override;
  void update(particle* body, double dt) override;

  vecco<double, 3> target{{0, 0, 0}};
  double speed = 1;
  double height = 3;
  // Kept for the scripts that set them; nothing reads them.
  bool disable_turning = false;
  bool disable_tilting = false;
  double velocity_attenuation_alpha = 0.1;
  double bounce_attenuation_alpha = 0.1;

  bool started = false;
  vecco<double, 3> start{{0, 0, 0}};
  double t = 0;  // progress, 0 at the start and 1 at the target
  double rate = 0;
};
