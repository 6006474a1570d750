#pragma once
// The child from "base" turned to face the camera: its x axis along the
// camera's right, y down the screen, z along the view. The turn is about the
// current origin, so a parent places the billboard.
#include "renderable.h"

class renderable_billboard : public renderable {
 public:
  TRACED_CLASS(renderable_billboard);

  void lua_init(lua_State* L) override;
  void update(particle* body, double dt) override;
  void render(particle* body, rstate* rs) override;
  void get_bounds(vecco<double, 3>& lo, vecco<double, 3>& hi) override;

  ref<renderable> base;
};
