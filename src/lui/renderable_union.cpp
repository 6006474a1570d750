/*
 * Forwards each call to a list of child renderables built from Lua, which are all created with
 * this union's owner.
 */
#include "lui/renderable_union.h"

#include "lui/renderable.h"
#include "util/log.h"

namespace lui {

void renderable_union::lua_init(lua_State* L) {
  lua_getfield(L, -1, "renderables");
  // A field that is missing or not a table counts as an empty list; its value is on the stack all
  // the same and is popped at the end.
  const size_t count = lua_istable(L, -1) ? lua_rawlen(L, -1) : 0;
  for (size_t i = 1; i <= count; ++i) {
    lua_rawgeti(L, -1, static_cast<int>(i));
    // The child's definition is on top of the stack here. Only children that were built are
    // stored, so the loops below need no null check.
    ref<renderable> child = generate_renderable(owner, L);
    if (child)
      children.push_back(child);
    else
      log_line('!', "renderable union lua init warning: couldn't initialize element ", i, ", skipping");
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
}

void renderable_union::control(const std::map<std::string, std::string>& params) {
  for (ref<renderable>& child : children) child->control(params);
}

void renderable_union::update(double dt) {
  for (ref<renderable>& child : children) child->update(dt);
}

void renderable_union::render() {
  for (ref<renderable>& child : children) child->render();
}

rpos renderable_union::get_size() {
  rpos size;
  for (ref<renderable>& child : children) {
    const rpos s = child->get_size();
    if (s.x > size.x) size.x = s.x;
    if (s.y > size.y) size.y = s.y;
  }
  return size;
}

}  // namespace lui
