/*
 * Turns the child by the render state's view basis whenever it is drawn, and passes updates and
 * bounds straight through, so the box is the unturned child's.
 */
#include "renderable_billboard.h"

#include <GL/glew.h>

#include "util/rstate.h"

void renderable_billboard::lua_init(lua_State* L) { base = generate_renderable_from_table(L, "base", false); }

void renderable_billboard::update(particle* body, double dt) {
  if (base) base->update(body, dt);
}

void renderable_billboard::render(particle* body, rstate* rs) {
  if (!base) return;
  glPushMatrix();
  glMultMatrixd(rs->view_basis.m);
  base->render(body, rs);
  glPopMatrix();
}

void renderable_billboard::get_bounds(vecco<double, 3>& lo, vecco<double, 3>& hi) {
  if (base) base->get_bounds(lo, hi);
}
