/*
 * Brackets a viewport-sized drawing: begin_overlay pushes the pixel projection, turns depth off
 * and blending on, and end_overlay must follow it, or the pushed projection and these states stay
 * in force.
 */
#include "lenseffect.h"

#include <GL/glew.h>

#include "util/viewport.h"

void lenseffect::draw_viewport_quad() {
  glBegin(GL_QUADS);
  glVertex3d(0, view_height, -0.5);
  glVertex3d(view_width, view_height, -0.5);
  glVertex3d(view_width, 0, -0.5);
  glVertex3d(0, 0, -0.5);
  glEnd();
}

void lenseffect::begin_overlay() {
  push_pixel_projection();
  glDepthMask(GL_FALSE);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
}

void lenseffect::end_overlay() {
  glColor4f(1, 1, 1, 1);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  pop_pixel_projection();
}
