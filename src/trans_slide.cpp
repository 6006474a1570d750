/*
 * Looks the area up by name at each update until it is found, then counts time_left down to zero.
 */
#include "trans_slide.h"

#include "util/log.h"
#include "util/luahelp.h"
#include "world.h"

void trans_slide::init(lua_State* L) {
  prev_area_name = luahelp::table_get_string(L, "prev_area_name", "");
  time = luahelp::table_get_number(L, "time", 10);
  time_left = time;
  state = 0;
}

bool trans_slide::find_prev_area() {
  if (cur_world) prev_area = cur_world->find_area(prev_area_name);
  return static_cast<bool>(prev_area);
}

void trans_slide::update(double dt) {
  if (state == 0) {
    if (!find_prev_area()) {
      log_line('*', "trans_slide update fatal: couldn't find area ``", prev_area_name, "''");
      return;
    }
    state = 1;
  }
  // Reached in the update that finds the area too, so a time of 0 ends there.
  if (state == 1) {
    time_left -= dt;
    if (time_left <= 0) state = 2;
  }
}
