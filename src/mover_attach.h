#pragma once
// Fixes the body rigidly to a point of another sprite of the area, the
// leader, copying its velocity and heading.
#include <string>

#include "mover.h"

class mover_attach : public mover {
 public:
  void init(lua_State* L) override;
  void update(particle* body, double dt) override;
  void attach(particle* body, const particle& leader);

  std::string attach_sprite;
  bool attach_sway_flag = false;       // also copy the leader's velocity into the sway force
  vecco<double, 3> offset{{0, 0, 0}};  // in the leader's own frame
  double angle_delta = 0;              // added to the leader's heading
  bool disable_facing = false;
};
