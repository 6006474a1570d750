/*
 * Reads a matrix from nested script tables at load and puts it on top of the current OpenGL matrix
 * while the child draws.
 */
#include "renderable_transform.h"

#include <GL/glew.h>

#include <algorithm>

void renderable_transform::lua_init(lua_State* L) {
  base = generate_renderable_from_table(L, "base", false);
  // lua_getfield and lua_gettable raise the script error for a missing level.
  lua_getfield(L, -1, "transform");
  lua_getfield(L, -1, "data");
  for (int c = 0; c < 4; ++c) {
    lua_pushinteger(L, c + 1);
    lua_gettable(L, -2);
    for (int r = 0; r < 4; ++r) {
      lua_pushinteger(L, r + 1);
      lua_gettable(L, -2);
      // Columns lie one after another, the layout glMultMatrixd takes: column 3, row 0, the x
      // translation, lands in m[12].
      matrix.m[4 * c + r] = luaL_checknumber(L, lua_gettop(L));
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
  }
  lua_pop(L, 2);
}

void renderable_transform::update(particle* body, double dt) {
  if (base) base->update(body, dt);
}

void renderable_transform::render(particle* body, rstate* rs) {
  if (!base) return;
  glPushMatrix();
  glMultMatrixd(matrix.m);
  base->render(body, rs);
  glPopMatrix();
}

void renderable_transform::get_bounds(vecco<double, 3>& lo, vecco<double, 3>& hi) {
  if (!base) return;
  base->get_bounds(lo, hi);
  // The ends must be copied out before lo and hi are reset below. For a box of -1 to 1 turned 45
  // degrees about z, they reach about 0.71 in x, where a corner would reach 1.41.
  vecco<double, 3> ends[6] = {{{lo[0], 0, 0}}, {{hi[0], 0, 0}}, {{0, lo[1], 0}},
                              {{0, hi[1], 0}}, {{0, 0, lo[2]}}, {{0, 0, hi[2]}}};
  set_empty_box(lo, hi);
  for (auto& p : ends) {
    matrix.transform_vecco(p);
    for (int i = 0; i < 3; ++i) {
      lo[i] = std::min(lo[i], p[i]);
      hi[i] = std::max(hi[i], p[i]);
    }
  }
}
