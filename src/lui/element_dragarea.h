#pragma once
// Turns button-1 clicks and the Escape key into the Lua events
// "clickdown", "clickup" and "key_escape"; with `filter_flag` it swallows
// every event while the mouse is over it. Draws nothing.
#include "lui/element.h"

namespace lui {

class element_dragarea : public element {
 public:
  void lua_init(lua_State* L) override;
  void update(double) override {}
  bool handle_event(const event& e) override;

  bool filter_flag = false;
};

}  // namespace lui
