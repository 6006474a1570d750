#pragma once
// Turns the heading at a constant rate.
#include "mover.h"

class mover_spin : public mover {
 public:
  void init(lua_State* L) override;
  void update(particle* body, double dt) override;

  double spin_rate = 0;  // radians per second
};
