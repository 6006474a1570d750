/*
 * Passes updates, drawing and control messages on to a single renderable and adds a click event of
 * its own. The renderable may be empty, so each of these paths tests it first.
 */
#include "lui/element_icon.h"

#include "lui/renderable.h"
#include "util/luahelp.h"

namespace lui {

void element_icon::lua_init(lua_State* L) {
  auto_size = luahelp::table_get_bool(L, "auto_size", false);
  renderable = generate_renderable_from_key(this, L, "renderable");
  clickable = luahelp::table_get_bool(L, "clickable", false);
}

void element_icon::update(double dt) {
  if (!renderable) return;
  renderable->update(dt);
  // Follows the renderable's own update, so a size that changes with the animation is taken over
  // in the same frame.
  if (auto_size) size = renderable->get_size();
  element::update(dt);
}

bool element_icon::handle_event(const event& e) {
  // The handler runs on the push, not on the release. An icon that is not clickable lets the event
  // pass on.
  if (e.type == event::mouse_down && e.button == 1 && mouseover && clickable) {
    fire_event("clicked");
    return true;
  }
  return false;
}

void element_icon::render() {
  if (renderable) renderable->render();
}

void element_icon::control(const std::map<std::string, std::string>& params) {
  if (renderable) renderable->control(params);
}

}  // namespace lui
