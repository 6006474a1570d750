/*
 * Builds children from a script list and passes update, render and get_bounds on to each of them
 * in list order.
 */
#include "renderable_union.h"

#include "util/log.h"
#include "util/luahelp.h"

void renderable_union::lua_init(lua_State* L) {
  luahelp::for_each_list_element(L, "renderables", [&](int i) {
    ref<renderable> child = generate_renderable(L);
    // Elements that failed to build are left out, so the loops below can use every child without a
    // null check.
    if (child)
      children.push_back(child);
    else
      log_line('!', "renderable union init warning: couldn't initialize element ", i, ", skipping");
  });
}

void renderable_union::update(particle* body, double dt) {
  for (auto& child : children) child->update(body, dt);
}

void renderable_union::render(particle* body, rstate* rs) {
  for (auto& child : children) child->render(body, rs);
}

void renderable_union::get_bounds(vecco<double, 3>& lo, vecco<double, 3>& hi) {
  set_empty_box(lo, hi);
  for (auto& child : children) merge_child_box(*child, lo, hi);
}
