#pragma once
// Slows the body's velocity, by a factor and by a speed lost per second,
// and moves the body with what is left.
#include "mover.h"

class mover_drag : public mover {
 public:
  void init(lua_State* L) override;
  void update(particle* body, double dt) override;

  double drag_alpha = 1;  // applied once per update, whatever dt is
  double slow_rate = 0;
};
