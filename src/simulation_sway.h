#pragma once
// The sway point's model run on a sprite's particle as an area simulation,
// so that scripts can read how hard the sprite sways without drawing it.
// Unlike the sway point it steps the whole frame, pushes with the whole sway
// force, draws fresh noise each step and starts from its own offset.
#include <string>

#include "particle.h"
#include "simulation.h"
#include "util/rngen.h"
#include "util/vecco.h"

class simulation_sway : public simulation {
 public:
  void init(lua_State* L) override;
  void update(double dt) override;
  // Pushes {velocity = |velocity|, acceleration = |acceleration|}.
  void get_state(lua_State* L) override;
  // One step driven by the body's sway force.
  void step(const particle& body, double dt);

  rngen random;
  std::string sprite_name;
  // Empty until the sprite is found; then held, even after the sprite goes.
  ref<particle> body;
  double mass = 1;
  double snapback = 1;
  double snapspeed = 100;
  double dampening = 0.9;
  double noise_factor = 0.1;
  double breeze_factor = 0;
  double max_speed = 100;
  double max_distance = 0.5;
  vecco<double, 3> position{{0, 0, 0}};
  vecco<double, 3> velocity{{0, 0, 0}};
  vecco<double, 3> acceleration{{0, 0, 0}};
  vecco<double, 3> breeze{{0, 0, 0}};
  double breeze_timer = 0;
  double dampening_timer = 0;
};
