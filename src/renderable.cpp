/*
 * Measures the boxes that renderables report, seeds and merges such boxes, and switches the GL
 * state in which geometry marks its pixels as sky; a begin_sky_stencil needs its matching end.
 */
#include "renderable.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

double get_renderable_radius(renderable& r) {
  // Start at zero so that a renderable that reports no box gives radius 0.
  vecco<double, 3> lo{{0, 0, 0}}, hi{{0, 0, 0}};
  r.get_bounds(lo, hi);
  return std::max(hi.length(), lo.length());
}

void set_empty_box(vecco<double, 3>& lo, vecco<double, 3>& hi) {
  for (int i = 0; i < 3; ++i) {
    lo[i] = renderable_empty_extent;
    hi[i] = -renderable_empty_extent;
  }
}

void merge_child_box(renderable& child, vecco<double, 3>& lo, vecco<double, 3>& hi) {
  vecco<double, 3> lo2{{0, 0, 0}}, hi2{{0, 0, 0}};
  child.get_bounds(lo2, hi2);
  for (int i = 0; i < 3; ++i) {
    lo[i] = std::min(lo[i], lo2[i]);
    hi[i] = std::max(hi[i], hi2[i]);
  }
}

void begin_sky_stencil() {
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glStencilFunc(GL_ALWAYS, 0, 1);
  glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
  glDepthMask(GL_FALSE);
  glAlphaFunc(GL_GREATER, 0.2f);
  glEnable(GL_COLOR_MATERIAL);
  glEnable(GL_BLEND);
}

void end_sky_stencil() {
  glDisable(GL_BLEND);
  glDisable(GL_COLOR_MATERIAL);
  glAlphaFunc(GL_GREATER, 0);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // The stencil operation stays GL_REPLACE, so pixels that pass from here write 1.
  glStencilFunc(GL_ALWAYS, 1, 1);
}
