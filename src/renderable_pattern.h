#pragma once
// A fixed set of flat textured rectangles facing up (along -z), one at each
// point of a list given once in Lua, all with one texture, size and colour.
// Never drawn in the pick pass.
#include <vector>

#include "renderable.h"
#include "util/texture.h"

class renderable_pattern : public renderable {
 public:
  TRACED_CLASS(renderable_pattern);

  void lua_init(lua_State* L) override;
  void render(particle* body, rstate* rs) override;
  // Grows the box by every point; the rectangles' extent is not added.
  void get_bounds(vecco<double, 3>& lo, vecco<double, 3>& hi) override;

  ref<::texture> texture;
  double scale[2] = {0, 0};  // half size along x and y
  float color[4] = {0, 0, 0, 0};
  std::vector<vecco<double, 3>> points;  // rectangle centres
};
