#pragma once
// Several renderables drawn together as one, from the list "renderables".
#include <vector>

#include "renderable.h"

class renderable_union : public renderable {
 public:
  TRACED_CLASS(renderable_union);

  void lua_init(lua_State* L) override;
  void update(particle* body, double dt) override;
  void render(particle* body, rstate* rs) override;
  // The merge of the children's boxes; the empty box without children.
  void get_bounds(vecco<double, 3>& lo, vecco<double, 3>& hi) override;

  std::vector<ref<renderable>> children;  // in drawing order, none empty
};
