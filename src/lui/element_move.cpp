/*
 * Keeps a move_offset that control or the mouse sets, and copies it to the inherited offset in
 * update. A "move" command therefore takes effect at the next update, not at once.
 */
#include "lui/element_move.h"

#include "util/luahelp.h"
#include "util/stringutil.h"

namespace lui {

void element_move::lua_init(lua_State* L) {
  chase_mouse_flag = luahelp::table_get_bool(L, "chase_mouse_flag", false);
  mouse_offset_z = luahelp::table_get_number(L, "mouse_offset_z", 0);
  offset_z_flag = luahelp::table_get_bool(L, "offset_z_flag", false);
  offset_z = luahelp::table_get_number(L, "offset_z", 0);
}

void element_move::update(double) {
  // Chasing the mouse replaces the whole offset and so overrides a "move" command. A fixed z
  // replaces only z: with offset_z 5, a move to (10, 20, 3) gives (10, 20, 5).
  if (chase_mouse_flag) {
    const rpos mouse = get_mouse_position();
    move_offset = {mouse.x, mouse.y, mouse_offset_z};
  } else if (offset_z_flag) {
    move_offset.z = offset_z;
  }
  offset = move_offset;
}

void element_move::control(const std::map<std::string, std::string>& params) {
  if (!strmap_has(params, "move")) return;
  const vecco<double, 3> v = strmap_get_vec3(params, "move_offset");
  move_offset = {v[0], v[1], v[2]};
}

}  // namespace lui
