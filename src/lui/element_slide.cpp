/*
 * Moves current_offset towards a target in update, while control only switches the target.
 * base_offset is added just for the layout and stays out of current_offset, so zero means "resting
 * in" whatever the base is.
 */
#include "lui/element_slide.h"

#include "util/luahelp.h"
#include "util/stringutil.h"

namespace lui {

namespace {

rpos read_vector(lua_State* L, const std::string& name) {
  const vecco<double, 3> v = luahelp::table_get_vec3(L, name, {{0, 0, 0}});
  return {v[0], v[1], v[2]};
}

}  // namespace

void element_slide::lua_init(lua_State* L) {
  out = false;
  out_offset = read_vector(L, "out_offset");
  base_offset = read_vector(L, "base_offset");
  current_offset = out_offset;
  offset = current_offset + base_offset;
  set_inactive(true);
}

void element_slide::update(double dt) {
  const rpos target = out ? out_offset : rpos{};
  rpos delta = target - current_offset;
  const double distance = delta.length();
  // For example, 0.1 seconds allow 185 units: at a distance of 500 the delta is scaled by 0.37,
  // while at 100 it is used whole.
  const double step = speed * dt;
  // Not farther than a step: land exactly on the target.
  if (distance > step) delta = step == 0 ? rpos{} : delta * (step / distance);
  current_offset = current_offset + delta;
  offset = current_offset + base_offset;
  // An exact comparison is enough, because the last step adds the negated offset to itself and
  // gives exactly 0.
  const bool resting_in = current_offset.x == 0 && current_offset.y == 0 && current_offset.z == 0;
  set_inactive(!resting_in);
  // Out in front of its siblings.
  z_offset = out ? 10 : 0;
}

void element_slide::control(const std::map<std::string, std::string>& params) { out = strmap_has(params, "out"); }

}  // namespace lui
