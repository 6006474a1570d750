#include "mover_union.h"

#include "util/log.h"
#include "util/nesting_depth.h"

namespace {

// Unions inside unions build each other recursively.
nesting_depth nesting;

}  // namespace

void mover_union::init(lua_State* L) {
  if (nesting.full() || !lua_checkstack(L, 4)) {
    log_line('!', "mover union lua init warning: unions nested too deep, skipping their movers");
    return;
  }
  nesting_depth::level level(nesting);
  lua_getfield(L, -1, "movers");
  // Anything but a table is an empty list.
  const int count = lua_istable(L, -1) ? static_cast<int>(lua_rawlen(L, -1)) : 0;
  for (int i = 1; i <= count; ++i) {
    lua_rawgeti(L, -1, i);
    ref<mover> child = generate_mover(owner, L);
    if (child)
      children.push_back(child);
    else
      log_line('!', "mover union lua init warning: couldn't initialize mover ", i, ", skipping");
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
}

void mover_union::update(particle* body, double dt) {
  for (size_t i = 0; i < children.size(); ++i) {
    // Held for the length of its own step.
    ref<mover> child = children[i];
    child->update(body, dt);
  }
}
