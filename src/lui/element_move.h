#pragma once
// Shifts its subtree by an offset that follows the mouse or is set by the
// control command "move"; draws nothing itself.
#include "lui/element.h"

namespace lui {

class element_move : public element {
 public:
  void lua_init(lua_State* L) override;
  // Hands the move offset to the layout; no base update.
  void update(double dt) override;
  // "move" takes the offset from "move_offset_x", "_y" and "_z".
  void control(const std::map<std::string, std::string>& params) override;

  rpos move_offset;
  bool chase_mouse_flag = false;
  double mouse_offset_z = 0;
  bool offset_z_flag = false;
  double offset_z = 0;
};

}  // namespace lui
