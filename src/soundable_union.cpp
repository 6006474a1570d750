/*
 * Runs child soundables side by side, in list order.
 */
#include "soundable_union.h"

#include "util/log.h"
#include "util/luahelp.h"

void soundable_union::init(lua_State* L) {
  luahelp::for_each_list_element(L, "soundables", [&](int i) {
    ref<soundable> child = generate_soundable(L);
    if (child)
      children.push_back(child);
    else
      log_line('!', "soundable union init warning: couldn't initialize element ", i, ", skipping");
  });
}

void soundable_union::update(sstate* listener, double dt) {
  for (ref<soundable>& child : children) {
    // Handed over before the child's update, which may already play from it.
    pass_source_to(*child);
    child->update(listener, dt);
  }
}

bool soundable_union::is_finished() {
  // One unfinished child keeps the whole union going, so it lasts as long as its longest child.
  for (ref<soundable>& child : children)
    if (!child->is_finished()) return false;
  return true;
}
