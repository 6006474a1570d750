/*
 * Passes update and render on to a child but answers get_bounds from two stored corners, without
 * asking the child.
 */
#include "renderable_unbound.h"

#include "util/luahelp.h"
#include "util/rstate.h"

void renderable_unbound::lua_init(lua_State* L) {
  const double e = renderable_empty_extent;
  // Each corner has its own default, so a table that gives just one leaves the other at its
  // inverted extent.
  ulc = luahelp::table_get_vec3(L, "ulc", {{e, e, e}});
  brc = luahelp::table_get_vec3(L, "brc", {{-e, -e, -e}});
  unpick = luahelp::table_get_bool(L, "unpick_flag", false);
  base = generate_renderable_from_table(L, "base", false);
}

void renderable_unbound::update(particle* body, double dt) {
  if (base) base->update(body, dt);
}

void renderable_unbound::render(particle* body, rstate* rs) {
  if (!base || (unpick && rs->pass == 12)) return;
  base->render(body, rs);
}

void renderable_unbound::get_bounds(vecco<double, 3>& lo, vecco<double, 3>& hi) {
  lo = ulc;
  hi = brc;
}
