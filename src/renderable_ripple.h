#pragma once
// A trail of expanding, fading ripple quads behind a moving body, laid at a
// fixed height in world coordinates and stretched and turned along the
// body's horizontal motion. Ripples are drawn only into the stencil of the
// main pass, where they mark their pixels as sky, so the sky shows through.
#include <vector>

#include "renderable.h"
#include "util/rngen.h"
#include "util/texture.h"

class renderable_ripple : public renderable {
 public:
  struct ripple {
    float corners[4][3];
    float corner_v[4][3];  // per second
    double alpha;          // removed when it reaches 0
    double alpha_rate;     // per second
    double fade_in;        // 0 to 1, multiplies alpha when drawn
  };

  void lua_init(lua_State* L) override;
  void update(particle* body, double dt) override;
  void render(particle* body, rstate* rs) override;
  // Grows the box in x and y by every corner; z is not touched.
  void get_bounds(vecco<double, 3>& lo, vecco<double, 3>& hi) override;

  // A ripple spawned at fraction u of a frame of dt, aged by u dt.
  void spawn_ripple(const particle& body, double u, double dt);

  rngen rng;
  ref<::texture> texture;
  double ripple_z = 0;
  double ripple_period = 0;  // seconds between spawns
  double ripple_size = 0, ripple_size_rate = 0, ripple_stretch = 0;
  bool ripple_rotate_flag = false;
  double ripple_alpha = 0, ripple_alpha_rate = 0, fade_in_rate = 0;
  int max_ripples = 0;
  double min_speed = 0;
  double spawn_timer = 0;
  std::vector<ripple> ripples;  // oldest first until sorted
};
