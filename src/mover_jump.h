#pragma once
// Throws the body up once and lands it at the height it started from.
// World z grows downwards: a negative jump speed goes up.
#include "mover.h"

class mover_jump : public mover {
 public:
  void init(lua_State* L) override;
  void update(particle* body, double dt) override;

  double jump_speed = -5;
  double gravity = 150;
  enum { waiting, in_the_air, landed } phase = waiting;
  double base_height = 0;
};
