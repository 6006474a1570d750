/*
 * Draws an overlay whose motion lives in a grid of phase pairs: init fills the grid, update moves
 * the phases on by the elapsed time, and draw turns their sines into vertex offsets. Each draw
 * chooses between the waving grid and the flat wash by shadows_enabled_flag. Either way the pixel
 * projection is popped again before draw returns.
 */
#include "lenseffect_wavy.h"

#include <GL/glew.h>

#include <cmath>

#include "util/shadowmap.h"
#include "util/viewport.h"

namespace {
constexpr double two_pi = 6.283185307179586;
}  // namespace

void lenseffect_wavy::init(lua_State*) {
  columns = 13;
  rows = 10;
  // Every wavy effect starts from the same phases, so two wave in step.
  stream.seed(25);
  // 13 by 10 cells need 14 by 11 vertices, so 154 points. draw indexes with the current columns,
  // so changing columns or rows means refilling this.
  points.assign(static_cast<size_t>((columns + 1) * (rows + 1)), vecco<double, 3>{{0, 0, 0}});
  for (vecco<double, 3>& point : points) {
    point[1] = two_pi * stream.uniform();
    point[0] = two_pi * stream.uniform();
  }
  screentexture = ref<::screentexture>(new ::screentexture);
}

void lenseffect_wavy::update(double dt) {
  if (screentexture) screentexture->update_size();
  for (vecco<double, 3>& point : points) {
    // Wrapping at a full turn leaves the sine unchanged. At 3.2 radians per second one sway takes
    // about 1.96 seconds.
    point[0] = std::fmod(point[0] + 3.2 * dt, two_pi);
    point[1] = std::fmod(point[1] + 3.2 * dt, two_pi);
  }
}

void lenseffect_wavy::draw() {
  if (!screentexture) return;
  push_pixel_projection();
  const double w = view_width, h = view_height;
  if (shadows_enabled_flag) {
    // Sized by the first update; until then there is nothing to grab into.
    if (screentexture->gl_name == 0) {
      pop_pixel_projection();
      return;
    }
    screentexture->grab();
    screentexture->bind(0, 0);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glColor4f(1, 1, 1, 0.75f);
    // The frame stretched 24 pixels beyond every edge, each vertex swaying
    // by up to 4 pixels.
    auto vertex = [&](int i, int j) {
      const vecco<double, 3>& point = points[static_cast<size_t>(j * (columns + 1) + i)];
      glTexCoord2d(i * w / columns, j * h / rows);
      glVertex3d(-24 + i * (w + 48) / columns + 4 * std::sin(point[0]),
                 -24 + j * (h + 48) / rows + 4 * std::sin(point[1]), -0.5);
    };
    for (int j = 0; j < rows; ++j) {
      glBegin(GL_QUAD_STRIP);
      for (int i = 0; i <= columns; ++i) {
        vertex(i, j);
        // Neighbouring strips read the same points along their common row, so no gaps open between
        // them.
        vertex(i, j + 1);
      }
      glEnd();
    }
    glColor4f(1, 1, 1, 1);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    screentexture->unbind();
  } else {
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glColor4f(0.65f, 0.65f, 0.95f, 0.35f);
    // The screen is multiplied by itself before the tint is added: a red of 0.5 becomes 0.5 * 0.5
    // + 0.65 * 0.35, about 0.48.
    glBlendFunc(GL_SRC_ALPHA, GL_DST_COLOR);
    draw_viewport_quad();
    glColor4f(1, 1, 1, 1);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
  }
  pop_pixel_projection();
}
