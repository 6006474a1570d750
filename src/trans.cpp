/*
 * Brackets a kind's drawing: end pops the projection that begin pushed.
 */
#include "trans.h"

#include <GL/glew.h>

#include "util/viewport.h"

void trans::begin_pixel_projection() { push_pixel_projection(); }

void trans::end_pixel_projection() {
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  pop_pixel_projection();
}
