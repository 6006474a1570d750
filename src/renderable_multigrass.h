#pragma once
// A field of upright grass cards from one texture, whose top edges sway
// sideways. Five sway points are shared among all cards, each card given
// one at random, so neighbouring cards move out of step at a fixed cost.
// All cards go out in one quad batch with one texture bind.
#include <vector>

#include "renderable.h"
#include "swaysim.h"
#include "util/fcolor.h"
#include "util/rngen.h"
#include "util/texture.h"

class renderable_multigrass : public renderable {
 public:
  TRACED_CLASS(renderable_multigrass);

  struct patch {
    vecco<double, 3> center;  // middle of the bottom edge
    double length;            // half width along x
    double height;            // upward, toward smaller z
    double u_offset;          // texture s of the left edge
    int sway_index;           // 0 to 4
    fcolor color;
  };

  void lua_init(lua_State* L) override;
  void update(particle* body, double dt) override;
  void render(particle* body, rstate* rs) override;
  // The box of all patches, which always holds the origin.
  void get_bounds(vecco<double, 3>& lo, vecco<double, 3>& hi) override;

  int sway_count = 5;
  std::vector<ref<swaysim>> sways;
  std::vector<patch> patches;
  ref<::texture> texture;
  rngen rng;
  vecco<double, 3> bounds_lo{{0, 0, 0}}, bounds_hi{{0, 0, 0}};
  vecco<double, 3> bottom_offset{{0, 0, 0}};  // x and y only
};
