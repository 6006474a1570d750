#pragma once
// One line of text standing on the owner's bottom edge, aligned left,
// centred or right inside it, with an optional shadow and a fade.
#include <string>

#include "lui/font.h"
#include "lui/renderable.h"
#include "util/fcolor.h"
#include "util/ref.h"

namespace lui {

class renderable_text : public renderable {
 public:
  enum { align_left = 0, align_center = 1, align_right = 2 };

  void lua_init(lua_State* L) override;
  // "alpha" (0 when absent) and "alpha_rate" (unchanged when absent).
  void control(const std::map<std::string, std::string>& params) override;
  // Moves the fade by its rate, within 0 to 1.
  void update(double dt) override;
  void render() override;
  // The text's width and the scale's height; nothing without a font.
  rpos get_size() override;

  ref<lui::font> font;
  rpos offset;
  rpos scale{32, 32, 0};
  int align = align_left;
  fcolor color{1, 1, 1, 1};
  std::string text;
  bool shadow_flag = false;
  double alpha = 1;
  double alpha_rate = 0;
};

}  // namespace lui
