#pragma once
// Any number of boxes from the list "cubes", sharing one texture, each with
// its own colour and a random texture offset, compiled into two display
// lists when the table is read. Without its texture it draws nothing.
#include <vector>

#include "renderable.h"
#include "util/displaylist.h"
#include "util/rngen.h"
#include "util/texture.h"

class renderable_multicube : public renderable {
 public:
  void lua_init(lua_State* L) override;
  void render(particle* body, rstate* rs) override;
  // The box of every cube corner and the origin.
  void get_bounds(vecco<double, 3>& lo, vecco<double, 3>& hi) override;

  struct cube {
    float center[3];
    float radius[3];  // half extents
    float corners[8][3];
    float texture_offset[2];
    float color[4];
  };

  vecco<double, 3> bounds_lo{{0, 0, 0}};
  vecco<double, 3> bounds_hi{{0, 0, 0}};
  ref<::texture> texture;
  float texture_scale_factor = 0;
  rngen rng;
  std::vector<cube> cubes;
  ref<displaylist> textured_list;
  ref<displaylist> plain_list;

 private:
  void draw_cubes(bool textured) const;
};
