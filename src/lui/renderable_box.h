#pragma once
// A rectangle over the owner's whole area, its colour blended between four
// corner colours: 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left.
#include "lui/renderable.h"
#include "util/fcolor.h"

namespace lui {

class renderable_box : public renderable {
 public:
  // "color" (default white at half alpha) sets every corner that
  // "corner_color0" to "corner_color3" do not.
  void lua_init(lua_State* L) override;
  void update(double) override {}
  void render() override;

  fcolor corners[4] = {{1, 1, 1, 0.5f}, {1, 1, 1, 0.5f}, {1, 1, 1, 0.5f}, {1, 1, 1, 0.5f}};
};

}  // namespace lui
