/*
 * Moves value between 0 and 1.5 and derives the whole picture from it: e = value / 1.5 sets the
 * rings' alpha, its square the radius, its sixth power the alpha of the final wash.
 */
#include "trans_warp.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "util/luahelp.h"
#include "util/viewport.h"

namespace {

// x from x0 to x1 and y offsets from y0 to y1 around the centre; y offsets are stretched by 1.5.
void rectangle(int cx, int cy, double x0, double x1, double y0, double y1) {
  glVertex2d(cx + x0, cy + 1.5 * y1);
  glVertex2d(cx + x1, cy + 1.5 * y1);
  glVertex2d(cx + x1, cy + 1.5 * y0);
  glVertex2d(cx + x0, cy + 1.5 * y0);
}

}  // namespace

void trans_warp::init(lua_State* L) {
  direction = luahelp::table_get_bool(L, "direction", false);
  value = direction ? 1.5 : 0;
}

void trans_warp::update(double dt) {
  value = direction ? value - 2 * dt : value + dt;
  // The clamp lets value land exactly on the end that is_done tests and keeps e within 0 to 1.
  value = std::clamp(value, 0.0, 1.5);
}

int trans_warp::ring_count() const {
  // At value 0.75 this is 12.5, cut to 12 rings, or 6 when shrinking.
  const int n = static_cast<int>(value * 25 / 1.5);
  return direction ? n / 2 : n;
}

void trans_warp::draw(rstate*, bool) {
  begin_pixel_projection();
  glDepthMask(GL_FALSE);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);

  const int cx = view_width / 2, cy = view_height / 2;
  const double e = value / 1.5;
  const double radius = e * e * std::max(view_width, view_height);
  const int n = ring_count();
  const double a[3] = {111 / 255.0, 206 / 255.0, 237 / 255.0};
  const double b[3] = {64 / 255.0, 182 / 255.0, 229 / 255.0};

  glBegin(GL_QUADS);
  // With no rings the loop is skipped, so n is never a zero divisor.
  for (int i = 0; i < n; ++i) {
    const double* c = (i % 2) ? a : b;
    glColor4d(c[0], c[1], c[2], e);
    const double inner = i * radius / 20, outer = (i + 1) * radius / n;
    // Top, right, bottom and left bars; for i = 0 inner is 0 and they fill the four quadrants.
    rectangle(cx, cy, -outer, inner, -outer, -inner);
    rectangle(cx, cy, inner, outer, -outer, inner);
    rectangle(cx, cy, -inner, outer, inner, outer);
    rectangle(cx, cy, -outer, -inner, -inner, outer);
  }
  glColor4d((a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2, std::pow(e, 6));
  rectangle(cx, cy, -view_width, view_width, -view_height, view_height);
  glEnd();

  glDisable(GL_BLEND);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDisable(GL_STENCIL_TEST);
  end_pixel_projection();
}
