#pragma once
// The child from "base" drawn under a fixed 4x4 matrix, read from
// transform.data as four columns of four numbers (the fourth column holds
// the translation).
#include "renderable.h"
#include "util/rmatrix.h"

class renderable_transform : public renderable {
 public:
  TRACED_CLASS(renderable_transform);

  // A missing matrix table or an entry that is not a number raises a Lua error.
  void lua_init(lua_State* L) override;
  void update(particle* body, double dt) override;
  void render(particle* body, rstate* rs) override;
  // The box of the six transformed axis ends of the base's box: cheaper than
  // the eight corners, and smaller than the true box for a rotated base.
  void get_bounds(vecco<double, 3>& lo, vecco<double, 3>& hi) override;

  ref<renderable> base;
  rmatrix matrix;
};
