#pragma once
// A one-line text field: takes every text-input event and every Backspace
// and Return press that reaches it, keeps only the allowed bytes within its
// length and its width, and mirrors the text into the field "text" of its
// Lua table. Return calls the Lua handler "enter". Without a font it can
// neither measure nor draw, so it draws nothing and takes no typing.
#include <string>

#include "lui/element.h"
#include "lui/font.h"
#include "util/fcolor.h"
#include "util/ref.h"

namespace lui {

class element_entrybox : public element {
 public:
  static constexpr double caret_period = 0.2;  // seconds

  void lua_init(lua_State* L) override;
  // Blinks the caret, then the base update.
  void update(double dt) override;
  bool handle_event(const event& e) override;
  void render() override;
  // "type" = "clear" empties the text.
  void control(const std::map<std::string, std::string>& params) override;

  // Adds the bytes that pass the filter, one by one.
  void type_text(const std::string& bytes);
  // _G[ctx][elem].text = the text.
  void publish_text();

  ref<lui::font> font;
  fcolor color{1, 1, 1, 1};
  rpos text_scale{32, 32, 0};
  std::string type_chars;
  std::string text;
  int max_length = 10;
  double caret_timer = caret_period;
  bool caret_visible = true;
};

}  // namespace lui
