/*
 * Draws one line of text placed against its owner's rectangle. lua_init reads the look and resets
 * the fade, control changes the fade, and update moves alpha and copies it into the colour that
 * render uses. Without a font the text measures zero and render draws nothing, so lua_init only
 * warns about a failed font lookup and reads on.
 */
#include "lui/renderable_text.h"

#include "lui/element.h"
#include "lui/quad_batch.h"
#include "util/log.h"
#include "util/luahelp.h"
#include "util/stringutil.h"

namespace lui {

void renderable_text::lua_init(lua_State* L) {
  const std::string font_name = luahelp::table_get_string(L, "font", "");
  font = get_font(font_name);
  if (!font) log_line('!', "renderable text lua init warning: can't get font ``", font_name, "''");
  const vecco<double, 3> o = luahelp::table_get_vec3(L, "offset", {{0, 0, 0}});
  offset = {o[0], o[1], o[2]};
  const vecco<double, 3> s = luahelp::table_get_vec3(L, "scale", {{32, 32, 0}});
  scale = {s[0], s[1], s[2]};
  const std::string align_name = luahelp::table_get_string(L, "align", "left");
  if (align_name == "left") {
    align = align_left;
  } else if (align_name == "center") {
    align = align_center;
  } else if (align_name == "right") {
    align = align_right;
  } else {
    log_line('!', "renderable text lua init warning: unknown align mode ``", align_name, "'', will default to left");
    align = align_left;
  }
  color = luahelp::table_get_fcolor(L, "color", {1, 1, 1, 1});
  text = luahelp::table_get_string(L, "text", "");
  shadow_flag = luahelp::table_get_bool(L, "shadow_flag", false);
  alpha = 1;
  alpha_rate = 0;
}

void renderable_text::control(const std::map<std::string, std::string>& params) {
  alpha = strmap_get_double(params, "alpha", 0);
  alpha_rate = strmap_get_double(params, "alpha_rate", alpha_rate);
}

void renderable_text::update(double dt) {
  double a = alpha + alpha_rate * dt;
  if (a > 1) a = 1;
  if (a < 0) a = 0;
  alpha = a;
  color.a = static_cast<float>(a);
}

void renderable_text::render() {
  if (!font || !owner) return;
  const double width = font->text_width(scale, text);
  double dx = 0;
  // With an owner 200 wide and text 80 wide, centring gives dx 60 and right alignment 120. Text
  // wider than the owner gets a negative dx in both cases and starts left of it.
  if (align == align_center)
    dx = owner->size.x * 0.5 - width * 0.5;
  else if (align == align_right)
    dx = owner->size.x - width;
  const double x = owner->position.x + offset.x + dx;
  const double y = owner->position.y + offset.y + owner->size.y;
  quad_batch::scope batching;
  quad_batch& batch = ui_batch();
  // The shadow goes first, one unit right and down, so that the text covers it.
  if (shadow_flag) {
    batch.color(0, 0, 0, static_cast<float>(alpha));
    font->draw_string(batch, rpos{x + 1, y + 1, 0}, scale, text, false);
  }
  batch.color(color);
  font->draw_string(batch, rpos{x, y, 0}, scale, text, false);
  // White again, so that the text's colour does not carry over to what is batched next.
  batch.color(1, 1, 1, 1);
}

rpos renderable_text::get_size() { return font ? rpos{font->text_width(scale, text), scale.y, 0} : rpos{}; }

}  // namespace lui
