#pragma once
// The child from "base" moved by the offset of its own sway point, which the
// body's sway force pushes. The child is not updated.
#include "renderable.h"
#include "swaysim.h"

class renderable_sway : public renderable {
 public:
  TRACED_CLASS(renderable_sway);

  void lua_init(lua_State* L) override;
  void update(particle* body, double dt) override;
  void render(particle* body, rstate* rs) override;
  // The base's box moved by the current offset.
  void get_bounds(vecco<double, 3>& lo, vecco<double, 3>& hi) override;

  ref<renderable> base;
  swaysim sway;
};
