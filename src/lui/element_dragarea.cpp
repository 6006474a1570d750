/*
 * Maps raw input to Lua events without keeping any state between events: "clickdown" needs the
 * mouse over the area, while "clickup" and "key_escape" are reported wherever the mouse is.
 */
#include "lui/element_dragarea.h"

#include "util/luahelp.h"

namespace lui {

void element_dragarea::lua_init(lua_State* L) { filter_flag = luahelp::table_get_bool(L, "filter_flag", false); }

bool element_dragarea::handle_event(const event& e) {
  if (e.type == event::mouse_down && e.button == 1 && mouseover)
    fire_event("clickdown");
  else if (e.type == event::mouse_up && e.button == 1)
    fire_event("clickup");
  else if (e.type == event::key_up && e.scancode == SDL_SCANCODE_ESCAPE)
    fire_event("key_escape");
  // The result does not depend on whether an event was fired above, so without filter_flag other
  // elements can still receive the same click.
  return filter_flag && mouseover;
}

}  // namespace lui
