#pragma once
// Sets the body's height from a sum of sine waves around a base.
#include <vector>

#include "mover.h"

class mover_hover : public mover {
 public:
  void init(lua_State* L) override;
  void update(particle* body, double dt) override;

  struct layer {
    double rate;   // radians per second
    double range;  // amplitude
    double phase;  // advances
  };
  double base_altitude = 0;
  std::vector<layer> layers;
};
