/*
 * Edits a string from input events and shows it with a blinking caret. Typed bytes arrive as
 * text_input events and pass through type_text, while Backspace and Return are taken from
 * key_down. After a change handle_event and control call publish_text, so that the Lua table
 * follows the member text, which is the one that counts: the table's field is read only in
 * lua_init.
 */
#include "lui/element_entrybox.h"

#include <GL/glew.h>

#include <cstdint>

#include "lui/quad_batch.h"
#include "util/log.h"
#include "util/luahelp.h"

namespace lui {

void element_entrybox::lua_init(lua_State* L) {
  const std::string font_name = luahelp::table_get_string(L, "font", "");
  font = get_font(font_name);
  if (!font) log_line('!', "element entrybox lua init warning: can't get font ``", font_name, "''");
  type_chars =
      luahelp::table_get_string(L, "type_chars", " abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
  text = luahelp::table_get_string(L, "text", "");
  color = luahelp::table_get_fcolor(L, "color", {1, 1, 1, 1});
  const vecco<double, 3> s = luahelp::table_get_vec3(L, "text_scale", {{32, 32, 0}});
  text_scale = {s[0], s[1], s[2]};
  max_length = luahelp::table_get_int(L, "max_length", 10);
  caret_visible = true;
  caret_timer = caret_period;
  // Writes the field even when the table had no "text", so scripts find a string there from the
  // start. The initial text is taken as it is, without the filter of type_text.
  publish_text();
}

void element_entrybox::update(double dt) {
  caret_timer -= dt;
  if (caret_timer <= dt) {
    caret_visible = !caret_visible;
    caret_timer = caret_period;
  }
  element::update(dt);
}

bool element_entrybox::handle_event(const event& e) {
  if (e.type == event::key_down) {
    if (e.scancode == SDL_SCANCODE_BACKSPACE) {
      if (!text.empty()) {
        text.pop_back();
        publish_text();
      }
      return true;
    }
    if (e.scancode == SDL_SCANCODE_RETURN) {
      fire_event("enter");
      return true;
    }
    // Other keys are left to other elements; the characters they produce come separately as
    // text_input.
    return false;
  }
  if (e.type == event::text_input) {
    type_text(e.text);
    publish_text();
    return true;
  }
  return false;
}

void element_entrybox::type_text(const std::string& bytes) {
  if (!font) return;
  // A negative maximum sets no limit.
  const uint64_t limit = static_cast<uint64_t>(static_cast<int64_t>(max_length));
  for (char byte : bytes) {
    // The filter works on bytes, so a character encoded in several bytes passes only if type_chars
    // holds each of them. A maximum of 0 refuses all typing.
    if (type_chars.find(byte) == std::string::npos || text.size() >= limit) continue;
    std::string candidate = text + byte;
    // The text must stay strictly narrower than the box. A byte that does not fit is dropped but
    // the loop goes on, so a narrower one after it may still be added.
    if (size.x > static_cast<float>(font->text_width(text_scale, candidate))) text.swap(candidate);
  }
}

void element_entrybox::publish_text() {
  if (!L) return;
  if (push_lua_table()) luahelp::table_set_string(L, "text", text);
  // Runs whatever push_lua_table returned, so the two calls must balance on the Lua stack in both
  // cases.
  pop_lua_table();
}

void element_entrybox::render() {
  if (!font) return;
  const double x = position.x, y = position.y, h = size.y, sx = text_scale.x, sy = text_scale.y;
  quad_batch::scope batching;
  quad_batch& batch = ui_batch();
  batch.color(color);
  font->draw_string(batch, rpos{x, y + h, 0}, text_scale, text, false);
  if (!caret_visible) return;
  // The caret is drawn opaque, in the text's colour.
  const double w = font->text_width(text_scale, text);
  // A bar just behind the text: with a scale of 32 by 32 it spans 3.2 to 6.4 units past the text's
  // end and 8 to 32 units below the element's y.
  batch.begin_quad(false, 0);
  batch.corner(0, 0, x + w + 0.1 * sx, y + sy, 0);
  batch.corner(0, 0, x + w + 0.2 * sx, y + sy, 0);
  batch.corner(0, 0, x + w + 0.2 * sx, y + 0.25 * sy, 0);
  batch.corner(0, 0, x + w + 0.1 * sx, y + 0.25 * sy, 0);
}

void element_entrybox::control(const std::map<std::string, std::string>& params) {
  auto found = params.find("type");
  if (found == params.end() || found->second != "clear") return;
  text.clear();
  publish_text();
}

}  // namespace lui
