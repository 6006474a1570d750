#pragma once
// An icon: one UI renderable, animated every update and steered by the
// control messages sent to the element; a click of mouse button 1 calls the
// Lua handler "clicked" when the icon is clickable.
#include "lui/element.h"
#include "lui/renderable.h"
#include "util/ref.h"

namespace lui {

class element_icon : public element {
 public:
  void lua_init(lua_State* L) override;
  // Nothing at all without a renderable.
  void update(double dt) override;
  bool handle_event(const event& e) override;
  void render() override;
  void control(const std::map<std::string, std::string>& params) override;

  bool auto_size = false;
  bool clickable = false;
  ref<lui::renderable> renderable;
};

}  // namespace lui
