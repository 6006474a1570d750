#pragma once
// A small particle system of flames: a fixed pool refilled from an emitter
// at a steady rate (or emptied once, in puff mode), each flame rising,
// spreading, shrinking, fading and greying in steps of 1/30 s until it dies,
// drawn as untextured alpha-blended quads in one batch, most opaque first.
// The emitter is the origin of the frame the fire is drawn in, or the body's
// position with the physics flag.
#include <vector>

#include "renderable.h"
#include "util/fcolor.h"
#include "util/rngen.h"

class renderable_fire : public renderable {
 public:
  TRACED_CLASS(renderable_fire);

  struct flame {
    double p[3];
    double half_size[2];  // across, and along the second drawing axis
    fcolor color;
    double alpha;
    double fade_clock;  // 30 a second; every whole unit is one fade step
    double v[3];
    bool dead;
  };

  // Pools are sized from the script's number; beyond this it is cut down.
  static constexpr int max_flames = 65536;

  void lua_init(lua_State* L) override;
  void update(particle* body, double dt) override;
  void render(particle* body, rstate* rs) override;
  // Always the box from (-1, -1, -1) to (1, 1, 1).
  void get_bounds(vecco<double, 3>& lo, vecco<double, 3>& hi) override;

  void spawn_flame(flame& f, const vecco<double, 3>& origin);
  void step_flame(flame& f, double t) const;

  std::vector<flame> flames;
  double emit_accumulator = 0;  // flames owed to the emitter
  int num_flames = 0;
  rngen rng;
  bool physics_flag = false;
  double emit_rate = 0;  // flames per second
  double emit_radius[2] = {0, 0};
  double rise_rate = 0, rise_accel = 0, spread_rate = 0;
  double min_alpha = 0, min_radius = 0, max_z = 0;
  bool tip_flag = false, forward_flag = false, billboard_flag = false, puff_flag = false;
  int puff_count = 0;  // flames still to emit in puff mode
  bool true_alpha_flag = false;
  double center_radius_length = 0;
  fcolor base_color{0, 0, 0, 0}, rn_color{0, 0, 0, 0};
  double init_offset[3] = {0, 0, 0}, init_velocity[3] = {0, 0, 0};
  double init_sink = 0, init_radius = 0, init_alpha = 0, init_spread = 0;
  double radius_factor = 0, alpha_factor = 0, grey_factor = 0;
  fcolor grey_step_color{0, 0, 0, 0};  // added to the colour in each fade step
};
