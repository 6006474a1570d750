/*
 * Draws one viewport-sized quad in the colour read at init, with depth test and depth writes off
 * so that no earlier depth hides it and it leaves none behind.
 */
#include "trans_blackout.h"

#include <GL/glew.h>

#include "util/luahelp.h"
#include "util/viewport.h"

void trans_blackout::init(lua_State* L) { color = luahelp::table_get_fcolor(L, "blackout_color", fcolor{0, 0, 0, 1}); }

void trans_blackout::draw(rstate*, bool) {
  begin_pixel_projection();
  glDisable(GL_LIGHTING);
  glDepthMask(GL_FALSE);
  glDisable(GL_DEPTH_TEST);
  // Alpha included, with whatever blending the render left on.
  glColor4f(color.r, color.g, color.b, color.a);
  glBegin(GL_QUADS);
  glVertex2d(0, 0);
  glVertex2d(view_width, 0);
  glVertex2d(view_width, view_height);
  glVertex2d(0, view_height);
  glEnd();
  end_pixel_projection();
}
