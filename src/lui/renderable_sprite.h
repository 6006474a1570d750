#pragma once
// A world renderable shown in the owner element's rectangle: a world
// sprite's current renderable, or one built from "raw_renderable", turned
// to one of six fixed views and fitted so that its largest extent in that
// view spans the element's smaller side. It draws in whatever render pass
// the explore mode's render state holds, and nothing without that mode.
#include "lui/renderable.h"
#include "renderable.h"
#include "sprite.h"
#include "util/ref.h"

class rstate;

namespace lui {

class renderable_sprite : public renderable {
 public:
  void lua_init(lua_State* L) override;
  void render() override;

  // The render state the world renderable draws with; null without an explore mode.
  static rstate* explore_render_state();

  bool raw_flag = false;
  // Kept, so the sprite lives on with the look even after its area closes.
  ref<::sprite> sprite;
  ref<::renderable> raw_renderable;
  // 0 to 5; any other value draws without turning or fitting.
  int view_type = 0;
};

}  // namespace lui
