#pragma once
// A line of text in the scene, drawn with a UI font, centred on a point of
// the current frame and lying flat in it or standing upright. It has no box
// and is not pickable.
#include <string>

#include "lui/font.h"
#include "renderable.h"

class renderable_text : public renderable {
 public:
  TRACED_CLASS(renderable_text);

  void lua_init(lua_State* L) override;
  void render(particle* body, rstate* rs) override;

  // Found once, at load, and held: a font registered again under its name
  // later does not replace it here, nor is it released under the text.
  ref<lui::font> font;
  std::string text;
  vecco<double, 3> scale{{1, 1, 1}};  // x widths and advances, y heights
  vecco<double, 3> offset{{0, 0, 0}};
  bool upright_flag = false;
};
