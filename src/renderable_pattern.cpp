/*
 * Reads a flat run of numbers into points once and draws a textured quad centred on each, all in
 * one batch. Without a usable texture lua_init returns before it reads the size, colour or points,
 * and render then draws nothing. The points are in the renderable's own frame.
 */
#include "renderable_pattern.h"

#include <GL/glew.h>

#include <algorithm>

#include "util/loader.h"
#include "util/log.h"
#include "util/luahelp.h"
#include "util/rstate.h"

void renderable_pattern::lua_init(lua_State* L) {
  const std::string name = luahelp::table_get_string(L, "texture", "");
  if (name.empty()) {
    log_line('*', "renderable pattern lua init fatal: texture not specified!");
    return;
  }
  texture = loader_instance->load_texture(name, true, false);
  if (!texture) {
    log_line('*', "renderable pattern lua init fatal: couldn't load texture ``", name, "''");
    return;
  }
  const auto s = luahelp::table_get_vec2(L, "scale", {1, 1});
  scale[0] = s.first;
  scale[1] = s.second;
  const fcolor c = luahelp::table_get_fcolor(L, "color", {1, 1, 1, 1});
  color[0] = c.r, color[1] = c.g, color[2] = c.b, color[3] = c.a;

  lua_getfield(L, -1, "points");
  if (lua_istable(L, -1)) {
    // Every three values make a point; an incomplete last triple is dropped.
    double triple[3];
    int filled = 0;
    lua_pushnil(L);
    while (lua_next(L, -2)) {
      // A value that is not convertible to a number reads as 0 and still takes its place, so the
      // values after it keep their position in the triples.
      triple[filled++] = lua_tonumberx(L, -1, nullptr);
      // Only the value is popped: lua_next needs the key on top to find the next entry.
      lua_pop(L, 1);
      if (filled == 3) {
        points.push_back({{triple[0], triple[1], triple[2]}});
        filled = 0;
      }
    }
  } else {
    log_line('!', "renderable pattern lua init warning: no points table");
  }
  // Removes what lua_getfield pushed, which is there even when it is nil.
  lua_pop(L, 1);
}

void renderable_pattern::render(particle*, rstate* rs) {
  if (rs->pass == 12 || !texture) return;
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture->gl_name);
  glEnable(GL_BLEND);
  glColor4fv(color);
  glBegin(GL_QUADS);
  glNormal3f(0, 0, -1);
  const double sx = scale[0], sy = scale[1];
  for (const vecco<double, 3>& p : points) {
    // The first texture coordinate runs along y and the second along x. With scale 2, 1 a point at
    // the origin covers x from -2 to 2 and y from -1 to 1.
    glTexCoord2f(0, 0);
    glVertex3d(p[0] - sx, p[1] - sy, p[2]);
    glTexCoord2f(1, 0);
    glVertex3d(p[0] - sx, p[1] + sy, p[2]);
    glTexCoord2f(1, 1);
    glVertex3d(p[0] + sx, p[1] + sy, p[2]);
    glTexCoord2f(0, 1);
    glVertex3d(p[0] + sx, p[1] - sy, p[2]);
  }
  glEnd();
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
}

void renderable_pattern::get_bounds(vecco<double, 3>& lo, vecco<double, 3>& hi) {
  // Works on the box passed in, so the caller must have initialised it; with no points it stays as
  // it was.
  for (const vecco<double, 3>& p : points)
    for (int i = 0; i < 3; ++i) {
      lo[i] = std::min(lo[i], p[i]);
      hi[i] = std::max(hi[i], p[i]);
    }
}
