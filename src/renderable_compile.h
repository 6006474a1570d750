#pragma once
// The child from "base" recorded once into a display list, in the first pass
// that reaches it outside colour picking, and replayed from then on. The
// child is never updated, so the recording stays as it was made.
#include "renderable.h"
#include "util/displaylist.h"

class renderable_compile : public renderable {
 public:
  TRACED_CLASS(renderable_compile);

  void lua_init(lua_State* L) override;
  void render(particle* body, rstate* rs) override;
  void get_bounds(vecco<double, 3>& lo, vecco<double, 3>& hi) override;

  ref<renderable> base;
  ref<displaylist> list;  // declared after base: released first
  bool needs_record = false;
};
