/*
 * Turns Lua settings into looks, sounds and shortcut keys, and input events into presses.
 * handle_event keeps mouse_pressed and key_pressed from a down event until the matching up event,
 * and render picks the look from these flags and the inherited mouseover. The Lua handler runs on
 * the release, not on the push.
 */
#include "lui/element_button.h"

#include "keys.h"
#include "lui/renderable.h"
#include "util/luahelp.h"

namespace lui {

void element_button::lua_init(lua_State* L) {
  auto_size = luahelp::table_get_bool(L, "auto_size", false);
  up_renderable = generate_renderable_from_key(this, L, "up_renderable");
  down_renderable = generate_renderable_from_key(this, L, "down_renderable");
  over_renderable = generate_renderable_from_key(this, L, "over_renderable");
  const std::string key = luahelp::table_get_string(L, "shortcut_key", "");
  if (!key.empty()) {
    has_shortcut_key = true;
    shortcut_key = get_sdl_key_from_key_name(key);
  }
  const std::string key1 = luahelp::table_get_string(L, "shortcut_key1", "");
  if (!key1.empty()) {
    has_shortcut_key1 = true;
    shortcut_key1 = get_sdl_key_from_key_name(key1);
  }
  over_sound = read_sound(L, "over_sound");
  pressed_sound = read_sound(L, "pressed_sound");
  // Comes last because update reads auto_size and up_renderable; an auto-sized button so has its
  // size before the first regular update.
  update(0);
}

void element_button::update(double dt) {
  if (auto_size && up_renderable) size = up_renderable->get_size();
  element::update(dt);
}

bool element_button::handle_event(const event& e) {
  switch (e.type) {
    case event::key_down:
      if (!is_shortcut(e.scancode)) return false;
      key_pressed = true;
      return true;
    case event::key_up:
      // A key release counts only if its push was seen here. The flag is cleared before the
      // handler runs, so the handler finds the key already up.
      if (!key_pressed || !is_shortcut(e.scancode)) return false;
      key_pressed = false;
      fire_event("pressed");
      return true;
    case event::mouse_down:
      if (e.button != 1 || !mouseover) return false;
      mouse_pressed = true;
      return true;
    case event::mouse_up: {
      if (e.button != 1) return false;
      const bool began_here = mouse_pressed;
      // Cleared wherever the mouse is, so a button pushed here and released elsewhere does not
      // keep its down look.
      mouse_pressed = false;
      if (mouseover) {
        if (pressed_sound) pressed_sound->play();
        fire_event("pressed");
      }
      return began_here;
    }
    case event::mouse_enter:
      if (over_sound) over_sound->play();
      return false;
    default:
      return false;
  }
}

void element_button::render() {
  // A held button without a down look falls through to the over look, then to the up look.
  if (((mouse_pressed && mouseover) || key_pressed) && down_renderable)
    down_renderable->render();
  else if (mouseover && over_renderable)
    over_renderable->render();
  else if (up_renderable)
    up_renderable->render();
}

}  // namespace lui
