/*
 * Draws a child shifted by sway.position, which update advances; render and get_bounds read the
 * same position, so the box follows what is drawn.
 */
#include "renderable_sway.h"

#include <GL/glew.h>

#include "util/luahelp.h"

void renderable_sway::lua_init(lua_State* L) {
  base = generate_renderable_from_table(L, "base", false);
  sway.init(L, luahelp::table_get_int(L, "seed", 1));
}

void renderable_sway::update(particle* body, double dt) { sway.update(body, dt); }

void renderable_sway::render(particle* body, rstate* rs) {
  if (!base) return;
  glPushMatrix();
  glTranslated(sway.position[0], sway.position[1], sway.position[2]);
  base->render(body, rs);
  glPopMatrix();
}

void renderable_sway::get_bounds(vecco<double, 3>& lo, vecco<double, 3>& hi) {
  // Without a base, lo and hi stay as the caller passed them.
  if (!base) return;
  base->get_bounds(lo, hi);
  for (int i = 0; i < 3; ++i) {
    lo[i] += sway.position[i];
    hi[i] += sway.position[i];
  }
}
