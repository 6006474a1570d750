#pragma once
// Steers the body in a straight line towards a point (or along a fixed
// direction) with a smoothed velocity, turning it towards its motion.
#include "mover.h"

class mover_line : public mover {
 public:
  void init(lua_State* L) override;
  void update(particle* body, double dt) override;

  // The target point, or with direction_flag the direction.
  vecco<double, 3> target{{0, 0, 0}};
  // The line's own vertical speed, used while gravity is not 0.
  double vz = 0;
  bool direction_flag = false;
  double speed = 1;
  double climb_rate = 2;  // kept for the scripts that set it; nothing reads it
  bool disable_turning = false;
  bool disable_altitude = false;
  double velocity_attenuation_alpha = 0.1;
  double gravity = 0;

 private:
  // Whether the ground forbids the step.
  bool ground_refuses(const particle& body, const vecco<double, 3>& step) const;
};
