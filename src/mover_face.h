#pragma once
// Turns the body's heading towards a compass direction, a fixed angle, a
// point or another sprite of the area.
#include <string>

#include "mover.h"

class mover_face : public mover {
 public:
  void init(lua_State* L) override;
  void update(particle* body, double dt) override;
  // The turn towards the point or sprite position `toward` (none: the kept heading).
  void face(particle* body, const vecco<double, 3>* toward, double dt);

  double turn_rate = 2;  // the weight per second of the turn step
  // (0, 0, 0) for none.
  vecco<double, 3> face_position{{0, 0, 0}};
  std::string sprite;
  bool warp_flag = false;
  double angle_delta = 0;
  // From "direction" or "angle", replaced by each point or sprite heading.
  double target_heading = 0;
};
