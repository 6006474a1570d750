#pragma once
// The child from "base" with a fixed box in place of its own: by default the
// empty box, so its sprite is never culled. "unpick_flag" keeps the child out
// of the pick pass.
#include "renderable.h"

class renderable_unbound : public renderable {
 public:
  TRACED_CLASS(renderable_unbound);

  void lua_init(lua_State* L) override;
  void update(particle* body, double dt) override;
  void render(particle* body, rstate* rs) override;
  void get_bounds(vecco<double, 3>& lo, vecco<double, 3>& hi) override;

  ref<renderable> base;
  vecco<double, 3> ulc{{0, 0, 0}};  // lower corner
  vecco<double, 3> brc{{0, 0, 0}};  // upper corner
  bool unpick = false;
};
