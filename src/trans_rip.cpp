/*
 * Builds a grid of jittered cells in a snaking order, counts how many have been passed, and writes
 * stencil 0 over one part of that order. init must run first, since it seeds the generator before
 * build_grid draws from it. update moves state from 0 to 2 while draw reads only count and
 * direction, so a finished tear keeps giving the same result.
 */
#include "trans_rip.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "game_rn.h"
#include "util/log.h"
#include "util/luahelp.h"
#include "util/viewport.h"

void trans_rip::init(lua_State* L) {
  rng.seed(static_cast<uint64_t>(game::draw_RN_seed()));
  const std::string shape = luahelp::table_get_string(L, "shape", "");
  const bool flip = luahelp::table_get_bool(L, "flip", false);
  pause_flag = luahelp::table_get_bool(L, "pause_flag", false);
  if (shape == "vertical") {
    build_grid(8, 3, false);
  } else {
    if (shape != "horizontal")
      log_line('!', "trans_rip init warning: unknown shape ``", shape, "'', initing to horizontal");
    build_grid(4, 6, true);
  }
  if (flip) std::reverse(cells.begin(), cells.end());
  // Any value that truncates to a nonzero integer (NaN included) sets the flag.
  const double d = luahelp::table_get_number(L, "direction", 0);
  direction = !(std::fabs(d) < 1);
  count = 0;
  state = 0;
  step_timer = 0.01;
}

void trans_rip::build_grid(int n, int m, bool horizontal) {
  columns = n;
  rows = m;
  const int w = view_width / n, h = view_height / m;
  vertices.clear();
  // Neighbouring cells share these vertices, so a jittered corner moves in all of them and no gap
  // opens between them.
  for (int j = 0; j <= m; ++j)
    for (int i = 0; i <= n; ++i) {
      double x = i * w, y = j * h;
      // Inner corners are jittered; the outline stays straight.
      if (i > 0 && i < n) x += 25 * (2 * rng.uniform() - 1);
      if (j > 0 && j < m) y += 25 * (2 * rng.uniform() - 1);
      vertices.push_back({{x, y, -0.5}});
    }
  // Corner indices run upper left, upper right, lower right, lower left; a row holds n + 1
  // vertices. With n = 4, cell (1, 2) starts at 2 * 5 + 1 = 11 and gives 11, 12, 17, 16.
  auto cell = [n](int i, int j) {
    const int at = j * (n + 1) + i;
    return std::array<int, 4>{at, at + 1, at + n + 2, at + n + 1};
  };
  cells.clear();
  if (horizontal) {
    // Column by column, snaking: even columns upward, odd ones downward.
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < m; ++k) cells.push_back(cell(i, i % 2 == 0 ? m - 1 - k : k));
  } else {
    // Row by row, snaking: even rows right to left, odd ones left to right.
    for (int j = 0; j < m; ++j)
      for (int k = 0; k < n; ++k) cells.push_back(cell(j % 2 == 0 ? n - 1 - k : k, j));
  }
}

void trans_rip::update(double dt) {
  if (state == 0) {
    // At most one cell per update; the overshoot of the timer carries over.
    if (count < static_cast<int>(cells.size())) {
      // With dt 0.016 the timer goes from 0.01 to -0.006 and back up to 0.004, passing one cell;
      // 24 cells therefore take at least 24 updates.
      step_timer -= dt;
      if (step_timer <= 0) {
        ++count;
        step_timer += 0.01;
      }
    } else {
      state = 1;
      hold_timer = 0.25;
    }
  } else if (state == 1) {
    hold_timer -= dt;
    if (hold_timer <= 0) state = 2;
  }
}

void trans_rip::draw(rstate*, bool) {
  begin_pixel_projection();
  // Only the stencil is to change: colour writes are off, and the replace in all three slots
  // stores the reference 0 wherever a cell lies.
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glEnable(GL_STENCIL_TEST);
  glStencilFunc(GL_ALWAYS, 0, 1);
  glStencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE);
  glDepthMask(GL_FALSE);
  glDisable(GL_DEPTH_TEST);
  glColor4f(0, 0, 0, 1);

  const int total = static_cast<int>(cells.size());
  const int first = direction ? 0 : std::min(count, total);
  const int last = direction ? std::min(count, total) : total;
  glBegin(GL_QUADS);
  for (int k = first; k < last; ++k) {
    const std::array<int, 4>& c = cells[static_cast<size_t>(k)];
    for (int v = 3; v >= 0; --v) {
      const vecco<double, 3>& p = vertices[static_cast<size_t>(c[static_cast<size_t>(v)])];
      glVertex3d(p[0], p[1], p[2]);
    }
  }
  glEnd();

  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDisable(GL_STENCIL_TEST);
  end_pixel_projection();
}
